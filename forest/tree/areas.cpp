// Areas of the plan tree: stand sums, the cadastral table, the felling-map areas, the rescaling after a group's area changes, and the merging of groups.

#include "forest/tree/areas.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "forest/base/field_states.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_rounding.h"
#include "forest/tree/plan_tree.h"
#include "forest/tree/species_stocks.h"
#include "forest/tree/stocking_increments.h"
#include "framework/core/questions.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

// ---- the operation's questions and the checker's rule ---------------------------------------

namespace {

// Sums areas over the plan tree and carries a change of a group's area down to its layers and
// species rows. A group setter keeps the old area, stores the new one, and lets the layer areas
// follow in the ratio of new to old unless they were entered by hand; stocks and partial areas
// come after that. The colour of a property tells whether it was entered by hand. Questions raised
// on the way share this one batch, which exists only while a ScopedAreaQuestions lives. Merging
// moves layers between groups and can rebuild the group's area from them.
QuestionBatch* gAreaBatch = nullptr;
// When set, the ETAZ_PS of a group's single layer becomes the group area itself instead of being
// scaled. For a group going from 2 to 3 ha, an ETAZ_PS of 1.9 becomes 3 rather than 2.85.
bool gSingleLayerExact = false;

// Exact halves go to the even digit, so 1.125 becomes 1.12 and not 1.13.
double round2(double v) { return RoundHalfEvenTo(v, 2); }
// Compares the rounded values, not the distance: at two decimals 0.124 and 0.126 differ, being
// 0.12 and 0.13.
bool equalAt(double a, double b, int decimals) { return RoundHalfEvenTo(a, decimals) == RoundHalfEvenTo(b, decimals); }

bool entered(const TObecnyLesniPrvek* e, const char* property) { return BarvaNaAN(BarvaProperty(e, property)); }
// A separate reading of the colour from entered(), so neither test may be replaced by the negation
// of the other.
bool recomputable(const TObecnyLesniPrvek* e, const char* property) {
  return BarvaNaANProPrepocet(BarvaProperty(e, property));
}

// The count is read anew on each turn and elements of other types are skipped. The callback must
// not remove layers, because the next one would move into the index just visited and be missed.
template <class F>
void eachLayer(const TPorostniSkupina& g, F f) {
  TEtazMN* set = g.EtazMN();
  for (int i = 0; i < set->Count(); ++i) {
    if (auto* l = As<TEtaz>(set->GetElement(i))) f(*l);
  }
}

template <class F>
void eachRow(const TEtaz& l, F f) {
  TDrevinaMN* set = l.DrevinaMN();
  for (int i = 0; i < set->Count(); ++i) {
    if (auto* d = As<TDrevina>(set->GetElement(i))) f(*d);
  }
}

// A snapshot of pointers for callers that need several passes or the number of layers; it holds
// only as long as no layer is freed.
std::vector<TEtaz*> layersOf(const TPorostniSkupina& g) {
  std::vector<TEtaz*> v;
  eachLayer(g, [&](TEtaz& l) { v.push_back(&l); });
  return v;
}

// The edited mark depends on a change visible at thousandths, but the value is stored in either
// case.
void setPartialArea(TEtaz& l, double v) {
  if (!equalAt(l.ETAZ_PP(), v, 3)) l.SetBylEditovan(true);
  l.SetETAZ_PP(v);
}

// The layer with the largest ETAZ_PP (the first of equal ones) among those
// the filter lets through takes what the partial areas lack of the group area.
template <class F>
void balancePartialAreas(const std::vector<TEtaz*>& layers, double area, F mayTake) {
  TEtaz* largest = nullptr;
  double sum = 0;
  for (TEtaz* l : layers) {
    // The sum covers the layers the filter refuses too, since the difference is taken against the
    // whole group area. Three layers of 3.33 in a group of 10 sum to 9.99, so the first becomes
    // 3.34.
    sum += l->ETAZ_PP();
    if (mayTake(*l) && (!largest || l->ETAZ_PP() > largest->ETAZ_PP())) largest = l;
  }
  if (largest) largest->SetETAZ_PP(round2(largest->ETAZ_PP() + (area - sum)));
}

// Rounding can leave a gap, as in 10 / 3 = 3.33 three times, so both callers run
// balancePartialAreas afterwards. The test for no layers prevents a division by zero.
void equalSplit(const std::vector<TEtaz*>& layers, double area) {
  if (layers.empty()) return;
  const double share = round2(area / static_cast<double>(layers.size()));
  for (TEtaz* l : layers) setPartialArea(*l, share);
}

std::int32_t zakmSum(const std::vector<TEtaz*>& layers) {
  std::int32_t s = 0;
  for (TEtaz* l : layers) s += l->ZAKM();
  return s;
}

}  // namespace

// Only the outermost object creates the batch; nested ones find it and use it, so that one user
// operation gathers its questions in one place however deep the calls go.
ScopedAreaQuestions::ScopedAreaQuestions() {
  if (!gAreaBatch) {
    own_ = new QuestionBatch();
    gAreaBatch = own_;
  }
}

