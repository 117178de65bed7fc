// The attribute comparisons of a P0110 row with its stand, stand group or land element.
#include "checker/plot_comparisons.h"

#include <cstdint>
#include <optional>

#include "base/number_format.h"
#include "checker/check_engine.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"
#include "framework/tools/general_helpers.h"

namespace lhp::checker {

namespace {

// The depths go to ZapisChybu with every finding of the row; land elements use the same depth as
// the stand, groups one deeper.
constexpr int kStandDepth = 2;
constexpr int kGroupDepth = 3;
constexpr int kLandDepth = 2;
constexpr std::int32_t kOfficeDivisor = 100000;  // a nine-digit cadastral code div this = its forestry office

std::string q(std::string_view text) { return "\"" + std::string(text) + "\""; }
std::string n(std::int32_t v) { return std::to_string(v); }

// A whole number as StrToInt reads it (the texts are already trimmed).
std::optional<std::int32_t> wholeNumber(std::string_view text) {
  std::int32_t v = 0;
  // The reading does not throw, so a bad text in one column becomes a finding and the remaining
  // columns are still compared.
  if (!TryStrToInt(text, v)) return std::nullopt;
  return v;
}

// A cadastral code, or the other areas' numbers: blanks removed, "0" when nothing is left.
std::optional<std::int32_t> codeNumber(std::string_view text) { return wholeNumber(RemoveSpacesOrZero(text)); }

// The findings of one row: the plot number ends nearly every message.
class Recorder {
 public:
  // The plot number is read once here and the row itself is not kept; the context is held by
  // reference and must outlive the recorder.
  Recorder(CheckContext& ctx, const PlotRow& row, int depth)
      : ctx_(ctx), depth_(depth), tail_(". Čís.pl. v P0110 je " + row.text("CISLO")), cislo_(row.text("CISLO")) {}

  bool on(int number) const { return ctx_.enabled(number); }
  // Tests the check number itself, so callers may write without asking. They ask on() beforehand
  // only where reading and parsing the column would be wasted.
  void write(int number, const std::string& text) const {
    if (on(number)) ctx_.ZapisChybu(number, text, depth_);
  }
  // "... v zápisníku \"x\"" + ". Čís.pl. v P0110 je " + CISLO
  std::string tail() const { return tail_; }
  const std::string& cislo() const { return cislo_; }

  // The value as a whole number; when it is not one, a finding under the
  // first enabled check of `checks` and nullopt.
  std::optional<std::int32_t> whole(std::string_view text, std::initializer_list<int> checks,
                                    const std::string& what, bool blanksRemoved = false) const {
    return wholeOf(text, text, checks, what, blanksRemoved);
  }
  // The same for a part of the column's text; the finding quotes the whole text.
  std::optional<std::int32_t> wholeOf(std::string_view part, std::string_view shown, std::initializer_list<int> checks,
                                      const std::string& what, bool blanksRemoved = false) const {
    // With blanksRemoved an empty text reads as 0 and "12 3" as 123; otherwise the text is parsed
    // as it stands.
    std::optional<std::int32_t> v = blanksRemoved ? codeNumber(part) : wholeNumber(part);
    if (v) return v;
    // One unreadable text yields a single finding, under the first enabled number of the list. If
    // none of them is enabled, nothing is written and the caller still gets nullopt.
    for (int number : checks) {
      if (!on(number)) continue;
      write(number, what + " v P0110 " + q(shown) + " není celé číslo" + tail_);
      break;
    }
    return std::nullopt;
  }

