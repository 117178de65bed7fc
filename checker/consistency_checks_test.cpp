// The consistency checks over small hand-built stands, with values on both sides of each
// tolerance, and the total-stock comparison on plain numbers.
#include "checker/consistency_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "checker/check_catalog.h"
#include "checker/check_group_fixture_test.h"
#include "forest/code_lists/code_list.h"
#include "forest/code_lists/code_list_fixture_test.h"

namespace lhp::checker {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::add;
using testing::Found;

// Extends the shared fixture with an owner table, which only the forester tests need. The other
// tests either alter the fixture's ready stand or build their own after newStand.
class ConsistencyChecks : public testing::CheckGroupFixture {
 protected:
  // The unit's code lists with an owner table of (MAJ_KOD, OLH) rows, opened
  // through `owners`; the test takes the table off again before the unit goes.
  tciselnik* ownerTable(engine::Table& owners, const std::vector<std::vector<std::string>>& rows) {
    // The new code list is handed to the unit below and is not deleted by the tests; they keep the
    // returned pointer only to clear the table again.
    auto* cis = new tciselnik();
    cis->SetSession(&session);
    cis->SetDirectory(dir.path());
    unit.SetNextElement(cis);
    forest_test::WriteTable(session, dir.path(), "Majetky.DB",
                            {{"MAJ_KOD", engine::FieldType::Long, 0}, {"OLH", engine::FieldType::Alpha, 4}}, rows);
    // The database name must be the directory the rows were just written to, otherwise the table
    // object would not find Majetky.DB.
    owners.setDatabaseName(dir.path().string());
    owners.setTableName("Majetky.DB");
    // Only the address of the caller's table is passed on. That table is a local of the test body
    // and dies before the fixture's unit, hence the SetTable call with nullptr that ends the tests
    // using it.
    cis->SetTable(CodeList::tb_Majetky, &owners);
    return cis;
  }
};

// ---- 55: stocking ----

TEST_F(ConsistencyChecks, StockingAgainstTheStockingComputedFromTheStock) {
  // The two figures from which the layer's stocking is recomputed. With one species the expected
  // result is ten times their quotient: 90 over 100 gives 9, 6 over 10 gives 6.
  struct Sp {
    int cel;  // DR_ZAS_CEL
    int tab;  // ZAS_TAB_HA
  };
  struct Case {
    const char* name;
    int layers;  // in the group
    int zakm, vek;
    std::vector<Sp> species;
    std::vector<std::string> expected;
  };
  const std::string c12 = " Zakmenění 12 je neobvyklé.";
  const std::string c0 = " Zakmenění 0 je neobvyklé.";
  // Most cases come in pairs around a limit: computed 9 and 10 against a recorded 8 for the
  // tolerance of 1, stocks of 6 and 5 for the minimum stock, 6 and 7 for a layer alone. Where both
  // kinds of finding apply, the one about the computed stocking comes first.
  const Case cases[] = {
      {"12 computed 12", 1, 12, 50, {{120, 100}}, {c12}},
      {"12 computed 9", 1, 12, 50, {{90, 100}}, {" Zakmenění vypočtené ze zásoby je 9 a v zápisníku je 12.", c12}},
      {"8 computed 9", 1, 8, 50, {{90, 100}}, {}},
      {"8 computed 10", 1, 8, 50, {{100, 100}}, {" Zakmenění vypočtené ze zásoby je 10 a v zápisníku je 8."}},
      {"8 computed 6 from a stock of 6", 1, 8, 50, {{6, 10}}, {" Zakmenění vypočtené ze zásoby je 6 a v zápisníku je 8."}},
      {"8 computed 5 from a stock of 5", 1, 8, 50, {{5, 10}}, {}},
      {"no tabular stock", 1, 8, 50, {{100, 0}}, {}},
      {"0 aged 0 without species", 1, 0, 0, {}, {}},
      {"0 aged 5 without species", 1, 0, 5, {}, {c0}},
      {"0 aged 5 with species: one row", 1, 0, 5, {{0, 100}}, {c0}},
      {"6 alone", 1, 6, 50, {{60, 100}}, {" Zakmenění 6 je neobvyklé."}},
      {"7 alone", 1, 7, 50, {{70, 100}}, {}},
      {"6 beside another layer", 2, 6, 50, {{60, 100}}, {}},
      {"11 beside another layer", 2, 11, 50, {{110, 100}}, {" Zakmenění 11 je neobvyklé."}},
      {"10", 1, 10, 50, {{100, 100}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newStand();
    TPorostniSkupina* g = addGroup("1");
    TEtaz* l = addLayer(g, "1");
    l->SetZAKM(c.zakm);
    l->SetVEK(c.vek);
    int i = 0;
    for (const Sp& s : c.species) {
      // The first species is SM and further ones would be BK, so the rows of a layer keep
      // different abbreviations.
      TDrevina* d = addSpecies(l, i++ == 0 ? "SM" : "BK");
      d->SetDR_ZAS_CEL(s.cel);
      d->SetZAS_TAB_HA(s.tab);
    }
    // The second layer exists only to make the group count two, which switches off the lower limit
    // for layer 1.
    if (c.layers == 2) addLayer(g, "2")->SetZAKM(0);
    std::vector<Found> expected;
    for (const std::string& t : c.expected) expected.push_back({55, " 1 ", t});
    // Findings for the second layer are not the subject of a case, so only those carrying the
    // label of layer 1 are compared. Labels come back in their padded form, " 1 ".
    std::vector<Found> got;
    for (const Found& f : run({55}))
      if (f.etaz == " 1 ") got.push_back(f);
    EXPECT_EQ(got, expected);
  }
}

// ---- 56, 57, 59, 60: age against label, cleaning and beating up ----

TEST_F(ConsistencyChecks, AgeAgainstTheLabelTheCleaningAndTheBeatingUp) {
  // One row serves four checks. The areas are those of cleaning, beating up, final felling and the
  // layer itself; zalDruh is the kind of beating up, which must be "2" for the size test of check
  // 60.
  struct Case {
    const char* name;
    const char* label;
    int vek, zakm;
    double proP, zalP, toP, etazPs;
    const char* zalDruh;
    std::vector<Found> expected;
  };
  // Neutral values keep the other checks quiet: stocking 10 silences check 59, and no beating up
  // silences check 60. Each check is then tried on both sides of its limit, such as ages 40 and 41
  // on label 4 or cleaning areas 0.004 and 0.005.
  const Case cases[] = {
      {"35 on 4", "4", 35, 10, 0, 0, 0, 1, "", {}},
      {"40 on 4", "4", 40, 10, 0, 0, 0, 1, "", {}},
      {"41 on 4", "4", 41, 10, 0, 0, 0, 1, "", {{56, " 4 ", "Věk etáže 41 neodpovídá označení skupiny."}}},
      {"31 cleaning 0.004", "4", 31, 10, 0.004, 0, 0, 1, "", {}},
      {"31 cleaning 0.005", "4", 31, 10, 0.005, 0, 0, 1, "", {{57, " 4 ", "Věk etáže 31 neodpovídá návrhu prořezávky."}}},
      {"30 cleaning 0.5", "3", 30, 10, 0.5, 0, 0, 1, "", {}},
      {"young and thin, no beating up",
       "1",
       5,
       8,
       0,
       0.004,
       0,
       1,
       "",
       {{59, " 1 ", "Není navrženo vylepšení. Věk etáže je 5, zakmenění je 8."}}},
      {"young and thin, beating up", "1", 5, 8, 0, 0.2, 0, 1, "", {}},
      {"young and full, beating up",
       "1",
       5,
       10,
       0,
       0.2,
       0,
       1,
       "",
       {{60, " 1 ", "Je navrženo vylepšení. Věk etáže je 5, zakmenění je 10."}}},
      {"young and full, beating up after felling", "1", 5, 10, 0, 0.2, 0.3, 1, "", {}},
      {"aged 0 and full, beating up", "0", 0, 10, 0, 0.2, 0, 1, "", {}},
      {"beating up nearly the whole layer",
       "1",
       5,
       9,
       0,
       0.5,
       0,
       0.505,
       "2",
       {{60, " 1 ", "Je navržena příliš velká plocha vylepšení.  "}}},
      {"beating up of a part", "1", 5, 9, 0, 0.5, 0, 0.52, "2", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newStand();
    // The group is labelled 1 whatever the layer's label is. That does not disturb the result,
    // because check 83, which compares the two, is not run here.
    TEtaz* l = addLayer(addGroup("1"), c.label);
    l->SetVEK(c.vek);
    l->SetZAKM(c.zakm);
    l->SetPRO_P(c.proP);
    l->SetTO_P(c.toP);
    l->SetETAZ_PS(c.etazPs);
    // The layer's beating-up area is not set directly but comes from a row in its ZalesneniMN
    // list. Without an area no row is added, which is the state check 59 looks for.
    if (c.zalP > 0) {
      auto* z = add<TZalesneni>(l->ZalesneniMN(), "BK");
      z->SetZAL_DR("BK");
      z->SetZAL_P(c.zalP);
    }
    if (*c.zalDruh) l->SetZAL_DRUHPravidlo(c.zalDruh);
    // All four checks run on every case, so a case also proves that the other three add nothing.
    EXPECT_EQ(run({56, 57, 59, 60}), c.expected);
  }
}

// ---- 82: the form of a layer label ----

TEST(LayerLabelForm, OnlyTheSettersOwnFormIsInOrder) {
  struct Case {
    const char* label;
    bool inOrder;
  };
  // The accepted form has three characters: the number right-aligned in two places, then a small
  // letter or a blank. So " 1 " and "12a" are in order, while "12" lacks the third character and "
  // 1P" has a capital.
  for (const Case& c : {Case{" 1 ", true}, Case{" 1p", true}, Case{"12 ", true}, Case{"12a", true}, Case{"1", false},
                        Case{"1p", false}, Case{" 1P", false}, Case{"1 ", false}, Case{"12", false}}) {
    EXPECT_EQ(OznaceniEtazeSpravne(c.label), c.inOrder) << "\"" << c.label << "\"";
  }
}

// Counterpart of the test above: "1" and "1P" are wrong as raw text, but the setter brings them
// into the accepted form before check 82 sees them.
TEST_F(ConsistencyChecks, ALabelStoredThroughTheSetterIsInOrder) {
  for (const char* label : {"1", "1P", "12", "3 b"}) {
    etaz->SetETAZ(label);
    EXPECT_THAT(run({82}), IsEmpty()) << label;
  }
}

// ---- 83: group label against its layers ----

TEST_F(ConsistencyChecks, GroupLabelAgainstItsLayersJoinedLastFirst) {
  // The layers are listed in the order they are added, which matters because the check joins them
  // from the last to the first.
  struct Case {
    const char* psk;
    std::vector<const char*> layers;
    std::vector<Found> expected;
  };
  // Layers 1 and 2 join to " 2/ 1", so the group label 2/1 fits and 1/2 does not. The texts show
  // the group label as its setter pads it, and "\\N" stands where a finding names no layer.
  const Case cases[] = {
      {"1", {"1"}, {}},
      {"7", {"1"}, {{83, "\\N", " Označení PSK \" 7 \" neodpovídá označení etáží \" 1\"."}}},
      {"2/1", {"1", "2"}, {}},
      {"1/2", {"1", "2"}, {{83, "\\N", " Označení PSK \" 1 / 2 \" neodpovídá označení etáží \" 2/ 1\"."}}},
      {"2/1p", {"1p", "2"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.psk);
    newStand();
    TPorostniSkupina* g = addGroup(c.psk);
    for (const char* l : c.layers) addLayer(g, l);
    EXPECT_EQ(run({83}), c.expected);
  }
}

// ---- 94: stock and thinning per hectare ----

TEST_F(ConsistencyChecks, StockAndThinningPerHectareAgainstTheirRecomputation) {
  struct Case {
    int ha, cel;      // recorded per hectare; total, which is the recomputed per hectare on 1 ha
    int percent, tv;  // thinning percentage and recorded thinning per hectare
    std::vector<Found> expected;
  };
  // The stock may differ by 1 either way, so 199 and 201 pass against 200 while 198 and 202 are
  // reported. Thinning is 10 percent of 200, that is 20; the last case still expects 20 with a
  // recomputed stock of 300, which shows that the percentage is taken of the recorded stock per
  // hectare.
  const Case cases[] = {
      {200, 202, 10, 20, {{94, " 1 ", " Hektarová zásoba u dřeviny SM je 200 ale vypočtená je 202"}}},
      {200, 201, 10, 20, {}},
      {200, 199, 10, 20, {}},
      {200, 198, 10, 20, {{94, " 1 ", " Hektarová zásoba u dřeviny SM je 200 ale vypočtená je 198"}}},
      {200, 200, 10, 22, {{94, " 1 ", " Hektarová probírka u dřeviny SM je 22 ale vypočtená je 20"}}},
      {200, 200, 10, 21, {}},
      {200,
       300,
       10,
       17,
       {{94, " 1 ", " Hektarová zásoba u dřeviny SM je 200 ale vypočtená je 300"},
        {94, " 1 ", " Hektarová probírka u dřeviny SM je 17 ale vypočtená je 20"}}},
  };
  set(dr, "ZPZADZAS", "2");  // the total is entered: per hectare = total / area
  set(dr, "ZpZadTV", "1");   // thinning by percentage of the stock per hectare
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ha) + " " + std::to_string(c.cel) + " " + std::to_string(c.tv));
    // The same species row is reused, so each case sets all four values and leaves nothing over
    // from the one before.
    dr->SetDR_ZAS_HA(c.ha);
    dr->SetDR_ZAS_CEL(c.cel);
    dr->SetN_ProcentoTV(c.percent);
    dr->SetN_ObjemHaTV(c.tv);
    // Check 95 runs along and must stay silent, even in the last case, where stock per hectare and
    // total are 100 apart.
    EXPECT_EQ(run({94, 95}), c.expected);
  }
}

// ---- 95: total stock ----

TEST(TotalStock, ToleranceAsRecordedPlansHaveBeenCheckedWith) {
  struct Case {
    const char* name;
    std::int32_t c, k, h;
    std::optional<std::string> expected;
  };
  const std::string head = " Celková zásoba u dřeviny SM je ";
  // With H 2 the limit is 0.5. Against 660 the deviation is 0.5152, less 0.003 still 0.5122, so it
  // is reported; against 670 it is 0.4925 and passes. With H 0 there is no such limit, and 1000
  // against 990 is already a finding. The cases with a 0 or an extreme value end without text
  // because one of the two ratios cannot be given.
  const Case cases[] = {
      {"1 % off passes", 1000, 990, 250, std::nullopt},
      {"within 1", 1000, 1001, 0, std::nullopt},
      {"twice off", 1000, 500, 250, head + "1000 ale vypočtená je 500zp.z je 1  20000  5000"},
      {"H 2: just beyond", 1000, 660, 2, head + "1000 ale vypočtená je 660zp.z je 1  15152  6600"},
      {"H 2: just within", 1000, 670, 2, std::nullopt},
      {"no stock per hectare", 1000, 990, 0, head + "1000 ale vypočtená je 990zp.z je 1  10101  9900"},
      {"recomputed 0", 1000, 0, 250, std::nullopt},
      {"recomputed 0, no stock per hectare", 1000, 0, 0, std::nullopt},
      {"recorded 0", 0, 500, 0, std::nullopt},
      {"ratio beyond 32 bits", INT32_MAX, 1, 0, std::nullopt},
      {"inverse beyond 32 bits", 1, INT32_MAX, 0, std::nullopt},
      {"difference beyond 32 bits", INT32_MIN, INT32_MAX, 0,
       head + "-2147483648 ale vypočtená je 2147483647zp.z je 1  -10000  -10000"},
      {"large but in range", 1000, 2, 0, head + "1000 ale vypočtená je 2zp.z je 1  5000000  20"},
  };
  for (const Case& c : cases) {
    // The last argument appears unchanged after "zp.z je" in the text, which is why every expected
    // text has a 1 there.
    EXPECT_EQ(ZpravaCelkoveZasoby("SM", c.c, c.k, c.h, "1"), c.expected) << c.name;
  }
}

TEST_F(ConsistencyChecks, TotalStockOfASpeciesRowAndARecomputedZeroDropsTheFinding) {
  set(dr, "ZPZADZAS", "1");  // per hectare entered: the total is per hectare × area
  struct Case {
    int ha, cel;
    double area;
    std::vector<Found> expected;
  };
  // With an area of 3.96 and 250 per hectare the total is 990; the difference of 10 is passed to
  // the tolerance, which drops it. With 2 per hectare the deviation is 499 against a limit of 0.5.
  // In the last case the recomputed total is 0 and no ratio can be formed.
  const Case cases[] = {
      {250, 1000, 3.96, {}},  // recomputed 990
      {2, 1000, 1.0, {{95, " 1 ", " Celková zásoba u dřeviny SM je 1000 ale vypočtená je 2zp.z je 1  5000000  20"}}},
      {0, 1000, 1.0, {}},  // recomputed 0
  };
  for (const Case& c : cases) {
    dr->SetDR_ZAS_HA(c.ha);
    dr->SetDR_ZAS_CEL(c.cel);
    // The area is set on the group, and the recomputed total of the species row follows from it.
    psk->SetPSK_P(c.area);
    EXPECT_EQ(run({95}), c.expected) << c.ha;
  }
}

// ---- 96: partial and real areas ----

TEST_F(ConsistencyChecks, PartialAndRealAreasAgainstTheGroupArea) {
  // Partial areas (pp) are tested by their sum, real areas (ps) one by one, each against a group
  // area of 1.0.
  struct Case {
    const char* name;
    double pp1, pp2, ps1, ps2;
    std::vector<Found> expected;
  };
  const std::string sum = "V porostní skupině  1  je součet parciálních ploch etáží(suma ETAZ_PP=";
  // In each case only one kind of area is off, so a case yields one finding at most. Areas are
  // written with a decimal comma. A finding about a single layer is still recorded at the group's
  // depth, so the layer is named in the text alone.
  const Case cases[] = {
      {"in order", 0.5, 0.5, 1.0, 1.0, {}},
      {"second layer larger", 0.5, 0.5, 1.0, 1.002,
       {{96, "\\N", "V etáž  2  má plochu skutečnou ETAZ_PS=1,002 větší než plochu skupiny PSK_P=1,000)."}}},
      {"second layer 0.001 larger", 0.5, 0.5, 1.0, 1.001, {}},
      {"partial areas 0.9996", 0.5, 0.4996, 1.0, 1.0, {}},
      {"partial areas 0.9994", 0.5, 0.4994, 1.0, 1.0, {{96, "\\N", sum + "0,999) různý od plochy skupiny(PSK_P=1,000)."}}},
      {"partial areas 0.998", 0.5, 0.498, 1.0, 1.0,
       {{96, "\\N", sum + "0,998) různý od plochy skupiny(PSK_P=1,000)."}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newStand();
    TPorostniSkupina* g = addGroup("1", 1.0);
    TEtaz* a = addLayer(g, "1");
    TEtaz* b = addLayer(g, "2");
    a->SetETAZ_PP(c.pp1);
    b->SetETAZ_PP(c.pp2);
    a->SetETAZ_PS(c.ps1);
    b->SetETAZ_PS(c.ps2);
    EXPECT_EQ(run({96}), c.expected);
  }
}

// ---- 97: forester against the owner table ----

TEST_F(ConsistencyChecks, ForesterWithoutAnOwnerTableEntry) {
  // Without an owner table the owner's forester reads as empty. An empty or blank forester
  // therefore agrees, and any other is reported against an empty text.
  struct Case {
    const char* olh;
    std::vector<Found> expected;
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"7", {{97, "\\N", "V porostu je  OLH=\"7\" ,ale v tabulce majitelů je \"\"."}}},
  };
  for (const Case& c : cases) {
    set(por, "OLH_98", c.olh);
    EXPECT_EQ(run({97}), c.expected) << c.olh;
  }
}

TEST_F(ConsistencyChecks, ForesterAgainstTheOwnerTableBothTrimmed) {
  engine::Table owners(&session);
  tciselnik* cis = ownerTable(owners, {{"100", "1"}});
  por->SetMAJ_KOD(100);
  struct Case {
    const char* olh;
    std::vector<Found> expected;
  };
  // The table holds "1" for owner 100; blanks before or after the stand's value make no
  // difference, another number does.
  const Case cases[] = {
      {"1", {}},
      {"1  ", {}},
      {" 1", {}},
      {"2", {{97, "\\N", "V porostu je  OLH=\"2\" ,ale v tabulce majitelů je \"1\"."}}},
  };
  for (const Case& c : cases) {
    set(por, "OLH_98", c.olh);
    EXPECT_EQ(run({97}), c.expected) << "\"" << c.olh << "\"";
  }
  // For an unknown owner the lookup gives the code with a star in front, not an empty text, so the
  // stand is reported even though its forester was right for owner 100.
  por->SetMAJ_KOD(200);  // an owner the table does not know
  set(por, "OLH_98", "1");
  EXPECT_EQ(run({97}), (std::vector<Found>{{97, "\\N", "V porostu je  OLH=\"1\" ,ale v tabulce majitelů je \"*200\"."}}));
  cis->SetTable(CodeList::tb_Majetky, nullptr);  // the table goes before the unit
}

// The owner table is read once per owner in a walk: each stand still gets
// its own owner's forester, and a stand of an owner met before the same one.
TEST_F(ConsistencyChecks, ForesterOfEachStandsOwnerInOneWalk) {
  engine::Table owners(&session);
  tciselnik* cis = ownerTable(owners, {{"100", "1"}, {"200", "2"}});
  struct Stand {
    const char* por;
    std::int32_t owner;
    const char* olh;
  };
  // Owners alternate so that a remembered value for the wrong owner would show: c returns to owner
  // 100 after b had owner 200 and must be compared with "1" again. Stands a and d agree with the
  // table, and e has an owner the table lacks.
  const Stand stands[] = {{"a", 100, "1"}, {"b", 200, "1"}, {"c", 100, "2"}, {"d", 200, "2"}, {"e", 300, "3"}};
  newStand();
  for (const Stand& s : stands) {
    // The first stand is the one newStand has made; the others are added beside it, so that a
    // single run walks through all five.
    TPorost* p = std::string(s.por) == "a" ? por : add<TPorost>(dil->PorostMN(), s.por);
    p->SetPOR(s.por);
    p->SetMAJ_KOD(s.owner);
    set(p, "OLH_98", s.olh);
  }
  // The texts do not name the stand, so the order identifies them: b, c, then e.
  EXPECT_EQ(run({97}), (std::vector<Found>{
                           {97, "\\N", "V porostu je  OLH=\"1\" ,ale v tabulce majitelů je \"2\"."},
                           {97, "\\N", "V porostu je  OLH=\"2\" ,ale v tabulce majitelů je \"1\"."},
                           {97, "\\N", "V porostu je  OLH=\"3\" ,ale v tabulce majitelů je \"*300\"."},
                       }));
  cis->SetTable(CodeList::tb_Majetky, nullptr);  // the table goes before the unit
}

// ---- 104: final-felling entries ----

TEST_F(ConsistencyChecks, FinalFellingEntriesWithoutAreaOrVolume) {
  // The three entries of the final felling, then the area and the volume that decide whether they
  // may stand alone.
  struct Case {
    const char* name;
    const char* toNal;
    const char* toDuvod;
    const char* toZpusob;
    double toP;
    int drTo;
    std::vector<std::string> expected;
  };
  const std::string v = " V etáži \" 1 \" je ";
  // An urgency stored as " 1" is quoted as "1". An area of 0.0009 still counts as none. With a
  // volume of 30 and no area the urgency is no longer reported by itself; the one finding is about
  // the missing area.
  const Case cases[] = {
      {"urgency and reason", " 1", "3", "", 0, 0,
       {v + "TO_NAL=\"1\" a není tam DR_TO ani TO_P.", v + "TO_DUVOD=\"3\" a není tam DR_TO ani TO_P."}},
      {"method", "", "", "2", 0, 0, {v + "TO_ZPUSOB=\"2\" a není tam DR_TO ani TO_P."}},
      {"method 0 means none", "", "", "0", 0, 0, {}},
      {"with an area", "1", "3", "2", 0.5, 0, {}},
      {"area just below 0.001", "1", "", "", 0.0009, 0, {v + "TO_NAL=\"1\" a není tam DR_TO ani TO_P."}},
      {"with a volume", "1", "", "", 0, 30, {v + "DR_TO a není TO_P."}},
      {"volume and area", "", "", "", 0.3, 30, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set(etaz, "TO_NAL", c.toNal);
    set(etaz, "TO_DUVOD", c.toDuvod);
    etaz->SetTO_ZPUSOB(c.toZpusob);
    etaz->SetTO_P(c.toP);
    // The volume is entered on the species row, from which the layer's Etaz_TO gets it.
    dr->SetDR_TO(c.drTo);
    std::vector<Found> expected;
    for (const std::string& t : c.expected) expected.push_back({104, "\\N", t});  // a finding of the group's depth
    EXPECT_EQ(run({104}), expected);
  }
}

// ---- 111, 114: the layers of a group together ----

TEST_F(ConsistencyChecks, SumOfTheStockingsOfAGroupIsAGroupFinding) {
  struct Case {
    std::vector<int> zakm;
    bool found;
  };
  // Both limits belong to the allowed range: sums of 7 and 10 pass, 6 and 11 are reported. Groups
  // of one layer give nothing even with 3 or 12, and three layers of 2 show that all are added up.
  for (const Case& c : {Case{{3, 3}, true}, Case{{4, 3}, false}, Case{{6, 4}, false}, Case{{6, 5}, true},
                        Case{{3}, false}, Case{{12}, false}, Case{{2, 2, 2}, true}}) {
    newStand();
    TPorostniSkupina* g = addGroup("1");
    int i = 0;
    int sum = 0;
    for (int z : c.zakm) {
      addLayer(g, std::to_string(++i))->SetZAKM(z);
      sum += z;
    }
    // Written at the group's depth: the row names no layer.
    std::vector<Found> expected;
    if (c.found) expected.push_back({111, "\\N", "Suma zakmenění všech etáží ve skupině " + std::to_string(sum) + " je neobvyklé."});
    // Only check 111 is run, because check 55 would report some of these single layers on its own
    // account.
    EXPECT_EQ(run({111}), expected) << sum;
  }
}

TEST_F(ConsistencyChecks, UrgentInterventionsOfYoungLayers) {
  // The age and the three urgency entries of one layer: thinning, cleaning and final felling.
  struct Layer {
    int vek;
    const char* tvNal;
    const char* proNal;
    const char* toNal;
  };
  struct Case {
    const char* name;
    std::vector<Layer> layers;
    bool found;
  };
  // A finding needs two urgent layers aged 40 or less, so 30 with 40 is reported and 30 with 45 is
  // not. The entries need not be of the same kind. A blank beside the 1 is ignored for the final
  // felling but not for the cleaning, and two urgencies in one layer count once.
  const Case cases[] = {
      {"30 and 38", {{30, "1", "", ""}, {38, "", "", " 1 "}}, true},
      {"30 and 45", {{30, "1", "", ""}, {45, "1", "", ""}}, false},
      {"30 and 40", {{30, "", "1", ""}, {40, "", "1", ""}}, true},
      {"cleaning urgency stored with a blank", {{30, "1", "", ""}, {38, "", " 1", ""}}, false},
      {"one layer, two urgent interventions", {{30, "1", "1", ""}}, false},
      {"urgency 2", {{30, "1", "", ""}, {38, "2", "2", "2"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    newStand();
    TPorostniSkupina* g = addGroup("1");
    int i = 0;
    for (const Layer& l : c.layers) {
      TEtaz* e = addLayer(g, std::to_string(++i));
      e->SetVEK(l.vek);
      set(e, "TV_NAL", l.tvNal);
      set(e, "PRO_NAL", l.proNal);
      set(e, "TO_NAL", l.toNal);
    }
    std::vector<Found> expected;
    if (c.found) expected.push_back({114, "\\N", "V por. skupině je naléhavý zásah do 40 let a zároveň další naléhavé zásahy "});
    EXPECT_EQ(run({114}), expected);
  }
}

TEST(ConsistencyCatalog, EveryCheckOfTheGroupIsBuilt) {
  // The numbers are those entered by addConsistencyChecks; a check added there belongs in this
  // list too.
  for (int n : {55, 56, 57, 59, 60, 82, 83, 94, 95, 96, 97, 104, 111, 114}) EXPECT_TRUE(isCheckBuilt(n)) << n;
}

}  // namespace
}  // namespace lhp::checker
