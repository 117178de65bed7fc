#pragma once
// A small compartment built by hand for the engine's and the error table's
// tests, and an error table in a temporary directory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/error_table.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"

namespace lhp::checker::testing {

// A new element of the set under the key (a second one when the key is taken).
template <class T>
T* add(TLesniMnozina* set, const std::string& key) {
  set->SetNovyPrvekVzdy(key);
  return As<T>(set->AktualniPrvek());
}

// Compartment 7, sub-compartment A and stand a of a forest unit, and an
// empty error table in a temporary directory: what the checker's plan
// fixtures build on.
struct PlanStand {
  PlanStand() {
    RegisterForestClasses();
    odd = add<TOddeleni>(unit.OddeleniMN(), "7");
    odd->SetODD(7);
    dil = add<TDilec>(odd->DilecMN(), "A");
    dil->SetDIL("A");
    por = add<TPorost>(dil->PorostMN(), "a");
    por->SetPOR("a");
    table.setDatabaseName(dir.path().string());
    VytvorTabulkuChyb(table, session);
  }

  std::vector<ErrorRow> rows() { return readErrorRows(table); }

  ScopedForestMessages messages;
  engine::testing::TempDir dir;
  engine::Session session;
  engine::Table table{&session};
  TLHC unit;
  TOddeleni* odd = nullptr;
  TDilec* dil = nullptr;
  TPorost* por = nullptr;
};

// The stand with one other area, one other land, one unstocked land, one
// category and a group 1 with layer 1 holding species SM (with damage 26)
// and afforestation BK.
class PlanFixture : public ::testing::Test, public PlanStand {
 protected:
  void SetUp() override {
    add<TOstatni>(por->OstatniMN(), "3")->SetOST(3);
    add<TJinyPozemek>(por->JinyPozemekMN(), "4")->SetJP(4);
    add<TBezlesi>(por->BezlesiMN(), "5")->SetBZL(5);
    add<TKategorie1>(por->Kategorie1MN(), "10")->SetKATEGORIE("10");
    psk = add<TPorostniSkupina>(por->PorostniSkupinaMN(), "1");
    psk->SetPSK("1");
    etaz = add<TEtaz>(psk->EtazMN(), "1");
    etaz->SetETAZ("1");
    dr = add<TDrevina>(etaz->DrevinaMN(), "SM");
    dr->SetDR_ZKR("SM");
    add<TPoskozeni>(dr->PoskozeniMN(), "26")->SetPOSKOZ_D(26);
    add<TZalesneni>(etaz->ZalesneniMN(), "BK")->SetZAL_DR("BK");
  }

  TPorostniSkupina* psk = nullptr;
  TEtaz* etaz = nullptr;
  TDrevina* dr = nullptr;
};

}  // namespace lhp::checker::testing
