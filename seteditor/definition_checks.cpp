// The checks of the management-set definitions and the maintenance of the management-set rows.
#include "seteditor/definition_checks.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "forest/growth/species_tables.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/forest_unit.h"

namespace lhp::seteditor {

namespace {

// Walks the definition sets of a TCiselGremo, rewrites their text cells in place and shows a
// message for each mismatch; a finding does not stop the run. The overload taking a unit only
// collects the container and the code lists, and the other one does the checking. Normalising
// comes before testing, so messages quote the text as it is now stored. Row numbers in messages
// count from 1, column numbers from 0. The row helpers at the end share cellNames, so finding and
// blanking a set number follow one rule.
const char* const kDreviny = "V tabulce kateg. a dřeviny pro HS na řádku ";

std::string inQuotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The whole text as a 32-bit integer with an optional sign.
std::optional<std::int32_t> integerOf(std::string_view text) {
  // std::from_chars reads a minus sign but not a plus, so a leading plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  std::int32_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // Nothing may be left over: "12a" stops at the a and gives nullopt, as do a lone "+" and a
  // number too large for 32 bits.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// An empty list gives no items, so it causes no look-ups. An empty place inside a list does count:
// "SM,,BK" gives SM, an empty item and BK.
std::vector<std::string> commaItems(std::string_view list) {
  std::vector<std::string> items;
  if (list.empty()) return items;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    items.emplace_back(list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return items;
    start = comma + 1;
  }
}

// Blanks removed, then one trailing comma.
std::string normalisedList(std::string_view text) { return StripTrailingChar(RemoveSpaces(text), ','); }

// Calls f with each element of the wanted class and its position in the set. Elements of another
// class are skipped but still counted, so i + 1 stays the true row number. A null set is treated
// as empty, and f may change the element through its reference.
template <class Element, class Set, class F>
void forEachRow(Set* set, F f) {
  if (!set) return;
  for (int i = 0; i < set->Count(); ++i)
    if (auto* e = As<Element>(set->GetElement(i))) f(*e, i);
}

// Looser than integerOf, as it compares only the digits: "12a" names set 12. The empty test keeps
// a blank cell from being taken for set 0.
bool cellNames(const std::string& cell, std::int32_t cislo) { return !cell.empty() && DigitsToInt(cell) == cislo; }

void checkManagementSetTable(THospSoubRslMN* rows, const TCisHsMN* zasahy) {
  forEachRow<THospSoubRsl>(rows, [&](THospSoubRsl& r, int i) {
    for (std::size_t k = 0; k < r.SlHospSoub.size(); ++k) {
      // A reference, so the cleaned text is stored in the row: " 1 2" becomes "12".
      std::string& cell = r.SlHospSoub[k];
      cell = RemoveSpaces(cell);
      if (cell.empty()) continue;
      const std::string where =
          "V tabulce HS na řádku " + std::to_string(i + 1) + " ve sloupečku " + std::to_string(k) + " hodnota " + cell;
      const auto n = integerOf(cell);
      if (!n) {
        ShowMessage(where + " není čislo.");
      } else if (!zasahy || !zasahy->ExistujePrvekSHodnotou("CISLO_HS", std::to_string(*n))) {
        ShowMessage(where + " není obsažena v tabulce zásahy v hosp.souborech");
      }
    }
  });
}

// Accepts an empty text or a whole number from 0 to 100, both ends included. The blanks are
// removed before the early return, so a cell of blanks only is stored empty.
void checkSpecialConditions(TSpecPodHSRslMN* set) {
  forEachRow<TSpecPodHSRsl>(set, [&](TSpecPodHSRsl& s, int) {
    s.MinZastoupHS = RemoveSpaces(s.MinZastoupHS);
    if (s.MinZastoupHS.empty()) return;
    const auto n = integerOf(s.MinZastoupHS);
    if (!n) {
      ShowMessage("Min % HS musí být číslo nebo prázdný znak. A je " + inQuotes(s.MinZastoupHS) + ".");
    } else if (*n > 100) {
      ShowMessage("Min % HS nesmí být větší než 100. A je " + inQuotes(s.MinZastoupHS));
    } else if (*n < 0) {
      // A share below nought would let every stand pass the condition.
      ShowMessage("Min % HS nesmí být menší než 0. A je " + inQuotes(s.MinZastoupHS));
    }
  });
}

void checkForestTypes(TLesTypRslMN* set) {
  forEachRow<TLesTypRsl>(set, [&](TLesTypRsl& t, int i) {
    for (std::size_t k = 0; k < t.SlLesTyp.size(); ++k) {
      std::string& cell = t.SlLesTyp[k];
      // Upper-casing has to come first because JeLesniTyp accepts only capitals: "1 a" is stored
      // as "1A" and passes.
      cell = UpperCaseCz(RemoveSpaces(cell));
      if (cell.empty() || JeLesniTyp(cell)) continue;
      ShowMessage("V tabulce Lesni typy na řádku " + std::to_string(i + 1) + " ve sloupečku " + std::to_string(k) +
                  " hodnota " + cell + " není lesní typ.");
    }
  });
}

}  // namespace

// Tests each position only if the text reaches it. "1A", "1A1" and "1A1D" pass, while "1" is too
// short, "1AB" fails at the third character and "1A1X" at the fourth. The text must already be
// upper-cased and free of blanks.
bool JeLesniTyp(std::string_view t) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  if (t.size() < 2 || !digit(t[0]) || !(t[1] >= 'A' && t[1] <= 'Z')) return false;
  if (t.size() >= 3 && !digit(t[2])) return false;
  if (t.size() >= 4 && t[3] != 'D') return false;
  return true;
}

// Looks up each item separately, so one list can show several messages. The row is passed from 0
// and shown from 1.
void KontrolaDrevin(std::string_view list, int row, engine::Table* dreviny) {
  for (const std::string& item : commaItems(list))
    if (CiselnyKodDreviny(dreviny, item) == -1)
      ShowMessage(kDreviny + std::to_string(row + 1) + " dřevina " + inQuotes(item) + " není v číselníku dřevin.");
}

// Each item is a category with an optional special status after a colon: "10:a" looks up 10 among
// the categories and a among the statuses. Both parts are checked, so one item can give two
// messages.
void KontrolaKategorii(std::string_view list, int row, engine::Table* kategorie, engine::Table* zvlastniStatuty) {
  for (const std::string& item : commaItems(list)) {
    const std::string category = TextBeforeChar(item, ':');
    // The colon is looked for first so that "10" yields no status. "10:" yields an empty one,
    // which is not looked up either.
    const std::string status = item.find(':') == std::string::npos ? std::string() : TextAfterChar(item, ':');
    const std::string start = kDreviny + std::to_string(row + 1);
    if (!tciselnik::JeKodVTabulce(kategorie, "Kod", category, false, false))
      ShowMessage(start + " kategorie " + inQuotes(category) + " není v číselníku kategorií.");
    if (!status.empty() && !tciselnik::JeKodVTabulce(zvlastniStatuty, "Kod", status, false, false))
      ShowMessage(start + " zvláštní statut " + inQuotes(status) + " není v číselníku zvl.st.");
  }
}

bool HSJePouzit(std::int32_t cislo, const THospSoubRslMN& rows) {
  for (int i = 0; i < rows.Count(); ++i)
    if (auto* r = As<THospSoubRsl>(rows.GetElement(i)))
      for (const std::string& cell : r->SlHospSoub)
        if (cellNames(cell, cislo)) return true;
  return false;
}

// Matches cells exactly as HSJePouzit does, so that function returns false for this number
// afterwards. Only cells are blanked; the rows stay, which keeps the row count equal to that of
// the species table.
void VymazHS(std::int32_t cislo, THospSoubRslMN& rows) {
  for (int i = 0; i < rows.Count(); ++i)
    if (auto* r = As<THospSoubRsl>(rows.GetElement(i)))
      for (std::string& cell : r->SlHospSoub)
        if (cellNames(cell, cislo)) cell.clear();
}

// Copies the value and leaves its source filled: the cells "", "", "12", "7" become "12", "",
// "12", "7". A row whose first cell is filled is not touched.
void DoplnPrvniSloupec(THospSoubRslMN& rows) {
  forEachRow<THospSoubRsl>(&rows, [&](THospSoubRsl& r, int i) {
    if (!r.SlHospSoub[0].empty()) return;
    for (std::size_t k = 1; k < r.SlHospSoub.size(); ++k) {
      if (!r.SlHospSoub[k].empty()) {
        r.SlHospSoub[0] = r.SlHospSoub[k];
        return;
      }
    }
    ShowMessage("V tabulce HS na řádku " + std::to_string(i + 1) + " není  vyplněn žádný HS.");
  });
}

void SetridZasahy(TCisHsMN& zasahy) { zasahy.SetridPodleProperty("CISLO_HS", true); }

void KontrolaDefinic(TCiselGremo& gremo, const DefinitionCodeLists& lists) {
  THospSoubRslMN* rows = gremo.HospSoubRslMN();
  TDrKtgRslMN* species = gremo.DrKtgRslMN();
  TCisHsMN* zasahy = gremo.CisHsMN();

  // Has to run before the HSJePouzit pass below: it removes blanks, so a cell of blanks only is
  // empty by then and names no set.
  checkManagementSetTable(rows, zasahy);
  // A missing set counts as zero rows, so two missing sets agree.
  if ((rows ? rows->Count() : 0) != (species ? species->Count() : 0))
    ShowMessage("V tabulce HS je jiný počet řádků než v tabulce dřeviny a ktg. pro HS.");
  forEachRow<TDrKtgRsl>(species, [&](TDrKtgRsl& r, int i) {
    // Species texts are upper-cased and categories lower-cased before their look-ups, so the codes
    // are searched in the form that is stored.
    r.ZkrDrev = UpperCaseCz(normalisedList(r.ZkrDrev));
    KontrolaDrevin(r.ZkrDrev, i, lists.dreviny);
    r.DrevPodpur = UpperCaseCz(normalisedList(r.DrevPodpur));
    KontrolaDrevin(r.DrevPodpur, i, lists.dreviny);
    r.Ktg_ZvlSt = LowerCaseCz(normalisedList(r.Ktg_ZvlSt));
    KontrolaKategorii(r.Ktg_ZvlSt, i, lists.kategorie, lists.zvlastniStatuty);
  });
  checkSpecialConditions(gremo.SpecPodHSRslMN());
  checkForestTypes(gremo.LesTypRslMN());
  // Runs before the sort, so these notices follow the order in which the interventions were
  // entered. If there are no set rows, each intervention is reported as unused.
  forEachRow<TCisHs>(zasahy, [&](TCisHs& hs, int) {
    if (!rows || !HSJePouzit(hs.CISLO_HS, *rows))
      ShowMessage("Není chyba jen upozornění. V tabulce zásahy v HS je uveden HS " + std::to_string(hs.CISLO_HS) +
                  ", který není použit v tabulce HS dle typů");
  });
  if (zasahy) {
    SetridZasahy(*zasahy);
    // Compares neighbours only, which finds all repeats because the set has just been sorted. A
    // number present three times gives two messages.
    for (int i = 1; i < zasahy->Count(); ++i) {
      auto* a = As<TCisHs>(zasahy->GetElement(i - 1));
      auto* b = As<TCisHs>(zasahy->GetElement(i));
      if (a && b && a->CISLO_HS == b->CISLO_HS)
        ShowMessage("Pozor soubor " + std::to_string(b->CISLO_HS) + " se opakuje 2x.");
    }
  }
  ShowMessage("kontrola provedena");
}

void KontrolaDefinic(sources::TLesniCelek& unit) {
  TCiselGremo* gremo = CiselGremoOf(&unit);
  // Without a container nothing is checked and the closing message is not shown either.
  if (!gremo) return;
  DefinitionCodeLists lists;
  // With no code-list object the three tables stay null, and the checks still run.
  if (tciselnik* cis = unit.Ciselnik()) {
    lists.kategorie = cis->Table(CodeList::Tb_Ktg);
    lists.zvlastniStatuty = cis->Table(CodeList::tb_ZVL_Stat);
    lists.dreviny = cis->Table(CodeList::tb_DrevCis);
  }
  KontrolaDefinic(*gremo, lists);
}

}  // namespace lhp::seteditor
