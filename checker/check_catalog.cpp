// The check boxes of the two check forms and the checks this build performs.
#include "checker/check_catalog.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "checker/check_engine.h"

namespace lhp::checker {

namespace {

// Holds one fixed table of the numbered check boxes and answers questions about it: look up a box,
// build or parse its caption, place it on its form, tell whether its check can run. The lookup is
// a binary search, so rows must stay in ascending order of number, without duplicates. Numbers
// have gaps, so a row's index is not its number less one: 62 sits at index 60. Caption building
// and parsing are inverses, and placement is pure arithmetic on the number; neither reads the
// table. Whether a check is built comes from the engine's table and its entry records, not from
// these rows.
constexpr CheckBoxInfo kBoxes[] = {
    {1, "ChKontOznDil", "Označení dílce", CheckFormKind::Main},
    {2, "ChKontRadDil", "Ucelené řady dílců", CheckFormKind::Main},
    {3, "ChKontOznPor", "Označení porostu ", CheckFormKind::Main},
    {4, "ChKontRadPor", "Ucelené řady porostů", CheckFormKind::Main},
    {5, "ChKont1porVDil", "Jeden porost v dílci", CheckFormKind::Main},
    {6, "ChKontDilRovPor", "Dílec roven porostu", CheckFormKind::Main},
    {7, "ChKontKtgDleCis", "Kategorie dle číselníku", CheckFormKind::Main},
    {8, "ChKontKtgDlePor", "Kategorie dle porostu", CheckFormKind::Main},
    {9, "ChKontHSCis", "Hosp.soub. dle číselníku", CheckFormKind::Main},
    {10, "ChKontHSdleRSL", "HS dle zákl.rozh.", CheckFormKind::Main},
    {11, "ChKontPasOhrDleCis", "Pásmo ohr. dle číselníku", CheckFormKind::Main},
    {12, "ChKontNalProrDleCis", "Naléhavost proř. dle čís", CheckFormKind::Main},
    {13, "ChKontNalTVDleCis", "Naléh. těž. předm. dle čís. ", CheckFormKind::Main},
    {14, "ChKontNalTODleCis", "Naléh. těžby obn. dle čís.", CheckFormKind::Main},
    {15, "ChKontHospTvarDleCis", "Hosp.tvar dle čís.", CheckFormKind::Main},
    {16, "ChKontHospZpDleCis", "Hosp.způs dle číselníku", CheckFormKind::Main},
    {17, "ChKontZpZjZDleCis", "Způs. zjišť.zásob dle čís.", CheckFormKind::Main},
    {18, "ChKontDruhMajDleCis", "Druh majetku dle číselníku", CheckFormKind::Main},
    {19, "ChKontZvlStatDleCis", "Zvláštní statut dle číselníku", CheckFormKind::Main},
    {20, "ChKontLesOblDleCis", "Lesní oblast dle číselníku", CheckFormKind::Main},
    {21, "ChKontSdrPorDleCis", "Sdružený porost dle čísel.", CheckFormKind::Main},
    {22, "ChKontDrPozDleCis", "Druh pozemku dle číselníku", CheckFormKind::Main},
    {23, "ChKontPotVlaDleCis", "Potenciální vlastník dle čís.", CheckFormKind::Main},
    {24, "ChKontTeTyDleCis", "Teréní typ dle číselníku", CheckFormKind::Main},
    {25, "ChKontLDUDleCis", "Okresní úřad dle číselníku", CheckFormKind::Main},
    {26, "ChKontKvalPDleCis", "Kvalita plochy dle číselníku", CheckFormKind::Main},
    {27, "ChKontDuvTezDleCis", "Důvod těžby dle číselníku", CheckFormKind::Main},
    {28, "ChKontDruhZalDleCis", "Druh zalesnění dle číselníku", CheckFormKind::Main},
    {29, "ChKontDanDleCis", "Osvobození od daně dle čís.", CheckFormKind::Main},
    {30, "ChKontMajKodDleCis", "Číslo majitele dle číselníku", CheckFormKind::Main},
    {31, "ChKontKatasDleCis", "Číslo katastru dle číselníku", CheckFormKind::Main},
    {32, "ChKontOLHDleCis", "Odb. les.hospodář dle čís.", CheckFormKind::Main},
    {33, "ChKontGenKlDleCis", "Genetická klas. dle čísel.", CheckFormKind::Main},
    {34, "ChKontImiseDleCis", "Imise dle číselníku", CheckFormKind::Main},
    {35, "ChKontPuvodDleCis", "Původ dřeviny dle číselníku", CheckFormKind::Main},
    {36, "ChKontDrevDleCis", "Dřevina dle číselníku", CheckFormKind::Main},
    {37, "ChKontPoskDleCis", "Poškození dle číselníku", CheckFormKind::Main},
    {38, "ChKontDrZalDleCis", "Dřevina k zalesnění dle čís.", CheckFormKind::Main},
    {39, "ChKontCisOrgUr1", "Organiz. úroveň1 dle čís.", CheckFormKind::Main},
    {40, "ChKontCisOrgUr2", "Organiz. úroveň2 dle čís.", CheckFormKind::Main},
    {41, "ChkontObmytiDleHospSoub", "Obmýtí dle hosp.soub.", CheckFormKind::Main},
    {42, "ChKontJeHolinaDrev", "Holina bez dřev.řádků", CheckFormKind::Main},
    {43, "ChKontNeniHolinaDrev", "Min.jedna drev. v etáži", CheckFormKind::Main},
    {44, "ChKontJeHolinaOzn", "Ozn.holiny a věk=0", CheckFormKind::Main},
    {45, "ChKontNeniHolinaOzn", "V etáži věk >0", CheckFormKind::Main},
    {46, "ChKontZalesHolin", "Zalesnění na holině", CheckFormKind::Main},
    {47, "ChKontZalesProc", "Suma % zalesnění = 100", CheckFormKind::Main},
    {48, "ChKontDruhZales1", "Druh zalesnění dle věku", CheckFormKind::Main},
    {49, "ChKontZalesTezb", "Plocha zales. = pl.těžby", CheckFormKind::Main},
    {50, "ChKontPSKTezb", "Pl.tězb<=pl.skupiny", CheckFormKind::Main},
    {51, "ChKontPSKVych", "Pl.prob.>pl.skupiny", CheckFormKind::Main},
    {52, "ChKontPSKPror", "Pl.proř.>pl.skupiny", CheckFormKind::Main},
    {53, "ChKontPSKMensiVych", "Pl.prob.<pl.skupiny", CheckFormKind::Main},
    {54, "ChKontPSKMensiPror", "Pl.proř.<pl.skupiny", CheckFormKind::Main},
    {55, "ChkontZakm", "Zakmenění", CheckFormKind::Main},
    {56, "ChkontOznVek", "Ozn.etáže podle věku", CheckFormKind::Main},
    {57, "ChkontProrVek", "Prořezávka podle věku", CheckFormKind::Main},
    {58, "ChKontDrevinaProc", "Zastoupení dřevin = 100", CheckFormKind::Main},
    {59, "ChKontOpZalVek", "Vylepš. dle věku a zakm.", CheckFormKind::Main},
    {60, "ChkontNeniOpZalVek", "Nutnost vylepšení", CheckFormKind::Main},
    {62, "ChKontNalTV_POC_PL", "Nal., počet a plocha TV", CheckFormKind::Main},
    {63, "ChKontNalPRO_POC_PL", "Nal., počet a pl. proř.", CheckFormKind::Main},
    {64, "ChKontProrHol", "Prořez. na holině", CheckFormKind::Main},
    {65, "ChKontTV_ZASOBA", "TV > Zásoba dřeviny", CheckFormKind::Main},
    {66, "ChKontTO_ZASOBA", "TO > Zásoba dřeviny", CheckFormKind::Main},
    {67, "ChKontNaleh1Nasob2", "Opak. zásah - nal.<>1", CheckFormKind::Main},
    {68, "ChkontSkupPloVymKval1", "Kvalita 1  Pl <> Výměra", CheckFormKind::Main},
    {69, "ChkontSkupPloVymKval2", "Kvalita >=2  pl.=výměra", CheckFormKind::Main},
    {70, "ChkontP0_P0110", "P0 <> plochy v P0110", CheckFormKind::Main},
    {71, "ChKontVymera_P0110", "Vyměra<> výměry v P0110", CheckFormKind::Main},
    {72, "ChkontNeniVP0110", "Plocha není v P0110", CheckFormKind::Main},
    {73, "ChkontMAJ_DRUHP0110", "MAJ_DRUH v P0110", CheckFormKind::Main},
    {74, "ChkontMAJ_KODP0110", "MAJ_KOD v P0110", CheckFormKind::Main},
    {75, "ChkontVlastP01106Mist", "VLASTNIK 6 místný", CheckFormKind::Main},
    {76, "ChkontKU_KODP0110", "KU_KOD v P0110", CheckFormKind::Main},
    {77, "ChKontLES_URADP0110", "LES_URAD v P0110", CheckFormKind::Main},
    {78, "ChkontSKUPPARCP0110", "SKUPPARC v P0110", CheckFormKind::Main},
    {79, "ChkontPOT_VLASTP0110", "POT_VLAST v P0110", CheckFormKind::Main},
    {80, "ChkontKVAL_PP0110", "Kvalita v P0110", CheckFormKind::Main},
    {81, "ChkontVYUZP0110", "VYUZITI v P0110", CheckFormKind::Main},
    {82, "ChKontOznEta", "Správné ozn. etáže ", CheckFormKind::Main},
    {83, "ChKontOznPSK", "Ozn. por.skup. dle etáží", CheckFormKind::Main},
    {84, "ChKontPorostyI_CH_Q", "Porosty i,ch,q", CheckFormKind::Enterprise},
    {85, "ChKontEtazIndex", "Etáže s indexem nebo bez", CheckFormKind::Enterprise},
    {86, "ChKont1EtVPor", "Jedinečná etáž v porostu", CheckFormKind::Enterprise},
    {87, "ChKontEtaz17", "Označení etáže > 17", CheckFormKind::Enterprise},
    {88, "ChKontPosk26", "Poškození různé od 26", CheckFormKind::Enterprise},
    {89, "ChKontNasobZasah", "Násobné zásahy ", CheckFormKind::Enterprise},
    {90, "ChKontProbBezHmoty", "Zadaná hmota probírky", CheckFormKind::Enterprise},
    {91, "ChKontTezNal1", "Vyplněná naléhavost mýt.těž.", CheckFormKind::Enterprise},
    {92, "ChKontMZD1", "Nesprávná % MZD", CheckFormKind::Enterprise},
    {93, "ChKontProrProb", "Prořezávka i probírka", CheckFormKind::Enterprise},
    {94, "ChKontDR_ZAS_HA", "Hektarová zásoba", CheckFormKind::Main},
    {95, "ChKontDR_ZAS_CEL", "Celková zásoba", CheckFormKind::Main},
    {96, "ChKontParcPloch", "Parciální a skut. pl. etáží", CheckFormKind::Main},
    {97, "ChKontOlhMaj", "OLH dle majitele", CheckFormKind::Main},
    {98, "ChKontLhpPlVym", "Pl. v LHP= pl. nebo vým.", CheckFormKind::Main},
    {100, "ChKontDuplicZales", "Duplicita dřev. zalesnění", CheckFormKind::Main},
    {101, "ChKontDruhBZL", "Druh bezlesí", CheckFormKind::Main},
    {102, "ChKontDruhJine", "Druh jiného pozemku", CheckFormKind::Main},
    {103, "ChkontP0135_TO", "Těžby mýtní v P0135 ", CheckFormKind::Main},
    {104, "ChKontTO_PaDR_TO", "TO_P=0  a  DR_TO>0", CheckFormKind::Main},
    {105, "ChKontORPDleCis", "ORP dle číselníku", CheckFormKind::Main},
    {106, "ChKontKU6DleCis", "6-ti míst. KÚ dle číselníku", CheckFormKind::Main},
    {107, "ChKontSLTDleLT", "SLT dle LT", CheckFormKind::Main},
    {108, "ChKontTerSkdleTT", "ter.sk. dle ter.typu", CheckFormKind::Main},
    {109, "ChKontBonVInt", "Bonita ", CheckFormKind::Main},
    {110, "ChKontStihlKoef1", "Štíhlostní koeficient", CheckFormKind::Main},
    {111, "ChkontZakmPSK", "Souč.zakm etáží v PSK", CheckFormKind::Main},
    {112, "ChKontMZD999", "MZD % 999", CheckFormKind::Enterprise},
    {113, "CHkontDR_TOaTO_P", "DR_TO,TO_P,DR_ZAS_HA", CheckFormKind::Main},
    {114, "ChKontDvaZas", "Jen 1 zasah, je-li nal. do 40", CheckFormKind::Main},
    {115, "ChKontKATUZE_KODP0110", "KATUZE_KOD v P0110", CheckFormKind::Main},
};

}  // namespace

// The span views the static array itself, so it costs no copy and stays valid for the whole run of
// the program.
std::span<const CheckBoxInfo> checkBoxes() { return kBoxes; }

// The pointer returned leads into the static table: callers must not free it, and may keep it as
// long as they like. Callers must expect nullptr, since the gaps and numbers outside the table
// have no row.
const CheckBoxInfo* findCheckBox(int number) {
  // Finds the first row whose number is not below the one asked for. This relies on the ascending
  // order of the rows; a row added out of place could make it, or its neighbours, impossible to
  // find.
  auto it = std::lower_bound(std::begin(kBoxes), std::end(kBoxes), number,
                             [](const CheckBoxInfo& b, int n) { return b.number < n; });
  // The row found may belong to a later number, so equality has to be tested. Asking for 61 lands
  // on the row of 62 and gives nullptr; asking for 116 runs to the end, which must be ruled out
  // before the row is read.
  return it != std::end(kBoxes) && it->number == number ? &*it : nullptr;
}

// No blank follows the dot, so box 1 reads "1.Označení dílce". The number must stay in front of
// the first dot, because CisloZTitulku reads it back from there.
std::string numberedCaption(const CheckBoxInfo& box) { return std::to_string(box.number) + "." + box.caption; }

// Undoes numberedCaption. Since 0 is the number of no box, callers can take it to mean that the
// caption names no check.
int CisloZTitulku(std::string_view caption) {
  // Only the first dot counts, as captions hold dots of their own: "9.Hosp.soub. dle číselníku"
  // gives 9, while the same caption without its number leaves "Hosp", which ends as 0.
  const auto dot = caption.find('.');
  if (dot == std::string_view::npos) return 0;
  std::string digits;
  // Drops blanks inside the number as well as around it, so " 1 2.x" is read as 12. Only the space
  // character is dropped; a tab stays and makes the conversion fail.
  for (char c : caption.substr(0, dot))
    if (c != ' ') digits += c;
  if (digits.empty()) return 0;
  int value = 0;
  // from_chars reports failure through its result instead of throwing, and ignores the locale. It
  // takes a leading minus but no plus.
  auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Both tests are needed: the error code catches text that starts with no number and values too
  // large for an int, while the end pointer catches trailing characters, as in "12a", where 12
  // would otherwise be accepted.
  if (ec != std::errc() || p != digits.data() + digits.size()) return 0;
  return value;
}

// Computes the place from the number alone, so a number belonging to the other form leaves an
// empty cell instead of moving later boxes up: on the main form 94 keeps row 23, column 1, though
// 84 to 93 are enterprise boxes. The number should not be below the form's first one, or the
// column can turn negative and the box falls left of the margin.
BoxPosition checkBoxPosition(CheckFormKind form, int number, int width, int height) {
  const int first = form == CheckFormKind::Main ? 1 : 84;
  const int perRow = form == CheckFormKind::Main ? 4 : 3;
  const int rowsDown = form == CheckFormKind::Main ? 5 : 2;
  // Zero-based cell index: the quotient by perRow is the row and the remainder the column.
  // Enterprise box 112 gives 28, hence row 9, column 1.
  const int k = number - first;
  // Pascal's div and mod truncate toward zero, as C++'s do.
  const double top = (k / perRow + rowsDown) * height * 1.2;
  BoxPosition p;
  // Rounding matters because a bare cast would cut the fraction off. Main box 6 at height 14 is in
  // row 1, so (1 + 5) * 14 * 1.2 = 100.8 becomes 101, not 100.
  p.top = static_cast<int>(std::nearbyint(top));  // halves to even, as Round does
  // Columns are a box width plus 5 apart, after a left margin of 8. With width 150, column 1
  // starts at 163.
  p.left = (k % perRow) * (width + 5) + 8;
  return p;
}

// Decides in three steps whose order matters: a number recorded by a present entry is built;
// failing that, a number that is itself a grouping entry is not; any other number is built if the
// table has it directly.
bool isCheckBuilt(int number) {
  // The table is filled on the first call and shared afterwards, so repeated queries do not
  // rebuild it.
  const CheckTable& table = builtChecks();
  for (const EntryRecords& r : entryRecords()) {
    // One routine can record several numbers, and those need no entry of their own. Number 75 is
    // listed under entry 72, so it counts as built when the table holds 72.
    if (std::find(r.numbers.begin(), r.numbers.end(), number) != r.numbers.end() && table.count(r.entry) != 0)
      return true;
  }
  // An entry named in the list records only what the list says.
  for (const EntryRecords& r : entryRecords())
    if (r.entry == number) return false;
  // Reached only by numbers that are not grouping entries, such as 1, which stand for themselves
  // in the table. No box is looked up here, so a true result does not prove that the number has
  // one.
  return table.count(number) != 0;
}

}  // namespace lhp::checker
