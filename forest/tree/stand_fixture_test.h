#pragma once
// A stand group with one layer for the tests of stocks, stocking and
// thinnings, with species rows added by abbreviation and, on demand, a
// code-list object over small species and growth-and-yield tables.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest/code_lists/code_list.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/base/field_states.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"
#include "framework/core/questions.h"

namespace lhp::forest_test {

class StandFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    layer = unit.AktualniEtazVzdy();
    group = layer->OwnerPorostniSkupina();
    group->SetPlocha(2.0);
    layer->SetZAKM(10);
  }

  // A row of the species with its share and its ZPZADZAS.
  TDrevina* add(const char* abbreviation, int share, const char* method = "1") {
    layer->DrevinaMN()->SetNovyPrvek(abbreviation);
    TDrevina* d = layer->Drevina();
    d->SetDR_ZKR(abbreviation);
    d->SetZAST(share);
    set(d, "ZPZADZAS", method);
    return d;
  }
  static void set(TElement* e, const char* property, const std::string& value) {
    ASSERT_TRUE(WritePropByName(e, property, value)) << property;
  }
  static std::string get(const TElement* e, const char* property) { return ReadPropAsText(e, property); }

  // Species codes SM 1, BO 20, DB 40, BK 50 and a growth-and-yield table of
  // spruce at site index 30.
  void addCodeLists() {
    WriteTable(session, dir.path(), "CIS_DREV.DB",
               {{"CKOD", engine::FieldType::Alpha, 3},
                {"POPIS_CS", engine::FieldType::Alpha, 30},
                {"NKOD", engine::FieldType::Short, 0}},
               {{"SM", "smrk ztepilý", "1"}, {"BO", "borovice lesní", "20"}, {"DB", "dub letní", "40"},
                {"BK", "buk lesní", "50"}});
    WriteTable(session, dir.path(), "RustTab.DB",
               {{"DREVINA", engine::FieldType::Alpha, 3},
                {"BONITA", engine::FieldType::Short, 0},
                {"VEK", engine::FieldType::Short, 0},
                {"OBMYTI", engine::FieldType::Short, 0},
                {"BEZNPRIR", engine::FieldType::Long, 0},
                {"Z_HR_H", engine::FieldType::Long, 0},
                {"CELKPROD", engine::FieldType::Long, 0}},
               {{"SM", "30", "40", "45", "12", "", ""}, {"SM", "30", "40", "100", "", "1250", "3150"}}, 4);
    auto* cis = new tciselnik();
    cis->SetSession(&session);
    cis->SetDirectory(dir.path());
    unit.SetNextElement(cis);
  }

  // The colour code of each property, after the row got its field-state list.
  static void mark(TDrevina* d, const std::vector<std::pair<const char*, TColor>>& marks) {
    if (!d->Vlastnosti()) d->VytvorVlastnosti();
    for (const auto& [property, colour] : marks) NastavBarvuProperty(d, property, colour);
  }

  engine::testing::TempDir dir;
  engine::Session session;
  TLHC unit;
  TEtaz* layer = nullptr;
  TPorostniSkupina* group = nullptr;
  ScopedForestMessages messages;
  ScopedScriptedQuestions questions;
};

}  // namespace lhp::forest_test
