// The management-set definition classes, the management-set lookup, intervention codes and the definition files.

#include "forest/management/management_sets.h"

#include <cstdint>
#include <cstring>
#include <filesystem>

#include "base/codepage.h"
#include "forest/management/code_list_container.h"
#include "forest/base/element_files.h"
#include "forest/base/forest_messages.h"
#include "forest/growth/intervention_tables.h"
#include "framework/core/ui_services.h"
#include "framework/streams/stream_format.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

// ---- the classes -----------------------------------------------------------------------

namespace {

// SlHospSoub0..20, SlLesTyp0..20: one text property per forest-type column.
template <class C>
void columnProperties(ClassBuilder<C>& b, const char* name, std::array<std::string, kLesTypColumns> C::*cells) {
  // The getter and setter capture the index and the member pointer by value, because they run long
  // after the loop has ended. The name carries the index itself, so SlLesTyp0 is element 0.
  for (int i = 0; i < kLesTypColumns; ++i) {
    const auto k = static_cast<std::size_t>(i);
    b.template computed<std::string>(
        name + std::to_string(i), [cells, k](const C& c) { return (c.*cells)[k]; },
        [cells, k](C& c, std::string v) { (c.*cells)[k] = std::move(v); });
  }
}

}  // namespace

// CisRad1 is the number that lookUpHS compares with CisRadku of the chosen TDrKtgRsl row. The
// cells stay text because an empty cell has a meaning of its own there: the number is taken from
// further left.
LHP_DEFINE_CLASS(THospSoubRsl, [](ClassBuilder<THospSoubRsl>& b) {
  b.field("CisRad1", &THospSoubRsl::CisRad1);
  columnProperties(b, "SlHospSoub", &THospSoubRsl::SlHospSoub);
})
LHP_DEFINE_CLASS_NOPROPS(THospSoubRslMN)

LHP_DEFINE_CLASS(TLesTypRsl, [](ClassBuilder<TLesTypRsl>& b) { columnProperties(b, "SlLesTyp", &TLesTypRsl::SlLesTyp); })
LHP_DEFINE_CLASS_NOPROPS(TLesTypRslMN)

LHP_DEFINE_CLASS(TDrKtgRsl, [](ClassBuilder<TDrKtgRsl>& b) {
  b.field("CisRadku", &TDrKtgRsl::CisRadku);
  b.field("Ktg_ZvlSt", &TDrKtgRsl::Ktg_ZvlSt);
  b.field("ZkrDrev", &TDrKtgRsl::ZkrDrev);
  b.field("DrevPodpur", &TDrKtgRsl::DrevPodpur);
})
LHP_DEFINE_CLASS_NOPROPS(TDrKtgRslMN)

LHP_DEFINE_CLASS(TSpecPodHSRsl, [](ClassBuilder<TSpecPodHSRsl>& b) {
  b.field("UrciHS", &TSpecPodHSRsl::UrciHS);
  b.field("PodminHS", &TSpecPodHSRsl::PodminHS);
  b.field("ZastoupHS", &TSpecPodHSRsl::ZastoupHS);
  b.field("MinZastoupHS", &TSpecPodHSRsl::MinZastoupHS);
})
LHP_DEFINE_CLASS_NOPROPS(TSpecPodHSRslMN)

LHP_DEFINE_CLASS(TCisHs, [](ClassBuilder<TCisHs>& b) {
  // Read-only and not stored, because the value is asked of the owner at each read and is no state
  // of the element.
  b.readOnly("LHC_KOD", &TCisHs::LHC_KOD).neverStored();
  b.field("CISLO_HS", &TCisHs::CISLO_HS);
  b.field("NAZEV_HS", &TCisHs::NAZEV_HS);
  b.field("HOSP_ZP", &TCisHs::HOSP_ZP);
  b.field("OBMYTI", &TCisHs::OBMYTI);
  b.field("OBN_DOBA", &TCisHs::OBN_DOBA);
  // Derived from OBMYTI and OBN_DOBA on each read, so it cannot disagree with them. Both divisions
  // drop the remainder: with 110 and 30, 110 - 15 = 95, 95 / 10 = 9, and the result is 91.
  b.readOnly("POC_OBNOVY", &TCisHs::POC_OBNOVY).neverStored();
  b.field("MZD", &TCisHs::MZD);
  b.field("POC_PROR", &TCisHs::POC_PROR);
  b.field("POC_PROB", &TCisHs::POC_PROB);
  b.field("POC_MYTKLID", &TCisHs::POC_MYTKLID);
  b.field("ODVOZ_TEZ", &TCisHs::ODVOZ_TEZ);
})
LHP_DEFINE_CLASS_NOPROPS(TCisHsMN)

