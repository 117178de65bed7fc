// Tests of the old-record reader, its description file and the header and compartment builders.
#include "sources/old_records.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/session.h"
#include "engine/table.h"
#include "forest/forest_classes.h"
#include "forest/tree/plan_tree.h"
#include "forest/tree/plan_tree_base.h"
#include "framework/core/ui_services.h"
#include "sources/old_records_test_support.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Checks the reader of fixed-column records together with the builders that turn records into a
// unit header and a compartment tree. Most tests describe records as field overrides, write them
// to a temporary file and call build(), which opens the file and returns the compartment of its
// first record. The reader belongs to the fixture and stays where the builder left it, so a test
// can also check which record comes next. Messages go to the recording UI, and their number
// matters as much as their text.
struct OldRecordsTest : ::testing::Test {
  ScopedRecordingUi ui;
  TempDir dir;
  void SetUp() override { RegisterForestClasses(); }
  std::vector<std::string>& messages() { return ui.ui.messages; }

  // The compartment of a file's first record.
  std::unique_ptr<TOddeleni> build(const std::vector<Pole>& records, const std::string& name = "123456.01V") {
    // The file is rewritten on each call, so a test may build several times under one name. The
    // open is checked with EXPECT because a fatal assertion cannot be used in a function that
    // returns a value.
    Zapis(dir / name, Soubor(records));
    reader.SetJmenoSouboru((dir / name).string());
    EXPECT_TRUE(reader.Open());
    return NactiOddeleni_LHP(reader, nullptr);
  }
  static TPorost* stand(TOddeleni& o, int dil, int por) {
    return o.DilecPodlePoradi(dil)->PorostPodlePoradi(por);
  }
  // Positions count from 0, so the defaults mean the layer of the first group in the first stand
  // of the first sub-compartment.
  static TEtaz* layer(TOddeleni& o, int dil = 0, int por = 0, int psk = 0) {
    return stand(o, dil, por)->PorostniSkupinaPodlePoradi(psk)->Etaz();
  }
  TUnivStareLHP reader;
};

TEST(OldRecordLayout, TheFieldsCoverTheRecordWithoutGapOrOverlap) {
  // Columns count from 1. Each field has to start exactly where the previous one ended, so a wrong
  // width shows up at the following field.
  int next = 1;
  for (int n = 1; n <= kOldRecordFieldCount; ++n) {
    const OldRecordField& f = OldRecordFieldAt(n);
    EXPECT_EQ(f.from, next) << "D" << n;
    next = f.from + f.width;
  }
  // A gap after the last field would slip through the loop; this closes the check at the end of
  // the record.
  EXPECT_EQ(next, kOldRecordColumns + 1);
}

