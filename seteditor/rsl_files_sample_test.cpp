// RSL.POM over the bundled sample: its definitions written and imported back
// through the forest unit, and writers killed at random moments.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "seteditor/definition_checks.h"
#include "seteditor/rsl_files.h"
#include "seteditor/seteditor_fixture_test.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::seteditor {
namespace {

namespace fs = std::filesystem;
using namespace testing;
using sources::testing::fileBytes;

TEST(RslFilesSample, TheSampleDefinitionsComeBackFromTheFile) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  sources::testing::SampleCopy sample;
  sources::TLesniCelek unit;
  const fs::path zrk = sample.zrkIni(), program = sample.root() / "program";
  unit.Ovr98Factory = [zrk, program] {
    sources::Ovr98Options o;
    o.zrkIni = zrk;
    o.programDirectory = program;
    return std::make_unique<sources::TOvr98>(o);
  };
  ASSERT_EQ(unit.Ovr98()->Status(), sources::Ovr98Status::Open);
  TCiselGremo& gremo = *CiselGremoOf(&unit);
  NactiTabulkyHS(gremo, unit.RSLNazev(), true);
  ASSERT_GT(gremo.DrKtgRslMN()->Count(), 0);
  ASSERT_GT(gremo.CisHsMN()->Count(), 0);
  const std::string before = dumpDefinitions(gremo);

  ASSERT_TRUE(UlozRslPom(unit, unit.RSLNazev()));
  gremo.LesTypRslMN()->FreeAll();
  gremo.HospSoubRslMN()->FreeAll();
  gremo.DrKtgRslMN()->FreeAll();
  gremo.CisHsMN()->FreeAll();
  ui.ui.messages.clear();
  int rebound = 0;
  ASSERT_TRUE(NactiRslPomDoGridu(unit, [&] { ++rebound; }));
  EXPECT_EQ(rebound, 1);
  EXPECT_TRUE(ui.ui.messages.empty()) << ui.ui.messages.front();
  // The interventions come from tab_HS, whose columns carry every field of the sample's.
  EXPECT_EQ(dumpDefinitions(gremo), before);
  // Not in the file: the supporting species.
  EXPECT_EQ(As<TDrKtgRsl>(gremo.DrKtgRslMN()->GetElement(0))->DrevPodpur, "");
}

TEST(DefinitionChecksSample, TheSampleDefinitionsAreCheckedAgainstItsCodeLists) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  sources::testing::SampleCopy sample;
  sources::TLesniCelek unit;
  const fs::path zrk = sample.zrkIni(), program = sample.root() / "program";
  unit.Ovr98Factory = [zrk, program] {
    sources::Ovr98Options o;
    o.zrkIni = zrk;
    o.programDirectory = program;
    return std::make_unique<sources::TOvr98>(o);
  };
  unit.PripravMorvik98();  // the form's code lists go to the code-list object
  TCiselGremo& gremo = *CiselGremoOf(&unit);
  NactiTabulkyHS(gremo, unit.RSLNazev(), true);
  ui.ui.messages.clear();
  KontrolaDefinic(unit);
  // Row 2 of the sample names the category "3", which its code list does not hold (10a, 32a, 21c).
  EXPECT_EQ(ui.ui.messages,
            (std::vector<std::string>{"V tabulce kateg. a dřeviny pro HS na řádku 2 kategorie \"3\" není v číselníku kategorií.",
                                      "kontrola provedena"}));
}

// Forks a writer that writes two contents in turn until it is killed at a
// random moment; the file must be one of them whole every time.
void killWriter(const char* file, bool (*write)(const TCiselGremo&, const std::string&),
                std::string (*bytes)(const TCiselGremo&)) {
  auto small = smallDefinitions();
  auto larger = smallDefinitions();
  for (int i = 0; i < 200; ++i) addSpeciesRow(*larger, i + 3, "10:a,21,22,23,24,25,26,27:bc,31,32", "SM,BK,JD");
  const std::string a = bytes(*small), b = bytes(*larger);
  TempDir dir;
  // Kills spread over about two writes, however fast this disk writes.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(write(*larger, dir.path().string()));
  ASSERT_TRUE(write(*small, dir.path().string()));
  const auto twice = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const unsigned spread = static_cast<unsigned>(std::max<std::int64_t>(twice.count(), 1000)) * 3 / 2;
  std::mt19937 random(4321);
  int sawA = 0, sawB = 0;
  for (int kill = 0; kill < 50; ++kill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (bool first = false;; first = !first) write(first ? *small : *larger, dir.path().string());
    }
    ::usleep(std::uniform_int_distribution<unsigned>(100, spread)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string now = fileBytes(dir / file);
    ASSERT_TRUE(now == a || now == b) << file << ", kill " << kill << ": a file of " << now.size() << " bytes";
    (now == a ? sawA : sawB) += 1;
  }
  std::size_t leftovers = 0;
  for (const auto& e : fs::directory_iterator(dir.path())) leftovers += e.path().filename() != file;
  std::printf("%s kills: 50, the smaller file %d times, the larger %d times, %zu unfinished new files left\n", file,
              sawA, sawB, leftovers);
}

TEST(RslFilesKill, AKilledPomWriterLeavesAWholeFile) {
  ScopedRecordingUi ui;
  killWriter(kRslPomFile, &UlozRslPom, &RslPomBytes);
}

TEST(RslFilesKill, AKilledTxtWriterLeavesAWholeFile) {
  ScopedRecordingUi ui;
  killWriter(kRslTxtFile, &UlozRslTxt, &RslTxtBytes);
}

}  // namespace
}  // namespace lhp::seteditor
