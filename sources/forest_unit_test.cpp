// Tests of the forest unit: children made once, the own and the lent data
// form, the directories and the item lists of the exchange standard.
#include "sources/forest_unit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "base/string_helpers.h"
#include "engine/session.h"
#include "forest/code_lists/code_list.h"
#include "framework/tools/general_helpers.h"
#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_lists.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/string_list_element.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::SampleCopy;
using testing::TempDir;
using testing::writeText;
namespace fs = std::filesystem;

// Fixture shared by the tests below, with recorded messages and a scripted chooser in place of
// windows.
struct ForestUnitTest : ::testing::Test {
  ScopedRecordingUi ui;
  ScriptedChooser chooser;
  DirectoryChooser* previous = nullptr;
  void SetUp() override {
    RegisterForestClasses();
    CtiZdrojovaData = false;
    NeptatSeNaAdresar = false;
    previous = SetChooser(&chooser);
  }
  void TearDown() override {
    SetChooser(previous);
    // A test below turns this global on for a moment. Resetting it here as well keeps a test that
    // ends early from changing how the next one opens its form.
    NeptatSeNaAdresar = false;
  }
  // The unit's own form is made over the copy without a question.
  void bindToSample(TLesniCelek& unit, const SampleCopy& s) {
    // The paths are copied into the factory, which runs only at the first Ovr98() call, after this
    // function has returned. The sample itself has to outlive the unit, because the form works on
    // its files.
    fs::path zrk = s.zrkIni();
    fs::path program = s.root() / "program";
    unit.Ovr98Factory = [zrk, program] {
      Ovr98Options o;
      o.zrkIni = zrk;
      o.programDirectory = program;
      return std::make_unique<TOvr98>(o);
    };
  }
  static std::string firstItem(TLesniStringListElement* list) {
    // A missing list, a list without its string list and an empty one all give the same text, so a
    // failed lookup shows up as a readable mismatch and not as a crash.
    if (!list || !list->StringListElement() || list->StringListElement()->Count() == 0) return "<none>";
    // The item name is the right side of an INI entry: for "A=rsl" the tests expect "rsl".
    return list->StringListElement()->GetItemName(0);
  }
};

// Children are counted after repeated reads: the unit record, the code-list object and the
// container make 3, and asking for each again adds nothing.
TEST_F(ForestUnitTest, ChildrenAreMadeOnFirstUseOnce) {
  TLesniCelek unit;
  EXPECT_EQ(unit.OwnDruhZdroje(), kSourceUnknown);
  EXPECT_EQ(unit.Count(), 0);
  TLHC* lhc = unit.LHC();
  tciselnik* cis = unit.Ciselnik();
  TOwnerEntity* gremo = unit.CiselGremo();
  EXPECT_EQ(unit.LHC(), lhc);
  EXPECT_EQ(unit.Ciselnik(), cis);
  EXPECT_EQ(unit.ciselGremoOwnEnt(), gremo);
  EXPECT_EQ(gremo->Name(), "CiselGremo");
  EXPECT_NE(As<TCiselGremo>(gremo), nullptr);
  EXPECT_EQ(unit.Count(), 3);
  // Elements below the unit find the same objects.
  EXPECT_EQ(lhc->Ciselnik(), cis);
  EXPECT_EQ(lhc->ciselGremoOwnEnt(), gremo);
  EXPECT_EQ(lhc->PlanSources(), static_cast<PlanDataSources*>(&unit));
  // The transformation list is one, empty, and no child.
  TLesniMnozina* t = unit.TransforDleMajiteleMN();
  EXPECT_EQ(unit.TransforDleMajiteleMN(), t);
  EXPECT_EQ(t->Count(), 0);
  // A negative index means that the set is not among the children, although the unit keeps it.
  EXPECT_LT(unit.IndexOf(t), 0);
}