ScopedAreaQuestions::~ScopedAreaQuestions() {
  if (own_) {
    // The global pointer is cleared by the owner alone, so a nested object that ends earlier
    // leaves the batch usable for the rest of the operation.
    gAreaBatch = nullptr;
    delete own_;
  }
}

QuestionBatch& ScopedAreaQuestions::batch() { return *gAreaBatch; }

void SetSingleLayerTakesExactArea(bool exact) { gSingleLayerExact = exact; }
bool SingleLayerTakesExactArea() { return gSingleLayerExact; }

// ---- area elements --------------------------------------------------------------------------

void TLesniPlosnyPrvek::NovaPlochaZKvality() {
  // The old area must be kept before it is overwritten, because the rescaling of the layers
  // divides by it.
  staraPlocha_ = Plocha();
  // A code above 1 takes plocha0_, while 0, 1 and negative codes take the register area.
  plocha_ = round2(kvalP_ > 1 ? plocha0_ : vymera_);
}

void TLesniPlosnyPrvek::SetKVAL_Vypocet(std::int32_t k) {
  kvalP_ = k;
  NovaPlochaZKvality();
}

namespace {

enum class SumKind { Area, Register };

// The PUPFL sum: stand groups, unstocked land and other land, at any depth.
double pupflSum(const TOwnerEntity& e, SumKind kind);

// Composites are descended into, but a group counts by its own area and its layers are not
// visited, so nothing is added twice. Other kinds of element give 0.
double pupflContribution(const TElement& e, SumKind kind) {
  if (const auto* composite = As<TLesniSlozenyPrvek>(&e)) return pupflSum(*composite, kind);
  if (As<TPorostniSkupina>(&e) || As<TBezlesi>(&e) || As<TJinyPozemek>(&e)) {
    const auto& a = static_cast<const TLesniPlosnyPrvek&>(e);
    return kind == SumKind::Area ? a.Plocha() : a.Vymera();
  }
  return 0;
}

double pupflSum(const TOwnerEntity& e, SumKind kind) {
  double sum = 0;
  const auto* children = e.Children();
  // An element without a child list counts as empty. Children may be sets or single elements, and
  // both forms are handled below.
  if (!children) return 0;
  for (const TElement* c : *children) {
    if (const auto* set = As<TLesniMnozina>(c)) {
      for (int i = 0; i < set->Count(); ++i) {
        if (const TElement* x = set->GetElement(i)) sum += pupflContribution(*x, kind);
      }
    } else if (c) {
      sum += pupflContribution(*c, kind);
    }
  }
  return sum;
}

// The stand sum: the running sum goes to hundredths before each contribution.
double standSum(const TOwnerEntity& e, SumKind kind);

// The latest contribution itself stays unrounded, so two groups of 1.004 give 1.00 + 1.004 =
// 2.004. Anything that is neither a composite nor a group is left out.
void addStandContribution(const TElement& x, SumKind kind, double& sum) {
  if (const auto* composite = As<TLesniSlozenyPrvek>(&x)) {
    sum = round2(sum) + standSum(*composite, kind);
  } else if (const auto* g = As<TPorostniSkupina>(&x)) {
    sum = round2(sum) + (kind == SumKind::Area ? g->Plocha() : g->Vymera());
  }
}

double standSum(const TOwnerEntity& e, SumKind kind) {
  double sum = 0;
  const auto* children = e.Children();
  if (!children) return 0;
  for (const TElement* c : *children) {
    if (!c) continue;
    if (const auto* set = As<TLesniMnozina>(c)) {
      for (int i = 0; i < set->Count(); ++i) {
        if (const TElement* x = set->GetElement(i)) addStandContribution(*x, kind, sum);
      }
    } else {
      addStandContribution(*c, kind, sum);
    }
  }
  return sum;
}

}  // namespace

double TLesniSlozenyPrvek::PlochaPUPFL() const { return pupflSum(*this, SumKind::Area); }
double TLesniSlozenyPrvek::VymeraPUPFL() const { return pupflSum(*this, SumKind::Register); }

double TPorost::POR_P() const { return standSum(*this, SumKind::Area); }
double TPorost::POR_V() const { return standSum(*this, SumKind::Register); }

// Adds up the group areas by KU_KOD. Groups with codes 10, 20, 10 and areas 1, 2, 3 give two rows,
// 4 for code 10 and 2 for code 20.
void TPorost::KatastralniPlochyPorostu() {
  TFPole* table = PoleKatastru();
  // Resetting the counter is what empties the table: rows beyond it may still hold values of an
  // earlier run, so readers must stop at this count.
  poradiKatastru_ = 0;
  TPorostniSkupinaMN* groups = PorostniSkupinaMN();
  for (int i = 0; i < groups->Count(); ++i) {
    auto* g = As<TPorostniSkupina>(groups->GetElement(i));
    if (!g) continue;
    const std::string code = std::to_string(g->KU_KOD());
    TRadekPole* row = nullptr;
    // Rows are numbered from 1, and the search ends at the rows already used in this run, so an
    // old row with the same code cannot match.
    for (int r = 1; r <= poradiKatastru_ && !row; ++r) {
      TRadekPole* candidate = table->Radek(r);
      if (candidate && candidate->Klasifikator() == code) row = candidate;
    }
    if (row) {
      row->SetProPlocha(row->ProPlocha() + g->Plocha());
      continue;
    }
    ++poradiKatastru_;
    // The table has room for the usual stand; a larger one grows it.
    while (table->Count() < poradiKatastru_) table->SetNextElement(new TRadekPole());
    row = table->Radek(poradiKatastru_);
    row->SetKlasifikator(code);
    // The area is assigned, not added, because the row may carry a sum from an earlier run.
    row->SetProPlocha(g->Plocha());
  }
}