std::int32_t TCisHs::POC_OBNOVY() const { return ((OBMYTI - OBN_DOBA / 2) / 10) * 10 + 1; }

LHP_DEFINE_CLASS(TProbirkaRsl, [](ClassBuilder<TProbirkaRsl>& b) {
  b.field("Drevina", &TProbirkaRsl::Drevina);
  b.field("Podminka", &TProbirkaRsl::Podminka);
  // The property names count from 1 and the array from 0: ProcTV1 is element 0 and ProcTV19 is
  // element 18. ProcentoProbirkyDleVeku makes the same shift.
  for (int i = 0; i < kProbirkaClasses; ++i) {
    const auto k = static_cast<std::size_t>(i);
    b.computed<std::int32_t>(
        "ProcTV" + std::to_string(i + 1), [k](const TProbirkaRsl& r) { return r.ProcTV[k]; },
        [k](TProbirkaRsl& r, std::int32_t v) { r.ProcTV[k] = v; });
  }
})
LHP_DEFINE_CLASS_NOPROPS(TProbirkaRslMN)

bool TProbirkaRsl::ObsahujeDrevinu(std::string_view species) const { return JeVSeznamu(Drevina, species); }

LHP_DEFINE_CLASS(TMZDHospSoub, [](ClassBuilder<TMZDHospSoub>& b) {
  b.readOnly("LHC_KOD", &TMZDHospSoub::LHC_KOD).neverStored();
  b.field("CISLO_HS", &TMZDHospSoub::CISLO_HS);
  b.field("MZD", &TMZDHospSoub::MZD);
  b.field("DR_ZKR", &TMZDHospSoub::DR_ZKR);
  b.field("LT_SLT", &TMZDHospSoub::LT_SLT);
})
LHP_DEFINE_CLASS_NOPROPS(TMZDHospSoubMN)

// ---- the lookups -------------------------------------------------------------------------

bool JeVSeznamu(std::string_view list, std::string_view item) {
  // Compared in place, spaces skipped: it runs for every rule row of every
  // species row a check walk meets.
  if (list.find_first_not_of(' ') == std::string_view::npos) return false;
  // matched counts how many leading characters of the item the current part has repeated, and same
  // turns false at the first difference. For "SM, BO" and the item "BO", S fails the first part,
  // the comma resets both, the blank is skipped, and B and O bring matched to 2. Blanks are
  // dropped from the list only, so an item containing one equals no part.
  std::size_t matched = 0;
  bool same = true;
  for (const char c : list) {
    if (c == ' ') continue;
    // The length test rejects a part that is only the beginning of the item. A part longer than
    // the item has already cleared same. An empty item equals an empty part, as between the commas
    // of "SM,,BO".
    if (c == ',') {
      if (same && matched == item.size()) return true;
      matched = 0;
      same = true;
    } else if (same && matched < item.size() && item[matched] == c) {
      ++matched;
    } else {
      same = false;
    }
  }
  // No comma follows the last part, so it is judged here.
  return same && matched == item.size();
}

namespace {

// The first n characters of a UTF-8 text.
std::string firstCharacters(const std::string& text, int n) {
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are taken along with its first byte,
  // so the cut never splits one. A text with fewer than n characters comes back whole.
  std::size_t end = 0;
  for (int k = 0; k < n && end < text.size(); ++k) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return text.substr(0, end);
}

// The column of the last cell equal to the text, rows then columns; -1 for none.
int lastColumnOf(const TLesTypRslMN& columns, const std::string& text) {
  // Each hit overwrites the one before, so a later row wins even when its column is further left.
  int found = -1;
  for (int r = 0; r < columns.Count(); ++r) {
    const auto* row = As<TLesTypRsl>(columns.GetElement(r));
    if (!row) continue;
    for (int c = 0; c < kLesTypColumns; ++c) {
      if (row->SlLesTyp[static_cast<std::size_t>(c)] == text) found = c;
    }
  }
  return found;
}

}  // namespace

