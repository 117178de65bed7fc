#pragma once
// A small compartment with one element of each area kind, a GIS plot table
// P0110 written for it as a dBASE file, and a run of the GIS area checks
// over it.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/built_checks.h"
#include "checker/check_engine.h"
#include "checker/error_table.h"
#include "checker/gis_fixture_test.h"
#include "checker/gis_tables.h"
#include "checker/plan_fixture_test.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/test_support.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "sources/settings.h"

namespace lhp::checker::testing {


// A P0110 row: texts by column, converted to the column's type ("" is null).
using Cells = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The plot table's columns, keys wide enough for padded texts.
inline GisCol widened(GisCol c, int width) {
  c.width = width;
  return c;
}
inline const GisCol& kPlotOdd = kOddeleni;
inline const GisCol kPlotDil = widened(kDilec, 3);
inline const GisCol kPlotPor = widened(kPorost, 3);
inline const GisCol kPlotSkup = widened(kSkupina, 5);
inline const GisCol kPlotCislo = widened(kCislo, 6);
inline const GisCol& kPlotPlocha = kPlocha;
inline const GisCol& kPlotVymera = kVymera;

inline GisCol textColumn(const char* name) { return {name, FTString, 12}; }
inline GisCol wholeColumn(const char* name) { return {name, FTInteger, 10}; }

// Compartment 7, sub-compartment A, stand a with other area 3, other land
// 4, unstocked land 5 and group 1, each of 1 ha (P0, area, official area)
// and quality 1; a P0110 table in its own directory, found through HARVO
// without the chooser, and an error table.
class GisPlan : public PlanStand {
 public:
  GisPlan() {
    ost = add<TOstatni>(por->OstatniMN(), "3");
    ost->SetOST(3);
    jp = add<TJinyPozemek>(por->JinyPozemekMN(), "4");
    jp->SetJP(4);
    bzl = add<TBezlesi>(por->BezlesiMN(), "5");
    bzl->SetBZL(5);
    psk = add<TPorostniSkupina>(por->PorostniSkupinaMN(), "1");
    psk->SetPSK("1");
    for (TLesniPlosnyPrvek* e : areas()) {
      e->SetPlocha0(1.0);
      e->SetPlocha(1.0);
      e->SetVymera(1.0);
      e->SetKVAL_P(1);
    }
    zrk = gis.path() / "zrk.ini";
    sources::ZrkSettings(zrk).Write(std::string(kHarvoKey), (gis.path() / "P0110.dbf").string());
  }

  std::vector<TLesniPlosnyPrvek*> areas() const { return {psk, ost, jp, bzl}; }

  void writeP0110(const std::vector<GisCol>& columns, const std::vector<Cells>& rows) const {
    writeDbf(gis.path() / "P0110.DBF", columns, rows);
  }
  // ODDELENI, DILEC, POROST, SKUPINA, CISLO, PLOCHA, VYMERA, then `extra`.
  void writeP0110With(const std::vector<GisCol>& extra, const std::vector<Cells>& rows) const {
    std::vector<GisCol> columns{kPlotOdd, kPlotDil, kPlotPor, kPlotSkup, kPlotCislo, kPlotPlocha, kPlotVymera};
    columns.insert(columns.end(), extra.begin(), extra.end());
    std::vector<Cells> full = rows;
    for (Cells& r : full) r.resize(columns.size());
    writeP0110(columns, full);
  }

  // Runs the GIS area checks with the numbers given in the set; the rows written.
  std::vector<ErrorRow> check(std::initializer_list<int> numbers) {
    CheckTable t;
    addGisAreaChecks(t);
    CheckEngine engine(t);
    engine.zrkIni = zrk;
    engine.PrvniHledaniP0110 = false;
    TMnozinaKontrol set;
    for (int n : numbers) set.include(n);
    engine.KontrolujOddeleni(*odd, table, set);
    return rows();
  }
  // The same as "number text" lines.
  Texts texts(std::initializer_list<int> numbers) {
    Texts out;
    for (const ErrorRow& r : check(numbers)) out.push_back(std::to_string(r.CisKont.value_or(-1)) + " " + r.Poznamka);
    return out;
  }

  ScopedRecordingUi ui;
  ScopedScriptedQuestions questions;
  engine::testing::TempDir gis;
  std::filesystem::path zrk;
  TOstatni* ost = nullptr;
  TJinyPozemek* jp = nullptr;
  TBezlesi* bzl = nullptr;
  TPorostniSkupina* psk = nullptr;
};

// One row for every element of the plan: group 1, other area 3, other land 4, unstocked land 5.
inline std::vector<Cells> rowsOfEveryElement(const Cells& extra = {}) {
  std::vector<Cells> rows;
  for (const char* key : {"1", "3", "4", "5"}) {
    Cells r{"7", "A", "a", key, std::string("1") + key, "1.0", "1.0"};
    r.insert(r.end(), extra.begin(), extra.end());
    rows.push_back(r);
  }
  return rows;
}

inline Texts sorted(Texts t) {
  std::sort(t.begin(), t.end());
  return t;
}

}  // namespace lhp::checker::testing
