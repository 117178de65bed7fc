#pragma once
// dBASE fixtures of the GIS tables for the checker's tests: a table written
// through shapelib from cells given as the GIS would store them.

#include <gtest/gtest.h>
#include <shapefil.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/value_util.h"

namespace lhp::checker::testing {

// A column of a fixture table: name, shapelib type, width, decimals.
struct GisCol {
  std::string name;
  DBFFieldType type;
  int width;
  int decimals = 0;
};

// Writes a dBASE table through shapelib (cp1250 unless another code page
// is named); text cells are UTF-8, number cells decimal texts, an empty
// cell stays blank.
inline void writeDbf(const std::filesystem::path& file, const std::vector<GisCol>& cols,
                     const std::vector<std::vector<std::string>>& rows, const char* codePage = "LDID/200") {
  // shapelib names the file it creates "<stem>.dbf"; the fixture's name is put in place afterwards.
  const std::filesystem::path made = file.parent_path() / (file.stem().string() + ".fixture.dbf");
  DBFHandle h = DBFCreateEx(made.c_str(), codePage);
  ASSERT_NE(h, nullptr) << file;
  for (const GisCol& c : cols) ASSERT_GE(DBFAddField(h, c.name.c_str(), c.type, c.width, c.decimals), 0) << c.name;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (std::size_t i = 0; i < cols.size(); ++i) {
      const std::string& v = rows[r].at(i);
      const int rec = static_cast<int>(r), fld = static_cast<int>(i);
      if (v.empty()) {
        DBFWriteNULLAttribute(h, rec, fld);
      } else if (cols[i].type == FTString) {
        DBFWriteStringAttribute(h, rec, fld, engine::convertCodePage(v, "UTF-8", "CP1250").c_str());
      } else {
        DBFWriteDoubleAttribute(h, rec, fld, std::atof(v.c_str()));
      }
    }
  }
  DBFClose(h);
  std::filesystem::rename(made, file);
}

inline const GisCol kOddeleni{"ODDELENI", FTInteger, 4};
inline const GisCol kDilec{"DILEC", FTString, 2};
inline const GisCol kPorost{"POROST", FTString, 2};
inline const GisCol kSkupina{"SKUPINA", FTString, 3};
inline const GisCol kCislo{"CISLO", FTString, 8};
inline const GisCol kPlocha{"PLOCHA", FTDouble, 12, 4};
inline const GisCol kVymera{"VYMERA", FTDouble, 12, 4};
inline const GisCol kKodSrf{"KOD_SRF", FTInteger, 6};
inline const GisCol kProcento{"PROCENTO", FTDouble, 6, 1};

}  // namespace lhp::checker::testing