// The table is rebuilt on each call, so the count fits the groups as they are now and the rows are
// filled as a side effect.
std::int32_t TPorost::PocetKatastruZeSkupin() {
  KatastralniPlochyPorostu();
  return poradiKatastru_;
}

// ---- stand groups ---------------------------------------------------------------------------

void TPorostniSkupina::SetLT(const std::string& v) {
  // Every row of a group writes its LT again: an ASCII value whose capitals
  // are the stored text is not upper-cased again (UpperCaseCz changes only
  // a..z in ASCII).
  if (v.size() == lt_.size()) {
    std::size_t i = 0;
    for (; i < v.size(); ++i) {
      const char c = v[i];
      // A byte outside ASCII ends the shortcut, since its capital form is left to UpperCaseCz.
      if (static_cast<unsigned char>(c) >= 0x80) break;
      if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != lt_[i]) break;
    }
    // Reaching the end means that the stored text is already the result, as for "3b1" over a
    // stored "3B1".
    if (i == v.size()) return;
  }
  lt_ = UpperCaseCz(v);
}

// An area of 0.001 or less is ignored and the group keeps the one it had, so this setter never
// makes a group empty.
void TPorostniSkupina::SetPSK_P(double v) {
  if (v > 0.001) SetPlocha(v);
}

void TPorostniSkupina::SetPSK_P_TAX(double v) {
  ScopedAreaQuestions operation;
  // The order matters: the old area is taken before SetPSK_P replaces it, and the flags that say
  // which layer areas may follow are set before the rescaling reads them.
  SetStaraPlocha(Plocha());
  SetPSK_P(v);
  MenitelnostPlochEtazi();
  PrepocetPoZmenePlochySkupiny();
}

void TPorostniSkupina::SetPSK_KVAL_Vypocet(std::int32_t k) {
  ScopedAreaQuestions operation;
  SetKVAL_P(k);
  NovaPlochaZKvality();
  PrepocetPoZmenePlochySkupiny();
}

// Differs from SetPSK_KVAL_Vypocet in that the layer stocks are not recomputed.
void TPorostniSkupina::SetPSK_KVAL_BezVypoctu(std::int32_t k) {
  ScopedAreaQuestions operation;
  SetKVAL_P(k);
  NovaPlochaZKvality();
  PrepocetPlochPoZmenePlochySkupiny();
}

double TPorostniSkupina::PSK_PzEtaz_PP() const {
  double s = 0;
  eachLayer(*this, [&](TEtaz& l) { s += l.ETAZ_PP(); });
  return s;
}

double TPorostniSkupina::Skup_TO_P() const {
  double s = 0;
  eachLayer(*this, [&](TEtaz& l) { s += l.TO_P(); });
  return s;
}

double TPorostniSkupina::Skup_TV_P() const {
  double s = 0;
  eachLayer(*this, [&](TEtaz& l) { s += l.TV_P(); });
  return s;
}

double TPorostniSkupina::Skup_PRO_P() const {
  double s = 0;
  eachLayer(*this, [&](TEtaz& l) { s += l.PRO_P(); });
  return s;
}

double TPorostniSkupina::Skup_TV_PRO_P() const { return Skup_TV_P() + Skup_PRO_P(); }

namespace {

// The layers whose area of the intervention is above 0.001 ha.
template <class A>
std::vector<TEtaz*> layersWith(const TPorostniSkupina& g, A area) {
  std::vector<TEtaz*> v;
  eachLayer(g, [&](TEtaz& l) {
    if ((l.*area)() > 0.001) v.push_back(&l);
  });
  return v;
}

}  // namespace

// Puts a felling area given for the whole group on one layer: on the one that already has felling,
// or on the oldest when the group has none. With several felled layers there is no way to divide
// it, so it is reported and nothing changes.
void TPorostniSkupina::SetSkup_TO_P(double x) {
  const std::vector<TEtaz*> layers = layersOf(*this);
  if (Skup_TO_P() <= 0.001) {
    TEtaz* oldest = nullptr;
    for (TEtaz* l : layers) {
      if (!oldest || l->VEK() > oldest->VEK()) oldest = l;
    }
    if (!oldest) return;
    // SetTO_P goes first here. With no felling and no afforestation both areas are 0, and
    // SetTO_P_ZAL called first would take them for equal and create afforestation of x.
    oldest->SetTO_P(x);
    oldest->SetTO_P_ZAL(x);
    PrepocetTezbyEtaze(*oldest);
    return;
  }
  const std::vector<TEtaz*> with = layersWith(*this, &TEtaz::TO_P);
  if (with.size() == 1) {
    // The reverse order of the branch above: SetTO_P_ZAL must still see the old felling area to
    // recognise afforestation that equals it. With 1.2 for both and x = 1.5, both become 1.5.
    with.front()->SetTO_P_ZAL(x);
    with.front()->SetTO_P(x);
    PrepocetTezbyEtaze(*with.front());
  } else if (with.size() > 1) {
    ReportForestMessage(" Ve skupině " + CeleOznaceni() + " je mytní těžba ve více etážích. To neumím načíst.");
  }
}

