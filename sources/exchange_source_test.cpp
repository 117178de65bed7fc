// The forest unit over an exchange-standard directory: detection, the
// compartment index, loading one compartment by seeking, and the failures.
#include "sources/exchange_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "forest/management/owners.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/progress_window.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/exchange_readers.h"
#include "sources/exchange_test_support.h"
#include "sources/forest_unit.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::CodeListFileBytes;
using testing::DataFileBytes;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Runs a forest unit over small exchange directories written into a temporary directory, and
// compares the compartment list, the loaded trees and the recorded messages with what the rows
// say. A test first writes its files with adresar, then calls otevri, which detects the kind of
// the directory and loads the first listed compartment, and may then ask for others by number.
// Tests whose directory is missing, is yet to be chosen or has no PP.FST set the kind and the
// directory on the unit themselves. In the rows, values are separated by '|' in the order of the
// column lists below.
const std::vector<std::string> kPPColumns = {"LHC_KOD", "ODD", "DIL", "POR", "PSK", "ETAZ", "DR_ZKR", "ZAST", "VEK"};
const std::vector<std::string> kBZLColumns = {"ODD", "DIL", "POR", "BZL", "BZL_P"};
const std::vector<std::string> kJPColumns = {"ODD", "DIL", "POR", "JP", "JP_P"};

class ExchangeSourceTest : public ::testing::Test {
 protected:
  ExchangeSourceTest() { novyCelek(); }
  // A unit whose code-list container is made (the decision-type table
  // beside the program is no part of these directories).
  void novyCelek() {
    unit_ = std::make_unique<TLesniCelek>();
    unit_->SetAdresarProgramu(dir_.path());
    unit_->CiselGremo();
    // Whatever making the container reported is dropped, so that tests can count the messages of
    // their own load.
    ui_.ui.messages.clear();
  }
  // A 1998 directory: PP rows of the given compartments, BZL and JP rows.
  void adresar(const std::vector<std::string>& pp, const std::vector<std::string>& bzl,
               const std::vector<std::string>& jp, const std::string& katalog = "2000") {
    WriteBytes(dir_ / "PP.FST", DataFileBytes(kPPColumns, pp));
    WriteBytes(dir_ / "BZL.FST", DataFileBytes(kBZLColumns, bzl));
    // Written in lower case on purpose, so each test using this directory also depends on names
    // being found in any case.
    WriteBytes(dir_ / "jp.fst", DataFileBytes(kJPColumns, jp));
    // The name "Hory" stands only in this file, so a test that finds it in the unit knows that the
    // header row was imported.
    WriteBytes(dir_ / "LHC.FST", DataFileBytes({"LHC_KOD", "LHC_NAZ"}, {"123|Hory"}));
    // The CRLF ending makes detection strip the '\r' before it compares the line.
    WriteBytes(dir_ / "KATALOG.FST", katalog + "\r\n");
  }
  TLesniCelek& otevri() {
    // EXPECT and not ASSERT, because the fatal form returns without a value and cannot stand in a
    // function that returns a reference. The check holds only for the default katalog.
    EXPECT_EQ(unit_->ZjistiDruhZdroje(dir_.path().string()), kSourceStandard2000);
    unit_->NactiLesniCelek();
    return *unit_;
  }
  static std::vector<std::string> dilce(const TOddeleni& o) {
    // The names come in set order and not sorted, so comparisons with this list also check the
    // order in which files and runs were read.
    std::vector<std::string> out;
    for (int i = 0; i < o.DilecMN()->PocetPrvku(); ++i) out.push_back(o.DilecPodlePoradi(i)->DIL());
    return out;
  }

  // Members are destroyed in reverse order: the unit goes first, while the recording UI and the
  // directory are still there.
  TempDir dir_;
  ScopedRecordingUi ui_;
  std::unique_ptr<TLesniCelek> unit_;
};

