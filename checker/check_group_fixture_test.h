#pragma once
// Stands built by hand for the tests of the enterprise and consistency
// checks: a fresh compartment per case, groups and layers by label, and a
// run of chosen checks that answers the rows as (number, layer, text).

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "checker/built_checks.h"
#include "checker/check_engine.h"
#include "checker/plan_fixture_test.h"
#include "framework/core/property_access.h"

namespace lhp::checker::testing {

struct Found {
  int number = 0;
  std::string etaz;  // "\N" when the row has no layer
  std::string text;
  friend bool operator==(const Found&, const Found&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Found& f) {
    return os << f.number << " [" << f.etaz << "] \"" << f.text << "\"";
  }
};

class CheckGroupFixture : public PlanFixture {
 protected:
  // Compartment 8 / A / a, empty; the compartment before it is freed.
  TPorost* newStand() {
    odd = add<TOddeleni>(unit.OddeleniMN(), "8");
    odd->SetODD(8);
    dil = add<TDilec>(odd->DilecMN(), "A");
    dil->SetDIL("A");
    por = add<TPorost>(dil->PorostMN(), "a");
    por->SetPOR("a");
    psk = nullptr;
    etaz = nullptr;
    dr = nullptr;
    return por;
  }
  TPorostniSkupina* addGroup(const std::string& label, double area = 1.0) {
    auto* g = add<TPorostniSkupina>(por->PorostniSkupinaMN(), label);
    g->SetPSK(label);
    g->SetPSK_P(area);
    return g;
  }
  TEtaz* addLayer(TPorostniSkupina* g, const std::string& label) {
    auto* l = add<TEtaz>(g->EtazMN(), label);
    l->SetETAZ(label);
    return l;
  }
  TDrevina* addSpecies(TEtaz* l, const std::string& code) {
    auto* d = add<TDrevina>(l->DrevinaMN(), code);
    d->SetDR_ZKR(code);
    return d;
  }
  static void set(Object* o, const char* property, const std::string& value) {
    ASSERT_TRUE(WritePropByName(o, property, value)) << property;
  }

  // The rows of a run of the given checks of both groups over the compartment.
  std::vector<Found> run(std::initializer_list<int> numbers) {
    VytvorTabulkuChyb(table, session);
    TMnozinaKontrol selected;
    for (int n : numbers) selected.include(n);
    CheckTable checks;
    addEnterpriseChecks(checks);
    addConsistencyChecks(checks);
    CheckEngine engine(checks);
    notes.clear();
    engine.setMessageSink([this](const std::string& s) { notes.push_back(s); });
    engine.KontrolujOddeleni(*odd, table, selected);
    std::vector<Found> out;
    for (const ErrorRow& r : rows()) out.push_back({r.CisKont.value_or(0), r.Etaz.value_or("\\N"), r.Poznamka});
    return out;
  }

  std::vector<std::string> notes;  // the messages the checks showed
};

}  // namespace lhp::checker::testing