// Unlike the felling, a thinning has no default layer: when the group has none, the value is
// reported and dropped.
void TPorostniSkupina::SetSkup_TV_P(double x) {
  if (Skup_TV_P() <= 0.001) {
    ReportForestMessage(" Ve skupině " + CeleOznaceni() + " neni v Morviku předmýtní těžba. Ale v těžební mapě je.");
    return;
  }
  const std::vector<TEtaz*> with = layersWith(*this, &TEtaz::TV_P);
  if (with.size() == 1) {
    with.front()->SetTV_P(x);
    PrepocitejProbirkyEtaze(*with.front());
  } else if (with.size() > 1) {
    ReportForestMessage(" Ve skupině " + CeleOznaceni() + " je předmýtní těžba ve více etážích. To neumím načíst.");
  }
}

void TPorostniSkupina::SetSkup_PRO_P(double x) {
  if (Skup_PRO_P() <= 0.001) {
    ReportForestMessage(" Ve skupině " + CeleOznaceni() + " neni v Morviku prořezávka. Ale v těžební mapě je.");
    return;
  }
  const std::vector<TEtaz*> with = layersWith(*this, &TEtaz::PRO_P);
  if (with.size() == 1) {
    with.front()->SetPRO_P(x);
  } else if (with.size() > 1) {
    ReportForestMessage(" Ve skupině " + CeleOznaceni() + " je prořezávka ve více etážích. To neumím načíst.");
  }
}

void TPorostniSkupina::SetSkup_TV_PRO_P(double) {
  ReportForestMessage(" Ve skupině " + CeleOznaceni() +
                      " je kombinovaný zásah prořezávka - probírka. To neumím načíst.");
}

void TPorostniSkupina::SetSkup_PomRek_DomVyst(double) {
  ReportForestMessage(" Ve skupině " + CeleOznaceni() +
                      " je pomístná rekonstrukce nebo domýcení výstavků. To neumím načíst.");
}

// Slot 1 stands for toPP0135_, slots 2 to 5 for entries 0 to 3 of zasahyP0135_, and 0 for a code
// without a place. Code 31046 gives slot 4 and so entry 2.
int TPorostniSkupina::SlotZasahuP0135(std::int32_t srafa) {
  switch (srafa) {
    case 1: case 31002: case 31003: case 31005: case 31020: case 31030: case 31050: case 31052: case 31053:
    case 31054: case 31102: case 31103: case 31105: case 31107: case 31202: case 31203: case 31205:
      return 1;
    case 31006: case 31106: case 31109:
      return 2;
    case 31004: case 31014: case 31041: case 31104: case 31110:
      return 3;
    case 31046:
      return 4;
    case 31108: case 31320: case 31330: case 31350:
      return 5;
    default:
      return 0;
  }
}

double TPorostniSkupina::Pl_Zasahu_P0135() const {
  const int slot = SlotZasahuP0135(srafa_);
  if (slot == 0) return 0;
  return slot == 1 ? toPP0135_ : zasahyP0135_[slot - 2];
}

// srafa_ chooses the target, so it must be set before the value. With a code that has no slot the
// value is dropped.
void TPorostniSkupina::SetPl_Zasahu_P0135(double v) {
  const int slot = SlotZasahuP0135(srafa_);
  if (slot == 1) {
    toPP0135_ = v;
  } else if (slot > 1) {
    zasahyP0135_[slot - 2] = v;
  }
}

// Blank designations are left out and repeated ones appear once, so layers 1, 3, 3 give "3/1". The
// order is that of text, which puts "9" before "10".
std::string TPorostniSkupina::PSKzEtazi3() const {
  std::vector<std::string> values;
  eachLayer(*this, [&](TEtaz& l) {
    if (!TrimBlanks(l.ETAZ()).empty() && std::find(values.begin(), values.end(), l.ETAZ()) == values.end())
      values.push_back(l.ETAZ());
  });
  std::sort(values.begin(), values.end(), std::greater<>());
  std::string joined;
  for (const std::string& v : values) joined += (joined.empty() ? "" : "/") + v;
  return joined;
}

// Follows the order of the layers from last to first, without sorting or dropping repeats, and
// cuts one trailing blank from each designation.
std::string TPorostniSkupina::PSKzEtaziProKont1() const {
  const std::vector<TEtaz*> layers = layersOf(*this);
  std::string joined;
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    std::string v = (*it)->ETAZ();
    if (!v.empty() && v.back() == ' ') v.pop_back();
    joined += (it == layers.rbegin() ? "" : "/") + v;
  }
  return joined;
}