TEST_F(ExchangeSourceTest, SourceKindOfADirectory) {
  struct Case {
    const char* what;
    bool pp;
    const char* jpColumn;  // nullptr: no JP.FST
    const char* katalog;   // nullptr: no KATALOG.FST
    std::uint8_t kind;
  };
  const Case cases[] = {
      {"nothing", false, "POR", "2000", kSourceUnknown},
      {"2000 with blanks", true, "POR", "  2000 ", kSourceStandard2000},
      {"another version", true, "POR", "2001", kSourceStandard},
      {"unknown version line", true, "POR", "verze X", kSourceStandard},
      {"JP without POR", true, "JP_P", "2000", kSourceStandardOlder},
      {"no JP.FST", true, nullptr, "2000", kSourceStandardOlder},
  };
  for (const Case& c : cases) {
    TempDir d;
    // Mixed case here too: the file is to be found as PP.FST.
    if (c.pp) WriteBytes(d / "pp.FST", DataFileBytes(kPPColumns, {}));
    // With "JP_P" as the second column the header has no POR, which alone makes the directory the
    // older kind although KATALOG.FST says 2000.
    if (c.jpColumn) WriteBytes(d / "JP.FST", DataFileBytes({"ODD", c.jpColumn}, {}));
    if (c.katalog) WriteBytes(d / "KATALOG.FST", std::string(c.katalog) + "\r\nIS HUL\r\n");
    // A fresh unit for each case, so that no directory remembered from the case before can satisfy
    // the check below.
    TLesniCelek unit;
    EXPECT_EQ(unit.ZjistiDruhZdroje(d.path().string()), c.kind) << c.what;
    EXPECT_EQ(unit.AdresarStandardu(), c.kind == kSourceUnknown ? "" : d.path().string()) << c.what;
  }
  // Only the directory with nothing recognisable was reported.
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_NE(ui_.ui.messages[0].find("PP.FST"), std::string::npos);
}

TEST_F(ExchangeSourceTest, CompartmentOnlyInUnstockedLandIsListedAndLoaded) {
  // The row of compartment 4 stands in BZL.FST alone, so its key can reach the list only if the
  // index covers more than PP.FST.
  adresar({"123|1|a|1|1|1|SM|100|50", "123|2|b|1|1|1|BK|100|60", "123|3|c|1|1|1|DB|100|70"}, {"4|d|1|1|0,5"}, {});
  TLesniCelek& unit = otevri();
  EXPECT_EQ(unit.Standard()->SeznamOddeleni(), (std::vector<std::string>{"  1", "  2", "  3", "  4"}));
  EXPECT_EQ(unit.LHC()->Oddeleni()->ODD(), 1);
  EXPECT_EQ(unit.LHC()->PUVOD_DAT(), kPuvodIs98);
  EXPECT_EQ(unit.LHC()->LHC_NAZ(), "Hory");
  // The loaded compartment belongs to the test and is not put into the set, which is why the check
  // at the end still finds compartment 1 there.
  std::unique_ptr<TOddeleni> o = unit.NactiOddeleniStandardu98(4);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ODD(), 4);
  ASSERT_EQ(dilce(*o), std::vector<std::string>{"d"});
  TPorost* s = o->DilecPodlePoradi(0)->PorostPodlePoradi(0);
  // One element from the BZL row and no group, since PP.FST has no row for this compartment.
  EXPECT_EQ(s->BezlesiMN()->PocetPrvku(), 1);
  EXPECT_EQ(s->PorostniSkupinaMN()->PocetPrvku(), 0);
  // The compartment in memory is still the first one.
  EXPECT_EQ(unit.LHC()->Oddeleni()->ODD(), 1);
  EXPECT_TRUE(ui_.ui.messages.empty()) << ui_.ui.messages.front();
}

// The list holds every file's keys once, in the keys' byte order (four
// digits sort among three), whatever order the rows come in.
TEST_F(ExchangeSourceTest, KeysOfAllFilesListedOnceInByteOrder) {
  // Compartment 5 comes twice with other numbers between, 1000 is in PP and BZL, and 101 is in PP
  // and JP, so repeats within a file and across files both have to vanish from the list.
  adresar({"123|5|a|1|1|1|SM|100|50", "123|1000|a|1|1|1|SM|100|50", "123|101|a|1|1|1|SM|100|50",
           "123|5|b|1|1|1|SM|100|50"},
          {"999|d|1|1|0,5", "2|d|1|1|0,5", "1000|d|1|1|0,5"}, {"7|h|1|9|0,1", "101|h|1|9|0,1"});
  TLesniCelek& unit = otevri();
  // Blanks sort before digits, so the one-digit numbers lead; "1000" precedes "101" because '0' is
  // less than '1' in the third place.
  EXPECT_EQ(unit.Standard()->SeznamOddeleni(),
            (std::vector<std::string>{"  2", "  5", "  7", "1000", "101", "999"}));
  // The two rows of 5 are not neighbours, so they count as two runs.
  EXPECT_EQ(unit.Standard()->Behy(ExchangeSource::kPP, "  5").size(), 2u);
  EXPECT_EQ(unit.Standard()->Behy(ExchangeSource::kBZL, "1000").size(), 1u);
  // Only a key as the list writes it stands for its compartment.
  for (const char* other : {"5", " 5", "  05", "  5 ", "+5", "", "   "})
    EXPECT_TRUE(unit.Standard()->Behy(ExchangeSource::kPP, other).empty()) << '"' << other << '"';
}