// Follows one unit from a tag without a form, through detection, to an open form, and then checks
// that the directories come from the form's databases.
TEST_F(ForestUnitTest, TheOwnFormAsksNothingAndGivesThePlanDirectories) {
  SampleCopy s;
  TLesniCelek unit;
  bindToSample(unit, s);
  // Before the form exists nothing is made by reading.
  unit.SetJakBylNacten(kTagParadox1998);
  EXPECT_EQ(unit.ZdrojNazev(), "");
  EXPECT_EQ(unit.Ovr98KdyzJe(), nullptr);

  EXPECT_EQ(unit.ZjistiDruhZdroje(s.targetData().string()), kSourceParadox1998);
  TOvr98* form = unit.Ovr98();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->Status(), Ovr98Status::Open);
  EXPECT_TRUE(chooser.asked.empty());
  // Making the form turns this switch on for the time of the factory call, and it has to be
  // restored afterwards, because other forms read the same global.
  EXPECT_FALSE(NeptatSeNaAdresar);  // the switch is as it was before
  EXPECT_EQ(unit.JakBylNacten(), kTagParadox1998);
  EXPECT_EQ(unit.Ovr98(), form);
  EXPECT_EQ(fs::path(unit.ZdrojNazev()), s.targetData());
  EXPECT_EQ(fs::path(unit.RSLNazev()), s.targetRsl());
  EXPECT_EQ(unit.AdresarTabulky_TBSepMaj(), unit.ZdrojNazev() + "/TBSepMaj.DB");

  // Everything after the first "=" of the first parameter line.
  form->DB_QK98->close();
  form->DB_QK98->setParams({"PATH=/d/PLANY/P1=x", "OTHER=1"});
  // The directory is worked out from the database parameters at each call and not remembered, so
  // new parameters show at once. Only the first "=" separates: "PATH=/d/PLANY/P1=x" gives
  // "/d/PLANY/P1=x", and the second line plays no part.
  EXPECT_EQ(unit.ZdrojNazev(), "/d/PLANY/P1=x");
  EXPECT_EQ(unit.AdresarTabulky_TBSepMaj(), "/d/PLANY/P1=x/TBSepMaj.DB");
}

TEST_F(ForestUnitTest, AUnitOfAnotherSourceHasNoPlanDirectory) {
  TempDir dir;
  TLesniCelek unit;
  EXPECT_EQ(unit.ZjistiDruhZdroje(dir.path().string()), kSourceUnknown);
  // The kind is forced to the exchange standard after detection found nothing, to show that a kind
  // other than the Paradox ones yields no plan directory.
  unit.SetOwnDruhZdroje(kSourceStandard);
  EXPECT_EQ(unit.ZdrojNazev(), "");
  EXPECT_EQ(unit.RSLNazev(), "");
  EXPECT_EQ(unit.AdresarTabulky_TBSepMaj(), "");
  // A Paradox kind whose form is not there gives no path from the root either.
  unit.SetOwnDruhZdroje(kSourceParadox1998);
  EXPECT_EQ(unit.AdresarTabulky_TBSepMaj(), "");
}

// Runs the same lending twice, once with the form taken back and once without, since the unit must
// not free a lent form in either case. The form lives on the stack, so a unit that deleted it
// would corrupt the program.
TEST_F(ForestUnitTest, ALentFormOutlivesTheUnitTakenBackOrNot) {
  SampleCopy s;
  Ovr98Options o;
  o.zrkIni = s.zrkIni();
  o.programDirectory = s.root() / "program";
  // The form is built directly here and not through the unit, so the test has to set the
  // no-question switch itself and clear it again.
  NeptatSeNaAdresar = true;
  TOvr98 shared(o);
  NeptatSeNaAdresar = false;
  ASSERT_EQ(shared.Status(), Ovr98Status::Open);
  for (bool takenBack : {true, false}) {
    SCOPED_TRACE(takenBack ? "taken back" : "left lent");
    {
      TLesniCelek unit;
      // Lending has to win over making: a call of this factory fails the test.
      unit.Ovr98Factory = [] () -> std::unique_ptr<TOvr98> { ADD_FAILURE() << "a lent form is never replaced"; return nullptr; };
      unit.SetJakBylNacten(kTagParadox1998);
      unit.PujcOvr98(&shared);
      EXPECT_EQ(unit.Ovr98(), &shared);
      EXPECT_EQ(fs::path(unit.ZdrojNazev()), s.targetData());
      if (takenBack) unit.VratOvr98();
    }
    // Moving in the table and finding a row shows that the form is still open and usable after the
    // unit has gone.
    shared.TB_LHC.first();
    EXPECT_FALSE(shared.TB_LHC.eof());
    EXPECT_TRUE(shared.TB_LHC.active());
  }
}

