/*
 * Turns one plain Intervention value into either side of a rewrite: addIntervention makes it an
 * element of the container's set, and TabHsTable::add makes it a row of the table on disk. The
 * other add helpers fill the remaining sets the same way, naming each new element by its position
 * and returning it so that a test can still change it. dumpDefinitions walks the sets back by
 * index in a fixed order, so two containers are compared as two strings. TabHsTable holds its
 * table open just while it adds a row, which leaves the files to the session under test.
 */
#pragma once
// Fixtures of the editor's tests: a code-list container with a small set of
// management-set definitions, a tab_HS table in a private directory, and a
// text dump of the definition sets for comparing them whole.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/session.h"
#include "engine/table.h"
#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/management/management_sets.h"
#include "sources/test_support.h"

namespace lhp::seteditor::testing {

using sources::testing::TempDir;

// Filled by position in braces, so the order of the members is part of the interface: {21, 1, 100,
// 20, 20, 10, 25, 0, ...} gives obmyti 100, obnDoba 20, mzd 20, pocPror 10, pocProb 25 and
// pocMytklid 0. Swapping two of the int members would still compile and silently change the rows
// of the tests.
struct Intervention {
  int cislo = 0;
  int hospZp = 0;
  int obmyti = 0, obnDoba = 0, mzd = 0, pocPror = 0, pocProb = 0, pocMytklid = 0;
  std::string nazev;
  std::string odvoz;
};

// A number that is already in the set is accepted here; the test of a doubled CISLO_HS depends on
// that.
inline TCisHs* addIntervention(TCiselGremo& g, const Intervention& v) {
  auto* e = new TCisHs();
  e->CISLO_HS = v.cislo;
  e->HOSP_ZP = v.hospZp;
  e->OBMYTI = v.obmyti;
  e->OBN_DOBA = v.obnDoba;
  e->MZD = v.mzd;
  e->POC_PROR = v.pocPror;
  e->POC_PROB = v.pocProb;
  e->POC_MYTKLID = v.pocMytklid;
  e->NAZEV_HS = v.nazev;
  e->ODVOZ_TEZ = v.odvoz;
  // Count() is read before the element goes in, hence the + 1: the first element of an empty set
  // is named "1", the next "2".
  e->SetName(std::to_string(g.CisHsMN()->Count() + 1));
  g.CisHsMN()->SetNextElement(e);
  return e;
}

inline TLesTypRsl* addForestTypes(TCiselGremo& g, const std::vector<std::string>& columns) {
  auto* e = new TLesTypRsl();
  // The array must have at least as many cells as columns has entries, as nothing checks it here.
  // Cells past the given ones keep the value the constructor gave them.
  for (std::size_t k = 0; k < columns.size(); ++k) e->SlLesTyp[k] = columns[k];
  e->SetName(std::to_string(g.LesTypRslMN()->Count() + 1));
  g.LesTypRslMN()->SetNextElement(e);
  return e;
}

inline THospSoubRsl* addSetRow(TCiselGremo& g, int cisRad, const std::vector<std::string>& columns) {
  auto* e = new THospSoubRsl();
  // The row number is the caller's and independent of the name, which follows the position in the
  // set.
  e->CisRad1 = cisRad;
  for (std::size_t k = 0; k < columns.size(); ++k) e->SlHospSoub[k] = columns[k];
  e->SetName(std::to_string(g.HospSoubRslMN()->Count() + 1));
  g.HospSoubRslMN()->SetNextElement(e);
  return e;
}

inline TDrKtgRsl* addSpeciesRow(TCiselGremo& g, int cisRadku, const std::string& ktg, const std::string& drev,
                                const std::string& podpur = "") {
  auto* e = new TDrKtgRsl();
  e->CisRadku = cisRadku;
  e->Ktg_ZvlSt = ktg;
  e->ZkrDrev = drev;
  e->DrevPodpur = podpur;
  e->SetName(std::to_string(g.DrKtgRslMN()->Count() + 1));
  g.DrKtgRslMN()->SetNextElement(e);
  return e;
}

// Two interventions, one forest-type row ("1A" in column 0), two
// management-set rows and two species rows.
inline std::unique_ptr<TCiselGremo> smallDefinitions() {
  RegisterForestClasses();
  auto g = std::make_unique<TCiselGremo>();
  addIntervention(*g, {21, 1, 100, 20, 20, 10, 25, 0, "Exponovaná", "1"});
  addIntervention(*g, {43, 2, 110, 30, 25, 10, 30, 0, "Kyselá", "2"});
  addForestTypes(*g, {"1A", "", "3B"});
  addSetRow(*g, 1, {"21", "43"});
  // The blank in the middle keeps 21 in column 2, so code that closes up empty cells shows a
  // difference.
  addSetRow(*g, 2, {"43", "", "21"});
  addSpeciesRow(*g, 1, "10:a,21", "SM,BK");
  addSpeciesRow(*g, 2, "3", "JD");
  return g;
}

// Every row of the four sets that the files carry, one line each.
inline std::string dumpDefinitions(const TCiselGremo& g) {
  std::string out;
  auto join = [](const auto& cells) {
    std::string s;
    // The bar follows every cell, also an empty one, so a value that moved to another column
    // changes the text: "1A", "", "3B" begins the line as 1A||3B|.
    for (const std::string& c : cells) s += c + "|";
    return s;
  };
  // A set that is null is tested before its Count() and gives no lines, the same text as an empty
  // set. The two letters in front of each line keep the sets apart.
  for (int i = 0; g.LesTypRslMN() && i < g.LesTypRslMN()->Count(); ++i)
    out += "LT " + join(As<TLesTypRsl>(g.LesTypRslMN()->GetElement(i))->SlLesTyp) + "\n";
  for (int i = 0; g.HospSoubRslMN() && i < g.HospSoubRslMN()->Count(); ++i) {
    auto* r = As<THospSoubRsl>(g.HospSoubRslMN()->GetElement(i));
    out += "HS " + std::to_string(r->CisRad1) + " " + join(r->SlHospSoub) + "\n";
  }
  for (int i = 0; g.DrKtgRslMN() && i < g.DrKtgRslMN()->Count(); ++i) {
    auto* r = As<TDrKtgRsl>(g.DrKtgRslMN()->GetElement(i));
    // DrevPodpur is not part of the line, so species rows that differ just there dump alike.
    out += "DK " + std::to_string(r->CisRadku) + " " + r->Ktg_ZvlSt + " / " + r->ZkrDrev + "\n";
  }
  for (int i = 0; g.CisHsMN() && i < g.CisHsMN()->Count(); ++i) {
    auto* h = As<TCisHs>(g.CisHsMN()->GetElement(i));
    // The first row of smallDefinitions gives "CH 21 Exponovaná 1 100 20 20 10 25 0 1", HOSP_ZP
    // coming directly after the name.
    out += "CH " + std::to_string(h->CISLO_HS) + " " + h->NAZEV_HS + " " + std::to_string(h->HOSP_ZP) + " " +
           std::to_string(h->OBMYTI) + " " + std::to_string(h->OBN_DOBA) + " " + std::to_string(h->MZD) + " " +
           std::to_string(h->POC_PROR) + " " + std::to_string(h->POC_PROB) + " " + std::to_string(h->POC_MYTKLID) +
           " " + h->ODVOZ_TEZ + "\n";
  }
  return out;
}

// TAB_HS.DB in a private directory with the columns of the 1998 data set.
class TabHsTable {
 public:
  TabHsTable() : table_(&session_) {
    table_.setDatabaseName(dir_.path().string());
    table_.setTableName("TAB_HS.DB");
    // The widths matter to the tests: a NAZEV_HS over 30 characters or a CISLO_HS beyond the range
    // of Short has to be refused. HOSP_ZP and POC_PROB are absent, so a rewrite of this table
    // leaves them out.
    table_.createTable({{"CISLO_HS", engine::FieldType::Short, 0},
                        {"NAZEV_HS", engine::FieldType::Alpha, 30},
                        {"OBMYTI", engine::FieldType::Number, 0},
                        {"OBN_DOBA", engine::FieldType::Number, 0},
                        {"POC_OBNOVY", engine::FieldType::Number, 0},
                        {"POC_PROR", engine::FieldType::Short, 0},
                        {"POC_MYTKLID", engine::FieldType::Short, 0},
                        {"POD_MEL_DR", engine::FieldType::Short, 0},
                        {"ODVOZ_TEZ", engine::FieldType::Alpha, 1}},
                       1);
  }
  // hospZp and pocProb have no column here and are dropped, mzd goes to POD_MEL_DR, and POC_OBNOVY
  // is not set. The table is closed again after the post so that another session can work on the
  // files.
  void add(const Intervention& v) {
    table_.open();
    table_.append();
    table_.setInteger("CISLO_HS", v.cislo);
    table_.setString("NAZEV_HS", v.nazev);
    table_.setInteger("OBMYTI", v.obmyti);
    table_.setInteger("OBN_DOBA", v.obnDoba);
    table_.setInteger("POC_PROR", v.pocPror);
    table_.setInteger("POC_MYTKLID", v.pocMytklid);
    table_.setInteger("POD_MEL_DR", v.mzd);
    table_.setString("ODVOZ_TEZ", v.odvoz);
    table_.post();
    table_.close();
  }
  engine::Session& session() { return session_; }
  engine::Table& table() { return table_; }
  const std::filesystem::path& directory() const { return dir_.path(); }

 private:
  // The order of these members counts: the table is built with a pointer to the session and is
  // destroyed before it, and the directory outlives both.
  TempDir dir_;
  engine::Session session_;
  engine::Table table_;
};

}  // namespace lhp::seteditor::testing
