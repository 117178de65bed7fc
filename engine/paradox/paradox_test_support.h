// Helpers of the Paradox driver's tests: table options, a directory's files, a table's rows.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/paradox/paradox_table.h"

namespace lhp::engine::paradox::testing {

// Options of a new table: keyed on its first fields, in a code page, with a password, of blocks of blockKb KiB.
inline CreateOptions options(int keys, int codePage = 1250, std::string password = "", int blockKb = 4) {
  CreateOptions o;
  o.keyFieldCount = keys;
  o.codePage = codePage;
  o.password = std::move(password);
  o.blockSizeKb = blockKb;
  return o;
}

// The names of the files in a directory, sorted.
inline std::vector<std::string> filesIn(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// Every record of a table, in its order.
inline std::vector<std::vector<Value>> allRows(const std::filesystem::path& db, const std::vector<std::string>& pw = {}) {
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly, pw);
  std::vector<std::vector<Value>> rows;
  for (std::int64_t i = 0; i < t->recordCount(); ++i) rows.push_back(t->readRecord(i));
  return rows;
}

}  // namespace lhp::engine::paradox::testing