// Turns the colours into flags, true where the value was not entered by hand. The rescaling reads
// the flags, so this has to run before it.
void TPorostniSkupina::MenitelnostPlochEtazi() {
  eachLayer(*this, [](TEtaz& l) {
    l.SetETAZ_PSMenit(!entered(&l, "ETAZ_PS"));
    l.SetPRO_PMenit(!entered(&l, "PRO_P"));
    l.SetTV_PMenit(!entered(&l, "TV_P_TAX"));
    l.SetTO_PMenit(!entered(&l, "TO_P_TAX"));
    l.SetPlochaZalesneniMenit(!entered(&l, "ZAL_P_TAX"));
  });
}

void TPorostniSkupina::PrepocetPlochEtaziPoZmenePlochySkupiny() {
  const double p = Plocha();
  const double s = StaraPlocha();
  // The old area is a divisor in the steps below, so a group without one is reported and left as
  // it is.
  if (s < 0.001) {
    ReportForestMessage("U skupiny " + CeleOznaceni() + " je plocha skupiny rovna 0. Pravděpodobně chyba v P0110.");
    return;
  }
  ScopedAreaQuestions operation;
  const std::vector<TEtaz*> layers = layersOf(*this);
  for (TEtaz* lp : layers) {
    TEtaz& l = *lp;
    // 1. The areas that simply follow the group.
    if (l.ETAZ_PSMenit()) {
      l.SetETAZ_PS((SingleLayerTakesExactArea() && layers.size() == 1) ? p : round2(p * l.ETAZ_PS() / s));
    }
    if (l.PRO_PMenit()) l.SetPRO_P(round2(p * l.PRO_P() / s));
    if (l.TV_PMenit()) l.SetTV_P(round2(p * l.TV_P() / s));

    // 2. and 3. A hand-entered felling volume keeps its row; a hand-entered
    // felling area over rows that follow the area is the user's call.
    bool rowFollows = false;
    eachRow(l, [&](TDrevina& d) {
      // "2" means that the row keeps its volume, "3" that the volume follows the felling area.
      if (entered(&d, "DR_TO")) d.SetZpZadTO("2");
      if (d.ZpZadTO() == "3") rowFollows = true;
    });
    if (entered(&l, "TO_P_TAX") && rowFollows) {
      Question q;
      q.caption = "Dotaz na změnu těž.plochy.";
      q.line1 = "V etáži " + l.CeleOznaceni() + " je plocha TO modrá, ale zpZadTO je 3.";
      q.line2 = "Má se plocha to změnit?";
      q.yesFocused = true;
      // Yes turns the area back into a computed one and lets the rows follow it. No fixes the rows
      // at their volumes and marks them as entered, so the two colours and the flag always agree
      // with the answer.
      if (operation.batch().Ask(kOtazkaPlochaTO, q).yes) {
        NastavBarvuProperty(&l, "TO_P_TAX", clYellow);
        eachRow(l, [](TDrevina& d) { d.SetZpZadTO("3"); });
        l.SetTO_PMenit(true);
      } else {
        eachRow(l, [](TDrevina& d) {
          d.SetZpZadTO("2");
          NastavBarvuProperty(&d, "DR_TO", clAqua);
        });
        l.SetTO_PMenit(false);
      }
    }

    // 4. The final-felling area keeps its share of the group.
    const double t0 = l.TO_P();
    if (l.TO_PMenit()) {
      // The share is taken once and then reused, so rounding does not build up. For felling of 1
      // ha in a group going from 3 to 1 and back to 3 ha, the share of a third gives 0.33 and then
      // 1.00, where scaling the 0.33 would give 0.99.
      if (l.Podil_TO_P() < 0.0001) l.SetPodil_TO_P(l.TO_P() / s);
      l.SetTO_P_TAX(round2(p * l.Podil_TO_P()));
    }

    // 5. The afforestation follows the group, or the felling it replants.
    if (l.PlochaZalesneniMenit()) {
      // Read after step 4, where SetTO_P_TAX may already have changed the afforestation. It then
      // normally differs from t0 and is not scaled a second time.
      double z = l.ZAL_P();
      if (!equalAt(z, t0, 4) || z <= 0.004) {
        // Afforestation of the whole old group area becomes the whole new one; any other area that
        // does not match the felling stays as it is.
        if (equalAt(z, s, 4)) z = p;
      } else if (t0 > 0.004) {
        z = round2(z / t0 * l.TO_P());
      }
      l.SetZAL_P_TAX(z);
    }
  }
}

void TPorostniSkupina::PrepocetPoZmenePlochySkupiny() {
  ScopedAreaQuestions operation;
  PrepocetPlochEtaziPoZmenePlochySkupiny();
  // A group that had no area carried no layer along: nothing else changes.
  if (StaraPlocha() < 0.001) return;
  eachLayer(*this, [](TEtaz& l) { PrepocetZasobEtaze(l); });
  RozdelParcialniPlochy();
}