namespace {

// Points to the memo in force on this thread and does not own it. Only the constructor and
// destructor of PametHS::VPlatnosti change it; null means that lookups go to the tables.
thread_local PametHS* pametHSVPlatnosti = nullptr;

// Only the requested type is upper-cased and freed of blanks; the cells are compared as they are
// stored.
int sloupecLesTypu(const TCiselGremo& gremo, std::string_view lesniTyp) {
  // The whole type, or else its group (first two characters).
  const TLesTypRslMN* columns = gremo.LesTypRslMN();
  if (!columns) return kBezTabulkyLesTypu;
  const std::string type = UpperCaseCz(RemoveSpaces(lesniTyp));
  int column = -1;
  // An empty type would equal every empty cell and pick an arbitrary column.
  if (!type.empty()) {
    // An exact cell in any row takes precedence over a group cell. For "5K1" the second search
    // looks for a cell that is exactly "5K"; a cell "5K2" does not count.
    column = lastColumnOf(*columns, type);
    if (column < 0) column = lastColumnOf(*columns, firstCharacters(type, 2));
  }
  return column;
}

}  // namespace

// The container is recognised by its address, and a repeated call for the same one keeps the
// answers. last_ points into answers_, so it has to be reset together with it.
void PametHS::useFor(const TCiselGremo& gremo) {
  if (gremo_ == &gremo) return;
  answers_.clear();
  columns_.clear();
  allTables_ = false;
  last_ = nullptr;
  size_ = 0;
  gremo_ = &gremo;
}

int SloupecLesTypuHS(const TCiselGremo& gremo, std::string_view lesniTyp) {
  PametHS* memo = pametHSVPlatnosti;
  // Without the column table the memo is bypassed, so kBezTabulkyLesTypu is never kept as an
  // answer.
  if (!memo || !gremo.LesTypRslMN()) return sloupecLesTypu(gremo, lesniTyp);
  memo->useFor(gremo);
  // The key is the type exactly as passed, before normalising: "5k1" and "5K1" get separate
  // entries with the same column. A -1 is kept too, which spares repeated searches for an unknown
  // type.
  memo->key_.assign(lesniTyp);
  if (auto it = memo->columns_.find(memo->key_); it != memo->columns_.end()) return it->second;
  const int column = sloupecLesTypu(gremo, lesniTyp);
  memo->columns_.emplace(memo->key_, column);
  return column;
}

// Negative columns are passed on unchanged; lookUpHS turns them into a reason or a message.
std::int32_t NajdiCisloHS(const TCiselGremo& gremo, std::string_view lesniTyp, std::string_view kategorie,
                          std::string_view drevina, bool podpurna, std::string& zprava) {
  return NajdiCisloHSVeSloupci(gremo, lesniTyp, SloupecLesTypuHS(gremo, lesniTyp), kategorie, drevina, podpurna,
                               zprava);
}