// A compartment's runs are found by its number whether the numbers lie
// close together or far apart, for numbers below, between and above them.
TEST_F(ExchangeSourceTest, RunsFoundByNumberCloseTogetherOrFarApart) {
  struct Case {
    const char* what;
    std::vector<std::string> pp;
  };
  // The first case has runs of 3, 3, 5, a range of 3, and gets the direct table. The second spans
  // 899998 numbers with three runs, far over the limit of 4 * 3 + 1024, and is searched.
  const std::vector<Case> cases = {
      {"close", {"123|3|a|1|1|1|SM|100|50", "123|5|a|1|1|1|SM|100|50", "123|3|b|1|1|1|SM|100|50"}},
      {"far apart", {"123|3|a|1|1|1|SM|100|50", "123|900000|a|1|1|1|SM|100|50", "123|3|b|1|1|1|SM|100|50"}},
  };
  for (const Case& c : cases) {
    // The files are overwritten in the same directory, and a unit keeps the index it has built, so
    // each case needs a new unit.
    novyCelek();
    adresar(c.pp, {"5|d|1|1|0,5"}, {});
    TLesniCelek& unit = otevri();
    const ExchangeSource& source = *unit.Standard();
    EXPECT_EQ(source.Behy(ExchangeSource::kPP, 3).size(), 2u) << c.what;
    EXPECT_EQ(source.Behy(ExchangeSource::kBZL, 5).size(), 1u) << c.what;
    // 899999 lies above all numbers in the close case but between two of them in the far one; 4
    // lies in a gap in both.
    for (std::int32_t other : {0, 2, 4, 6, 899999, 900001})
      EXPECT_TRUE(source.Behy(ExchangeSource::kPP, other).empty()) << c.what << ' ' << other;
    // JP.FST has a header and no rows, so this asks an index that is empty.
    EXPECT_TRUE(source.Behy(ExchangeSource::kJP, 3).empty()) << c.what;
    std::unique_ptr<TOddeleni> o = unit.NactiOddeleniStandardu98(3);
    ASSERT_NE(o, nullptr) << c.what;
    EXPECT_EQ(dilce(*o), (std::vector<std::string>{"a", "b"})) << c.what;
  }
}

// Keys of every width, from one to nine digits, sort as strings sort.
TEST_F(ExchangeSourceTest, KeysOfEveryWidthSortAsStrings) {
  // Nine digits do not fit into the eight bytes of the first sorting word, so the longest keys use
  // the second one too. The spread of the numbers also rules out the direct table.
  const std::vector<std::int32_t> odds = {999999999, 0, 7, 12345, 100, 99, 1000, 5, 10, 123456789, 1};
  std::vector<std::string> pp, bzl;
  std::vector<std::string> expected;
  // Numbers at odd places go to PP.FST, the others to BZL.FST, so the list must be merged from
  // both. A PP row begins with the LHC_KOD column, which is put in front afterwards.
  for (std::size_t i = 0; i < odds.size(); ++i) {
    (i % 2 ? pp : bzl).push_back(std::to_string(odds[i]) + (i % 2 ? "|a|1|1|1|SM|100|50" : "|d|1|1|0,5"));
    if (i % 2) pp.back() = "123|" + pp.back();
    expected.push_back(KlicOddeleni(odds[i]));
  }
  // Plain string sorting is the yardstick for the packed comparison in the source.
  std::sort(expected.begin(), expected.end());
  // 7 is in BZL.FST already and must still be listed once.
  adresar(pp, bzl, {"7|h|1|9|0,1"});
  EXPECT_EQ(otevri().Standard()->SeznamOddeleni(), expected);
}