TEST(OldRecordNames, RozlozCisloSTeckou) {
  struct Case {
    const char* name;
    bool ok;
    int before, after;
  } cases[] = {
      {"1234.01V", true, 1234, 1},  {"1234.5V", true, 1234, 5}, {"123456.12v", true, 123456, 12},
      {"1234.V", false, 0, 0},      {"1234.xxV", false, 0, 0},   {"12A.1V", false, 0, 0},
      {"1234", false, 0, 0},        {".01V", false, 0, 0},       {"1234.0-1V", false, 0, 0},
      {"99999999999.01V", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::int32_t a = -1, b = -1;
    EXPECT_EQ(RozlozCisloSTeckou(c.name, a, b), c.ok) << c.name;
    // For a rejected name the output values are left unchecked, so callers should look at the
    // result first.
    if (c.ok) {
      EXPECT_EQ(a, c.before) << c.name;
      EXPECT_EQ(b, c.after) << c.name;
    }
  }
  // The dot and the V drop out: 123456 and 01 become 12345601, with the extension tlh.
  EXPECT_EQ(DescriptionFileName("123456.01V"), "12345601.tlh");
}

TEST_F(OldRecordsTest, FieldsOfShortLongAndNonNumericLines) {
  const std::string full = Veta(Druh(5, "a", "1", {{20, "08010"}, {65, "Z"}}));
  // Three lines: one cut after 45 columns, one with three characters too many, and one that is
  // nearly blank and ends in a bare line feed instead of CR LF.
  Zapis(dir / "1.01V", full.substr(0, 45) + "\r\n" + full + "XYZ\r\n" + Veta({{7, "1x2"}, {18, "   "}}) + "\n");
  reader.SetJmenoSouboru((dir / "1.01V").string());
  ASSERT_TRUE(reader.Open());
  // Cut inside D19: a short field, then nothing.
  EXPECT_EQ(reader.D(19), "12");
  EXPECT_EQ(reader.D(20), "");
  EXPECT_EQ(reader.Cislo(20), 0);
  // A short line is accepted silently, in contrast to the overlong one that follows.
  EXPECT_TRUE(messages().empty());
  reader.Next();
  // The leading zero has no special meaning: "08010" is read as decimal 8010.
  EXPECT_EQ(reader.Cislo(20), 8010);
  // The last field is still right although XYZ follows it, since the surplus is dropped and does
  // not shift the columns.
  EXPECT_EQ(reader.D(65), "Z");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Věta delší než 160 znaků v souboru LHP160 \"" + (dir / "1.01V").string() +
                               "\", řádek 2: čte se jen prvních 160 znaků.");
  reader.Next();
  EXPECT_EQ(reader.Cislo(7), 12);  // the digits of "1x2"
  // A field of blanks counts as zero and does not raise a message.
  EXPECT_EQ(reader.Cislo(18), 0);
  // Standing on the last record is not yet the end; Eof turns true with the step past it.
  EXPECT_FALSE(reader.Eof());
  reader.Next();
  EXPECT_TRUE(reader.Eof());
}

TEST_F(OldRecordsTest, MissingAndUnreadableDataFiles) {
  reader.SetJmenoSouboru((dir / "nic.01V").string());
  EXPECT_FALSE(reader.Open());
  EXPECT_TRUE(reader.Eof());
  // A directory exists and, on some systems, can even be opened as a stream, with the failure
  // coming at the first read. It has to be reported just like a missing file.
  fs::create_directories(dir / "adresar.01V");
  reader.SetJmenoSouboru((dir / "adresar.01V").string());
  EXPECT_FALSE(reader.Open());
  EXPECT_TRUE(reader.Eof());
  ASSERT_EQ(messages().size(), 2u);
  EXPECT_EQ(messages()[0], "Nemohu otevřít soubor LHP160 \"" + (dir / "nic.01V").string() + "\"");
  EXPECT_EQ(messages()[1], "Nemohu otevřít soubor LHP160 \"" + (dir / "adresar.01V").string() + "\"");
}

TEST_F(OldRecordsTest, HeaderWithoutAndWithTheCodeListRow) {
  Zapis(dir / "123456.01V", Soubor({Druh(1, "a", "1")}));
  reader.SetJmenoSouboru((dir / "123456.01V").string());
  ASSERT_TRUE(reader.Open());
  TLHC lhc;
  // The code-list directory does not exist yet, so the name falls back to the record's own text
  // and one message tells which items are missing.
  NactiLHC_LHP(lhc, reader, dir / "ciselnik");
  EXPECT_EQ(lhc.LHC_KOD(), 123456);
  EXPECT_EQ(lhc.LHC_NAZ(), "Ze staré věty :123456  ABCDE");
  EXPECT_EQ(lhc.PUVOD_DAT(), "LHP 160");
  // No plan period is made up.
  EXPECT_EQ(lhc.ReadPropertyAsText("LHP_OD"), "");
  EXPECT_EQ(lhc.ReadPropertyAsText("LHP_DO"), "");
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Nebudou načteny položky LHP_OD,LHP_DO,LHC_NAZ z číselníku LHC");

  messages().clear();
  fs::create_directories(dir / "ciselnik");
  engine::Session session;
  engine::Table t(&session);
  t.setDatabaseName((dir / "ciselnik").string());
  t.setTableName("sezlhc00.db");
  t.createTable({{"LHC_KOD", engine::FieldType::Alpha, 6},
                 {"A", engine::FieldType::Alpha, 1},
                 {"LHC_NAZ", engine::FieldType::Alpha, 40},
                 {"LHP_OD", engine::FieldType::Alpha, 10},
                 {"LHP_DO", engine::FieldType::Alpha, 10}},
                2);
  t.open();
  // Both rows carry code 123456 and differ in column A. The look-up must take the row with the
  // blank A, although the other one was appended first.
  for (auto [a, naz] : {std::pair{"B", "Jiný řádek"}, std::pair{"", "Polesí Dubí"}}) {
    t.append();
    t.setString("LHC_KOD", "123456");
    t.setString("A", a);
    t.setString("LHC_NAZ", naz);
    t.setString("LHP_OD", "01.01.1990");
    t.setString("LHP_DO", "31.12.1999");
    t.post();
  }
  // Another program keeps the code list open: the look-up still reads it.
  NactiLHC_LHP(lhc, reader, dir / "ciselnik");
  EXPECT_EQ(lhc.LHC_NAZ(), "Polesí Dubí");
  EXPECT_EQ(lhc.ReadPropertyAsText("LHP_OD"), "01.01.1990");
  EXPECT_EQ(lhc.ReadPropertyAsText("LHP_DO"), "31.12.1999");
  EXPECT_TRUE(messages().empty()) << messages().front();
}