// Leaves out PrepocetZasobEtaze, but felling volumes can still change, because the layer step goes
// through SetTO_P_TAX.
void TPorostniSkupina::PrepocetPlochPoZmenePlochySkupiny() {
  ScopedAreaQuestions operation;
  PrepocetPlochEtaziPoZmenePlochySkupiny();
  if (StaraPlocha() < 0.001) return;
  RozdelParcialniPlochy();
}

// A single partial area entered by hand is enough to switch the whole group to the method that
// respects entered values.
void TPorostniSkupina::RozdelParcialniPlochy() {
  bool anyEntered = false;
  eachLayer(*this, [&](TEtaz& l) { anyEntered = anyEntered || entered(&l, "ETAZ_PP"); });
  if (anyEntered) {
    RozdelParcialniPlochyDleBarev();
  } else {
    RozdelParcialniPlochyDleZakmeneni();
  }
}

// Layers without stocking keep their partial area, and the rest is shared by stocking. With 10 ha,
// one unstocked layer of 1 ha and stockings 6 and 3, the remaining 9 ha give 6 and 3. The divisor
// z cannot be 0 here, since a positive sum needs a positive stocking.
void TPorostniSkupina::RozdelParcialniPlochyDleZakmeneni() {
  const std::vector<TEtaz*> layers = layersOf(*this);
  const double area = Plocha();
  if (zakmSum(layers) > 0) {
    double f = area;
    std::int32_t z = 0;
    for (TEtaz* l : layers) {
      if (l->ZAKM() <= 0) {
        f -= l->ETAZ_PP();
      } else {
        z += l->ZAKM();
      }
    }
    for (TEtaz* l : layers) {
      if (l->ZAKM() > 0) setPartialArea(*l, round2(f * l->ZAKM() / z));
    }
  } else {
    equalSplit(layers, area);
  }
  balancePartialAreas(layers, area, [](const TEtaz&) { return true; });
}

void TPorostniSkupina::RozdelParcialniPlochyDleBarev() {
  const std::vector<TEtaz*> layers = layersOf(*this);
  const double area = Plocha();
  if (zakmSum(layers) <= 0) {
    equalSplit(layers, area);
    balancePartialAreas(layers, area, [](const TEtaz&) { return true; });
    return;
  }
  std::vector<TEtaz*> computed;
  double g = 0, h = 0;
  for (TEtaz* l : layers) {
    if (entered(l, "ETAZ_PP")) {
      g += l->ETAZ_PP();
    } else {
      h += l->ETAZ_PP();
      computed.push_back(l);
    }
  }
  // The margin of 0.001 keeps rounding remainders from raising the question. A refusal leaves all
  // partial areas untouched.
  if (area < g - 0.001) {
    Question q;
    q.line1 = "Ve skupině " + CeleOznaceni() + " je suma ručně zadanych parciálních ploch " +
              FormatFloatWidth(8, 3, g) + " vyšší než PSK_P =" + FormatFloatWidth(8, 3, area);
    q.line2 = "Mám změnit parciální plochu?";
    ScopedAreaQuestions operation;
    if (!operation.batch().Ask(kOtazkaParcialniPlocha, q).yes) return;
  }
  // Weights: the stocking, or for a layer without one its share of the
  // computed partial areas; nothing to share gives no weight.
  std::vector<double> weights;
  double w = 0;
  for (TEtaz* l : computed) {
    // The factor 10 brings the share to a size comparable with a stocking number: 0.5 ha out of 2
    // ha computed weighs 2.5.
    const double weight = l->ZAKM() > 0 ? l->ZAKM() : (h > 0 ? l->ETAZ_PP() / h * 10 : 0);
    weights.push_back(weight);
    w += weight;
  }
  const double rest = area - g;
  for (std::size_t i = 0; i < computed.size(); ++i) {
    // With 10 ha, 4 ha entered and weights 8 and 4, the remaining 6 ha split into 4 and 2. Without
    // any weight the rest is divided equally.
    const double v = w > 0 ? weights[i] / w * rest : rest / static_cast<double>(computed.size());
    setPartialArea(*computed[i], round2(v));
  }
  // The difference goes to a computed layer: a hand-entered one keeps its value.
  balancePartialAreas(layers, area, [](const TEtaz& l) { return !entered(&l, "ETAZ_PP"); });
}

void TPorostniSkupina::PlochaSkupinyZEtazi() {
  SetPSK_P(PSK_PzEtaz_PP());
  const double area = Plocha();
  // A group the setter left without area has nothing to share the stocking by.
  if (area <= 0.001) return;
  eachLayer(*this, [&](TEtaz& l) {
    // The stocking held for the layer's partial area and is converted to the whole group: 8 on 3
    // ha of 4 ha becomes 6. That is why ETAZ_PS is then set to the full area.
    l.SetZAKM(RoundHalfEvenInt(l.ZAKM() * l.ETAZ_PP() / area));
    l.SetETAZ_PS(area);
  });
  // Both sources used by NovaPlochaZKvality get the new area, so a later change of quality code
  // starts from it whichever source it picks.
  SetPlocha0(area);
  SetVymera(area);
}