namespace {

// Why a lookup found no management set; the text is made only when asked for.
enum class Reason { None, NoColumn, NoRow, NoSetRow, TooHigh };

// One lookup's answer: the number, and why there is none (or why it was cut).
struct HsLookup {
  // A 0 with Reason::None is what a missing table leaves behind, so the number alone does not tell
  // whether a row was found.
  std::int32_t number = 0;
  Reason reason = Reason::None;
  // The missing row number for NoSetRow, the uncut number for TooHigh, otherwise 0.
  std::int32_t detail = 0;
};

// The management set of the species in the main (want[0]) and the
// supporting (want[1]) species list of the rows, in one pass over the
// tables. A missing table is reported once for each list looked up, main
// first, as two lookups one after the other would report it.
void lookUpHS(const TCiselGremo& gremo, int column, std::string_view kategorie, std::string_view species,
              const bool want[2], HsLookup out[2]) {
  // With a second argument, only lists that have a chosen row report. A list that already failed
  // with NoRow would not have reached the later table in a lookup of its own.
  auto report = [&](const char* text, const TDrKtgRsl* const* only = nullptr) {
    for (int k = 0; k < 2; ++k)
      if (want[k] && (!only || only[k])) ReportForestMessage(text);
  };

  // 1. The forest-type column.
  if (column == kBezTabulkyLesTypu) {
    report("Chybí údaje v DULMAR(LesTypRslMN).");
    return;
  }
  // Both entries get the reason, even a list that was not wanted; the callers read only the
  // entries they asked for.
  if (column < 0) {
    for (int k = 0; k < 2; ++k) out[k].reason = Reason::NoColumn;
    return;
  }

  // 2. The species-and-category row: the last that matches.
  const TDrKtgRslMN* rows = gremo.DrKtgRslMN();
  if (!rows) {
    report("Chybí údaje v DULMAR(DrKtgRslMN).");
    return;
  }
  // The two lists are decided independently: one row may serve both, or each may end with a
  // different row. As later matches overwrite earlier ones, the order of the rows in the table
  // matters.
  const TDrKtgRsl* chosen[2] = {nullptr, nullptr};
  for (int i = 0; i < rows->Count(); ++i) {
    const auto* r = As<TDrKtgRsl>(rows->GetElement(i));
    if (!r || !JeVSeznamu(r->Ktg_ZvlSt, kategorie)) continue;
    if (want[0] && JeVSeznamu(r->ZkrDrev, species)) chosen[0] = r;
    if (want[1] && JeVSeznamu(r->DrevPodpur, species)) chosen[1] = r;
  }
  // This also marks a list that was not wanted, since nothing was chosen for it.
  for (int k = 0; k < 2; ++k)
    if (!chosen[k]) out[k].reason = Reason::NoRow;
  if (!chosen[0] && !chosen[1]) return;

  // 3. The management-set row that the species row points to: the last.
  const THospSoubRslMN* sets = gremo.HospSoubRslMN();
  if (!sets) {
    report("Chybí údaje v DULMAR(HospSoubRslMN).", chosen);
    return;
  }
  const THospSoubRsl* hs[2] = {nullptr, nullptr};
  for (int i = 0; i < sets->Count(); ++i) {
    const auto* r = As<THospSoubRsl>(sets->GetElement(i));
    if (!r) continue;
    for (int k = 0; k < 2; ++k)
      if (chosen[k] && r->CisRad1 == chosen[k]->CisRadku) hs[k] = r;
  }

  // 4. The number in the column, or in the nearest filled cell to its left.
  for (int k = 0; k < 2; ++k) {
    // This list already carries NoRow from step 2, which must stay as its answer.
    if (!chosen[k]) continue;
    if (!hs[k]) {
      out[k].reason = Reason::NoSetRow;
      out[k].detail = chosen[k]->CisRadku;
      continue;
    }
    // With column 5 and cells 5 and 4 empty, cell 3 is read. The walk stops at cell 0 even if that
    // is empty too. The column is used as an index without a further check, so callers must pass
    // one below kLesTypColumns.
    int c = column;
    while (hs[k]->SlHospSoub[static_cast<std::size_t>(c)].empty() && c > 0) --c;
    const std::int32_t number = DigitsToInt(hs[k]->SlHospSoub[static_cast<std::size_t>(c)]);
    // 9999 itself passes without a reason; 10000 gives 9999 and keeps 10000 in detail for the
    // message.
    if (number > 9999) {
      out[k].reason = Reason::TooHigh;
      out[k].detail = number;
      out[k].number = 9999;
    } else {
      out[k].number = number;
    }
  }
}

// One list's lookup.
HsLookup lookUpHS(const TCiselGremo& gremo, int column, std::string_view kategorie, std::string_view species,
                  bool podpurna) {
  // Exactly one entry is true, so a missing table is reported once here.
  const bool want[2] = {!podpurna, podpurna};
  HsLookup out[2];
  lookUpHS(gremo, column, kategorie, species, want, out);
  return out[podpurna ? 1 : 0];
}

HSHlavniAPodpurne lookUpBoth(const TCiselGremo& gremo, int column, std::string_view kategorie,
                             std::string_view drevina) {
  const bool want[2] = {true, true};
  HsLookup out[2];
  // Blanks are removed here because JeVSeznamu does not remove them from the item.
  lookUpHS(gremo, column, kategorie, RemoveSpaces(drevina), want, out);
  HSHlavniAPodpurne answer;
  answer.hlavni = out[0].number;
  // True for a cut number as well, so a reason does not imply that the number is 0.
  answer.hlavniMaZpravu = out[0].reason != Reason::None;
  answer.podpurna = out[1].number;
  answer.podpurnaMaZpravu = out[1].reason != Reason::None;
  return answer;
}

}  // namespace

