// The bundled sample's source transferred into an empty target gives, under
// every built check, the findings the source gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "checker/check_run.h"
#include "checker/error_table.h"
#include "forest/code_lists/code_list.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/forest_unit.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"
#include "transfer/transfer_engine.h"
#include "transfer/transfer_test_support.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;
using sources::testing::SampleCopy;

// An absent value prints as \N, so it stays distinct from an empty string, which prints as nothing
// between its tabs.
std::string field(const std::optional<std::string>& v) { return v ? *v : "\\N"; }
std::string field(const std::optional<std::int32_t>& v) { return v ? std::to_string(*v) : "\\N"; }

// Joins a finding into one tab-separated string, so that sorting and comparing take in all of
// these columns at once. Two findings that differ in a single column are different lines.
std::string line(const checker::ErrorRow& r) {
  return field(r.CisKont) + "\t" + field(r.Odd) + "\t" + field(r.Dil) + "\t" + field(r.Por) + "\t" + field(r.Skup) +
         "\t" + field(r.Etaz) + "\t" + r.Poznamka;
}

// Confirms every chooser on the directory it opens on.
class ConfirmingChooser : public sources::DirectoryChooser {
 public:
  // SetChooser hands back the chooser that was in place; the destructor puts it back, so the
  // replacement lasts only for the enclosing scope.
  ConfirmingChooser() : previous_(sources::SetChooser(this)) {}
  ~ConfirmingChooser() override { sources::SetChooser(previous_); }
  std::string Choose(const sources::ChooserRequest& request) override { return request.startDirectory; }

 private:
  sources::DirectoryChooser* previous_;
};

// Every built check over the plan directory of the copy; the rows found, sorted.
std::vector<std::string> check(const SampleCopy& sample, const fs::path& data) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  ConfirmingChooser chooser;
  ScopedForestMessages messages;
  {
    // Saved before the form below is built, in a scope of its own so that the ini object is gone
    // by then.
    IniFile zrk(sample.zrkIni());
    zrk.WriteString("DATABASE", "DATA", "PATH=" + data.string());
    zrk.Save();
  }
  sources::NeptatSeNaAdresar = true;
  sources::TOvr98 form(transfer::testing::FormOptions(sample));
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_EQ(form.Status(), sources::Ovr98Status::Open);
  engine::Table errors;
  checker::CheckEngine engine;
  sources::TLesniCelek unit;
  unit.Ciselnik()->SetDirectory(sample.codeLists());
  checker::ProvedKontroly(unit, form, errors, checker::TMnozinaKontrol::All(), engine);
  // Closed before readErrorTable reads the rows back from the plan directory.
  errors.close();
  sources::NeptatSeNaAdresar = false;
  std::vector<std::string> out;
  for (const checker::ErrorRow& r : checker::readErrorTable(form.PlanDirectory())) out.push_back(line(r));
  // Sorting takes the order of the rows out of the comparison. Duplicates stay, so the number of
  // equal findings must match too.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(TransferThenCheck, AnEmptyTargetFilledFromTheSourceGivesTheSourcesFindings) {
  // The expected findings come from a copy of their own, so this check's settings and results stay
  // out of the copy used for the transfer.
  SampleCopy checked;
  const std::vector<std::string> expected = check(checked, checked.sourceData());
  // Without any findings, two empty lists would compare equal and the test would prove nothing.
  ASSERT_FALSE(expected.empty());

  // The target: the source's unit header and tables, with no units.
  SampleCopy sample;
  fs::remove_all(sample.targetData());
  fs::copy(sample.sourceData(), sample.targetData(), fs::copy_options::recursive);
  {
    // This scope ends before check() opens the target again, so the transfer's forms and engine
    // are destroyed by then.
    ScopedRecordingUi ui;
    ScopedScriptedQuestions questions;
    transfer::testing::Forms forms(sample);
    transfer::testing::EmptyUnits(*forms.target);
    transfer::testing::ScriptedDialog dialog;
    transfer::TransferEngine engine(*forms.source, *forms.target, dialog);
    engine.KopirujVse();
    EXPECT_TRUE(dialog.asked.empty());
  }
  EXPECT_EQ(check(sample, sample.targetData()), expected);
}

}  // namespace
}  // namespace lhp
