// Every built check over the bundled sample (both its plans) and over its faulty variant:
// the error table must hold exactly the rows the expected-findings files
// list (in any order).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "checker/check_run.h"
#include "checker/error_table.h"
#include "forest/code_lists/code_list.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(LHP_SOURCE_DIR) / "samples";

std::string field(const std::optional<std::string>& v) { return v ? *v : "\\N"; }
std::string field(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : "\\N"; }

// One row as a line of an expected-findings file.
std::string line(const ErrorRow& r) {
  return field(r.CisKont) + "\t" + field(r.Odd) + "\t" + field(r.Dil) + "\t" + field(r.Por) + "\t" + field(r.Skup) +
         "\t" + field(r.Etaz) + "\t" + r.Poznamka;
}

// The lines of one expected-findings file (comments and empty lines left out).
std::vector<std::string> expectedLines(const fs::path& file) {
  std::vector<std::string> out;
  std::ifstream in(file);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (l.empty() || l[0] == '#') continue;
    out.push_back(l);
  }
  return out;
}

// Confirms every chooser on the directory it opens on: the GIS tables are
// found where zrk.ini's HARVO names them, as a user would accept it.
class ConfirmingChooser : public sources::DirectoryChooser {
 public:
  ConfirmingChooser() : previous_(sources::SetChooser(this)) {}
  ~ConfirmingChooser() override { sources::SetChooser(previous_); }
  std::string Choose(const sources::ChooserRequest& request) override { return request.startDirectory; }

 private:
  sources::DirectoryChooser* previous_;
};

enum class Plan { Source, Target };

// Runs every built check over one plan of a copy of the variant.
std::vector<std::string> runAllChecks(const std::string& variant, Plan plan = Plan::Source) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  ConfirmingChooser chooser;
  ScopedForestMessages messages;
  sources::testing::SampleCopy sample(variant);
  {
    IniFile zrk(sample.zrkIni());
    const fs::path data = plan == Plan::Source ? sample.sourceData() : sample.targetData();
    zrk.WriteString("DATABASE", "DATA", "PATH=" + data.string());
    zrk.Save();
  }
  sources::NeptatSeNaAdresar = true;
  sources::Ovr98Options o;
  o.zrkIni = sample.zrkIni();
  o.programDirectory = sample.root() / "program";
  o.program = sources::Ovr98Program::CheckerOrTransfer;
  sources::TOvr98 form(o);
  EXPECT_EQ(form.Status(), sources::Ovr98Status::Open);
  engine::Table errors;
  CheckEngine engine;
  sources::TLesniCelek unit;
  // ORP.DB and KU6.DB come with the program, beside it; here the sample's code lists stand in.
  unit.Ciselnik()->SetDirectory(sample.codeLists());
  ProvedKontroly(unit, form, errors, TMnozinaKontrol::All(), engine);
  errors.close();
  sources::NeptatSeNaAdresar = false;
  std::vector<std::string> out;
  for (const ErrorRow& r : readErrorTable(form.PlanDirectory())) out.push_back(line(r));
  return out;
}

// Compares as multisets and prints what is missing and what is not expected
// in the files' own form, ready to be pasted.
void compare(std::vector<std::string> got, std::vector<std::string> expected) {
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> missing, unexpected;
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
  std::set_difference(got.begin(), got.end(), expected.begin(), expected.end(), std::back_inserter(unexpected));
  std::string report;
  for (const auto& l : missing) report += "missing:    " + l + "\n";
  for (const auto& l : unexpected) report += "unexpected: " + l + "\n";
  EXPECT_TRUE(missing.empty() && unexpected.empty()) << report;
}

TEST(BundledSample, GivesTheRowsOfItsDocumentedFaults) {
  compare(runAllChecks("sample98"), expectedLines(kSamples / "sample98" / "expected_findings.tsv"));
}

// The target plan carries none of the source's deliberate faults.
TEST(BundledSample, TheTargetPlanGivesTheRowsOfItsGisTables) {
  compare(runAllChecks("sample98", Plan::Target),
          expectedLines(kSamples / "sample98" / "expected_target_findings.tsv"));
}

TEST(FaultySample, GivesThePlantedRows) {
  std::vector<std::string> expected = expectedLines(kSamples / "sample98" / "expected_findings.tsv");
  std::set<fs::path> groups;
  for (const auto& e : fs::directory_iterator(kSamples / "faulty98")) {
    if (e.is_directory()) groups.insert(e.path());
  }
  for (const fs::path& g : groups) {
    for (std::string& l : expectedLines(g / "expected.tsv")) expected.push_back(std::move(l));
  }
  compare(runAllChecks("sample98-faulty"), expected);
}

}  // namespace
}  // namespace lhp::checker