std::int32_t NajdiCisloHSVeSloupci(const TCiselGremo& gremo, std::string_view lesniTyp, int column,
                                   std::string_view kategorie, std::string_view drevina, bool podpurna,
                                   std::string& zprava) {
  // Cleared first, so that a caller reusing the string does not see the reason of an earlier
  // lookup.
  zprava.clear();
  const std::string species = RemoveSpaces(drevina);
  const HsLookup found = lookUpHS(gremo, column, kategorie, species, podpurna);
  const std::int32_t detail = found.detail;
  switch (found.reason) {
    case Reason::None: break;
    case Reason::NoColumn: zprava = "Lesni typ \"" + std::string(lesniTyp) + "\" neni v DULMar."; break;
    case Reason::NoRow:
      zprava = "Pro drevinu \"" + species + "\" a kategorii \"" + std::string(kategorie) +
               "\" jsem v DulMar nenašel odpovídající řádek.";
      break;
    case Reason::NoSetRow: zprava = "V DulMar neexistuje řádek číslo " + std::to_string(detail); break;
    // The text shows the number as found, while the function returns 9999.
    case Reason::TooHigh: zprava = "  Hosp.soub=" + std::to_string(detail) + ". Příliš vysoké číslo."; break;
  }
  return found.number;
}

std::int32_t NajdiCisloHSVeSloupciBezZpravy(const TCiselGremo& gremo, int column, std::string_view kategorie,
                                            std::string_view drevina, bool podpurna, bool& maZpravu) {
  const HsLookup found = lookUpHS(gremo, column, kategorie, RemoveSpaces(drevina), podpurna);
  maZpravu = found.reason != Reason::None;
  return found.number;
}

// Remembering the memo before allows nesting. Scopes must end in the reverse order of their
// creation, and the memo has to outlive its scope, since only its address is kept.
PametHS::VPlatnosti::VPlatnosti(PametHS& memo) : previous_(pametHSVPlatnosti) { pametHSVPlatnosti = &memo; }

PametHS::VPlatnosti::~VPlatnosti() { pametHSVPlatnosti = previous_; }

