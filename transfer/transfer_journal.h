#pragma once
// The journal of the unit being copied, a text file beside the target's
// tables (PRENOS.JRN in the plan directory). Before a row is written its
// table, ID and parent are appended, so a copy that fails or is killed part
// way can be taken back row by row; a unit that replaces an existing one
// lists the old unit, and "copied" marks the moment the new unit is whole,
// after which the old one is deleted. Whoever opens the transfer next
// finishes what a journal left behind: without the mark it deletes the rows
// listed (the target is as before the unit), with it it deletes the old
// units (the target is as after it). Each line goes to the file in one
// write, so a killed process leaves whole lines and at most a partial last
// one, which is ignored.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "transfer/plan_tree.h"

namespace lhp::transfer {

class TransferJournal {
 public:
  struct Inserted {
    PlanLevel level;
    std::optional<std::int64_t> id;  // none for tables without an ID
    std::int64_t parent;
  };
  struct Replaced {
    PlanLevel level;
    std::int64_t id;
  };
  struct Contents {
    std::vector<Inserted> inserted;
    std::vector<Replaced> replaced;
    bool copied = false;
  };

  explicit TransferJournal(std::filesystem::path planDirectory);
  ~TransferJournal();
  TransferJournal(const TransferJournal&) = delete;
  TransferJournal& operator=(const TransferJournal&) = delete;

  // The journal's file in the plan directory (found ignoring case).
  static std::filesystem::path FileIn(const std::filesystem::path& planDirectory);
  // What a journal left in the directory holds; nullopt when there is none.
  static std::optional<Contents> Read(const std::filesystem::path& planDirectory);

  bool open() const { return fd_ >= 0; }
  // Opens the journal for a unit. Its file is looked for (ignoring case)
  // at the first begin() after construction or findFileAgain(), and the
  // same file serves the units after it.
  void begin();
  void findFileAgain() { file_.clear(); }
  void inserted(PlanLevel level, std::optional<std::int64_t> id, std::int64_t parent);
  void replaces(PlanLevel level, std::int64_t id);
  void copied();
  // Removes the file: the unit counts as it stands.
  void end();
  const Contents& contents() const { return contents_; }

 private:
  void line(std::string text);

  std::filesystem::path dir_;
  std::filesystem::path file_;  // the file begin() opened
  int fd_ = -1;
  Contents contents_;
};

}  // namespace lhp::transfer