TEST_F(OldRecordsTest, LayerValuesRotationManagementSetAndThinning) {
  // Two records of one group with different species make one layer. D20 "08010" splits into
  // rotation 80 and period 10, D59 "2" goes before D19 "123" to give 2123, and D18 "040" is the
  // age.
  auto o = build({Druh(5, "a", "1", {{19, "123"}, {59, "2"}, {47, "0050"}, {46, "3"}}),
                  Druh(5, "a", "1", {{23, "BK "}, {47, "0050"}, {46, "3"}, {42, "0020"}, {39, "0010"}})});
  EXPECT_EQ(o->ODD(), 5);
  TEtaz* e = layer(*o);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ReadPropertyAsInteger("OBMYTI"), 80);
  EXPECT_EQ(e->ReadPropertyAsInteger("OBN_DOBA"), 10);
  EXPECT_EQ(e->ReadPropertyAsInteger("HS"), 2123);
  EXPECT_EQ(e->ReadPropertyAsInteger("VEK"), 40);
  // Both records carry 0050 in D47, that is 0.5 each, and the layer holds their sum.
  EXPECT_NEAR(e->PRO_P(), 1.0, 1e-9);
  EXPECT_EQ(e->PRO_NAL(), "1");
  EXPECT_EQ(e->ReadPropertyAsInteger("PRO_POC"), 2);
  // D42 and D39 are filled in the second record alone and use the same scale: 0020 gives 0.2 and
  // 0010 gives 0.1.
  EXPECT_NEAR(e->TV_P(), 0.2, 1e-9);
  EXPECT_EQ(e->ReadPropertyAsText("TV_NAL"), "1");
  EXPECT_NEAR(e->TO_P(), 0.1, 1e-9);
  EXPECT_EQ(e->ReadPropertyAsText("TO_NAL"), "3");
  EXPECT_EQ(e->TO_DUVOD(), "1");
  EXPECT_EQ(e->DrevinaMN()->Count(), 2);
  // The builder has read to the end of the file to learn that the compartment has no further
  // record.
  EXPECT_TRUE(reader.Eof());
  EXPECT_TRUE(messages().empty());
}