HSHlavniAPodpurne NajdiCislaHSVeSloupciBezZpravy(const TCiselGremo& gremo, int column, std::string_view kategorie,
                                                 std::string_view drevina) {
  // Only a lookup with every table reports nothing: only its answer is kept.
  PametHS* memo = pametHSVPlatnosti;
  // The definitions stay as they are while the memo is in force: their
  // tables are looked for once per management set.
  const bool complete = memo && memo->gremo_ == &gremo && memo->allTables_;
  // A negative column skips the memo. Once allTables_ is set for this container, the three table
  // checks are skipped as well.
  if (memo && column >= 0 &&
      (complete || (gremo.LesTypRslMN() && gremo.DrKtgRslMN() && gremo.HospSoubRslMN()))) {
    // useFor has to come first: for a new container it sets allTables_ back to false.
    memo->useFor(gremo);
    memo->allTables_ = true;
    // A layer's next species usually finds the same column and category here and skips building
    // the key.
    if (!memo->last_ || memo->lastColumn_ != column || memo->lastKategorie_ != kategorie) {
      std::string& key = memo->key_;
      const std::uint32_t size = static_cast<std::uint32_t>(kategorie.size());
      // Column and length have a fixed width and stand before the text, so two different pairs
      // cannot give the same key.
      key.assign(reinterpret_cast<const char*>(&column), sizeof column);
      key.append(reinterpret_cast<const char*>(&size), sizeof size);
      key += kategorie;
      // Creates an empty entry for a new key. The pointer stays valid while other keys are added,
      // because unordered_map does not move its elements when it grows; only clearing answers_
      // ends it.
      memo->last_ = &memo->answers_[key];
      memo->lastColumn_ = column;
      memo->lastKategorie_.assign(kategorie);
    }
    PametHS::BySpecies& answers = *memo->last_;
    if (drevina.size() <= 7) {
      // The length sits in the top byte and at most seven characters are copied below it. On a
      // little-endian machine "SM" becomes 0x0200000000004D53. The species is keyed as passed, so
      // a spelling with blanks gets an entry of its own.
      std::uint64_t code = static_cast<std::uint64_t>(drevina.size()) << 56;
      std::memcpy(&code, drevina.data(), drevina.size());
      auto it = answers.shortCodes.find(code);
      if (it != answers.shortCodes.end()) return it->second;
      const HSHlavniAPodpurne answer = lookUpBoth(gremo, column, kategorie, drevina);
      answers.shortCodes.emplace(code, answer);
      // Counts kept species answers only; the forest-type columns are not included.
      ++memo->size_;
      return answer;
    }
    // The shared buffer may be overwritten now, because the column and category key has already
    // served its purpose above.
    std::string& species = memo->key_;
    species.assign(drevina);
    auto it = answers.longCodes.find(species);
    if (it != answers.longCodes.end()) return it->second;
    const HSHlavniAPodpurne answer = lookUpBoth(gremo, column, kategorie, drevina);
    answers.longCodes.emplace(species, answer);
    ++memo->size_;
    return answer;
  }
  // Reached without a memo, with a negative column or with a table missing. Nothing is kept, so
  // each such call goes through the reporting again.
  return lookUpBoth(gremo, column, kategorie, drevina);
}

std::int32_t ProcentoObnovyZTabulky(std::int32_t vek, std::int32_t obmyti, std::int32_t obnDoba) {
  return ProcentoObnovniTezby(vek, obmyti, obnDoba);
}

std::string KodZasahuDleVeku(const TCisHs& hs, std::int32_t vek) {
  // The felling percentage outranks the ages, which are then tested from the last stage back to
  // the first. With no percentage and starts at 5 (POC_PROR), 21 (POC_PROB) and 80 (POC_MYTKLID),
  // age 3 gives "o", 10 "p1", 30 "v10" and 85 "o". A start of 0 switches its stage off, so the age
  // falls through to the next test.
  const std::int32_t p = ProcentoObnovyZTabulky(vek, hs.OBMYTI, hs.OBN_DOBA);
  if (p >= 1) return "t" + std::to_string(p);
  if (hs.POC_MYTKLID > 0 && vek >= hs.POC_MYTKLID) return "o";
  if (hs.POC_PROB > 0 && vek >= hs.POC_PROB) return "v10";
  if (hs.POC_PROR > 0 && vek >= hs.POC_PROR) return "p1";
  return "o";
}

std::int32_t ProcentoProbirkyDleVeku(const TProbirkaRsl& rule, std::int32_t vek) {
  // Age 23 gives 22 / 5 - 1 = 3, that is ProcTV3 in element 2. Ages up to 15 share class 1, and
  // from 101 on class 19 applies. The limits also keep the index inside the array for an age of 0
  // or below.
  std::int32_t k = (vek - 1) / 5 - 1;
  if (k < 1) k = 1;
  if (k > kProbirkaClasses) k = kProbirkaClasses;
  return rule.ProcTV[static_cast<std::size_t>(k - 1)];
}

// ---- the definition files -------------------------------------------------------------------