// Only the end of the path counts, compared without regard to case, and a separator of either kind
// must stand before the name. So "C:\LHP\Vzq.Ini" matches, while "XVZQ.INI" and a directory called
// VZQ.INI do not.
TEST_F(ForestUnitTest, IshulDirectoryFollowsTheIniFileName) {
  struct Case {
    const char* ini;
    const char* expected;
  } cases[] = {
      {"", "/std/ISHUL"},
      {"/etc/lhp/VZQ.INI", "/std/ISHULVZQ"},
      {"/etc/lhp/vzq.ini", "/std/ISHULVZQ"},
      {"C:\\LHP\\Vzq.Ini", "/std/ISHULVZQ"},
      {"VZQ.INI", "/std/ISHUL"},  // no directory: not "\VZQ.INI"
      {"/etc/lhp/XVZQ.INI", "/std/ISHUL"},
      {"/etc/VZQ.INI/other.ini", "/std/ISHUL"},
  };
  for (const Case& c : cases) {
    TLesniCelek unit;
    unit.SetAdresarStandardu("/std");
    unit.SetAdrStandardIniFile(c.ini);
    EXPECT_EQ(unit.AdresarIshulu(), c.expected) << c.ini;
  }
}

TEST_F(ForestUnitTest, ItemListsOfANonParadoxUnitAreNeitherMadeNorRemembered) {
  TLesniCelek unit;
  EXPECT_EQ(unit.SeznamStandardPP_FST(), nullptr);
  EXPECT_EQ(unit.SeznamStandardPP_FST(), nullptr);
  EXPECT_EQ(unit.SeznamStandardBZL_FST(), nullptr);
  EXPECT_EQ(unit.SeznamExportStandard(), nullptr);
  // Three messages for four reads: the PP list reports on both reads because the failure is not
  // remembered, the export list reports once, and the BZL list stays silent.
  EXPECT_EQ(ui.ui.messages,
            (std::vector<std::string>{kUnknownLoadMessage, kUnknownLoadMessage, kUnknownLoadMessage}));
  EXPECT_EQ(unit.Count(), 0);
}

// The export list is looked for beside the program first, then in the set INI file, and last in
// rsl.ini of the management-set directory. Each case takes away one more of the earlier places.
TEST_F(ForestUnitTest, TheExportListComesFromTheFirstIniFileThereIs) {
  TempDir dir;
  fs::path program = dir / "program";
  fs::path rsl = dir / "RSL";
  writeText(rsl / "rsl.ini", "[PolozkyStandardu_ExportDoStandardu]\r\nA=rsl\r\n");
  writeText(dir / "cfg" / "VZQ.INI", "[PolozkyStandardu_ExportDoStandardu]\r\nA=vzq\r\n[PolozkyStandarduPP_FST]\r\nB=pp\r\n");
  fs::create_directories(program);

  struct Case {
    bool univExp;
    bool vzq;
    const char* expected;
  } cases[] = {{true, true, "univ"}, {false, true, "vzq"}, {false, false, "rsl"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // The program directory is shared by the cases, so the file left by the first one has to go
    // before the second can reach VZQ.INI.
    fs::remove(program / "UNIVEXP.INI");
    if (c.univExp) writeText(program / "UNIVEXP.INI", "[PolozkyStandardu_ExportDoStandardu]\r\nA=univ\r\n");
    SampleCopy s;
    TLesniCelek unit;
    bindToSample(unit, s);
    unit.SetAdresarProgramu(program);
    TOvr98* form = unit.Ovr98();
    form->DB_RSL98->close();
    // Points the management-set database to the test's directory, which is where the unit finds
    // rsl.ini. The form must exist by then, since the directory is read from it.
    form->DB_RSL98->setParams({"PATH=" + rsl.string()});
    unit.SetAdrStandardIniFile(c.vzq ? (dir / "cfg" / "VZQ.INI").string() : std::string());
    TLesniStringListElement* list = unit.SeznamExportStandard();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(firstItem(list), c.expected);
    EXPECT_EQ(list->Name(), "SeznamExportStandard");
    EXPECT_EQ(unit.SeznamExportStandard(), list);  // built once
    EXPECT_EQ(unit.LHC()->SeznamExportStandard(), list);
    if (c.vzq) {
      // In the first case UNIVEXP.INI exists too, yet this list still comes from VZQ.INI: the
      // place beside the program serves the export list and not this one.
      EXPECT_EQ(firstItem(unit.SeznamStandardPP_FST()), "pp");
    }
  }
  EXPECT_TRUE(ui.ui.messages.empty());
}

// Differs from a unit of another source: here the list is made, only without items, and the
// message names both the file and the section looked for.
TEST_F(ForestUnitTest, AMissingSectionGivesAListWithoutItemsAndTheMessage) {
  TempDir dir;
  SampleCopy s;
  TLesniCelek unit;
  bindToSample(unit, s);
  // Making the form also sets the 1998 tag. Without the tag the read would stop at the message
  // about an unknown load and make no list.
  unit.Ovr98();
  unit.SetAdrStandardIniFile((dir / "none.ini").string());
  TLesniStringListElement* list = unit.SeznamStandardJP_FST();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->StringListElement(), nullptr);
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{"Chybí soubor \"" + (dir / "none.ini").string() +
                                                       "\" nebo v něm sekce \"PolozkyStandarduJP_FST\"."}));
}