TEST_F(OldRecordsTest, SpeciesStocksRoundHalvesToEven) {
  struct Case {
    const char* area;   // D17, hundredths of a hectare
    const char* stock;  // D32
    const char* tvPct;  // D43
    int perHa, tvPerHa;
  } cases[] = {
      {"0150", "00450", "10", 300, 30},
      {"0200", "00005", "50", 2, 1},   // 2.5 -> 2, then 1.0
      {"0200", "00007", "50", 4, 2},   // 3.5 -> 4, then 2.0
      {"0400", "00001", "00", 0, 0},   // 0.25 -> 0
      {"0000", "00450", "10", 0, 0},   // no area
      {"0003", "00001", "50", 33, 16}, // 33.33 -> 33, 16.5 -> 16
  };
  for (const Case& c : cases) {
    messages().clear();
    auto o = build({Druh(1, "a", "1", {{17, c.area}, {32, c.stock}, {43, c.tvPct}})});
    TDrevina* d = layer(*o)->DrevinaMN()->Drevina();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ReadPropertyAsInteger("DR_ZAS_HA"), c.perHa) << c.area << " " << c.stock;
    EXPECT_EQ(d->ReadPropertyAsInteger("N_ObjemHaTV"), c.tvPerHa) << c.area << " " << c.stock;
    // The total stock is taken over as it stands, also in the row without area, where nothing can
    // be given per hectare.
    EXPECT_EQ(d->ReadPropertyAsInteger("DR_ZAS_CEL"), std::stoi(c.stock));
  }
}

TEST_F(OldRecordsTest, OwnerRunsMakeStandsAndTheThirdRunJoinsTheFirst) {
  auto o = build({Druh(3, "a", "1"), Druh(3, "a", "2", {{10, "205"}, {31, "002"}}), Druh(3, "a", "3"),
                  Druh(3, "b", "1")});
  TDilec* a = o->DilecPodlePoradi(0);
  // The owner codes run 100, 205, 100. A changed code opens a new stand, but the third record
  // finds the first stand again, so there are two stands and not three.
  ASSERT_EQ(a->PorostMN()->Count(), 2);
  TPorost* first = a->PorostPodlePoradi(0);
  TPorost* second = a->PorostPodlePoradi(1);
  // The letters follow the order in which the stands were made.
  EXPECT_EQ(first->POR(), "a");
  EXPECT_EQ(second->POR(), "b");
  EXPECT_EQ(first->MAJ_KOD(), 100);
  EXPECT_EQ(first->MAJ_DRUH(), 1);
  EXPECT_EQ(second->MAJ_KOD(), 205);
  EXPECT_EQ(second->MAJ_DRUH(), 2);
  EXPECT_EQ(first->PorostniSkupinaMN()->Count(), 2);  // groups 1 and 3
  EXPECT_EQ(second->PorostniSkupinaMN()->Count(), 1);
  EXPECT_EQ(o->DilecMN()->Count(), 2);
  EXPECT_EQ(first->ORG_UROVEN1(), "1");
  EXPECT_EQ(first->ORG_UROVEN2(), "2");
  EXPECT_EQ(first->HlavniKATEGORIE(), "10");
  EXPECT_TRUE(messages().empty());
}

TEST_F(OldRecordsTest, ARepeatedSubCompartmentIsReportedOnceAndSkipped) {
  // Sub-compartment 7a comes back after 7b with three records. They are skipped as one run, which
  // is why one message is expected and not three.
  auto o = build({Druh(7, "a", "1"), Druh(7, "b", "1"), Druh(7, "a", "2"), Druh(7, "a", "3"), Druh(7, "a", "4"),
                  Druh(8, "a", "1")});
  EXPECT_EQ(o->DilecMN()->Count(), 2);
  // The groups 2, 3 and 4 of the repeated run must not slip into the first 7a.
  EXPECT_EQ(stand(*o, 0, 0)->PorostniSkupinaMN()->Count(), 1);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "nelze přidat stejný dílec 7a");
  // The reader stands on the next compartment.
  EXPECT_FALSE(reader.Eof());
  EXPECT_EQ(reader.Cislo(7), 8);
}

