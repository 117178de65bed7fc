// Tests of the comparisons of a P0110 row's owner, cadastre, parcel group, potential owner, quality and land use.
#include "checker/plot_comparisons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/gis_plan_fixture_test.h"
#include "framework/core/property_access.h"

namespace lhp::checker {
namespace {

using namespace testing;

// One row (plot 17) for the element of `key`, with columns beyond the keys and areas.
struct Case {
  // Every failure inside run carries this text, which is how to tell the failing case, since many
  // cases share one TEST.
  const char* what;
  const char* key;  // "1" group, "3" other area, "4" other land, "5" unstocked land
  // The values are appended to the row in this order, so both lists need the same length and
  // sequence: {DR_MAJ, VLASTNIK} goes with {"1", "12346"}.
  std::vector<GisCol> columns;
  Cells values;
  // A check left out stays off, which lets a case show where a finding goes when its usual check
  // is disabled: "12A" in VLASTNIK is reported under 75 when 73 to 75 are on, but under 74 when
  // that is alone.
  std::vector<int> checks;  // besides 72, which reads the table
  // Listed in the order the findings are recorded, because whole lists are compared.
  Texts expected;           // "number text", 72 rows left out
  // Kept last so that a case can omit it. The six-digit cases set it to 711101, the same as the
  // row's code, so the cadastre itself is equal and only the rule about the code's length can give
  // a finding.
  std::int32_t kuKod = 123456789;  // of every area element
};

// The stand is owned by kind 1, owner 12345; its land by kind 2, owner
// 54321. Every area element: office 1235, parcel group 1021, potential
// owner 0, quality 1.
void run(const Case& c) {
  SCOPED_TRACE(c.what);
  GisPlan p;
  // Kind and number together form the six-digit code 112345. They differ from the land's 2 and
  // 54321, so the stored value quoted in a message shows whether the stand or the land was
  // compared.
  p.por->SetMAJ_DRUH(1);
  p.por->SetMAJ_KOD(12345);
  for (TLesniPlosnyPrvek* e : p.areas()) {
    e->SetKU_KOD(c.kuKod);
    // One more than 1234, the first four digits of the default cadastre code 123456789, so the
    // office cases have a difference to report even where the cadastre is equal.
    e->SetLLES_URAD(1235);
    e->SetSKUPPARC("1021");
    e->SetPOT_VLAST(0);
    e->SetKVAL_P(1);
  }
  // The casts give the three pointers a common type, without which the braced list has no element
  // type for the loop. The stand group is left out because its rows are compared with the stand's
  // ownership.
  for (TLesniPlosnyNeporostniPrvek* land : {static_cast<TLesniPlosnyNeporostniPrvek*>(p.ost),
                                            static_cast<TLesniPlosnyNeporostniPrvek*>(p.jp),
                                            static_cast<TLesniPlosnyNeporostniPrvek*>(p.bzl)}) {
    land->SetMAJ_DRUH(2);
    land->SetMAJ_KOD(54321);
  }
  // A failed ASSERT_TRUE returns from run only, so the TEST goes on with its next case. Each kind
  // of land keeps its use under a property of its own, while the row has the single column
  // POZNAMKA to compare with it.
  ASSERT_TRUE(WritePropByName(p.bzl, "BZL_VYUZ", "Lesní cesta"));
  ASSERT_TRUE(WritePropByName(p.jp, "JP_VYUZ", "Políčko"));
  ASSERT_TRUE(WritePropByName(p.ost, "OST_VYUZ", "Břeh"));
  // The cells are positional: the keys, the plot number that the messages quote as 17, then the
  // two areas. The case's own cells must follow these seven.
  Cells row{"7", "A", "a", c.key, "17", "1.0", "1.0"};
  row.insert(row.end(), c.values.begin(), c.values.end());
  p.writeP0110With(c.columns, {row});
  CheckTable t;
  addGisAreaChecks(t);
  CheckEngine engine(t);
  engine.zrkIni = p.zrk;
  engine.PrvniHledaniP0110 = false;
  TMnozinaKontrol set;
  // Without 72 the table would not be read and no comparison would run, so it is on in each case
  // whatever the case lists.
  set.include(72);
  for (int n : c.checks) set.include(n);
  engine.KontrolujOddeleni(*p.odd, p.table, set);
  Texts got;
  for (const ErrorRow& r : readErrorRows(p.table)) {
    // Rows of 72 are dropped, so a case states only what the comparisons themselves report.
    if (r.CisKont == 72) continue;
    // The separator is one blank, so an expected text with two blanks after the number, as in "77
    // První", means that the message itself begins with a blank.
    got.push_back(std::to_string(*r.CisKont) + " " + r.Poznamka);
    // Group findings carry the group; ownership and land findings the stand.
    const bool ownership = *r.CisKont >= 73 && *r.CisKont <= 75;
    // For a case with key "1", a 76 finding must name the group and a 74 finding must not; for the
    // other keys no finding may name one.
    EXPECT_EQ(r.Skup.has_value(), std::string(c.key) == "1" && !ownership) << r.Poznamka;
    EXPECT_EQ(r.Por, "a");
  }
  // An extra, missing or reordered finding fails the case, so changing the order of the
  // comparisons breaks these tests even when the texts stay the same.
  EXPECT_EQ(got, c.expected);
}

// Text columns, so that a case can store values such as "12A" that are no whole number.
const GisCol kVlastnik = textColumn("VLASTNIK");
const GisCol kDrMaj = textColumn("DR_MAJ");
const GisCol kKuKod = textColumn("KU_KOD");
const GisCol kKatuze = textColumn("KATUZE_KOD");

// VLASTNIK is read in two ways. Alone it holds kind and number, so 112346 splits into kind 1 and
// owner 12346, and only 74 differs from 12345. Beside DR_MAJ it holds the number alone, so the
// five digits of 12346 are accepted and compared whole.
TEST(PlotComparisons, TheStandsOwnershipAgainstVlastnikAndDrMaj) {
  // A five-digit code is reported by 75 only; with 75 off it gives nothing, not even a 73 or 74
  // finding. DR_MAJ need not be a number: "k2" is reported as a different kind, not as a value
  // that is no whole number.
  const std::vector<Case> cases = {
      {"six digits, equal", "1", {kVlastnik}, {"112345"}, {73, 74, 75}, {}},
      {"another owner",
       "1",
       {kVlastnik},
       {"112346"},
       {73, 74, 75},
       {"74 Číslo majitele v P0110 \"112346\" neodpovídá číslu majitele v zápisníku \"12345\". Čís.pl. v P0110 je 17"}},
      {"another kind",
       "1",
       {kVlastnik},
       {"212345"},
       {73, 74, 75},
       {"73 Číslo vlastníka v P0110 \"212345\" neodpovídá druhu majetku v zápisníku \"1\". Čís.pl. v P0110 je 17"}},
      // The parts of a shorter code are not compared.
      {"five digits",
       "1",
       {kVlastnik},
       {"12345"},
       {73, 74, 75},
       {"75 Číslo majitele v P0110 \"12345\" by mělo být šestimístné. ( na 1.pozici druh vlastnictví "}},
      {"five digits, 75 off", "1", {kVlastnik}, {"12345"}, {73, 74}, {}},
      {"not a number",
       "1",
       {kVlastnik},
       {"12A"},
       {73, 74, 75},
       {"75 Číslo majitele v P0110 \"12A\" není celé číslo. Čís.pl. v P0110 je 17"}},
      {"not a number, only 74",
       "1",
       {kVlastnik},
       {"12A"},
       {74},
       {"74 Číslo majitele v P0110 \"12A\" není celé číslo. Čís.pl. v P0110 je 17"}},
      {"with DR_MAJ",
       "1",
       {kDrMaj, kVlastnik},
       {"1", "12346"},
       {73, 74, 75},
       {"74 Číslo majitele v P0110 \"12346\" je různé od čísla majitele v zápisníku \"12345\". Čís.pl. v P0110 je 17"}},
      {"DR_MAJ of another kind",
       "1",
       {kDrMaj, kVlastnik},
       {"k2", "12345"},
       {73, 74, 75},
       {"73 Druh majetku v P0110 \"k2\" je různá od druhu majetku v zápisníku \"1\". Čís.pl. v P0110 je 17"}},
  };
  for (const Case& c : cases) run(c);
}

TEST(PlotComparisons, TheGroupsCadastreAndOffice) {
  // Shared by the cases with 77 alone and with 76 as well: the code equals the group's, so 76 adds
  // nothing and 77 finds 1234 against 1235.
  const Texts office = {
      "77  První 4 číslice k.ú. v P0110 \"123456789\" jsou různé od les.úř. v Morviku \"1235. Čís.pl. v P0110 je 17"};
  // A cadastre finding ends the work on that column: 123456788 also starts with 1234, not 1235,
  // yet only 76 is expected although 77 is on. KATUZE_KOD reports a different code under 115
  // instead of 76, but shares 77 for the office.
  const std::vector<Case> cases = {
      {"76 and 77", "1", {kKuKod}, {"123456789"}, {76, 77}, office},
      {"77 alone", "1", {kKuKod}, {"123456789"}, {77}, office},
      {"76 alone", "1", {kKuKod}, {"123456789"}, {76}, {}},
      {"another code",
       "1",
       {kKuKod},
       {"123456788"},
       {76, 77},
       {"76 K.ú. v P0110 \"123456788\" různý od Morviku \"123456789\".Čís.pl. v P0110 je 17"}},
      {"six digits",
       "1",
       {kKuKod},
       {"711101"},
       {76, 77},
       {"77  K.ú. v P0110 \"711101\" není 9-ti místný, nebo první 4 číslice jsou různé od les.úř. v Morviku \"1235. "
        "Čís.pl. v P0110 je 17"},
       711101},
      {"not a number",
       "1",
       {kKuKod},
       {"12A"},
       {76, 77},
       {"76 Katastr \"12A\" není celé číslo. Čís.pl. v P0110 je 17"}},
      {"KATUZE_KOD differs",
       "1",
       {kKatuze},
       {"123456788"},
       {115},
       {"115 KATUZE_KOD v P0110 \"123456788\" různý od Morviku \"123456789\".Čís.pl. v P0110 je 17"}},
      {"KATUZE_KOD of six digits",
       "1",
       {kKatuze},
       {"711101"},
       {77},
       {"77  KATUZE_KOD v P0110 \"711101\" není 9-ti místný, nebo první 4 číslice jsou různé od les.úř. v Morviku "
        "\"1235. Čís.pl. v P0110 je 17"},
       711101},
  };
  for (const Case& c : cases) run(c);
}

TEST(PlotComparisons, TheGroupsParcelGroupPotentialOwnerAndQuality) {
  // POT_VLAST and KatPar_KOD are compared separately, both under 79 and each with its own wording,
  // so a row in which both differ gives two findings.
  const std::vector<Case> cases = {
      {"equal",
       "1",
       {textColumn("SK_PARC"), textColumn("POT_VLAST"), wholeColumn("KatPar_KOD"), textColumn("KVALITA")},
       {"1021", "0", "0", "1"},
       {78, 79, 80},
       {}},
      {"different",
       "1",
       {textColumn("SK_PARC"), textColumn("POT_VLAST"), wholeColumn("KatPar_KOD"), textColumn("KVALITA")},
       {"1022", "3", "4", "2"},
       {78, 79, 80},
       {"78 Skupina parcel v P0110 \"1022\" je různý od skupiny parcel v zápisníku \"1021\". Čís.pl. v P0110 je 17",
        "79 POT_VLAST v P0110 \"3\" je různý od MORVIKU \"0\". Čís.pl. v P0110 je 17",
        "79 Pot. vlastník v P0110 \"4\" je různý od pot.vlastníka v zápisníku \"0\". Čís.pl. v P0110 je 17",
        "80 Kvalita plochy v P0110 \"2\" je různá od kvality plochy v zápisníku \"1\". Čís.pl. v P0110 je 17"}},
      // Each text that is no whole number is reported and the row goes on.
      {"not numbers",
       "1",
       {kKuKod, textColumn("POT_VLAST"), textColumn("KVALITA")},
       {"12A", "x", "1a"},
       {76, 79, 80},
       {"76 Katastr \"12A\" není celé číslo. Čís.pl. v P0110 je 17",
        "79 POT_VLAST v P0110 \"x\" není celé číslo. Čís.pl. v P0110 je 17",
        "80 KVALITA v P0110 \"1a\" není celé číslo. Čís.pl. v P0110 je 17"}},
  };
  for (const Case& c : cases) run(c);
}

// The stand is compared on these rows too. In the first case 112345 matches its kind 1 and owner
// 12345, so it stays silent and both findings come from the land, with the number (74) ahead of
// the kind (73).
TEST(PlotComparisons, UnstockedLandNamesItselfInItsTexts) {
  // The 115 finding for KATUZE_KOD comes before the 76 finding for KU_KOD. Land use must match as
  // a whole: "Cesta" differs from "Lesní cesta" although the word occurs in it.
  const std::vector<Case> cases = {
      {"owner in VLASTNIK",
       "5",
       {kVlastnik},
       {"112345"},
       {73, 74, 75},
       {"74 Číslo majitele v P0110 \"112345\" neodpovídá číslu majitele v zápisníku \"54321\". Čís.pl. v P0110 je 17",
        "73 Číslo vlastníka v P0110 \"112345\" neodpovídá druhu majetku v zápisníku \"2\". Čís.pl. v P0110 je 17"}},
      {"cadastres not numbers",
       "5",
       {kKatuze, kKuKod},
       {"12A", "1B"},
       {76, 115},
       {"115 Bezlesi 5 KATUZE_KOD \"12A\" není celé číslo. Čís.pl. v P0110 je 17",
        "76 Bezlesi 5 Katastr \"1B\" není celé číslo. Čís.pl. v P0110 je 17"}},
      {"cadastres differ",
       "5",
       {kKatuze, kKuKod},
       {"123456788", "123456787"},
       {76, 77, 115},
       {"115 KATUZE_KOD v P0110 \"123456788\" je různý od katastru v zápisníku \"123456789\". Čís.pl. v P0110 je 17",
        "76 Katastr v P0110 \"123456787\" je různý od katastru v zápisníku \"123456789\". Čís.pl. v P0110 je 17"}},
      {"office",
       "5",
       {kKuKod},
       {"123456789"},
       {77},
       {"77  První 4 číslice katastru v P0110 \"123456789\" jsou různé od čísla lesního úřadu v zápisníku \"1235. "
        "Čís.pl. v P0110 je 17"}},
      {"office of a six-digit code",
       "5",
       {kKuKod},
       {"711101"},
       {77},
       {"77 Bezlesi 5 K.ú. v P0110 \"711101\" není 9-ti místný, nebo první 4 číslice jsou různé od les.úř. v "
        "Morviku \"1235. Čís.pl. v P0110 je 17"},
       711101},
      {"parcel group, potential owner, quality, land use",
       "5",
       {textColumn("SK_PARC"), textColumn("POT_VLAST"), textColumn("KVALITA"), textColumn("POZNAMKA")},
       {"1022", "3", "2", "Cesta"},
       {78, 79, 80, 81},
       {"78 Bezlesi 5. Skupina parcel v P0110 \"1022\" je různá od skupiny parcel v zápisníku \"1021\". Čís.pl. v "
        "P0110 je 17",
        "79 Bezlesi 5. Pot. vlastník v P0110 \"3\" je různý od pot.vlastníka v zápisníku \"0\". Čís.pl. v P0110 je 17",
        "80 Bezlesi 5. Kvalita plochy v P0110 \"2\" je různá od kvality plochy v zápisníku \"1\". Čís.pl. v P0110 je "
        "17",
        "81 Bezlesi 5. Poznámka v P0110 \"Cesta\" je různý od způsobu využití v zápisníku \"Lesní cesta\". Čís.pl. v "
        "P0110 je 17"}},
      {"land use equal", "5", {textColumn("POZNAMKA")}, {"Lesní cesta"}, {81}, {}},
  };
  for (const Case& c : cases) run(c);
}

// In the first case kind 2 and owner 54322 differ from the stand's 1 and 12345 in both parts, but
// from the land's 2 and 54321 only in the number, hence three findings.
TEST(PlotComparisons, OtherLandAndOtherAreas) {
  // The same six-digit code gives a 77 finding for other land and none for an other area. For an
  // other area the blanks are removed only for the comparison: "1 2" counts as 12, which differs
  // from 0, while the message quotes the text with its blank; "1 2A" still is no whole number.
  const std::vector<Case> cases = {
      {"other land: owner with DR_MAJ",
       "4",
       {kDrMaj, kVlastnik},
       {"2", "54322"},
       {73, 74},
       // The stand's comparison comes first.
       {"73 Druh majetku v P0110 \"2\" je různá od druhu majetku v zápisníku \"1\". Čís.pl. v P0110 je 17",
        "74 Číslo majitele v P0110 \"54322\" je různé od čísla majitele v zápisníku \"12345\". Čís.pl. v P0110 je 17",
        "74 Číslo majitele v P0110 \"54322\" je různé od čísla majitele v zápisníku \"54321\". Čís.pl. v P0110 je 17"}},
      {"other land: cadastre not a number",
       "4",
       {kKuKod},
       {"12A"},
       {76},
       {"76 Katastr \"12A\" není celé číslo. Čís.pl. v P0110 je 17"}},
      {"other land: office of a six-digit code",
       "4",
       {kKuKod},
       {"711101"},
       {77},
       {"77 Jin.poz 4 K.ú. v P0110 \"711101\" není 9-ti místný, nebo první 4 číslice jsou různé od les.úř. v "
        "Morviku \"1235. Čís.pl. v P0110 je 17"},
       711101},
      {"other land: parcel group and a potential owner not a number",
       "4",
       {textColumn("SK_PARC"), textColumn("KatPar_KOD")},
       {"1022", "x"},
       {78, 79},
       {"78 Skupina parcel v P0110 \"1022\" je různá od skupiny parcel v zápisníku \"1021\". Čís.pl. v P0110 je 17",
        "79 KatPar_KOD v P0110 \"x\" není celé číslo. Čís.pl. v P0110 je 17"}},
      {"other area: KATUZE_KOD differs, 115 alone",
       "3",
       {kKatuze},
       {"123456788"},
       {115},
       {"115 KATUZE_KOD v P0110 \"123456788\" je různý od katastru v zápisníku \"123456789\". Čís.pl. v P0110 je 17"}},
      {"other area: KATUZE_KOD not a number",
       "3",
       {kKatuze},
       {"1 2A"},
       {115},
       {"115 KATUZE_KOD \"1 2A\" není celé číslo. Čís.pl. v P0110 je 17"}},
      {"other area: a six-digit code carries no office", "3", {kKuKod}, {"711101"}, {76, 77}, {}, 711101},
      // Blanks removed, "0" when nothing is left.
      {"other area: numbers with blanks",
       "3",
       {textColumn("POT_VLAST"), textColumn("KVALITA"), textColumn("POZNAMKA")},
       {"1 2", "", "Břeh"},
       {79, 80, 81},
       {"79 Pot. vlastník v P0110 \"1 2\" je různý od pot.vlastníka v zápisníku \"0\". Čís.pl. v P0110 je 17",
        "80 Kvalita plochy v P0110 \"\" je různá od kvality plochy v zápisníku \"1\". Čís.pl. v P0110 je 17"}},
  };
  for (const Case& c : cases) run(c);
}

}  // namespace
}  // namespace lhp::checker
