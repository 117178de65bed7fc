// pxlib, in a process of its own, reads every table of the generated sample
// data sets with the values our engine reads.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "base/assert.h"
#include "base/codepage.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

namespace fs = std::filesystem;
using engine::FieldType;
using engine::Value;

using engine::testing::peerDayNumber;
using engine::testing::peerHex;

// The status check is an EXPECT because gtest's ASSERT macros need a function that returns void.
// After a failed run the lines still come back, so callers check the size before they index.
std::vector<std::string> runPeer(const fs::path& table) {
  engine::testing::PeerRun run = engine::testing::runPxlibPeer("dump '" + table.string() + "'");
  EXPECT_EQ(run.status, 0) << table;
  return run.lines;
}

// pxlib's dump of each table, all in one run of the peer: the lines of
// each table's dump by its path.
std::map<std::string, std::vector<std::string>> runPeer(const std::vector<fs::path>& tables) {
  std::string args = "dumps";
  for (const fs::path& t : tables) args += " '" + t.string() + "'";
  engine::testing::PeerRun run = engine::testing::runPxlibPeer(args);
  EXPECT_EQ(run.status, 0);
  std::map<std::string, std::vector<std::string>> dumps;
  std::string table;
  // The variable table names the dump being read: a "table " line opens it, a "status " line
  // closes it, and lines outside such a pair are dropped.
  for (const std::string& line : run.lines) {
    if (line.rfind("table ", 0) == 0) {
      table = line.substr(6);
      // Indexing alone creates the entry, so a table with an empty dump is still found, unlike one
      // the peer never named.
      dumps[table];
    } else if (line.rfind("status ", 0) == 0) {
      EXPECT_EQ(line, "status 0") << table;
      table.clear();
    } else if (!table.empty()) {
      dumps[table].push_back(line);
    }
  }
  return dumps;
}

// Blanks are answered before the switch, since every std::get there expects a value of the field's
// own type.
std::string peerText(const Value& v, FieldType type) {
  // pxlib shows a blank long integer as its lowest value (a blank short as blank).
  if (engine::isNull(v) && type == FieldType::Long) return "-2147483648";
  if (engine::isNull(v)) return "\\N";
  char buf[64];
  switch (type) {
    case FieldType::Alpha: return peerHex(Utf8ToCp1250(std::get<std::string>(v)));
    case FieldType::Short:
    case FieldType::Long: return std::to_string(std::get<std::int64_t>(v));
    case FieldType::Number:
      // Seventeen significant digits tell any two doubles apart, so the text comparison is exact:
      // 0.1 prints as 0.10000000000000001.
      std::snprintf(buf, sizeof buf, "%.17g", std::get<double>(v));
      return buf;
    case FieldType::Date: return std::to_string(peerDayNumber(std::get<engine::Date>(v)));
    case FieldType::Logical: return std::get<bool>(v) ? "1" : "0";
    // Listing these types instead of using a default lets the compiler warn when a new enumerator
    // has no case.
    case FieldType::Currency:
    case FieldType::Time:
    case FieldType::Timestamp:
    case FieldType::AutoInc:
    case FieldType::Bcd:
    case FieldType::Bytes:
    case FieldType::Memo:
    case FieldType::FormattedMemo:
    case FieldType::Blob:
    case FieldType::Graphic:
    case FieldType::Ole: return "?";
  }
  LHP_UNREACHABLE("every enumerator is answered above");
}

// Splits at tabs and keeps empty cells: "a\t\tb" gives three cells and an empty line gives one, so
// the cell count can be held against the field count.
std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

// Walks our table and the peer's dump in step. A failed ASSERT leaves only this function, so the
// caller goes on to the next table.
void expectPeerReadsAsWeDo(const fs::path& file, const std::vector<std::string>& lines, engine::Session& session) {
  engine::Table t(&session);
  t.setDatabaseName(file.parent_path().string());
  t.setTableName(file.filename().string());
  t.open();
  ASSERT_GE(lines.size(), 2u) << file;
  EXPECT_EQ(lines[0], "records " + std::to_string(t.recordCount())) << file;
  EXPECT_EQ(lines[1], "fields " + std::to_string(t.fieldCount())) << file;
  // Rows follow the two count lines and one line for each field: with 5 fields the first row is
  // lines[7].
  std::size_t line = 2 + static_cast<std::size_t>(t.fieldCount());
  for (t.first(); !t.eof(); t.next(), ++line) {
    // Stops before reading past the end when the dump has fewer rows than our table.
    ASSERT_LT(line, lines.size()) << file;
    std::vector<std::string> peer = cells(lines[line]);
    ASSERT_EQ(peer.size(), static_cast<std::size_t>(t.fieldCount())) << file;
    for (int f = 0; f < t.fieldCount(); ++f)
      EXPECT_EQ(peer[static_cast<std::size_t>(f)], peerText(t.value(f), t.fieldDef(f).type))
          << file << " " << t.fieldDef(f).name;
  }
}

TEST(SamplePeer, PxlibReadsEveryTableOfTheSampleWithOurValues) {
  int tables = 0;
  for (const char* variant : {"sample98", "sample98-pre-upgrade", "sample98-encrypted"}) {
    engine::Session session;
    // The password must be known to the session before expectPeerReadsAsWeDo opens an encrypted
    // table.
    session.addPassword("Lesy2001");
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(fs::path(LHP_SAMPLE98_DIR) / variant))
      if (e.path().extension() == ".DB") files.push_back(e.path());
    const auto dumps = runPeer(files);
    for (const fs::path& file : files) {
      // The key is the path string given to the peer, so the peer has to echo it unchanged.
      const auto dump = dumps.find(file.string());
      ASSERT_NE(dump, dumps.end()) << file;
      expectPeerReadsAsWeDo(file, dump->second, session);
      ++tables;
    }
  }
  // Without this check, directories holding no .DB file would pass with nothing compared.
  EXPECT_GT(tables, 0);
}

TEST(SamplePeer, CzechTextsAreStoredInCp1250) {
  fs::path lhc = fs::path(LHP_SAMPLE98_DIR) / "sample98" / "source" / "DATA" / "LHC.DB";
  std::vector<std::string> lines = runPeer(lhc);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines.back().find(peerHex(Utf8ToCp1250("Ukázkový LHC"))), std::string::npos);
  // The escape \xE1 ends before "z" because z is no hex digit; a following letter from a to f
  // would be taken into it.
  EXPECT_NE(testing::fileBytes(lhc).find("Uk\xE1zkov\xFD"), std::string::npos);  // "Ukázkový" in cp1250
}

}  // namespace
}  // namespace lhp::sources
