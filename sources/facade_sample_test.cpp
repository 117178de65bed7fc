// The presentation facade over the bundled sample: reading every value at
// every position of a compartment adds nothing to the plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forest/code_lists/code_list.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "forest/facade/presentation_facade.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "sources/loader98.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::SampleCopy;

// Every element that is not a set, with its text values: what a save or a
// transfer would write of the plan.
void dumpPlan(const TElement& e, std::string& out) {
  if (!As<TLesniMnozina>(&e)) {
    out += e.ClassName() + " " + e.Name() + "\n";
  }
  if (const auto* ent = As<TEntity>(&e); ent && ent->Children())
    for (const TElement* c : *ent->Children()) dumpPlan(*c, out);
}

int elementCount(const TElement& e) {
  int n = As<TLesniMnozina>(&e) ? 0 : 1;
  if (const auto* ent = As<TEntity>(&e); ent && ent->Children())
    for (const TElement* c : *ent->Children()) n += elementCount(*c);
  return n;
}

// Every element of a set in turn made current, then the rest of the walk; a
// set with elements is also visited with none current.
void everyCurrent(TLesniMnozina* set, const std::function<void()>& below) {
  if (!set || set->Count() == 0) {
    below();
    return;
  }
  for (int i = 0; i < set->Count(); ++i) {
    set->SetAktualniPrvek(set->GetElement(i));
    below();
  }
  set->SetAktualniPrvek(nullptr);
  below();
}

TEST(FacadeOverTheSample, ReadingEveryValueAtEveryPositionOfACompartmentAddsNoElement) {
  ScopedRecordingUi ui;
  ScopedForestMessages forestMessages;
  RegisterForestClasses();
  NeptatSeNaAdresar = false;
  CtiZdrojovaData = true;
  SampleCopy s;
  Ovr98Options o;
  o.zrkIni = s.zrkIni();
  o.programDirectory = s.root() / "program";
  o.program = Ovr98Program::CheckerOrTransfer;
  TOvr98 form(o);
  ASSERT_EQ(form.Status(), Ovr98Status::Open);
  TLHC lhc;
  NactiLHC98(lhc, form);
  auto* cis = new tciselnik();
  NactiCiselniky98(*cis, form);
  lhc.SetNextElement(cis);
  form.TB_ODD.first();
  lhc.OddeleniMN()->SetNextElement(NactiOddeleni98(form).release());
  CtiZdrojovaData = false;

  // The value properties: everything the facade publishes for reading, but
  // the tests of the validity family, which have their own rules.
  const ClassInfo& c = TLHCPrezCele::staticClass();
  std::vector<const PropInfo*> values;
  for (const FacadeFamilyRange& r : FacadeFamilyRanges()) {
    if (r.family == "validity tests") continue;
    for (int i = r.first; i < r.first + r.count; ++i)
      if (c.property(i)->readable()) values.push_back(c.property(i));
  }
  for (const char* name : {"DIL", "HS", "ZAST", "ZAST_BAR", "StihlKoef", "POSKOZ_D", "Jehlicnaty_ZAL", "BZL", "LV_C"})
    ASSERT_NE(std::find(values.begin(), values.end(), c.find(name)), values.end()) << name;

  std::string before;
  dumpPlan(lhc, before);
  const int countBefore = elementCount(lhc);
  TLHCPrezCele facade(lhc);
  auto readAll = [&] {
    for (const PropInfo* p : values) (void)ReadPropInfoAsText(&facade, p);
  };
  TOddeleni* odd = lhc.Oddeleni();
  ASSERT_NE(odd, nullptr);
  everyCurrent(odd->DilecMN(), [&] {
    auto* d = As<TDilec>(odd->DilecMN()->AktualniPrvek());
    if (!d) return readAll();
    everyCurrent(d->PorostMN(), [&] {
      auto* p = As<TPorost>(d->PorostMN()->AktualniPrvek());
      if (!p) return readAll();
      everyCurrent(p->JinyPozemekMN(), readAll);
      everyCurrent(p->OstatniMN(), readAll);
      everyCurrent(p->BezlesiMN(), readAll);
      everyCurrent(p->PorostniSkupinaMN(), [&] {
        auto* g = As<TPorostniSkupina>(p->PorostniSkupinaMN()->AktualniPrvek());
        if (!g) return readAll();
        everyCurrent(g->EtazMN(), [&] {
          auto* e = As<TEtaz>(g->EtazMN()->AktualniPrvek());
          if (!e) return readAll();
          everyCurrent(e->ZalesneniMN(), [&] {
            everyCurrent(e->DrevinaMN(), [&] {
              auto* dr = As<TDrevina>(e->DrevinaMN()->AktualniPrvek());
              if (!dr) return readAll();
              everyCurrent(dr->PoskozeniMN(), readAll);
            });
          });
        });
      });
    });
  });
  EXPECT_EQ(elementCount(lhc), countBefore);
  std::string after;
  dumpPlan(lhc, after);
  EXPECT_EQ(after, before);
}

}  // namespace
}  // namespace lhp::sources