 private:
  CheckContext& ctx_;
  int depth_;
  std::string tail_;
  std::string cislo_;
};

// ---- the stand ---------------------------------------------------------------------

// A row with DR_MAJ names the ownership kind there and the owner in
// VLASTNIK; false when the row has no DR_MAJ (VLASTNIK then holds both).
bool ownershipByKind(const Recorder& r, const PlotRow& row, std::int32_t majDruh, std::int32_t majKod,
                     const std::string& prefix) {
  // The return value tells whether the row uses this layout, not whether a mismatch was found. On
  // true the callers stop, because splitting VLASTNIK would be wrong here.
  if (!row.has("DR_MAJ")) return false;
  const std::string drMaj = row.text("DR_MAJ");
  if (DigitsToInt(drMaj) != majDruh)
    r.write(73, "Druh majetku v P0110 " + q(drMaj) + " je různá od druhu majetku v zápisníku " + q(n(majDruh)) +
                    r.tail());
  // With DR_MAJ present VLASTNIK holds the owner alone, so the whole number is compared with
  // majKod.
  if (row.has("VLASTNIK") && r.on(74)) {
    const std::string vl = row.text("VLASTNIK");
    if (auto v = r.whole(vl, {74}, prefix + "Číslo majitele"); v && *v != majKod)
      r.write(74, "Číslo majitele v P0110 " + q(vl) + " je různé od čísla majitele v zápisníku " + q(n(majKod)) +
                      r.tail());
  }
  return true;
}

void ownershipOfStand(const Recorder& r, const TPorost& stand, const PlotRow& row) {
  const std::int32_t majDruh = stand.MAJ_DRUH();
  const std::int32_t majKod = stand.MAJ_KOD();
  if (ownershipByKind(r, row, majDruh, majKod, "")) return;
  if (!row.has("VLASTNIK")) return;
  // A six-digit code: the ownership kind, then the five digits of the owner.
  const std::string vl = row.text("VLASTNIK");
  // Any of the three checks may report an unreadable owner; 75 comes first as it concerns the form
  // of the code itself.
  auto whole = r.whole(vl, {75, 74, 73}, "Číslo majitele");
  if (!whole) return;
  // Zero means fewer than six digits: 12345 / 100000 = 0, while 312345 / 100000 = 3. The
  // comparison ends here even when check 75 is off.
  if (*whole / kOfficeDivisor == 0) {
    r.write(75, "Číslo majitele v P0110 " + q(vl) + " by mělo být šestimístné. ( na 1.pozici druh vlastnictví ");
    // Split at the first digit, a shorter code would compare the wrong parts.
    return;
  }
  if (vl.size() <= 1) return;
  if (r.on(74)) {
    // For "312345" the owner is "12345", everything after the first digit. The finding quotes the
    // full column text, so the user can look it up in the table.
    if (auto owner = r.wholeOf(vl.substr(1), vl, {74}, "Číslo majitele"); owner && *owner != majKod)
      r.write(74, "Číslo majitele v P0110 " + q(vl) + " neodpovídá číslu majitele v zápisníku " + q(n(majKod)) +
                      r.tail());
  }
  if (r.on(73)) {
    // The first digit alone is the ownership kind, 3 in "312345".
    if (auto kind = r.wholeOf(vl.substr(0, 1), vl, {73}, "Číslo vlastníka"); kind && *kind != majDruh)
      r.write(73, "Číslo vlastníka v P0110 " + q(vl) + " neodpovídá druhu majetku v zápisníku " + q(n(majDruh)) +
                      r.tail());
  }
}

// ---- the stand group ---------------------------------------------------------------

// One cadastral column of a group: `column` KU_KOD (rows under 76) or KATUZE_KOD (under 115).
void cadastreOfGroup(const Recorder& r, const TPorostniSkupina& group, const PlotRow& row, const char* column) {
  // The column name selects both the check number and the wording, so one routine serves both
  // columns and each reports under its own number.
  const bool katuze = std::string_view(column) == "KATUZE_KOD";
  const int own = katuze ? 115 : 76;
  // Each row below is gated by its own number, so 77 is made without 76 or 115.
  if (!row.has(column) || !(r.on(own) || r.on(77))) return;
  const std::string text = row.text(column);
  // An empty text reads as 0 and is therefore reported as a different area, not as an unreadable
  // number.
  const std::optional<std::int32_t> code = codeNumber(text);
  if (!code) {
    r.write(own, "Katastr " + q(text) + " není celé číslo. Čís.pl. v P0110 je " + r.cislo());
    return;
  }
  const std::int32_t kuKod = group.KU_KOD();
  // Once the areas differ the office is not compared any more, and that holds even when `own` is
  // disabled and nothing is written.
  if (*code != kuKod) {
    r.write(own, std::string(katuze ? "KATUZE_KOD" : "K.ú.") + " v P0110 " + q(text) + " různý od Morviku " +
                     q(n(kuKod)) + ".Čís.pl. v P0110 je " + r.cislo());
    return;
  }
  // The code equals KU_KOD by now, so this tests whether its leading digits name the group's
  // office: 612345678 / 100000 = 6123. A six-digit code leaves a single digit and so matches no
  // four-digit office.
  const std::int32_t lesUrad = group.LES_URAD();
  if (!r.on(77) || *code / kOfficeDivisor == lesUrad) return;
  // The length only picks the wording: nine digits mean a wrong office, any other length may
  // simply lack the office part.
  if (text.size() == 9)
    r.write(77, " První 4 číslice k.ú. v P0110 " + q(text) + " jsou různé od les.úř. v Morviku \"" + n(lesUrad) +
                    r.tail());
  else
    r.write(77, std::string(katuze ? " KATUZE_KOD" : " K.ú.") + " v P0110 " + q(text) +
                    " není 9-ti místný, nebo první 4 číslice jsou různé od les.úř. v Morviku \"" + n(lesUrad) +
                    r.tail());
}

// ---- land: unstocked land, other land, other areas ---------------------------------

enum class LandKind { Unstocked, OtherLand, OtherArea };

// Bundles what differs between the three kinds of land, so that compareLand can handle them alike.
// It holds a reference to the element and is built for a single call.
struct Land {
  LandKind kind;
  TLesniPlosnyNeporostniPrvek& element;
  std::int32_t number;  // BZL, JP or OST
  // Name of the property with the way of use; each kind has its own, so it is read by name.
  const char* useProperty;