// The remembered number comes from the key of the previously current compartment, so the test
// covers both how that key is set and how it is turned into a number.
TEST_F(ForestUnitTest, PreviousCompartmentNumber) {
  TLesniCelek unit;
  EXPECT_EQ(unit.stareOddeleni(), -1);
  TOddeleniMN* odd = unit.LHC()->OddeleniMN();
  odd->SetNovyPrvek("1");
  odd->SetNovyPrvek("2");
  // Adding an element makes it current twice: the set then remembers its own key.
  EXPECT_EQ(unit.stareOddeleni(), 2);
  // With no current compartment there is no old key to carry over. Adding "3" and then making the
  // same compartment current once more leaves its own key as the remembered one.
  odd->SetAktualniPrvek(nullptr);
  odd->SetNovyPrvek("3");
  odd->SetAktualniPrvek(odd->Oddeleni());
  EXPECT_EQ(unit.stareOddeleni(), 3);
  // The whole key must be a number: "12a" gives -1 and not 12, while the leading blanks of "  7"
  // are accepted.
  odd->SetJmenoStarehoPrvku("12a");
  EXPECT_EQ(unit.stareOddeleni(), -1);
  odd->SetJmenoStarehoPrvku("  7");
  EXPECT_EQ(unit.stareOddeleni(), 7);
}

}  // namespace
}  // namespace lhp::sources

namespace lhp::sources {
namespace {

// A search that misses goes to the next greater key, and beyond the greatest key to the last row:
// 711100 lands on 711101, and 799999 on 711103.
TEST_F(ForestUnitTest, CadastralTablesOfTheFormFollowTheAreaToItsMunicipality) {
  SampleCopy s;
  TLesniCelek unit;
  EXPECT_EQ(unit.KatastryAObce(), nullptr);  // no form, no tables
  bindToSample(unit, s);
  unit.Ovr98();
  CadastralTables* c = unit.KatastryAObce();
  ASSERT_NE(c, nullptr);
  struct Case {
    std::int32_t code;
    bool exact;
    const char* area;
    const char* orp;
  } cases[] = {
      {711102, true, "711102", "6201"},
      {711101, true, "711101", "6201"},
      {711103, true, "711103", "6202"},
      {711100, false, "711101", "6201"},  // the next greater key
      {799999, false, "711103", "6202"},  // above every key: the last row
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    // True also for an inexact hit, so the answer tells that a row was reached and not that the
    // code exists.
    EXPECT_TRUE(c->MoveAreaToNearest(k.code));
    EXPECT_EQ(c->AreaField("KODKU6"), k.area);
    // The municipality was not searched for here; moving the area has already moved it along.
    EXPECT_EQ(c->MunicipalityField("CISORP"), k.orp);
    // An unknown field name gives an empty text and no error.
    EXPECT_EQ(c->AreaField("NOSUCH"), "");
  }
  // The municipality key is text: blanks around the digits are ignored, and a key that is not a
  // number is refused with false.
  EXPECT_TRUE(c->MoveMunicipalityToNearest(" 596215 "));
  EXPECT_EQ(c->MunicipalityField("CISORP"), "6202");
  EXPECT_FALSE(c->MoveMunicipalityToNearest("x1"));
}

}  // namespace
}  // namespace lhp::sources

