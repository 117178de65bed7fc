#pragma once
// Tables of a sample data set described as text (FORMAT.md): reading a
// description file and writing it as a Paradox or dBASE table through our engine.

#include <filesystem>
#include <string>
#include <vector>

#include "engine/value.h"

namespace lhp::samples {

struct TableText {
  std::string fileName;                      // "ETAZ.DB"
  std::vector<engine::FieldDef> fields;
  int keyFieldCount = 0;
  std::vector<std::string> indexes;          // "Vazba;N_Druh_vykonu;ID"
  std::vector<std::vector<engine::Value>> rows;
};

// Reads one description file; throws std::runtime_error naming the file and
// line of the first fault.
TableText ReadTableText(const std::filesystem::path& file);
// Every *.tab file of a directory, in name order.
std::vector<TableText> ReadTableDirectory(const std::filesystem::path& dir);

// The index of a field by name ignoring case; -1 when absent.
int FieldIndex(const TableText& t, const std::string& name);
// Drops a field (and its values) when present.
void DropField(TableText& t, const std::string& name);

// Writes the table into dir (replacing one of the same name), encrypted with
// the password when it is not empty, with its secondary indexes.
void WriteParadoxTable(const std::filesystem::path& dir, const TableText& t, const std::string& password = {});
// Writes the table into dir as a dBASE table (cp1250) through the engine's
// dBASE driver; keys and indexes are not kept (dBASE tables have none).
void WriteDbaseTable(const std::filesystem::path& dir, const TableText& t);

}  // namespace lhp::samples