TEST_F(ExchangeSourceTest, CompartmentReadFromItsOwnRowsOnly) {
  adresar({"123|1|a|1|1|1|SM|100|50", "123|2|b|1|1|1|BK|60|60", "123|2|c|1|1|1|DB|40|60", "123|3|d|1|1|1|DB|100|70"},
          {"1|e|1|1|1", "2|f|1|1|1", "3|g|1|1|1"}, {"2|h|1|9|0,1", "3|i|1|9|0,1"});
  TLesniCelek& unit = otevri();
  std::unique_ptr<TOddeleni> o = unit.NactiOddeleniStandardu98(2);
  ASSERT_NE(o, nullptr);
  // b and c come from PP, f from BZL and h from JP: the files are read in that order.
  EXPECT_EQ(dilce(*o), (std::vector<std::string>{"b", "c", "f", "h"}));
  EXPECT_FALSE(unit.KonecZdroje());
  // Each reader stopped on the row after compartment 2, and in all three files that is a row of
  // compartment 3.
  EXPECT_EQ(unit.NejmensiCisloOddeleni(), 3);
  // An unknown number moves the readers as well: it puts them all at the end, as the next two
  // checks show.
  EXPECT_EQ(unit.NactiOddeleniStandardu98(17), nullptr);
  EXPECT_TRUE(unit.KonecZdroje());
  EXPECT_EQ(unit.NejmensiCisloOddeleni(), kOddeleniCteckyNaKonci);
}

TEST_F(ExchangeSourceTest, CompartmentInTwoRunsIsLoadedWhole) {
  adresar({"123|1|a|1|1|1|SM|100|50", "123|2|b|1|1|1|BK|100|60", "123|1|c|1|1|1|DB|100|70"}, {}, {});
  TLesniCelek& unit = otevri();
  // The row of compartment 2 splits compartment 1 into two runs; a load that stopped at the first
  // change of number would lose c.
  EXPECT_EQ(unit.Standard()->Behy(ExchangeSource::kPP, "  1").size(), 2u);
  EXPECT_EQ(dilce(*unit.LHC()->Oddeleni()), (std::vector<std::string>{"a", "c"}));
}

TEST_F(ExchangeSourceTest, MissingDirectoryIsReportedAndLoadsNothing) {
  // The kind is set directly, as detection would find no PP.FST in a directory that does not
  // exist.
  unit_->SetOwnDruhZdroje(kSourceStandard);
  const std::string missing = (dir_ / "nic").string();
  unit_->SetAdresarStandardu(missing);
  unit_->NactiLesniCelek();
  // Fatal, because taking the last message of an empty list is undefined.
  ASSERT_FALSE(ui_.ui.messages.empty());
  EXPECT_EQ(ui_.ui.messages.back(), "Adresář ISHÚL \"" + missing + "\" neexistuje.");
  EXPECT_EQ(unit_->Standard(), nullptr);
  // The unit still has a compartment to ask, but one without any parts.
  EXPECT_EQ(unit_->LHC()->Oddeleni()->DilecMN()->PocetPrvku(), 0);
}

TEST_F(ExchangeSourceTest, DirectoryChosenByTheUserWhenAsked) {
  // A second directory apart from the fixture's, so the loaded compartment 8 can come only from
  // the chooser's answer.
  TempDir plan;
  WriteBytes(plan / "PP.FST", DataFileBytes(kPPColumns, {"123|8|a|1|1|1|SM|100|50"}));
  WriteBytes(plan / "BZL.FST", DataFileBytes(kBZLColumns, {}));
  WriteBytes(plan / "JP.FST", DataFileBytes(kJPColumns, {}));
  ScriptedChooser chooser;
  chooser.answers = {plan.path().string()};
  // The chooser is a local object, so the former one has to be back in place before the test ends.
  DirectoryChooser* before = SetChooser(&chooser);
  unit_->SetOwnDruhZdroje(kSourceStandard);
  unit_->SetAdresarStandardu(kVyberSiSam);
  unit_->NactiLesniCelek();
  SetChooser(before);
  ASSERT_EQ(chooser.asked.size(), 1u);
  // The marker has been replaced by the chosen path in the unit as well.
  EXPECT_EQ(unit_->AdresarStandardu(), plan.path().string());
  EXPECT_EQ(unit_->LHC()->Oddeleni()->ODD(), 8);
}