// ---- layers ---------------------------------------------------------------------------------

void TEtaz::SetTV_P_TAX(double x) {
  if (x == tvP_) return;
  // Stored before the rows are recomputed, so that they can see the new area. SetTO_P_TAX stores
  // its area last instead, because its ratios need the old one.
  tvP_ = x;
  eachRow(*this, [](TDrevina& d) {
    PrepocitejProbirkuDreviny(d);
    d.SetBylEditovan(true);
  });
}

void TEtaz::SetTO_P_TAX(double x) {
  if (x == toP_) return;
  // Afforestation after the felling changes with it unless entered by hand.
  if (ZAL_DRUHPravidlo() == "3" && recomputable(this, "ZAL_P_TAX")) {
    double a = ZAL_P();
    if (a > 0.004) {
      // Old felling 2, afforestation 1 and new felling 3 give 1.5. Without an old felling there is
      // no ratio, so the afforestation takes the whole new area.
      a = toP_ <= 0.004 ? x : round2(x * (a / toP_));
      SetZAL_P_TAX(a);
    }
  }
  const double groupArea = PlochaSkupiny();
  eachRow(*this, [&](TDrevina& d) {
    if (!recomputable(&d, "DR_TO")) return;
    if (toP_ <= 0.001) {
      d.SetDR_TO(0);
    } else if (equalAt(x, groupArea, 3)) {
      // Felling the whole group, compared at thousandths, takes the row's total stock, so no
      // remainder is left by scaling a rounded volume.
      d.SetDR_TO(d.DR_ZAS_CEL());
    } else {
      d.SetDR_TO(RoundHalfEvenInt(d.DR_TO() * x / toP_));
    }
    d.SetBylEditovan(true);
  });
  toP_ = x;
}

void TEtaz::SetTO_P_ZAL(double x) {
  // Compared with the old felling area, hence the assignment comes last. Row volumes are not
  // touched; SetSkup_TO_P has them recomputed afterwards.
  if (equalAt(ZAL_P(), toP_, 3)) SetZAL_P(x);
  toP_ = x;
}

void TEtaz::SetTO_NAL_P0135(std::string v) {
  const std::int32_t n = DigitsToInt(v);
  if (n == 0) return;
  const std::int32_t current = DigitsToInt(toNal_);
  // The lowest number seen wins: after 31, a 22 replaces it and a later 25 is ignored. A text that
  // gives 0 has no effect.
  if (current == 0 || n < current) toNal_ = RemoveSpaces(v);
}

void TEtaz::SetTO_ZPUSOB_P0135(std::string v) {
  const std::int32_t n = DigitsToInt(v);
  if (n == 0) return;
  const std::int32_t current = DigitsToInt(toZpusob_);
  // Here the highest number wins, the reverse of SetTO_NAL_P0135.
  if (current == 0 || n > current) toZpusob_ = RemoveSpaces(v);
}

// ---- merging groups -------------------------------------------------------------------------

namespace {

// The next designation of the list and the rest after its "/".
std::string takeDesignation(std::string& list) {
  const std::size_t slash = list.find('/');
  // "3a/3b/4" returns "3a" and leaves "3b/4". Without a slash the whole text is returned and the
  // list becomes empty, which ends the caller's loop.
  std::string d = list.substr(0, slash);
  list = slash == std::string::npos ? std::string() : list.substr(slash + 1);
  return d;
}

}  // namespace

// The first designation names the target and the others are merged into it. Stands are tried in
// order until one holds the target; a list without a slash has nothing to merge.
void SlouceniSkupin(TDilec& dilec, std::string list, bool recomputeArea) {
  TPorostMN* stands = dilec.PorostMN();
  for (int i = 0; i < stands->Count() && list.find('/') != std::string::npos; ++i) {
    auto* stand = As<TPorost>(stands->GetElement(i));
    if (!stand) continue;
    TPorostniSkupinaMN* groups = stand->PorostniSkupinaMN();
    std::string rest = list;
    groups->SetJmenoAktualnihoPrvku(NormalizeNumberLetterCodeNoZero(takeDesignation(rest)));
    TPorostniSkupina* target = groups->PorostniSkupina();
    // The lookup goes through the set's current element, so its membership is checked before it is
    // used.
    if (!target || groups->IndexOf(target) < 0) continue;
    while (!rest.empty()) {
      groups->SetJmenoAktualnihoPrvku(NormalizeNumberLetterCodeNoZero(takeDesignation(rest)));
      TPorostniSkupina* merged = groups->PorostniSkupina();
      // A list naming the target again must not get through, or the target would be emptied into
      // itself and freed.
      if (merged && merged != target && groups->IndexOf(merged) >= 0) {
        TEtazMN* from = merged->EtazMN();
        TEtazMN* into = target->EtazMN();
        // Into the target first, so that a layer is never without an owner.
        for (int k = from->Count() - 1; k >= 0; --k) {
          TElement* layer = from->GetElement(k);
          into->SetNextElement(layer);
          from->SetElementToRemove(layer);
        }
        // Freed only after its layers have moved out. The current element pointed at this group,
        // so it is set back to the target.
        groups->FreeElement(merged);
        groups->SetAktualniPrvek(target);
      }
      target->SetPSK(target->PSKzEtazi3());
      target->SetName("SKUP " + target->PSK());
      if (recomputeArea) target->PlochaSkupinyZEtazi();
    }
    // An empty list stops the outer loop, so the merge happens in one stand only.
    list.clear();
  }
}

