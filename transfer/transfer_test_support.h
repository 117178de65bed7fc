#pragma once
// Helpers of the transfer's tests: a copy of the bundled sample with the
// target and source forms open on it, a scripted conflict dialog, and
// readers that dump and count the plan tables of either side.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "sources/ovr98.h"
#include "sources/test_support.h"
#include "transfer/plan_tree.h"
#include "transfer/transfer_engine.h"

namespace lhp::transfer::testing {

using sources::testing::SampleCopy;

// Answers from a script; once it is used up, the dialog is closed undecided.
// It keeps the box's text and turns "ZD" into "D" when shown, as the dialog does.
class ScriptedDialog : public ConflictDialog {
 public:
  struct Step {
    std::string answer;
    std::string designation;
  };
  bool Ask(const ConflictQuestion& question) override {
    asked.push_back(question);
    Odpoved = Odpoved == "ZD" ? "D" : "Z";
    if (script.empty()) return false;
    const Step s = script.front();
    script.pop_front();
    if (s.answer == "D") box = s.designation;
    Odpoved = s.answer;
    return true;
  }
  std::string Designation() const override { return box; }
  std::deque<Step> script;
  std::vector<ConflictQuestion> asked;
  std::string box;
  std::vector<std::string> labels() const {
    std::vector<std::string> l;
    for (const auto& q : asked) l.push_back(q.Label1);
    return l;
  }
};

template <class Copy>
sources::Ovr98Options FormOptions(const Copy& s) {
  sources::Ovr98Options o;
  o.zrkIni = s.zrkIni();
  o.programDirectory = s.root() / "program";
  o.program = sources::Ovr98Program::CheckerOrTransfer;
  return o;
}

// The target form first, then the source form, as the program makes them.
struct Forms {
  template <class Copy>
  explicit Forms(const Copy& s) {
    sources::CtiZdrojovaData = false;
    sources::NeptatSeNaAdresar = true;
    target = std::make_unique<sources::TOvr98>(FormOptions(s));
    sources::CtiZdrojovaData = true;
    source = std::make_unique<sources::TOvr98>(FormOptions(s));
    sources::CtiZdrojovaData = false;
    sources::NeptatSeNaAdresar = false;
  }
  std::unique_ptr<sources::TOvr98> target, source;
};

// Every row of a level's table: its values by upper-cased field name.
using Row = std::map<std::string, std::string>;
inline std::vector<Row> Rows(sources::TOvr98& form, PlanLevel level) {
  std::vector<Row> rows;
  engine::Table& c = Component(form, level);
  if (!c.active()) return rows;
  engine::Table t(&form.Session());
  t.setDatabaseName(c.databaseName());
  t.setTableName(c.tableName());
  t.setReadOnly(true);
  t.open();
  // Another program may have written the file since this session read it.
  t.refresh();
  for (t.first(); !t.eof(); t.next()) {
    Row r;
    for (int i = 0; i < t.fieldCount(); ++i) r[UpperCaseAscii(t.fieldDef(i).name)] = t.asString(t.fieldDef(i).name);
    rows.push_back(std::move(r));
  }
  return rows;
}

inline std::map<PlanLevel, std::size_t> Counts(sources::TOvr98& form) {
  std::map<PlanLevel, std::size_t> n;
  for (int i = 0; i < kPlanLevelCount; ++i) n[static_cast<PlanLevel>(i)] = Rows(form, static_cast<PlanLevel>(i)).size();
  return n;
}

// Rows whose VAZBA names no row of their parent table, "table:VAZBA" each.
inline std::vector<std::string> Orphans(sources::TOvr98& form) {
  std::vector<std::string> out;
  for (int i = 0; i < kPlanLevelCount; ++i) {
    const auto level = static_cast<PlanLevel>(i);
    const auto parent = Info(level).parent;
    if (!parent) continue;
    std::set<std::string> ids;
    for (const Row& r : Rows(form, *parent)) ids.insert(r.at("ID"));
    for (const Row& r : Rows(form, level)) {
      if (!ids.count(r.at("VAZBA"))) out.push_back(std::string(Info(level).stem) + ":" + r.at("VAZBA"));
    }
  }
  return out;
}

// IDs used twice in a table, "table:ID" each.
inline std::vector<std::string> DuplicateIds(sources::TOvr98& form) {
  std::vector<std::string> out;
  for (int i = 0; i < kPlanLevelCount; ++i) {
    const auto level = static_cast<PlanLevel>(i);
    std::set<std::string> seen;
    for (const Row& r : Rows(form, level)) {
      auto id = r.find("ID");
      if (id == r.end()) continue;
      if (!seen.insert(id->second).second) out.push_back(std::string(Info(level).stem) + ":" + id->second);
    }
  }
  return out;
}

// A unit's subtree as text without identifiers and links, children sorted:
// equal texts mean equal units wherever their rows are numbered.
inline std::string DumpUnit(sources::TOvr98& form, PlanLevel level, const std::string& id,
                            std::map<PlanLevel, std::vector<Row>>& cache) {
  auto rowsOf = [&](PlanLevel l) -> const std::vector<Row>& {
    auto it = cache.find(l);
    if (it == cache.end()) it = cache.emplace(l, Rows(form, l)).first;
    return it->second;
  };
  std::string self;
  for (const Row& r : rowsOf(level)) {
    if (r.count("ID") && r.at("ID") == id) {
      for (const auto& [k, v] : r) {
        if (k != "ID" && k != "VAZBA") self += k + "=" + v + ";";
      }
    }
  }
  std::vector<std::string> parts;
  for (PlanLevel child : Children(level)) {
    for (const Row& r : rowsOf(child)) {
      if (r.at("VAZBA") != id) continue;
      if (r.count("ID")) {
        parts.push_back(std::string(Info(child).stem) + "{" + DumpUnit(form, child, r.at("ID"), cache) + "}");
      } else {
        std::string leaf;
        for (const auto& [k, v] : r) {
          if (k != "VAZBA") leaf += k + "=" + v + ";";
        }
        parts.push_back(std::string(Info(child).stem) + "{" + leaf + "}");
      }
    }
  }
  std::sort(parts.begin(), parts.end());
  for (const auto& p : parts) self += p;
  return self;
}

// Every compartment of the form by its number, dumped.
inline std::map<std::string, std::string> DumpPlan(sources::TOvr98& form) {
  std::map<PlanLevel, std::vector<Row>> cache;
  std::map<std::string, std::string> out;
  for (const Row& r : Rows(form, PlanLevel::Oddeleni)) {
    out[r.at("ODD")] += DumpUnit(form, PlanLevel::Oddeleni, r.at("ID"), cache) + "|";
  }
  return out;
}

// Removes every row of the plan's unit tables; the header LHC.DB stays.
inline void EmptyUnits(sources::TOvr98& form) {
  for (int i = kPlanLevelCount - 1; i >= 0; --i) {
    engine::Table& c = Component(form, static_cast<PlanLevel>(i));
    if (!c.active()) continue;
    engine::Table t(&form.Session());
    t.setDatabaseName(c.databaseName());
    t.setTableName(c.tableName());
    t.open();
    while (!t.isEmpty()) {
      t.first();
      t.remove();
    }
    t.flushBuffers();
  }
}

#ifdef LHP_MAKE_LARGE_PLAN
// A generated plan of n compartments as the source, and the same plan with
// its unit tables emptied (the unit header kept) as the target, in the
// layout of the sample copies (zrk.ini binding both).
class GeneratedPair {
 public:
  explicit GeneratedPair(int compartments) {
    namespace fs = std::filesystem;
    const fs::path gen = dir_.path() / "generated";
    const std::string cmd = std::string("'") + LHP_MAKE_LARGE_PLAN + "' '" + LHP_SAMPLE98_SOURCE + "' '" +
                            gen.string() + "' " + std::to_string(compartments) + " 3 >/dev/null";
    if (std::system(cmd.c_str()) != 0) throw std::runtime_error("make_large_plan failed");
    for (const char* side : {"source", "target"}) {
      fs::create_directories(root() / side);
      fs::copy(gen / "DATA", root() / side / "DATA", fs::copy_options::recursive);
      fs::copy(gen / "RSL", root() / side / "RSL", fs::copy_options::recursive);
    }
    fs::copy(gen / "CISELNIK", root() / "CISELNIK", fs::copy_options::recursive);
    if (fs::exists(gen / "program")) fs::copy(gen / "program", root() / "program", fs::copy_options::recursive);
    fs::remove_all(gen);
    std::ofstream(zrkIni()) << "[DATABASE]\nDATA=PATH=" << (root() / "target" / "DATA").string()
                            << "\nDataNacist=PATH=" << (root() / "source" / "DATA").string()
                            << "\nSORVEL=NE\nCISELNIK=" << (root() / "CISELNIK").string() << "\n";
    Forms forms(*this);
    EmptyUnits(*forms.target);
  }
  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path zrkIni() const { return root() / "zrk.ini"; }
  std::filesystem::path targetData() const { return root() / "target" / "DATA"; }
  std::filesystem::path sourceData() const { return root() / "source" / "DATA"; }

 private:
  sources::testing::TempDir dir_;
};
#endif

}  // namespace lhp::transfer::testing