TEST_F(ExchangeSourceTest, MissingRowFileIsReported) {
  adresar({"123|1|a|1|1|1|SM|100|50"}, {}, {});
  // Detection looks at PP, JP and KATALOG only, so the directory is still recognised and the gap
  // shows up just when the readers are made.
  std::filesystem::remove(dir_ / "BZL.FST");
  TLesniCelek& unit = otevri();
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0], "Soubor \"" + (dir_ / "BZL.FST").string() + "\" nejde otevřít; jeho řádky se nenačtou.");
  EXPECT_EQ(dilce(*unit.LHC()->Oddeleni()), std::vector<std::string>{"a"});
}

TEST_F(ExchangeSourceTest, MissingPPFileIsReportedAndTheRestIsRead) {
  adresar({}, {"1|e|1|1|1"}, {});
  std::filesystem::remove(dir_ / "PP.FST");
  // Without PP.FST detection would call the directory unknown, so kind and path are given by hand.
  unit_->SetOwnDruhZdroje(kSourceStandard2000);
  unit_->SetAdresarStandardu(dir_.path().string());
  unit_->NactiLesniCelek();
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0], "Soubor \"" + (dir_ / "PP.FST").string() + "\" nejde otevřít; jeho řádky se nenačtou.");
  // The part e comes from BZL.FST, so a reader without a file does not hold up the ones after it.
  EXPECT_EQ(dilce(*unit_->LHC()->Oddeleni()), std::vector<std::string>{"e"});
}

// Control characters and box-drawing bytes are no letters, but every byte
// of cp852 is a character: they arrive converted, and the file stays as it was.
TEST_F(ExchangeSourceTest, BytesThatAreNoLettersArriveConverted) {
  adresar({"123|1|a|1|1|1|SM|100|50"}, {}, {});
  // The row is appended as raw bytes after the header, which keeps the cp852 codes exactly as
  // written here.
  WriteBytes(dir_ / "jp.fst", DataFileBytes({"ODD", "DIL", "POR", "JP", "JP_VYUZ"}, {}, 1) +
                                  "1|a|1|4|x\x01\xC5\xFF\xFD\r\n");
  const std::string before = ReadBytes(dir_ / "jp.fst");
  TLesniCelek& unit = otevri();
  TElement* j = unit.LHC()->Oddeleni()->DilecPodlePoradi(0)->PorostPodlePoradi(0)->JinyPozemekPodlePoradi(0);
  // The control character stays as it is, while the three high bytes become their UTF-8
  // characters.
  EXPECT_EQ(j->ReadPropertyAsText("JP_VYUZ"), "x\x01┼\u00A0ř");
  EXPECT_EQ(ReadBytes(dir_ / "jp.fst"), before);
  EXPECT_TRUE(ui_.ui.messages.empty());
}

// A PP.FST of 100 MB whose row holds one endless value: the value is cut,
// the reader keeps its block, and the row's compartment still loads.
TEST_F(ExchangeSourceTest, HundredMegabytePPFileIsReadInOnePass) {
  adresar({}, {}, {});
  {
    std::ofstream f(dir_ / "PP.FST", std::ios::binary | std::ios::trunc);
    // The header and the start of one row; VEK is the last column, so everything written below
    // belongs to its value.
    f << DataFileBytes(kPPColumns, {}, 1) << "123|1|a|1|1|1|SM|100|";
    // One chunk of 1 MiB is written a hundred times, so the test itself does not hold the whole
    // value in memory.
    std::string chunk(1 << 20, '7');
    for (int i = 0; i < 100; ++i) f.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    f << "\r\n";
  }
  TLesniCelek& unit = otevri();
  // The cut value is reported, and as no number it fails its column only.
  ASSERT_EQ(ui_.ui.messages.size(), 2u);
  EXPECT_NE(ui_.ui.messages[0].find("hodnota delší než 2000 znaků je zkrácena."), std::string::npos);
  EXPECT_NE(ui_.ui.messages[1].find("\"VEK\""), std::string::npos);
  EXPECT_EQ(dilce(*unit.LHC()->Oddeleni()), std::vector<std::string>{"a"});
  // ZAST stands before the endless value in the same row and must arrive unharmed.
  EXPECT_EQ(unit.LHC()->AktualniEtazKdyzJe()->DrevinaPodlePoradi(0)->ReadPropertyAsInteger("ZAST"), 100);
}

