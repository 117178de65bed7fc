// The bundled sample's GIS tables read by shapelib itself and by our reader
// give the same rows, and zrk.ini's HARVO leads the reader to them.
#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "checker/gis_tables.h"
#include "engine/table.h"
#include "engine/value_util.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;

// Reads P0110.DBF and P0135.DBF along two paths, shapelib and OpenGisRows, and compares the
// results as sorted lists of GisRow. Both paths upper-case the column names and leave null columns
// out, so a null shows up as a missing key, distinct from an empty text. A second test takes the
// table path from zrk.ini and opens both tables through it.
const fs::path kSample = fs::path(LHP_SAMPLE98_DIR) / "sample98";

// One row as column -> value: texts trimmed, numbers as numbers.
struct GisRow {
  std::map<std::string, std::string> texts;
  std::map<std::string, double> numbers;
  friend bool operator==(const GisRow&, const GisRow&) = default;
  friend bool operator<(const GisRow& a, const GisRow& b) {
    return std::tie(a.numbers, a.texts) < std::tie(b.numbers, b.texts);
  }
};

// toupper is undefined for negative values other than EOF, hence the cast through unsigned char.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<GisRow> readByShapelib(const fs::path& file) {
  std::vector<GisRow> out;
  DBFHandle h = DBFOpen(file.c_str(), "rb");
  // A helper that returns a value cannot use ASSERT, so a failed open is recorded here and yields
  // no rows.
  EXPECT_NE(h, nullptr) << file;
  if (!h) return out;
  for (int r = 0; r < DBFGetRecordCount(h); ++r) {
    GisRow row;
    for (int f = 0; f < DBFGetFieldCount(h); ++f) {
      char name[XBASE_FLDNAME_LEN_READ + 1] = {};
      const DBFFieldType type = DBFGetFieldInfo(h, f, name, nullptr, nullptr);
      if (DBFIsAttributeNULL(h, r, f)) continue;
      if (type == FTString)
        row.texts[upper(name)] = engine::trimBlanks(engine::convertCodePage(DBFReadStringAttribute(h, r, f), "CP1250", "UTF-8"));
      else
        row.numbers[upper(name)] = DBFReadDoubleAttribute(h, r, f);
    }
    out.push_back(row);
  }
  DBFClose(h);
  return out;
}

std::vector<GisRow> readByOurReader(const fs::path& file, GisTableKind kind) {
  std::vector<GisRow> out;
  // OpenGisRows serves one odd at a time; numbers it does not open are skipped, and a row lost
  // that way shows up in the comparison with shapelib.
  for (int odd = 0; odd <= 99; ++odd) {
    std::unique_ptr<engine::Table> rows;
    if (OpenGisRows(file, kind, odd, rows) != kGisOk) continue;
    for (rows->first(); !rows->eof(); rows->next()) {
      GisRow row;
      for (const engine::FieldDef& f : rows->fields()) {
        if (rows->isNull(f.name)) continue;
        if (f.type == engine::FieldType::Alpha)
          row.texts[upper(f.name)] = rows->asString(f.name);
        else
          row.numbers[upper(f.name)] = rows->asFloat(f.name);
      }
      out.push_back(row);
    }
  }
  return out;
}

TEST(SampleGis, ShapelibAndOurReaderGiveTheSameRows) {
  for (const auto& [name, kind] : {std::pair{"P0110.DBF", GisTableKind::P0110}, std::pair{"P0135.DBF", GisTableKind::P0135}}) {
    SCOPED_TRACE(name);
    std::vector<GisRow> theirs = readByShapelib(kSample / "GIS" / name);
    std::vector<GisRow> ours = readByOurReader(kSample / "GIS" / name, kind);
    // Without this, two readers that both found nothing would compare equal.
    ASSERT_FALSE(theirs.empty());
    // Shapelib gives rows in file order, ours grouped by odd; sorting both sides makes the
    // comparison independent of order while duplicates still count.
    std::sort(theirs.begin(), theirs.end());
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, theirs);
  }
}

TEST(SampleGis, HarvoNamesThePlotTable) {
  const std::string harvo = IniFile(kSample / "zrk.ini").ReadString("DATABASE", "HARVO", "");
  EXPECT_EQ(harvo, (kSample / "GIS" / "P0110.dbf").string());
  std::unique_ptr<engine::Table> rows;
  EXPECT_EQ(OpenGisRows(harvo, GisTableKind::P0110, 1, rows), kGisOk);
  // HARVO names only P0110, so P0135 is looked for in the same directory.
  EXPECT_EQ(OpenGisRows(fs::path(harvo).parent_path() / "P0135.dbf", GisTableKind::P0135, 1, rows), kGisOk);
}

}  // namespace
}  // namespace lhp::checker
