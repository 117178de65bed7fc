// Statement texts reach local SQL from data forms and scripts: any text must
// end in success or in an engine error that left every table as it was.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/engine_error.h"
#include "engine/local_sql.h"
#include "engine/paradox/paradox_table.h"
#include "engine/session.h"
#include "engine/table_files.h"
#include "engine/value_util.h"

namespace fs = std::filesystem;
using namespace lhp::engine;

namespace {

using Rows = std::vector<std::vector<Value>>;

const fs::path& pristine() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("lhp-sql-fuzz-" + std::to_string(::getpid()) + "-pristine");
    fs::remove_all(d);
    fs::create_directories(d);
    paradox::CreateOptions o;
    o.keyFieldCount = 1;
    const fs::path t = d / "T.DB";
    paradox::ParadoxTable::create(t,
                                  {{"ID", FieldType::Long, 0}, {"NAZEV", FieldType::Alpha, 12}, {"POZN", FieldType::Memo, 10},
                                   {"PLOCHA", FieldType::Number, 0}},
                                  o);
    {
      // The writer is released at the end of this block, before the index is built and the files
      // are copied.
      auto w = paradox::ParadoxTable::open(t, paradox::OpenMode::ReadWrite);
      w->insert({std::int64_t{1}, std::string("jedna"), std::string(300, 'm'), 1.5});
      w->insert({std::int64_t{2}, std::string("dvě"), std::string("krátká"), Value{}});
      w->insert({std::int64_t{3}, Value{}, Value{}, -2.0});
    }
    paradox::ParadoxTable::createIndex(t, "NAZEV", {1});
    fs::copy_file(fs::path(LHP_SOURCE_DIR) / "tests/data/dbase/P0110.DBF", d / "P0110.DBF");
    return d;
  }();
  return dir;
}

const fs::path& work() {
  static const fs::path dir = fs::temp_directory_path() / ("lhp-sql-fuzz-" + std::to_string(::getpid()) + "-work");
  return dir;
}

// Runs as an exit handler, so removal errors go into ec instead of being thrown.
void removeScratch() {
  std::error_code ec;
  fs::remove_all(work(), ec);
  fs::remove_all(pristine(), ec);
}

void reset() {
  // The old directory goes first, because fs::copy fails on files that already exist and extra
  // files would otherwise stay.
  fs::remove_all(work());
  fs::copy(pristine(), work());
}

// Reads all records into memory in record order, so comparing two results also notices rows that
// changed places.
Rows rowsOf(const fs::path& file) {
  Rows out;
  auto t = openTableFile(file, true, {});
  for (std::int64_t i = 0; i < t->recordCount(); ++i) out.push_back(t->readRecord(i));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;
  const std::string sql(reinterpret_cast<const char*>(data), size);
  // Work without a bound is SQL's own (a recursive query, a huge blob), not
  // a fault of ours.
  const std::string up = toUpperAscii(sql);
  // This is a substring search on the upper-cased text, so 'hexa' inside a literal skips the input
  // just as a call of HEX does.
  for (const char* unbounded : {"RECURSIVE", "BLOB", "PRINTF", "FORMAT", "REPLACE", "CHAR", "HEX", "LIKELY", "SUBSTR"})
    if (up.find(unbounded) != std::string::npos) return 0;
  // reset() comes before atexit so that both static paths are already constructed. Exit work runs
  // in reverse order, so removeScratch can still use them.
  static bool ready = (reset(), std::atexit(removeScratch), true);
  (void)ready;
  const Rows t = rowsOf(work() / "T.DB");
  const Rows p = rowsOf(work() / "P0110.DBF");
  bool changed = false;
  {
    // The session ends with this block, before the tables are read again or replaced.
    Session session;
    Database& db = session.addDatabase("FUZZ");
    db.setParams({"PATH=" + work().string()});
    db.open();
    try {
      // Parameters a and b hold the ID and NAZEV of the second row, so conditions on them can
      // match.
      runLocalSql(session, db, sql, {{"a", std::int64_t{2}}, {"b", std::string("dvě")}, {"c", 0.25}});
      changed = true;  // success: it may have changed the tables
    } catch (const EngineError& e) {
      // A failed rollback aborts at once; other engine errors leave changed false and lead to the
      // row comparison below.
      if (std::string(e.what()).find("could not all be taken back") != std::string::npos) std::abort();
    }
  }
  if (!changed) {
    if (rowsOf(work() / "T.DB") != t || rowsOf(work() / "P0110.DBF") != p) std::abort();
  } else {
    // Only a success pays for a new copy; after a failure the comparison has just shown the same
    // rows.
    reset();
  }
  return 0;
}