// ---- publishing -----------------------------------------------------------------------------

namespace {

// Gives three element types the same write-only command under their own names; writing a code
// recomputes the area at once.
template <class C>
void publishKvalCommand(ClassBuilder<C>& b, const char* name) {
  b.template computed<std::int32_t>(
       name, nullptr, [](C& c, std::int32_t k) { c.SetKVAL_Vypocet(k); })
      .neverStored();
}

}  // namespace

void PublishAreas(ClassBuilder<TLesniSlozenyPrvek>& b) {
  b.readOnly("PlochaPUPFL", &TLesniSlozenyPrvek::PlochaPUPFL).neverStored();
  b.readOnly("VymeraPUPFL", &TLesniSlozenyPrvek::VymeraPUPFL).neverStored();
}

void PublishAreas(ClassBuilder<TBezlesi>& b) { publishKvalCommand(b, "BZL_KVAL_Vypocet"); }
void PublishAreas(ClassBuilder<TJinyPozemek>& b) { publishKvalCommand(b, "JP_KVAL_Vypocet"); }
void PublishAreas(ClassBuilder<TOstatni>& b) { publishKvalCommand(b, "OST_KVAL_Vypocet"); }

void PublishAreas(ClassBuilder<TPorost>& b) {
  using C = TPorost;
  b.readOnly("POR_P", &C::POR_P).neverStored();
  b.readOnly("POR_V", &C::POR_V).neverStored();
  // The cast is needed because reading this value rebuilds the cadastral table of the stand.
  b.computed<std::int32_t>(
       "PocetKatastruZeSkupin", [](const C& c) { return const_cast<C&>(c).PocetKatastruZeSkupin(); }, nullptr)
      .neverStored();
}

void PublishAreas(ClassBuilder<TPorostniSkupina>& b) {
  using C = TPorostniSkupina;
  b.prop("LT", &C::LT, &C::SetLT);
  b.prop("PSK_P", &C::PSK_P, &C::SetPSK_P).neverStored();
  // Reads the same area as PSK_P, but writing it also rescales the layers, while PSK_P just stores
  // the value.
  b.prop("PSK_P_TAX", &C::PSK_P, &C::SetPSK_P_TAX).neverStored();
  b.writeOnly("PSK_KVAL_Vypocet", &C::SetPSK_KVAL_Vypocet).neverStored();
  b.writeOnly("PSK_KVAL_BezVypoctu", &C::SetPSK_KVAL_BezVypoctu).neverStored();
  b.readOnly("PSK_PzEtaz_PP", &C::PSK_PzEtaz_PP).neverStored();
  b.prop("Skup_TO_P", &C::Skup_TO_P, &C::SetSkup_TO_P).neverStored();
  b.prop("Skup_TV_P", &C::Skup_TV_P, &C::SetSkup_TV_P).neverStored();
  b.prop("Skup_PRO_P", &C::Skup_PRO_P, &C::SetSkup_PRO_P).neverStored();
  b.prop("Skup_TV_PRO_P", &C::Skup_TV_PRO_P, &C::SetSkup_TV_PRO_P).neverStored();
  // Reads as a constant 0, and writing only produces the message, since no value is kept for this
  // intervention.
  b.computed<double>(
       "Skup_PomRek_DomVyst", [](const C&) { return 0.0; },
       [](C& c, double x) { c.SetSkup_PomRek_DomVyst(x); })
      .neverStored();
  b.prop("Pl_Zasahu_P0135", &C::Pl_Zasahu_P0135, &C::SetPl_Zasahu_P0135).neverStored();
  b.readOnly("PSKzEtazi3", &C::PSKzEtazi3).neverStored();
  b.readOnly("PSKzEtaziProKont1", &C::PSKzEtaziProKont1).neverStored();
  b.computed<std::int32_t>("LVS", [](const C&) { return 0; }, nullptr).neverStored();
}

void PublishAreas(ClassBuilder<TEtaz>& b) {
  using C = TEtaz;
  b.prop("TV_P_TAX", &C::TV_P, &C::SetTV_P_TAX).neverStored();
  b.prop("TO_P_TAX", &C::TO_P, &C::SetTO_P_TAX).neverStored();
  b.writeOnly("TO_P_ZAL", &C::SetTO_P_ZAL).neverStored();
  b.writeOnly("TO_NAL_P0135", &C::SetTO_NAL_P0135).neverStored();
  b.writeOnly("TO_ZPUSOB_P0135", &C::SetTO_ZPUSOB_P0135).neverStored();
}

}  // namespace lhp