namespace lhp::sources {
namespace {

// Builds a small code-list table beside a made-up program directory and expects its single row to
// become the single decision type of the container.
TEST_F(ForestUnitTest, TheContainerComesWithTheDecisionTypesBesideTheProgram) {
  TempDir program;
  fs::create_directories(program / "CISELNIK");
  {
    // The session lives in a block of its own, so the table is written and released before the
    // container opens the same file.
    engine::Session session;
    engine::Table t(&session);
    t.setDatabaseName((program / "CISELNIK").string());
    t.setTableName("CISDOKUM.DB");
    t.createTable({{"Typ_Dokum", engine::FieldType::Alpha, 10},
                   {"Kod", engine::FieldType::Alpha, 10},
                   {"Popis", engine::FieldType::Alpha, 40}});
    t.open();
    t.append();
    t.setString("Typ_Dokum", "ROZ");
    t.setString("Kod", "1");
    t.setString("Popis", "rozhodnutí");
    t.post();
    t.close();
  }
  TLesniCelek unit;
  // Has to come before the first CiselGremo() call, because the container is made once and filled
  // from the directory known at that moment.
  unit.SetAdresarProgramu(program.path());
  auto* gremo = As<TCiselGremo>(unit.CiselGremo());
  ASSERT_NE(gremo, nullptr);
  EXPECT_EQ(gremo->TypRozhodnutiMN()->Count(), 1);
  EXPECT_TRUE(ui.ui.messages.empty());
}

// The code-list object looks beside the unit's program, not beside the
// running executable, for its own tables (ORP.DB, KU6.DB, ...).
TEST_F(ForestUnitTest, TheCodeListObjectLooksBesideTheUnitsProgram) {
  TempDir program;
  fs::create_directories(program / "CISELNIK");
  TLesniCelek unit;
  unit.SetAdresarProgramu(program.path());
  EXPECT_EQ(unit.Ciselnik()->Directory(), program / "CISELNIK");

  TempDir without;
  TLesniCelek other;
  other.SetAdresarProgramu(without.path());
  // Without a CISELNIK directory beside the unit's program, the object falls back to the one
  // beside the running executable.
  EXPECT_EQ(other.Ciselnik()->Directory(), lhp::ProgramDirectory() / "ciselnik");
}

TEST_F(ForestUnitTest, PreparingA1998SourceReadsTheHeaderHandsOverTheCodeListsAndCopiesTheEditions) {
  SampleCopy s;
  // Written before the form is made, which happens inside PripravMorvik98. " a n o " counts as yes
  // once its blanks are dropped; "ne" and the unknown word "CHYB" both end as false.
  writeText(s.targetRsl() / "rsl.ini",
            "[ObecneParametry]\nVerzeProNarodniPark=CHYB\nVerzeProSLPMalvin=ne\nVerzeProPalvo= a n o \n");
  TLesniCelek unit;
  bindToSample(unit, s);
  // A different directory is set first, so the check below shows that preparing the source
  // overwrites it with the plan directory.
  unit.SetAdresarStandardu("/somewhere/else");
  unit.PripravMorvik98();
  EXPECT_EQ(unit.JakBylNacten(), kTagParadox1998);
  ASSERT_NE(unit.Ovr98KdyzJe(), nullptr);
  EXPECT_EQ(unit.LHC()->LHC_KOD(), 601001);
  EXPECT_EQ(unit.LHC()->LHC_NAZ(), "Ukázkový LHC");
  EXPECT_TRUE(unit.LHC()->ReadPropertyAsBoolean("VerzeProPalvo"));
  EXPECT_FALSE(unit.LHC()->ReadPropertyAsBoolean("VerzeProSLPMalvin"));
  EXPECT_FALSE(unit.LHC()->ReadPropertyAsBoolean("VVerzeProPark"));
  EXPECT_EQ(unit.AdresarStandardu(), s.targetData().string());
  // The addresses are compared: the code-list object works on the form's own table and not on a
  // copy, so the form has to stay alive as long as the table is used through it.
  EXPECT_EQ(unit.Ciselnik()->Table(CodeList::tb_DrevCis), &unit.Ovr98KdyzJe()->tb_DrevCis);
  EXPECT_TRUE(ui.ui.messages.empty());
}

// Keeps each status text in order, so a test can check the last one shown.
struct RecordedStatus : StatusLine {
  std::vector<std::string> texts;
  void SetText(const std::string& text) override { texts.push_back(text); }
};

// Takes the whole path of kind 2: detection sets the kind, the loader makes the form and reads the
// header, and then the first compartment is added to the unit record.
TEST_F(ForestUnitTest, A1998DataSetLoadsItsHeaderAndFirstCompartment) {
  SampleCopy s;
  // The whole plan: the settings name the directory the detection finds.
  IniWriteString(s.zrkIni(), "DATABASE", "DATA", "PATH=" + s.sourceData().string());
  TLesniCelek unit;
  bindToSample(unit, s);
  RecordedStatus status;
  unit.SetProgressEdit(&status);
  ASSERT_EQ(unit.ZjistiDruhZdroje(s.sourceData().string()), kSourceParadox1998);
  unit.NactiLesniCelek();
  EXPECT_EQ(unit.JakBylNacten(), kTagParadox1998);
  EXPECT_EQ(unit.LHC()->LHC_KOD(), 601001);
  ASSERT_EQ(unit.LHC()->OddeleniMN()->Count(), 1);
  EXPECT_EQ(unit.LHC()->Oddeleni()->ODD(), 1);
  EXPECT_GT(unit.LHC()->Oddeleni()->Count(), 0);
  ASSERT_FALSE(status.texts.empty());
  EXPECT_EQ(status.texts.back(), "Z morviku 98 načteno oddělení 1");
  // Only the first compartment: the table stands on the next one.
  EXPECT_EQ(TrimBlanks(unit.Ovr98KdyzJe()->TB_ODD.asString("ODD")), "2");
}

// Checks which keys of the settings each kind writes, and that a search without a result leaves
// the file alone.
TEST_F(ForestUnitTest, DetectionWritesTheDirectoryAndTheKindUnderKeysOfTheirOwn) {
  SampleCopy s;
  TempDir root;
  // A name with Czech letters, blanks and a quote is only ever a path.
  const fs::path paradox = root.path() / "Plán 'Lesy' č.1";
  fs::copy(s.sourceData(), paradox, fs::copy_options::recursive);
  // Old records and exchange-standard files: the later test wins.
  const fs::path both = root.path() / "both";
  // The name follows the pattern of old records, a unit number and then digits with V, so the
  // directory passes two tests at once, although both files are empty.
  writeText(both / "1234.1V", "");
  writeText(both / "PP.FST", "");
  fs::create_directories(root.path() / "empty");
  // A null pointer marks a key that must not be written. The exchange standard writes its
  // directory but no DATA, and the database writes only the kind.
  struct Case {
    std::string chosen;
    std::uint8_t kind;
    const char* dataObecne;  // nullptr: not written
    const char* data;
  } cases[] = {
      {paradox.string() + "/", kSourceParadox1998, "paradox", "paradox"},
      {" " + both.string() + " ", kSourceStandardOlder, "both", nullptr},
      {"ALIAS", kSourceOraclePlan, nullptr, nullptr},
  };
  const std::map<std::string, fs::path> dirs = {{"paradox", paradox}, {"both", both}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    const fs::path zrk = root.path() / "zrk.ini";
    // Each case starts without a settings file, so the default "-" can only mean that this very
    // case did not write the key.
    fs::remove(zrk);
    TLesniCelek unit;
    unit.SetZrkIniDetekce(zrk);
    // The chosen text is cleaned before it is tested: the slash at the end of the first case and
    // the blanks around the second are gone from what is stored.
    EXPECT_EQ(unit.ZjistiDruhZdroje(c.chosen), c.kind);
    EXPECT_EQ(IniReadString(zrk, "DATABASE", kZrkPosledniDruhZdroje, "-"), std::to_string(c.kind));
    EXPECT_EQ(IniReadString(zrk, "DATABASE", "DATA_OBECNE", "-"),
              c.dataObecne ? dirs.at(c.dataObecne).string() : std::string("-"));
    EXPECT_EQ(IniReadString(zrk, "DATABASE", "DATA", "-"),
              c.data ? "PATH=" + dirs.at(c.data).string() : std::string("-"));
  }
  // The directory of two kinds says which one was taken.
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "V adresáři \"" + both.string() +
                                   "\" jsou výměnný standard i staré věty LHP160. Načítám výměnný standard.");

  ui.ui.messages.clear();

  // Nothing recognised: the settings stay byte for byte.
  const fs::path zrk = root.path() / "kept.ini";
  writeText(zrk, "[DATABASE]\r\nDATA_OBECNE=C:\\plany\r\n");
  const std::string before = testing::fileBytes(zrk);
  // Two ways to end with nothing: the chooser's answer for a cancelled choice, and an existing
  // directory that holds none of the known files.
  for (const std::string& chosen : {std::string("NicSeNavybralo"), (root.path() / "empty").string()}) {
    TLesniCelek unit;
    unit.SetZrkIniDetekce(zrk);
    EXPECT_EQ(unit.ZjistiDruhZdroje(chosen), kSourceUnknown) << chosen;
    EXPECT_EQ(unit.adresarObecnychDatLHP(), "");
  }
  // Comparing bytes also catches a rewrite that keeps the values but changes line ends or the
  // order of keys.
  EXPECT_EQ(testing::fileBytes(zrk), before);
}

}  // namespace
}  // namespace lhp::sources
