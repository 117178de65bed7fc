// Afforestation areas and shares, the soil-improving species of MEL_DREV, the MZD and felling-reason rules, the management set by the rules, and the cancelling of a layer's interventions.

#include "forest/tree/afforestation.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/table.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/base/field_states.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_rounding.h"
#include "forest/management/management_sets.h"
#include "forest/tree/plan_tree.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

double round2(double v) { return RoundHalfEvenTo(v, 2); }
// Both values are rounded before comparing, so this is no tolerance test: at 3 decimals 0.0004 and
// 0.0006 differ, because they round to 0.000 and 0.001.
bool equalAt(double a, double b, int decimals) { return RoundHalfEvenTo(a, decimals) == RoundHalfEvenTo(b, decimals); }

// The vector is a snapshot in set order, and the pointers still refer to the rows of the set.
// Elements of another class are skipped, so callers need no null check.
std::vector<TZalesneni*> rowsOf(const TZalesneniMN& set) {
  std::vector<TZalesneni*> v;
  for (int i = 0; i < set.Count(); ++i) {
    if (auto* z = As<TZalesneni>(set.GetElement(i))) v.push_back(z);
  }
  return v;
}

void setRowArea(TZalesneni& z, double v) {
  // The comparison must come before the write, while the old area is still there. A change that
  // vanishes at 3 decimals is stored without marking the row as edited.
  if (!equalAt(z.ZAL_P(), v, 3)) z.SetBylEditovan(true);
  z.SetZAL_P(v);
}

// The first of the rows with the greatest value.
template <class V>
TZalesneni* largest(const std::vector<TZalesneni*>& rows, V value) {
  // Stays null when there are no rows, so callers that use the result return early on an empty
  // list. The strict comparison keeps the earlier row on a tie.
  TZalesneni* best = nullptr;
  for (TZalesneni* z : rows) {
    if (!best || value(*z) > value(*best)) best = z;
  }
  return best;
}

double areaSum(const std::vector<TZalesneni*>& rows) {
  double s = 0;
  for (TZalesneni* z : rows) s += z->ZAL_P();
  return s;
}

std::int32_t shareSum(const std::vector<TZalesneni*>& rows) {
  std::int32_t s = 0;
  for (TZalesneni* z : rows) s += z->ZAL_DR_P();
  return s;
}

// Delphi's Pos: an empty text is found nowhere.
bool contains(const std::string& text, const std::string& part) {
  // std::string::find reports an empty part at position 0, so without the first test a layer with
  // no forest type would match every LT text in pass 1.
  return !part.empty() && text.find(part) != std::string::npos;
}

std::string speciesKey(std::string_view s) { return UpperCaseCz(RemoveSpaces(s)); }

// One row of MEL_DREV as the passes need it.
struct MzdRow {
  std::string lt;
  std::int32_t mzd = 0;
  std::vector<std::string> species;  // blanks removed, upper case, non-empty
};