  bool unstocked() const { return kind == LandKind::Unstocked; }
  // Unstocked land names itself before most texts: "Bezlesi 3" + sep.
  std::string prefix(const char* sep) const {
    return unstocked() ? "Bezlesi " + n(number) + sep : std::string();
  }
};

// The mismatches that choose among the elements of one number.
int mismatches(const TLesniPlosnyNeporostniPrvek& e, const PlotRow& row) {
  // Scores an element against the row; a column the table lacks adds nothing. The score ignores
  // which checks are enabled, so the choice of element does not depend on the user's selection. It
  // reaches at most 4: parcel group 1, ownership 2, cadastre 1.
  int count = 0;
  if (row.has("SK_PARC") && e.SKUPPARC() != row.text("SK_PARC")) ++count;
  if (row.has("DR_MAJ")) {
    if (DigitsToInt(row.text("DR_MAJ")) != e.MAJ_DRUH()) ++count;
    if (row.has("VLASTNIK")) {
      auto v = wholeNumber(row.text("VLASTNIK"));
      if (!v || *v != e.MAJ_KOD()) ++count;
    }
  } else if (row.has("VLASTNIK")) {
    auto v = wholeNumber(row.text("VLASTNIK"));
    // A six-digit code is split arithmetically, 312345 into owner 12345 and kind 3. An unreadable
    // text fails both parts and adds 2.
    if (!v || *v % kOfficeDivisor != e.MAJ_KOD()) ++count;
    if (!v || *v / kOfficeDivisor != e.MAJ_DRUH()) ++count;
  }
  if (row.has("KU_KOD")) {
    const std::string text = row.text("KU_KOD");
    auto code = codeNumber(text);
    // Cadastre adds at most 1: the office is looked at only when the area matches and the text has
    // nine characters.
    if (!code || *code != e.KU_KOD())
      ++count;
    else if (text.size() == 9 && *code / kOfficeDivisor != e.LES_URAD())
      ++count;
  }
  return count;
}

template <class T, class Number>
T& chooseCandidate(TLesniMnozina& set, T& found, const PlotRow& row, Number number) {
  // Starting from the element already found guarantees a valid result even if the loop meets no
  // candidate.
  T* best = &found;
  // Above the highest possible score, so the first candidate with the right number always replaces
  // it.
  int bestCount = 1000;
  const int count = set.Count();
  for (int i = 0; i < count; ++i) {
    T* e = As<T>(set.GetElement(i));
    // `number` is a pointer to the getter of the element's number, such as TBezlesi::BZL; only
    // elements sharing the number of `found` compete.
    if (!e || (e->*number)() != (found.*number)()) continue;
    const int m = mismatches(*e, row);
    // Strictly less, so the earliest element wins a tie: scores 2, 1, 1 choose the second.
    if (m < bestCount) {
      best = e;
      bestCount = m;
    }
  }
  // The choice also becomes the set's current element, so code that later asks the set for it gets
  // the chosen one.
  set.SetAktualniPrvek(best);
  return *best;
}

void ownershipOfLand(const Recorder& r, const Land& land, const PlotRow& row) {
  const std::int32_t majDruh = land.element.MAJ_DRUH();
  const std::int32_t majKod = land.element.MAJ_KOD();
  if (ownershipByKind(r, row, majDruh, majKod, land.prefix(". "))) return;
  if (!row.has("VLASTNIK") || !(r.on(74) || r.on(73))) return;
  const std::string vl = row.text("VLASTNIK");
  // One finding covers an unreadable code, under 74 or, when that is off, under 73.
  auto v = r.whole(vl, {74, 73}, land.prefix(". ") + "Číslo majitele");
  if (!v) return;
  // Owner and kind are taken from the number, not from the text: 312345 gives 12345 and 3. Unlike
  // for a stand there is no finding about the length; a code of five digits or fewer has kind 0
  // and shows up under 73 when the element's kind is another.
  if (*v % kOfficeDivisor != majKod)
    r.write(74, "Číslo majitele v P0110 " + q(vl) + " neodpovídá číslu majitele v zápisníku " + q(n(majKod)) +
                    r.tail());
  if (*v / kOfficeDivisor != majDruh)
    r.write(73, "Číslo vlastníka v P0110 " + q(vl) + " neodpovídá druhu majetku v zápisníku " + q(n(majDruh)) +
                    r.tail());
}

void katuzeOfLand(const Recorder& r, const Land& land, const PlotRow& row) {
  if (!row.has("KATUZE_KOD") || !r.on(115)) return;
  const std::string text = row.text("KATUZE_KOD");
  auto code = codeNumber(text);
  if (!code) {
    // Only the opening words of this finding depend on the kind of land; the mismatch below is
    // worded alike for all three.
    std::string what;
    switch (land.kind) {
      case LandKind::Unstocked: what = land.prefix(" ") + "KATUZE_KOD "; break;
      case LandKind::OtherLand: what = "Katastr "; break;
      case LandKind::OtherArea: what = "KATUZE_KOD "; break;
    }
    r.write(115, what + q(text) + " není celé číslo. Čís.pl. v P0110 je " + r.cislo());
    return;
  }
  if (*code != land.element.KU_KOD())
    r.write(115, "KATUZE_KOD v P0110 " + q(text) + " je různý od katastru v zápisníku " +
                     q(n(land.element.KU_KOD())) + r.tail());
}

void kuKodOfLand(const Recorder& r, const Land& land, const PlotRow& row) {
  if (!row.has("KU_KOD") || !(r.on(76) || r.on(77))) return;
  const std::string text = row.text("KU_KOD");
  auto code = codeNumber(text);
  if (!code) {
    r.write(76, land.prefix(" ") + "Katastr " + q(text) + " není celé číslo. Čís.pl. v P0110 je " + r.cislo());
    return;
  }
  const std::int32_t kuKod = land.element.KU_KOD();
  // As with groups, a different area ends the comparison, because the office digits belong to the
  // area code. The return applies even if only 77 is enabled.
  if (*code != kuKod) {
    r.write(76, "Katastr v P0110 " + q(text) + " je různý od katastru v zápisníku " + q(n(kuKod)) + r.tail());
    return;
  }
  const std::int32_t lesUrad = land.element.LES_URAD();
  if (!r.on(77) || *code / kOfficeDivisor == lesUrad) return;
  if (text.size() == 9) {
    r.write(77, " První 4 číslice katastru v P0110 " + q(text) +
                    " jsou různé od čísla lesního úřadu v zápisníku \"" + n(lesUrad) + r.tail());
    return;
  }
  if (land.kind == LandKind::OtherArea) return;  // only a nine-digit code carries the office
  // Only unstocked and other land get this far, so two wordings are enough.
  const std::string who = land.unstocked() ? "Bezlesi " + n(land.number) : "Jin.poz " + n(land.number);
  r.write(77, who + " K.ú. v P0110 " + q(text) +
                  " není 9-ti místný, nebo první 4 číslice jsou různé od les.úř. v Morviku \"" + n(lesUrad) +
                  r.tail());
}

void compareLand(CheckContext& ctx, const Land& land, const PlotRow& row) {
  const Recorder r(ctx, row, kLandDepth);
  TLesniPlosnyNeporostniPrvek& e = land.element;
  const bool otherArea = land.kind == LandKind::OtherArea;

  // The order of the calls is the order in which the findings of one row are recorded.
  ownershipOfLand(r, land, row);
  katuzeOfLand(r, land, row);
  kuKodOfLand(r, land, row);

  if (row.has("SK_PARC") && r.on(78)) {
    const std::string sk = row.text("SK_PARC");
    if (sk != e.SKUPPARC())
      r.write(78, land.prefix(". ") + "Skupina parcel v P0110 " + q(sk) +
                      " je různá od skupiny parcel v zápisníku " + q(e.SKUPPARC()) + r.tail());
  }
  if (r.on(79)) {
    // Both columns are held against the same POT_VLAST of the element, so a row that has both can
    // give two findings under 79.
    for (const char* column : {"POT_VLAST", "KatPar_KOD"}) {
      if (!row.has(column)) continue;
      const std::string text = row.text(column);
      // Other areas are read with blanks removed and an empty text as 0; for the other two kinds
      // the text must be a whole number as it stands.
      auto v = r.whole(text, {79}, land.prefix(". ") + column, otherArea);
      if (v && *v != e.POT_VLAST())
        r.write(79, land.prefix(". ") + "Pot. vlastník v P0110 " + q(text) +
                        " je různý od pot.vlastníka v zápisníku " + q(n(e.POT_VLAST())) + r.tail());
    }
  }
  if (row.has("KVALITA") && r.on(80)) {
    const std::string text = row.text("KVALITA");
    auto v = r.whole(text, {80}, land.prefix(". ") + "KVALITA", otherArea);
    if (v && *v != e.KVAL_P())
      r.write(80, land.prefix(". ") + "Kvalita plochy v P0110 " + q(text) +
                      " je různá od kvality plochy v zápisníku " + q(n(e.KVAL_P())) + r.tail());
  }

  // Several rows can belong to one element, so the area is added up: 0.5 and then 0.25 give 0.75.
  // It happens whatever checks are enabled. Nothing here resets the sum, so comparing a row twice
  // counts it twice.
  if (row.has("PLOCHA")) e.SetPlochaDleP0110(e.PlochaDleP0110() + row.number("PLOCHA"));
  if (row.has("VYMERA")) e.SetVymeraDleP0110(e.VymeraDleP0110() + row.number("VYMERA"));
  // Met whatever area columns the table has: a table with VYMERA only is valid.
  e.SetKontrolaP0110(1);

  if (row.has("POZNAMKA") && r.on(81)) {
    const std::string note = row.text("POZNAMKA");
    // The way of use is fetched as text through the property name, since BZL_VYUZ, JP_VYUZ and
    // OST_VYUZ differ by kind.
    const std::string use = ReadPropAsText(&e, land.useProperty);
    if (note != use)
      r.write(81, land.prefix(". ") + "Poznámka v P0110 " + q(note) + " je různý od způsobu využití v zápisníku " +
                      q(use) + r.tail());
  }
}

}  // namespace

void compareStand(CheckContext& ctx, const TPorost& stand, const PlotRow& row) {
  // Ownership is the only thing compared at stand level; the cadastre, parcel group and areas of a
  // row are handled with groups and land.
  ownershipOfStand(Recorder(ctx, row, kStandDepth), stand, row);
}

void compareStandGroup(CheckContext& ctx, TPorostniSkupina& group, const PlotRow& row) {
  const Recorder r(ctx, row, kGroupDepth);
  // Each column is judged separately, so a row with both KU_KOD and KATUZE_KOD can bring two
  // findings under 77.
  cadastreOfGroup(r, group, row, "KU_KOD");
  cadastreOfGroup(r, group, row, "KATUZE_KOD");

  if (row.has("SK_PARC") && r.on(78)) {
    const std::string sk = row.text("SK_PARC");
    if (sk != group.SKUPPARC())
      r.write(78, "Skupina parcel v P0110 " + q(sk) + " je různý od skupiny parcel v zápisníku " +
                      q(group.SKUPPARC()) + r.tail());
  }
  if (r.on(79)) {
    if (row.has("POT_VLAST")) {
      const std::string text = row.text("POT_VLAST");
      // The texts of a group are parsed without removing blanks; an unreadable one is reported by
      // whole() and then skips the comparison.
      if (auto v = r.whole(text, {79}, "POT_VLAST"); v && *v != group.POT_VLAST())
        r.write(79, "POT_VLAST v P0110 " + q(text) + " je různý od MORVIKU " + q(n(group.POT_VLAST())) + r.tail());
    }
    if (row.has("KatPar_KOD")) {
      const std::string text = row.text("KatPar_KOD");
      if (auto v = r.whole(text, {79}, "KatPar_KOD"); v && *v != group.POT_VLAST())
        r.write(79, "Pot. vlastník v P0110 " + q(text) + " je různý od pot.vlastníka v zápisníku " +
                        q(n(group.POT_VLAST())) + r.tail());
    }
  }
  if (row.has("KVALITA") && r.on(80)) {
    const std::string text = row.text("KVALITA");
    if (auto v = r.whole(text, {80}, "KVALITA"); v && *v != group.KVAL_P())
      r.write(80, "Kvalita plochy v P0110 " + q(text) + " je různá od kvality plochy v zápisníku " +
                      q(n(group.KVAL_P())) + r.tail());
  }

  // Adds to the group's running totals independently of the enabled checks, because rows of the
  // same group are summed one call at a time.
  if (row.has("PLOCHA")) group.SetPlochaDleP0110(group.PlochaDleP0110() + row.number("PLOCHA"));
  if (row.has("VYMERA")) group.SetVymeraDleP0110(group.VymeraDleP0110() + row.number("VYMERA"));
}

// Callers should go on with the returned element, not with `found`: the areas and findings of this
// row went to the one that fits best among those of the same BZL.
TBezlesi& compareUnstocked(CheckContext& ctx, TPorost& stand, TBezlesi& found, const PlotRow& row) {
  TBezlesi& chosen = chooseCandidate(*stand.BezlesiMN(), found, row, &TBezlesi::BZL);
  compareLand(ctx, Land{LandKind::Unstocked, chosen, chosen.BZL(), "BZL_VYUZ"}, row);
  return chosen;
}

TJinyPozemek& compareOtherLand(CheckContext& ctx, TPorost& stand, TJinyPozemek& found, const PlotRow& row) {
  // Same choice as for unstocked land, with JP as the number the candidates must share.
  TJinyPozemek& chosen = chooseCandidate(*stand.JinyPozemekMN(), found, row, &TJinyPozemek::JP);
  compareLand(ctx, Land{LandKind::OtherLand, chosen, chosen.JP(), "JP_VYUZ"}, row);
  return chosen;
}

// No candidates are weighed here; the row is compared with exactly the area the caller passes.
void compareOtherArea(CheckContext& ctx, TOstatni& area, const PlotRow& row) {
  compareLand(ctx, Land{LandKind::OtherArea, area, area.OST(), "OST_VYUZ"}, row);
}

}  // namespace lhp::checker
