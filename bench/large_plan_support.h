#pragma once
// What the benchmarks over generated 1998 plans share: the plan of n
// compartments written once per run, with its management-set definitions,
// and a zrk.ini that binds the data form
// to it without a question, the form's options, and a message counter.
// The including benchmark defines LHP_MAKE_LARGE_PLAN, LHP_MAKE_SAMPLE_RSL and
// LHP_SAMPLE98_SOURCE.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "framework/core/ui_services.h"
#include "sources/ovr98.h"

namespace lhp::bench {

inline const std::filesystem::path& LargePlan(const std::filesystem::path& scratch, int compartments,
                                              int speciesPerLayer) {
  static std::map<std::pair<int, int>, std::filesystem::path> made;
  auto it = made.find({compartments, speciesPerLayer});
  if (it != made.end()) return it->second;
  std::filesystem::path dir = scratch / ("plan" + std::to_string(compartments) + "x" + std::to_string(speciesPerLayer));
  std::string cmd = std::string("'") + LHP_MAKE_LARGE_PLAN + "' '" + LHP_SAMPLE98_SOURCE + "' '" + dir.string() +
                    "' " + std::to_string(compartments) + " " + std::to_string(speciesPerLayer);
  if (std::system(cmd.c_str()) != 0) std::abort();
  // The management-set definitions, which make_sample_rsl writes into the
  // RSL directory of each data set below a directory: one staged there.
  const std::filesystem::path staging = scratch / ("rsl" + std::to_string(compartments));
  std::filesystem::create_directories(staging / "plan" / "source" / "RSL");
  cmd = std::string("'") + LHP_MAKE_SAMPLE_RSL + "' '" + LHP_SAMPLE98_SOURCE + "' '" + staging.string() + "'";
  if (std::system(cmd.c_str()) != 0) std::abort();
  for (const auto& f : std::filesystem::directory_iterator(staging / "plan" / "source" / "RSL"))
    std::filesystem::copy_file(f.path(), dir / "RSL" / f.path().filename(),
                               std::filesystem::copy_options::overwrite_existing);
  std::filesystem::remove_all(staging);
  std::ofstream(dir / "zrk.ini") << "[DATABASE]\nDATA=PATH=" << (dir / "DATA").string() << "\nSORVEL=NE\nCISELNIK="
                                 << (dir / "CISELNIK").string() << "\n";
  return made.emplace(std::make_pair(compartments, speciesPerLayer), dir).first->second;
}

inline sources::Ovr98Options LargePlanFormOptions(const std::filesystem::path& dir) {
  sources::Ovr98Options o;
  o.zrkIni = dir / "zrk.ini";
  o.programDirectory = dir / "program";
  o.program = sources::Ovr98Program::CheckerOrTransfer;
  return o;
}

// Counts the messages without keeping them.
class CountingUi : public UiServices {
 public:
  void ShowMessage(const std::string&) override { ++count; }
  long count = 0;
};

}  // namespace lhp::bench