// The rows of the management set in index order; empty when the code list
// cannot be reached. The table's own index, range and position are put back.
std::vector<MzdRow> mzdRows(const TObecnyLesniPrvek& e, std::int32_t hs) {
  // The rows are copied out so that callers can run several passes over them without moving the
  // shared table again.
  std::vector<MzdRow> rows;
  tciselnik* cis = CiselnikOf(&e);
  engine::Table* t = cis ? cis->Table(CodeList::TB_Mel_Drev) : nullptr;
  if (!t) return rows;
  if (!t->active()) t->open();
  // The destructor puts the table back on every way out, exceptions included. The range goes
  // first, then the index, then the position. Nothing may escape from it, since an exception
  // leaving a destructor ends the program.
  struct Restore {
    engine::Table& t;
    std::string indexFields, indexName;
    engine::Bookmark mark;
    ~Restore() {
      try {
        t.cancelRange();
        if (!indexName.empty()) {
          t.setIndexName(indexName);
        } else {
          t.setIndexFieldNames(indexFields);
        }
        if (!mark.empty() && t.bookmarkValid(mark)) t.gotoBookmark(mark);
      } catch (...) {  // a table that cannot move stays where the search left it
      }
    }
  } restore{*t, t->indexFieldNames(), t->indexName(), t->isEmpty() ? engine::Bookmark{} : t->bookmark()};
  // The guard above has already read the old index and position, so the switch must stay below it.
  // The range that follows gives one value for each of these two index fields.
  t->setIndexFieldNames("Cislo_HS;Mel_DR1");
  const engine::Value set{static_cast<double>(hs)};
  // The bounds on Mel_DR1 leave out rows of the set whose first species is empty.
  t->setRange({set, engine::Value{std::string("AAA")}}, {set, engine::Value{std::string("ZZZ")}});
  std::vector<std::string> speciesFields;
  for (int i = 1; i <= 10; ++i) {
    // A species column the table lacks is passed over, so a code list with fewer than ten of them
    // still works. The names are looked up once, before the row loop.
    const int f = t->fieldIndex("Mel_dr" + std::to_string(i));
    if (f >= 0) speciesFields.push_back(t->fieldDef(f).name);
  }
  const bool hasLt = t->hasField("LT"), hasMzd = t->hasField("MZD");
  for (t->first(); !t->eof(); t->next()) {
    MzdRow r;
    if (hasLt) r.lt = t->asString("LT");
    if (hasMzd) r.mzd = static_cast<std::int32_t>(t->asInteger("MZD"));
    for (const std::string& f : speciesFields) {
      std::string s = speciesKey(t->asString(f));
      if (!s.empty()) r.species.push_back(std::move(s));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

// The three passes' tests on LT for a forest type.
bool takenBy(int pass, const MzdRow& r, const std::string& type) {
  // Pass 1 looks for the whole type, pass 2 for its first two characters followed by a blank, and
  // the last pass takes the general rows. For type "3K1", pass 2 looks for "3K ", which is found
  // in "3K 3S" but not in "3K1", as the blank demands that the entry ends there.
  switch (pass) {
    case 1: return contains(r.lt, type);
    case 2: return contains(r.lt, type.substr(0, std::min<std::size_t>(2, type.size())) + " ");
    default: {
      const std::string t = RemoveSpaces(r.lt);
      return t.empty() || t == "X";
    }
  }
}

std::string forestType(const TEtaz& l) {
  const TPorostniSkupina* g = l.OwnerPorostniSkupina();
  return g ? g->LT() : std::string();
}

}  // namespace

// ---- the afforestation set ------------------------------------------------------------------

double TZalesneniMN::PlochaZalesneni() const { return areaSum(rowsOf(*this)); }

void TZalesneniMN::SetPlochaZalesneni(double x) {
  const std::vector<TZalesneni*> rows = rowsOf(*this);
  if (rows.empty()) return;
  const double total = round2(x);
  for (TZalesneni* z : rows) setRowArea(*z, round2(total * z->ZAL_DR_P() / 100.0));
  TZalesneni* top = largest(rows, [](const TZalesneni& z) { return z.ZAL_DR_P(); });
  top->SetZAL_P(round2(top->ZAL_P() + (total - areaSum(rows))));
}

std::int32_t TZalesneniMN::ProcentoZalesneni() const { return shareSum(rowsOf(*this)); }

double TZalesneniMN::Pl_Jehlicnata() const {
  double s = 0;
  for (TZalesneni* z : rowsOf(*this))
    if (z->Jehlicnaty()) s += z->ZAL_P();
  return s;
}

double TZalesneniMN::Pl_Listnata() const {
  double s = 0;
  for (TZalesneni* z : rowsOf(*this))
    if (!z->Jehlicnaty()) s += z->ZAL_P();
  return s;
}

// The reverse of SetPlochaZalesneni: shares are worked out from areas. Three equal areas give 33
// each, and the first row takes the missing 1 to make 100.
void TZalesneniMN::ProcentaZPloch() {
  const std::vector<TZalesneni*> rows = rowsOf(*this);
  const double sum = areaSum(rows);
  // Keeps the shares as they are when there is practically no area, and protects the division
  // below.
  if (sum <= 0.001) return;
  for (TZalesneni* z : rows) z->SetZAL_DR_P(RoundHalfEvenInt(z->ZAL_P() / sum * 100.0));
  TZalesneni* top = largest(rows, [](const TZalesneni& z) { return z.ZAL_DR_P(); });
  top->SetZAL_DR_P(top->ZAL_DR_P() + (100 - shareSum(rows)));
}

// ---- the layer's afforestation --------------------------------------------------------------

double TEtaz::ZAL_P() const { return ZalesneniMN()->PlochaZalesneni(); }
void TEtaz::SetZAL_P(double x) { ZalesneniMN()->SetPlochaZalesneni(x); }
// The layer's own area counts only above 0.001; otherwise the sum of the rows stands in for it.
double TEtaz::ZAL_P_TAX() const { return zalPTax_ > 0.001 ? zalPTax_ : ZAL_P(); }

// The outcome depends on the sum of the shares. At 0 or above 100 the row areas stay untouched.
// Below 100 each row gets just its part, so 2.00 with shares 50 and 30 gives 1.00 and 0.60, and
// the rest stays unassigned. At exactly 100 SetZAL_P also spreads the rounding remainder, so the
// rows add up to the rounded total.
void TEtaz::SetZAL_P_TAX(double x) {
  zalPTax_ = x;
  const std::int32_t s = ZastoupeniDrevinZal();
  if (s == 0) return;
  if (s < 100) {
    for (TZalesneni* z : rowsOf(*ZalesneniMN())) setRowArea(*z, round2(x * z->ZAL_DR_P() / 100.0));
  }
  if (ZastoupeniDrevinZal() == 100) SetZAL_P(x);
}

std::string TEtaz::ZAL_DRUHPravidlo() const {
  TZalesneniMN* set = ZalesneniMN();
  // The layer's own code wins when it reads as a positive number or when there are no rows;
  // otherwise the first row's code is returned.
  if (set->Count() == 0 || DigitsToInt(zalDruh_) > 0) return zalDruh_;
  auto* first = As<TZalesneni>(set->GetElement(0));
  return first ? first->ZAL_DRUH() : zalDruh_;
}

void TEtaz::SetZAL_DRUHPravidlo(std::string v) {
  zalDruh_ = v;
  for (TZalesneni* z : rowsOf(*ZalesneniMN())) {
    // Rows that already have the code are skipped, so they are not marked as edited without a
    // change.
    if (z->ZAL_DRUH() == v) continue;
    z->SetZAL_DRUH(v);
    z->SetBylEditovan(true);
  }
}

std::int32_t TEtaz::ZastoupeniDrevinZal() const { return shareSum(rowsOf(*ZalesneniMN())); }

// Brings the shares to 100 once the row areas already cover the layer's area, as then nothing is
// left unassigned: 33, 33 and 33 become 34, 33 and 33. Without a layer area above 0.001, ZAL_P_TAX
// returns the rows' own sum and the area test passes.
void TEtaz::DorovnejProcentaZalesneni() {
  const std::vector<TZalesneni*> rows = rowsOf(*ZalesneniMN());
  if (rows.empty() || !equalAt(ZAL_P_TAX(), areaSum(rows), 3)) return;
  TZalesneni* top = largest(rows, [](const TZalesneni& z) { return z.ZAL_DR_P(); });
  top->SetZAL_DR_P(top->ZAL_DR_P() + (100 - shareSum(rows)));
  top->SetBylEditovan(true);
}

// The counterpart of DorovnejProcentaZalesneni: here the shares must already make 100 and the
// areas are adjusted. With a layer area of 1.00 and three rows of 0.33, the first row becomes
// 0.34.
void TEtaz::DorovnejPlochyZalesneni() {
  const std::vector<TZalesneni*> rows = rowsOf(*ZalesneniMN());
  if (rows.empty() || shareSum(rows) != 100) return;
  TZalesneni* top = nullptr;
  for (TZalesneni* z : rows) {
    if (z->ZAL_P() > 0 && (!top || z->ZAL_P() > top->ZAL_P())) top = z;
  }
  // No row has a positive area yet, so the first one takes the whole difference.
  if (!top) top = rows.front();
  const double diff = ZAL_P_TAX() - areaSum(rows);
  if (diff == 0) return;
  top->SetZAL_P(round2(top->ZAL_P() + diff));
  top->SetBylEditovan(true);
}

// ---- soil-improving species -----------------------------------------------------------------

bool TZalesneni::ZAL_DRjeMelioracni() const {
  // The set number and the forest type come from the owning layer, so a row without one cannot be
  // judged and answers false.
  const TEtaz* l = OwnerEtaz();
  if (!l) return false;
  const std::vector<MzdRow> rows = mzdRows(*this, l->HS());
  const std::string type = forestType(*l);
  const std::string species = RemoveSpaces(zalDr_);
  for (int pass = 1; pass <= 3; ++pass) {
    bool found = false;
    for (const MzdRow& r : rows) {
      if (!takenBy(pass, r, type)) continue;
      found = true;
      for (const std::string& s : r.species)
        if (s == species) return true;
    }
    // The first pass that finds any row decides. A species missing from rows for the exact type is
    // not looked for in the more general rows.
    if (found) return false;
  }
  return false;
}

std::int32_t TEtaz::MZDzeZales() const {
  const std::vector<TZalesneni*> rows = rowsOf(*ZalesneniMN());
  // A layer without afforestation rows counts as fully met rather than as 0.
  if (rows.empty()) return 100;
  std::int32_t s = 0;
  for (TZalesneni* z : rows)
    if (z->ZAL_DRjeMelioracni()) s += z->ZAL_DR_P();
  return s;
}

// Unlike ZAL_DRjeMelioracni, this gathers the species of all three passes. They come out from the
// most specific rows to the general ones, and a species listed in several rows appears several
// times.
std::string TEtaz::VsechnyMZDr() const {
  const std::vector<MzdRow> rows = mzdRows(*this, hs_);
  const std::string type = forestType(*this);
  std::string out;
  for (int pass = 1; pass <= 3; ++pass) {
    for (const MzdRow& r : rows) {
      if (!takenBy(pass, r, type)) continue;
      for (const std::string& s : r.species) out += (out.empty() ? "" : ",") + s;
    }
  }
  return out;
}

std::int32_t TEtaz::MZDDleHS() const {
  const std::vector<MzdRow> rows = mzdRows(*this, hs_);
  const std::string type = forestType(*this);
  for (int pass = 1; pass <= 3; ++pass) {
    bool taken = false;
    std::int32_t mzd = 0;
    for (const MzdRow& r : rows) {
      // A row with 999 is treated as if it did not match, so a pass with nothing but such rows
      // falls through to the next one. Among the rows that count, the last in index order gives
      // the value.
      if (!takenBy(pass, r, type) || r.mzd == 999) continue;
      taken = true;
      mzd = r.mzd;
    }
    if (taken) return mzd;
  }
  return 0;
}

// -1 is the stored mark for no value and is shown as an empty text.
std::string TEtaz::MZDs() const { return mzd_ == -1 ? std::string() : std::to_string(mzd_); }

void TEtaz::SetMZDs(std::string v) {
  const std::string t = TrimBlanks(v);
  if (t.empty()) {
    mzd_ = -1;
    return;
  }
  // A grid cell or a data row with a text that is no number changes nothing.
  std::size_t digits = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  // At least one digit must follow the optional sign. The limit of nine digits keeps std::stoi
  // within the range of a 32-bit int, so it cannot throw below.
  bool number = digits < t.size() && t.size() - digits <= 9;
  for (std::size_t i = digits; number && i < t.size(); ++i) number = t[i] >= '0' && t[i] <= '9';
  if (!number) {
    ReportForestMessage("U etáže " + CeleOznaceni() + " není MZD \"" + v + "\" celé číslo.");
    return;
  }
  mzd_ = std::stoi(t);
}

std::string TEtaz::MZD_xml() const {
  // Three outcomes: empty when no MZD is required, "0" when it is required but not filled in, and
  // otherwise the number.
  if (!MusiBytMZD()) return std::string();
  return mzd_ == -1 ? std::string("0") : std::to_string(mzd_);
}

// Any one condition is enough: age from 81, a felling area, the start of regeneration reached, or
// a positive PROC_HS when the plan's flag asks for it. The last line covers bare ground: age 0, no
// species rows and afforestation code "1".
bool TEtaz::MusiBytMZD() const {
  if (vek_ > 80 || toP_ > 0.004) return true;
  if (pocObnovy_ > 0 && pocObnovy_ <= vek_) return true;
  if (PROC_HS() > 0) {
    TLHC* plan = OwnerLHC();
    if (plan && plan->ReadPropertyAsBoolean("VypMzdDleMirtek")) return true;
  }
  return vek_ == 0 && DrevinaMN()->Count() == 0 && TrimBlanks(ZAL_DRUHPravidlo()) == "1";
}

bool TEtaz::MusiBytDTO() const {
  // A felling demands a reason only up to age 79. A reason code from 1 to 6 gives true at any age.
  if (vek_ <= 79 && (Etaz_TO() >= 1 || toP_ > 0.001)) return true;
  const std::int32_t reason = DigitsToInt(toDuvod_);
  return reason >= 1 && reason <= 6;
}

// ---- the management set by the rules ---------------------------------------------------------

namespace {

// The votes for one management set: the summed weights of the species that name it as their main
// set and of those that name it as supporting.
struct Candidate {
  std::int32_t hs = 0;  // 0: an empty slot, which the next candidate takes
  double main = 0;
  double supporting = 0;
};

// The reference points into the vector and may dangle once a later call adds a slot, so use it
// within the same statement.
Candidate& slotOf(std::vector<Candidate>& slots, std::int32_t hs) {
  for (Candidate& c : slots) {
    if (c.hs == hs || c.hs == 0) {
      c.hs = hs;
      return c;
    }
  }
  slots.push_back(Candidate{hs, 0, 0});
  return slots.back();
}

}  // namespace

// Lets the species vote for a management set, weighted by their shares. If a species with 60 names
// 13 as main and 23 as supporting, and one with 40 names just 23 as main, 13 collects 60 and 23
// collects 100, so 23 wins. Pass 1 looks up the category with the stand's status, pass 2 the
// category alone. Returns 0 when nothing is found.
std::int32_t TEtaz::HSdleDULMar() {
  const TCiselGremo* gremo = CiselGremoOf(this);
  if (!gremo) return 0;
  // The species rows, else the afforestation rows; their codes stay with
  // the rows, which the lookups below leave alone.
  std::vector<std::pair<std::string_view, double>> rows;
  const TDrevinaMN* speciesRows = DrevinaMN();
  rows.reserve(static_cast<std::size_t>(speciesRows->Count()));
  for (int i = 0; i < speciesRows->Count(); ++i) {
    if (auto* d = As<TDrevina>(speciesRows->GetElement(i))) rows.emplace_back(d->DR_ZKR(), d->ZAST());
  }
  // A layer without species rows is judged by what is to be planted, with the afforestation shares
  // as weights.
  if (rows.empty()) {
    for (TZalesneni* z : rowsOf(*ZalesneniMN())) rows.emplace_back(z->ZAL_DR(), z->ZAL_DR_P());
  }
  if (rows.empty()) return 0;

  const std::string type = forestType(*this);
  const TPorostniSkupina* g = OwnerPorostniSkupina();
  const TPorost* stand = g ? g->OwnerPorost() : nullptr;
  const std::string category = stand ? stand->HlavniKATEGORIE() : std::string();
  const std::string status = stand ? TrimBlanks(stand->ZVL_STATUT()) : std::string();

  // The column depends on the forest type alone, so one lookup serves both passes.
  const int column = SloupecLesTypuHS(*gremo, type);
  std::int32_t answer = 0;
  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<Candidate> slots;
    const std::string kategorie =
        (pass == 1 && !status.empty() && status != "0") ? category + ":" + status : category;
    // The species without a management set of their own; the reasons'
    // texts are made only when the pass reports them.
    std::vector<const std::string_view*> unresolved;
    // The binding must stay a reference: unresolved keeps the addresses of these species, and they
    // are valid as long as rows is not changed.
    for (const auto& [species, weight] : rows) {
      const HSHlavniAPodpurne found = NajdiCislaHSVeSloupciBezZpravy(*gremo, column, kategorie, species);
      std::int32_t c = found.hlavni;
      if (found.hlavniMaZpravu) {
        unresolved.push_back(&species);
        // Species without a main set pool their weight under -1, so failure competes like any
        // other candidate and wins only when it outweighs the sets found.
        c = -1;
      }
      slotOf(slots, c).main += weight;
      if (!found.podpurnaMaZpravu) slotOf(slots, found.podpurna).supporting += weight;
    }
    auto errorTexts = [&] {
      std::string errors;
      for (const std::string_view* species : unresolved) {
        std::string message;
        NajdiCisloHSVeSloupci(*gremo, type, column, kategorie, *species, false, message);
        errors += message + " ";
      }
      return errors;
    };
    std::size_t best = 0;
    for (std::size_t i = 1; i < slots.size(); ++i) {
      const double sum = slots[i].main + slots[i].supporting;
      const double bestSum = slots[best].main + slots[best].supporting;
      // On an equal sum the greater main weight decides. If that is equal too, the slot made first
      // stays.
      if (sum > bestSum || (sum == bestSum && slots[i].main > slots[best].main)) best = i;
    }
    answer = slots.empty() ? 0 : slots[best].hs;
    // A failure in pass 1 stays silent, because pass 2 may still find a set.
    if (answer == -1 && pass == 2) {
      // A caller that wants the texts instead of a message puts this marker into the field
      // beforehand. The texts then replace the marker, so it has to be set again for another call.
      if (chybaHSDleRsl_.find("ZAPIS CHYBU") != std::string::npos) {
        chybaHSDleRsl_ = errorTexts();
      } else {
        ReportForestMessage(CeleOznaceni() + " : " + errorTexts());
      }
      answer = 0;
    }
    // 0 and -1 from pass 1 lead on to pass 2. There -1 has been turned into 0 above, so callers do
    // not see -1.
    if (answer != 0 && answer != -1) return answer;
  }
  return answer;
}

std::string TEtaz::zasahDleRSL() const {
  const TCiselGremo* gremo = CiselGremoOf(this);
  if (!gremo) return "neni CiselGremo";
  return gremo->ZasahDleHS(hs_, vek_);
}

// ---- cancelling -----------------------------------------------------------------------------

void TEtaz::ZrusProbirkuEtaze() {
  SetBylEditovan(true);
  tvP_ = 0;
  tvNal_.clear();
  tvPoc_ = 0;
  // Cells are coloured by published property name, which differs from the field name: tvP_ is
  // shown as TV_P_TAX.
  for (const char* p : {"TV_P_TAX", "TV_NAL", "TV_POC"}) NastavBarvuProperty(this, p, clInfoBk);
  for (int i = 0; i < DrevinaMN()->Count(); ++i) {
    auto* d = As<TDrevina>(DrevinaMN()->GetElement(i));
    if (!d) continue;
    // All species rows are marked as edited here, even those without a thinning; ZrusTezbuEtaze
    // marks just those that had a felling.
    d->SetBylEditovan(true);
    d->SetDR_TV(0);
    d->SetN_ProcentoTV(0);
    d->SetN_ObjemHaTV(0);
    for (const char* p : {"DR_TV", "N_ProcentoTV", "N_ObjemHaTV"}) NastavBarvuProperty(d, p, clInfoBk);
  }
}

void TEtaz::ZrusTezbuEtaze() {
  toP_ = 0;
  toNal_.clear();
  toDuvod_.clear();
  toZpusob_.clear();
  for (const char* p : {"TO_P_TAX", "TO_ZPUSOB", "TO_NAL"}) NastavBarvuProperty(this, p, clInfoBk);
  SetBylEditovan(true);
  for (int i = 0; i < DrevinaMN()->Count(); ++i) {
    auto* d = As<TDrevina>(DrevinaMN()->GetElement(i));
    if (!d) continue;
    // Has to be tested before the value is cleared in the next line, or no row would be marked.
    if (d->DR_TO() != 0) d->SetBylEditovan(true);
    d->SetDR_TO(0);
    NastavBarvuProperty(d, "DR_TO", clInfoBk);
  }
}

void TEtaz::ZrusZalesneniEtaze() {
  TZalesneniMN* set = ZalesneniMN();
  // Runs from the last row down, so that taking one out does not shift the indexes still to be
  // visited.
  for (int i = set->Count() - 1; i >= 0; --i) OdeberZalesneni(As<TZalesneni>(set->GetElement(i)));
  zalPTax_ = 0;
  // Called after the rows are removed, so that the code is set on the layer and not on rows about
  // to go.
  SetZAL_DRUHPravidlo("-");
  for (const char* p : {"ZAL_P_TAX", "ZAL_DRUH"}) NastavBarvuProperty(this, p, clInfoBk);
  SetBylEditovan(true);
}

// ---- small computed values ------------------------------------------------------------------

bool TEtaz::JeIndex_vxyz() const { return etaz_.find_first_of("vxyz") != std::string::npos; }

// Gives a text such as "SM60, BK40". Each row adds its own separator, and the last one is cut off
// at the end; no rows give an empty text.
std::string TEtaz::PopisZast() const {
  std::string out;
  for (int i = 0; i < DrevinaMN()->Count(); ++i) {
    auto* d = As<TDrevina>(DrevinaMN()->GetElement(i));
    if (d) out += RemoveSpaces(d->DR_ZKR()) + std::to_string(d->ZAST()) + ", ";
  }
  if (out.size() >= 2) out.resize(out.size() - 2);
  return out;
}

std::string TEtaz::PopisBonVekZakmZast() const {
  // Without a current species row the site index is left out.
  const TDrevina* current = Drevina();
  // With site index 24, age 85, stocking 9 and the species above, the text is "24 85 9 SM60,
  // BK40"; without a current row it starts at the age.
  std::string out = current ? std::to_string(current->BON_A()) + " " : std::string();
  return out + std::to_string(vek_) + " " + std::to_string(zakm_) + " " + PopisZast();
}

std::int32_t TPoskozeni::POSKOZ_R10() const {
  // Tenths of the percentage, with 1 as the lowest step: 34 gives 3, while 4 rounds to 0 and is
  // raised to 1.
  const std::int32_t r = RoundHalfEvenInt(poskozR_ / 10.0);
  return r == 0 ? 1 : r;
}

std::int32_t TKategorie1MN::KATEGORIEint() const {
  // The first row alone decides, and an empty set gives 0.
  if (Count() == 0) return 0;
  auto* k = As<TKategorie1>(GetElement(0));
  return k ? tciselnik::KategorieNaCislo(k->KATEGORIE()) : 0;
}

// ---- publishing -----------------------------------------------------------------------------

void PublishAfforestation(ClassBuilder<TEtaz>& b) {
  using C = TEtaz;
  b.prop("ZAL_P", &C::ZAL_P, &C::SetZAL_P).neverStored();
  b.readOnly("ZAL_P_ETAZ", &C::ZAL_P).neverStored();
  b.prop("ZAL_P_TAX", &C::ZAL_P_TAX, &C::SetZAL_P_TAX).neverStored();
  // The one property here without neverStored. The others are worked out from the rows and other
  // fields, or are another view of a value.
  b.prop("ZAL_DRUH", &C::ZAL_DRUHPravidlo, &C::SetZAL_DRUHPravidlo);
  b.readOnly("ZAL_DRUH_ETAZ", &C::ZAL_DRUHPravidlo).neverStored();
  b.readOnly("ZastoupeniDrevinZal", &C::ZastoupeniDrevinZal).neverStored();
  b.readOnly("MZDzeZales", &C::MZDzeZales).neverStored();
  b.readOnly("VsechnyMZDr", &C::VsechnyMZDr).neverStored();
  b.readOnly("MZDDleHS", &C::MZDDleHS).neverStored();
  b.prop("MZDs", &C::MZDs, &C::SetMZDs).neverStored();
  // Shares its setter with MZDs, so both accept the same texts; they differ in how a missing value
  // is read.
  b.prop("MZD_xml", &C::MZD_xml, &C::SetMZDs).neverStored();
  b.readOnly("MusiBytMZD", &C::MusiBytMZD).neverStored();
  b.readOnly("MusiBytDTO", &C::MusiBytDTO).neverStored();
  // HSdleDULMar is not const, because it may write chybaHSDleRsl_, hence the cast. Reading this
  // property can therefore change that field or report a message.
  b.computed<std::int32_t>(
       "HSdleDULMar", [](const C& c) { return const_cast<C&>(c).HSdleDULMar(); }, nullptr)
      .neverStored();
  b.readOnly("zasahDleRSL", &C::zasahDleRSL).neverStored();
  b.readOnly("VekovyStupen", &C::VekovyStupen).neverStored();
  b.readOnly("JeIndex_vxyz", &C::JeIndex_vxyz).neverStored();
  b.readOnly("PopisZast", &C::PopisZast).neverStored();
  b.readOnly("PopisBonVekZakmZast", &C::PopisBonVekZakmZast).neverStored();
}

void PublishAfforestation(ClassBuilder<TZalesneni>& b) {
  b.readOnly("ZAL_DRjeMelioracni", &TZalesneni::ZAL_DRjeMelioracni).neverStored();
}

void PublishAfforestation(ClassBuilder<TZalesneniMN>& b) {
  using C = TZalesneniMN;
  // Writing this property spreads the new total over the rows by their shares, so it changes their
  // areas.
  b.prop("PlochaZalesneni", &C::PlochaZalesneni, &C::SetPlochaZalesneni).neverStored();
  b.readOnly("ProcentoZalesneni", &C::ProcentoZalesneni).neverStored();
  b.readOnly("Pl_Jehlicnata", &C::Pl_Jehlicnata).neverStored();
  b.readOnly("Pl_Listnata", &C::Pl_Listnata).neverStored();
}

void PublishAfforestation(ClassBuilder<TPoskozeni>& b) {
  b.prop("POSKOZ_R10", &TPoskozeni::POSKOZ_R10, &TPoskozeni::SetPOSKOZ_R10).neverStored();
}

void PublishAfforestation(ClassBuilder<TKategorie1MN>& b) {
  b.readOnly("KATEGORIEint", &TKategorie1MN::KATEGORIEint).neverStored();
}

}  // namespace lhp