TEST_F(OldRecordsTest, AfforestationOfAGroupWithoutAgeAndDamageOfASpecies) {
  // The first group has age 000, so its D48 to D53 become two afforestation entries. The second
  // group keeps the default age and carries two pairs of damage fields.
  auto o = build({Druh(2, "a", "1", {{18, "000"}, {48, "01"}, {49, "1"}, {50, "0060"}, {51, "02"}, {52, "2"},
                                     {53, "0040"}, {47, "0030"}}),
                  Druh(2, "a", "2", {{33, "04"}, {34, "03"}, {35, "12"}, {36, "10"}})});
  TEtaz* bare = layer(*o, 0, 0, 0);
  ASSERT_EQ(bare->ZalesneniMN()->Count(), 2);
  // The record still names SM in D23, but a group without age gets no species.
  EXPECT_EQ(bare->DrevinaMN()->Count(), 0);
  auto* z = As<TZalesneni>(bare->ZalesneniMN()->GetElement(0));
  EXPECT_NEAR(z->ZAL_P(), 0.6, 1e-9);
  EXPECT_EQ(z->ZAL_DRUH(), "1");
  EXPECT_EQ(bare->ZalesneniMN()->ProcentoZalesneni(), 100);
  EXPECT_NEAR(bare->PRO_P(), 0.3, 1e-9);
  TDrevina* d = layer(*o, 0, 0, 1)->DrevinaMN()->Drevina();
  ASSERT_EQ(d->PoskozeniMN()->Count(), 2);
  auto* p = As<TPoskozeni>(d->PoskozeniMN()->GetElement(0));
  EXPECT_EQ(p->POSKOZ_D(), 4);
  // The degree is stored in tens: "03" becomes 30 here, and "10" becomes 100 in the second entry.
  EXPECT_EQ(p->POSKOZ_R(), 30);
  EXPECT_EQ(As<TPoskozeni>(d->PoskozeniMN()->GetElement(1))->POSKOZ_R(), 100);
}

TEST_F(OldRecordsTest, ADuplicateStandGroupIsReportedAndSkipped) {
  // Group 1 returns after group 2 has been started, so the third record is a duplicate. Group 3
  // behind it must still be added, which leaves the groups 1, 2 and 3.
  auto o = build({Druh(4, "a", "1"), Druh(4, "a", "2"), Druh(4, "a", "1"), Druh(4, "a", "3")});
  EXPECT_EQ(stand(*o, 0, 0)->PorostniSkupinaMN()->Count(), 3);
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_NE(messages()[0].find(" vyskytuje se duplicitní označení porostní skupiny.1"), std::string::npos)
      << messages()[0];
}

TEST_F(OldRecordsTest, TheDescriptionFollowsTheSubCompartments) {
  // Text 1 does not show up in the notes. Texts 2 to 9 give eight lines: the first line of a
  // section carries its heading, and the others are indented by 22 blanks to stand below it.
  const std::vector<std::string> one = {"x", "Smrková tyčovina", "b", "c", "Zdravá", "Probírka", "d", "Smíšený",
                                        "e"};
  // The extension is in upper case here, while DescriptionFileName gives it in lower case; the
  // file must be found all the same.
  Zapis(dir / "12345601.TLH", Popis(one) + Popis({"", "Druhý"}));
  // The second record has another owner, so 1a has two stands. Description records go by
  // sub-compartment: both stands share the first, and 1b takes the second.
  auto o = build({Druh(1, "a", "1"), Druh(1, "a", "2", {{10, "205"}}), Druh(1, "b", "1")});
  const std::vector<std::string> expected = {"Popis porostu: Smrková tyčovina", std::string(22, ' ') + "b",
                                             std::string(22, ' ') + "c", "Zdravotní stav: Zdravá",
                                             "Plán hosp.opatření: Probírka", std::string(22, ' ') + "d",
                                             "Perspektivní záměr: Smíšený", std::string(22, ' ') + "e"};
  EXPECT_EQ(stand(*o, 0, 0)->POR_TEXT(), expected);
  EXPECT_EQ(stand(*o, 0, 1)->POR_TEXT(), expected);
  // Empty texts still produce their lines, so a stand with a single filled text has eight lines
  // too.
  ASSERT_EQ(stand(*o, 1, 0)->POR_TEXT().size(), 8u);
  EXPECT_EQ(stand(*o, 1, 0)->POR_TEXT()[0], "Popis porostu: Druhý");
  EXPECT_TRUE(messages().empty());
}