namespace {

std::string inDirectory(const std::string& directory, const char* file) {
  // Without a directory the bare name is used, relative to the current directory.
  if (directory.empty()) return file;
  return (std::filesystem::path(directory) / file).string();
}

// The five stored members, in file order.
TLesniMnozina* storedMember(const TCiselGremo& g, std::size_t i) {
  // The order must agree with kDefinitionFiles, storedClass and the setters at the end of
  // NactiTabulkyHS; otherwise a table would be saved under another's name or refused on loading.
  switch (i) {
    case 0: return g.HospSoubRslMN();
    case 1: return g.LesTypRslMN();
    case 2: return g.DrKtgRslMN();
    case 3: return g.SpecPodHSRslMN();
    default: return g.CisHsMN();
  }
}

// The class that the root of file i must have or inherit from; index 4 is served by the default
// branch.
const ClassInfo& storedClass(std::size_t i) {
  switch (i) {
    case 0: return THospSoubRslMN::staticClass();
    case 1: return TLesTypRslMN::staticClass();
    case 2: return TDrKtgRslMN::staticClass();
    case 3: return TSpecPodHSRslMN::staticClass();
    default: return TCisHsMN::staticClass();
  }
}

template <class T>
T* asMember(TOwnerEntity* root) {
  return root ? As<T>(root) : nullptr;
}

}  // namespace

bool UlozTabulkyHS(TCiselGremo& gremo, const std::string& directory) {
  bool all = true;
  for (std::size_t i = 0; i < kDefinitionFiles.size(); ++i) {
    const std::string path = inDirectory(directory, kDefinitionFiles[i]);
    // The container remembers rotated backups by this resolved name, so the query and the later
    // note must use the same key.
    const std::string key = ResolveFileNameNoCase(path);
    // The first save of a session pushes the versions before it into the
    // backups; later saves only replace the file, so that saving twice does
    // not push out the version the session started from.
    const int backups = gremo.RotatedBackupsOf(key) ? 0 : 2;
    SaveResult r = UlozDoBloku(storedMember(gremo, i), path, backups);
    // Backups rotated completely stay rotated even when the last rename failed.
    if (backups > 0 && (r.ok || r.step == "10")) gremo.NoteRotatedBackupsOf(key);
    // The save has already run at this point, so an earlier failure does not stop the remaining
    // files.
    all = all && r.ok;
  }
  return all;
}

void NactiTabulkyHS(TCiselGremo& gremo, const std::string& directory, bool reportMissing) {
  // The old tables are detached before the first file is read, so none of them can be reached
  // through the container during loading.
  gremo.SetHospSoubRslMN(nullptr);
  gremo.SetLesTypRslMN(nullptr);
  gremo.SetDrKtgRslMN(nullptr);
  gremo.SetSpecPodHSRslMN(nullptr);
  gremo.SetCisHsMN(nullptr);
  // Starts as all nulls and collects the roots by file index; the container receives them only
  // after the last file has been read.
  std::array<TOwnerEntity*, kDefinitionFiles.size()> loaded{};
  for (std::size_t i = 0; i < kDefinitionFiles.size(); ++i) {
    const std::string path = inDirectory(directory, kDefinitionFiles[i]);
    TOwnerEntity* root = NactiPrvekZeSouboru(path, reportMissing);
    // A member holds only its own table: another root would answer every lookup wrongly.
    if (root && !root->InheritsFrom(storedClass(i))) {
      // The rejected root has not been handed to the container, so it is freed here, and its table
      // ends up null like that of a file that could not be read.
      delete root;
      root = nullptr;
      ShowMessage("Soubor \"" + path + "\" neobsahuje TOwnerEntity.");
    }
    loaded[i] = root;
  }
  // The roots that remain have passed the class check for their index, so the cast here only
  // restores the static type; a null stays null.
  gremo.SetHospSoubRslMN(asMember<THospSoubRslMN>(loaded[0]));
  gremo.SetLesTypRslMN(asMember<TLesTypRslMN>(loaded[1]));
  gremo.SetDrKtgRslMN(asMember<TDrKtgRslMN>(loaded[2]));
  gremo.SetSpecPodHSRslMN(asMember<TSpecPodHSRslMN>(loaded[3]));
  gremo.SetCisHsMN(asMember<TCisHsMN>(loaded[4]));
}

}  // namespace lhp
