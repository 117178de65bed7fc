/*
 * Builds the smallest plan tree a facade can work on and drives the facade by property name. SetUp
 * obtains the layer from an empty unit and climbs from owner to owner, keeping a pointer to each
 * level. The helpers then add rows, colour marks and code lists to that tree, and a test runs a
 * command and reads the fields or the recorded messages. The code-list object and the container
 * come into being at their first use, so a test that never asks for them runs on a unit without
 * them.
 */
#pragma once
// A facade over a unit with one compartment, sub-compartment, stand, stand
// group and layer, for the tests of the facade's tests, warnings, commands
// and computations: tests are read and commands run by name, as conditions
// and the editor's rules do; messages, beeps and questions are recorded.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/facade/facade_rules.h"
#include "forest/base/field_states.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/management/management_sets.h"
#include "forest/tree/plan_tree.h"
#include "forest/facade/presentation_facade.h"
#include "framework/core/property_access.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"

namespace lhp::forest_test {

class FacadeCommandsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    // These settings live outside the fixture, so they are reset before and after each test to
    // keep one test's values from the next.
    ResetFacadeSettings();
    layer = unit.AktualniEtazVzdy();
    layer->SetETAZ(" 1 ");
    group = layer->OwnerPorostniSkupina();
    group->SetPSK(" 1 ");
    group->SetPlocha(2.0);
    stand = group->OwnerPorost();
    dilec = stand->OwnerDilec();
    oddeleni = dilec->OwnerOddeleni();
  }
  void TearDown() override { ResetFacadeSettings(); }

  std::int32_t test(const char* name) const { return facade.ReadPropertyAsInteger(name); }
  // Commands are published as boolean properties whose setter runs them; those of the computations
  // ignore the value written.
  void run(const char* name) { facade.WritePropertyAsBoolean(name, true); }

  // Relies on SetNovyPrvek making the new row current, and leaves it so: commands on the current
  // species act on the row added last.
  TDrevina* addSpecies(const char* abbreviation, int share) {
    layer->DrevinaMN()->SetNovyPrvek(abbreviation);
    auto* d = As<TDrevina>(layer->DrevinaMN()->AktualniPrvek());
    d->SetDR_ZKR(abbreviation);
    d->SetZAST(share);
    return d;
  }
  // Share and area are stored as given, without being matched, so a test can set up a
  // disagreement. With a ZAL_P_TAX of 2.0, a share of 50 agrees with an area of 1.0.
  TZalesneni* addAfforestation(const char* abbreviation, int share, double area) {
    layer->ZalesneniMN()->SetNovyPrvek(abbreviation);
    auto* z = As<TZalesneni>(layer->ZalesneniMN()->AktualniPrvek());
    z->SetZAL_DR(abbreviation);
    z->SetZAL_DR_P(share);
    z->SetZAL_P(area);
    return z;
  }
  static void mark(TObecnyLesniPrvek* e, const std::vector<std::pair<const char*, TColor>>& marks) {
    // The marks need the property object; some commands, such as the thinning proposals, also mark
    // species rows only when the layer has one.
    if (!e->Vlastnosti()) e->VytvorVlastnosti();
    for (const auto& [property, colour] : marks) NastavBarvuProperty(e, property, colour);
  }
  static void set(TElement* e, const char* property, const std::string& value) {
    // A failed ASSERT leaves only this helper; the calling test goes on and is reported as failed.
    ASSERT_TRUE(WritePropByName(e, property, value)) << property;
  }
  static std::string get(const TElement* e, const char* property) { return ReadPropAsText(e, property); }

  // The code-list object over the tables written into the fixture's directory.
  tciselnik* cis() {
    if (!cis_) {
      cis_ = new tciselnik();
      cis_->SetSession(&session);
      cis_->SetDirectory(dir.path());
      unit.SetNextElement(cis_);
    }
    return cis_;
  }
  // A list of text codes and their names, handed to the code-list object.
  void kodPopis(CodeList l, const std::vector<Row>& rows) {
    const std::string name = std::string(CodeListDescription(l).property) + ".DB";
    WriteTable(session, dir.path(), name,
               {{"Kod", engine::FieldType::Alpha, 10}, {"POPIS", engine::FieldType::Alpha, 40}}, rows);
    auto t = std::make_unique<engine::Table>(&session);
    t->setDatabaseName(dir.path().string());
    t->setTableName(name);
    cis()->SetTable(l, t.get());
    // The code-list object got a bare pointer, so the fixture keeps the table alive.
    tables.push_back(std::move(t));
  }
  // The code-list container of the unit, with its definition sets.
  TCiselGremo* gremo() {
    if (!gremo_) {
      gremo_ = new TCiselGremo();
      gremo_->SetName("CiselGremo");
      unit.SetNextElement(gremo_);
    }
    return gremo_;
  }
  TSpecPodHSRsl* addSpecialCondition(const char* condition, const char* minimum, const char* hs) {
    TSpecPodHSRslMN* set = gremo()->SpecPodHSRslMN();
    // Keys run "1", "2" and so on. When several conditions exceed their minimum, the last in the
    // set decides the HS. A minimum of "30" needs a share of at least 31.
    set->SetNovyPrvekVzdy(std::to_string(set->Count() + 1));
    auto* r = As<TSpecPodHSRsl>(set->AktualniPrvek());
    r->PodminHS = condition;
    r->MinZastoupHS = minimum;
    r->UrciHS = hs;
    return r;
  }
  TCisHs* addManagementSet(std::int32_t number) {
    TCisHsMN* set = gremo()->CisHsMN();
    set->SetNovyPrvekVzdy(std::to_string(number));
    auto* r = As<TCisHs>(set->AktualniPrvek());
    // The number by which commands find the row for a layer's HS.
    r->CISLO_HS = number;
    return r;
  }
  const std::vector<std::string>& messages() const { return ui.ui.messages; }

  engine::testing::TempDir dir;
  engine::Session session;
  // Declared after the session and before the unit, so that on destruction the unit goes first,
  // then the tables, then the session they were opened on.
  std::vector<std::unique_ptr<engine::Table>> tables;
  TLHC unit;
  TLHCPrezCele facade{unit};
  TOddeleni* oddeleni = nullptr;
  TDilec* dilec = nullptr;
  TPorost* stand = nullptr;
  TPorostniSkupina* group = nullptr;
  TEtaz* layer = nullptr;
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  ScopedScriptedQuestions questions;

 private:
  tciselnik* cis_ = nullptr;
  TCiselGremo* gremo_ = nullptr;
};

}  // namespace lhp::forest_test