TEST_F(ExchangeSourceTest, OlderLayoutTagsItsOrigin) {
  WriteBytes(dir_ / "PP.FST", DataFileBytes(kPPColumns, {"77|5|a|1|1|1|SM|100|50"}));
  WriteBytes(dir_ / "BZL.FST", DataFileBytes(kBZLColumns, {}));
  // No POR column, so this is the older kind, and no LHC.FST is written because this layout does
  // not read one.
  WriteBytes(dir_ / "JP.FST", DataFileBytes({"ODD", "DIL", "JP"}, {}));
  EXPECT_EQ(unit_->ZjistiDruhZdroje(dir_.path().string()), kSourceStandardOlder);
  unit_->NactiLesniCelek();
  EXPECT_EQ(unit_->LHC()->PUVOD_DAT(), kPuvodIs97);
  // The code 77 is in the PP row alone, so here the unit record is filled from there.
  EXPECT_EQ(unit_->LHC()->LHC_KOD(), 77);
  EXPECT_EQ(unit_->LHC()->Oddeleni()->ODD(), 5);
}

TEST_F(ExchangeSourceTest, CodeListsFilledOnlyWhereTheSetIsEmpty) {
  adresar({"123|1|a|1|1|1|SM|100|50"}, {}, {});
  WriteBytes(dir_ / "Cis_054.FST", CodeListFileBytes("Lesníci", {"KOD", "JMENO"}, {"1|Novák", "2|Dvořák"}));
  WriteBytes(dir_ / "Cis_055.FST", CodeListFileBytes("Katastry", {"KOD", "POPIS"}, {"600|Horní"}));
  auto* gremo = As<TCiselGremo>(unit_->CiselGremo());
  // One element is enough to make this set count as filled, so Cis_055.FST, though present, must
  // not add its row.
  gremo->katastryMN()->SetNovyPrvekVzdy("x");
  const std::string before = ReadBytes(dir_ / "Cis_054.FST");
  otevri();
  EXPECT_EQ(gremo->OLHMN()->PocetPrvku(), 2);
  // Elements count from 0, so this is the second row; its accented letters also check the
  // conversion.
  EXPECT_EQ(gremo->OLHMN()->GetElement(1)->ReadPropertyAsText("JMENO"), "Dvořák");
  EXPECT_EQ(gremo->katastryMN()->PocetPrvku(), 1);
  EXPECT_EQ(gremo->majetkyMN()->PocetPrvku(), 0);  // no Maj.FST, no message
  // The code-list files that were not written are passed over without a message too.
  EXPECT_TRUE(ui_.ui.messages.empty());
  EXPECT_EQ(ReadBytes(dir_ / "Cis_054.FST"), before);
}

TEST_F(ExchangeSourceTest, ProgressWindowFailuresNeverStopTheLoad) {
  // Show throws first, so the window is dropped right after it was made and the load goes on
  // without one.
  struct Broken : ProgressWindow {
    void SetProgress(std::int32_t) override { throw std::runtime_error("okno"); }
    void Show() override { throw std::runtime_error("okno"); }
  };
  ProgressWindowFactory before = SetProgressWindowFactory([] { return std::make_unique<Broken>(); });
  adresar({"123|1|a|1|1|1|SM|100|50", "123|1|b|1|1|1|SM|100|50"}, {}, {});
  TLesniCelek& unit = otevri();
  // The former factory is put back before the check, so that later tests do not get the broken
  // window.
  SetProgressWindowFactory(before);
  EXPECT_EQ(dilce(*unit.LHC()->Oddeleni()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(ExchangeSourceTest, TwoUnitsInOneSessionEachReadTheirOwn) {
  adresar({"123|1|a|1|1|1|SM|100|50", "123|2|b|1|1|1|SM|100|50"}, {}, {});
  otevri();
  // The second unit opens the same directory with readers and an index of its own, so nothing the
  // first one read or moved may show in what it loads.
  novyCelek();
  TLesniCelek& again = otevri();
  EXPECT_EQ(again.LHC()->Oddeleni()->ODD(), 1);
  std::unique_ptr<TOddeleni> o = again.NactiOddeleniStandardu98(2);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(dilce(*o), std::vector<std::string>{"b"});
}

}  // namespace
}  // namespace lhp::sources