TEST_F(OldRecordsTest, WithoutDescriptionOrWithACutOneStandsLoseOnlyTheirNotes) {
  // Having no description file is a normal case and passes without a message.
  auto plain = build({Druh(1, "a", "1"), Druh(1, "b", "1")});
  EXPECT_TRUE(stand(*plain, 0, 0)->POR_TEXT().empty());
  EXPECT_TRUE(messages().empty());

  // The second record is cut: reported once, the rest of the file has no notes.
  Zapis(dir / "12345602.tlh", Popis({"", "První"}) + Popis({"", "Dru"}).substr(0, 300));
  // Three sub-compartments meet one whole description record and one cut one. After the cut no
  // more notes are read, so c stays without them and raises no second message.
  auto cut = build({Druh(1, "a", "1"), Druh(1, "b", "1"), Druh(1, "c", "1")}, "123456.02V");
  EXPECT_EQ(stand(*cut, 0, 0)->POR_TEXT().size(), 8u);
  EXPECT_TRUE(stand(*cut, 1, 0)->POR_TEXT().empty());
  EXPECT_TRUE(stand(*cut, 2, 0)->POR_TEXT().empty());
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Nešel načíst popis file \"" + (dir / "12345602.tlh").string() + "\", věta 2 je neúplná.");
  EXPECT_EQ(cut->DilecMN()->Count(), 3);
}

TEST_F(OldRecordsTest, ADescriptionThatCannotBeOpenedCountsAsAbsent) {
  // Permissions do not stop root, so the unreadable file has to be made differently for that user.
  if (::geteuid() == 0) {
    // root reads every file: a directory of the name cannot be opened either.
    fs::create_directories(dir / "12345601.tlh");
  } else {
    Zapis(dir / "12345601.tlh", Popis({"", "x"}));
    ::chmod((dir / "12345601.tlh").c_str(), 0);
  }
  auto o = build({Druh(1, "a", "1"), Druh(1, "b", "1")});
  EXPECT_EQ(o->DilecMN()->Count(), 2);
  EXPECT_TRUE(stand(*o, 1, 0)->POR_TEXT().empty());
  // The failed open is reported once for the compartment, not once per sub-compartment, and both
  // sub-compartments are still built.
  ASSERT_EQ(messages().size(), 1u);
  EXPECT_EQ(messages()[0], "Nemohu otevřít textový soubor \"" + (dir / "12345601.tlh").string() + "\"");
}

TEST_F(OldRecordsTest, ACompartmentRunningOnIntoTheNextFileContinuesItsGroup) {
  // The file ends inside compartment 9, after its group 2, so the builder returns a compartment
  // that may still go on in the next file.
  auto o = build({Druh(9, "a", "1"), Druh(9, "a", "2")});
  EXPECT_TRUE(reader.Eof());
  // The first record repeats group 2 of 9a with another species. The last one belongs to
  // compartment 10 and marks where the continuation has to stop.
  Zapis(dir / "123456.02V", Soubor({Druh(9, "a", "2", {{23, "BK "}}), Druh(9, "b", "1"), Druh(10, "a", "1")}));
  reader.SetJmenoSouboru((dir / "123456.02V").string());
  ASSERT_TRUE(reader.Open());
  // The same tree is extended in place. The repeated 9a and group 2 must be taken as a
  // continuation here, not reported as duplicates.
  PokracujOddeleni_LHP(*o, reader, nullptr);
  ASSERT_EQ(o->DilecMN()->Count(), 2);
  TPorost* p = stand(*o, 0, 0);
  EXPECT_EQ(o->DilecPodlePoradi(0)->PorostMN()->Count(), 1);
  ASSERT_EQ(p->PorostniSkupinaMN()->Count(), 2);
  // One species came from file 01 and BK from file 02.
  EXPECT_EQ(p->PorostniSkupinaPodlePoradi(1)->Etaz()->DrevinaMN()->Count(), 2);
  EXPECT_EQ(reader.Cislo(7), 10);
  EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace lhp::sources
