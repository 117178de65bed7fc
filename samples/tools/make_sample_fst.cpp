// Writes the bundled sample plan as an exchange-standard directory (*.FST,
// cp852, CR LF) from the same text description the 1998 data set is made of.
//
//   make_sample_fst <description dir> <output dir>
//
// The output dir receives PP.FST (one row per species row; a layer without
// species gives one row with an empty DR_ZKR), BZL.FST, JP.FST, LHC.FST,
// and KATALOG.FST ("2000"). What the exchange standard does not carry is
// listed in FORMAT.md.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "tools/sample_tables.h"

namespace fs = std::filesystem;
using lhp::samples::TableText;

namespace {

// The text of a value as the exchange standard writes it: numbers with a
// decimal point and no trailing zeros, blanks for nothing.
std::string text(const lhp::engine::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) {
    char buf[64];
    // Ten significant digits hide binary rounding noise: 0.1 + 0.2 prints as 0.3, 12.50 as 12.5
    // and 3.0 as 3, the same text an integer 3 gives.
    std::snprintf(buf, sizeof buf, "%.10g", *d);
    return buf;
  }
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* b = std::get_if<bool>(&v)) return *b ? "T" : "F";
  // A value holding none of the four types becomes empty text, and so an empty cell.
  return {};
}

// A view of one table that does not own it: the TableText must outlive it and stay where it is. A
// null t marks a table that was not found; size() and where() accept that, at() needs t set.
struct Table {
  const TableText* t = nullptr;
  std::string at(std::size_t row, const std::string& column) const {
    int i = lhp::samples::FieldIndex(*t, column);
    // An unknown column or a row past the end reads as empty text instead of failing, so a
    // misspelt column name shows up only as blank cells.
    if (i < 0 || row >= t->rows.size()) return {};
    return text(t->rows[row][static_cast<std::size_t>(i)]);
  }
  std::size_t size() const { return t ? t->rows.size() : 0; }
  // The rows whose column holds the value, in table order.
  std::vector<std::size_t> where(const std::string& column, const std::string& value) const {
    // Cells are compared in their text form, so an integer 7 and a floating 7.0 both match "7".
    // Each call scans the whole table.
    std::vector<std::size_t> out;
    for (std::size_t r = 0; r < size(); ++r)
      if (at(r, column) == value) out.push_back(r);
    return out;
  }
};

// Collects the rows in memory, because the file states their number ahead of them; nothing reaches
// the disk before write().
class FstWriter {
 public:
  FstWriter(const fs::path& file, std::vector<std::string> columns) : file_(file), columns_(std::move(columns)) {}
  void row(const std::map<std::string, std::string>& values) {
    std::string line;
    // The column list alone decides order and content: a column without a value leaves an empty
    // cell, a value without a column is dropped. Columns A, B, C with A=1 and C=3 give "1||3".
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      if (i) line += '|';
      auto it = values.find(columns_[i]);
      if (it != values.end()) line += it->second;
    }
    rows_.push_back(line);
  }
  void write() const {
    // The first two lines hold the characters used inside the rows: '|' between cells, ',' between
    // the entries of a list cell. The column count and names follow, then the row count and the
    // rows.
    std::string out = "|\r\n,\r\n" + std::to_string(columns_.size()) + "\r\n";
    for (const std::string& c : columns_) out += c + "\r\n";
    out += std::to_string(rows_.size()) + "\r\n";
    for (const std::string& r : rows_) out += lhp::Utf8ToCp852(r) + "\r\n";
    // Binary mode keeps the CR LF pairs as they were built on every platform.
    std::ofstream f(file_, std::ios::binary | std::ios::trunc);
    f.write(out.data(), static_cast<std::streamsize>(out.size()));
    // A file that could not be opened is caught here too, since writing to an unopened stream sets
    // its failure state.
    if (!f) throw std::runtime_error("cannot write " + file_.string());
  }

 private:
  fs::path file_;
  std::vector<std::string> columns_;
  std::vector<std::string> rows_;
};

// The order here is the column order of PP.FST. Each name needs a key of exactly the same spelling
// in the maps writeSample fills, or its column stays empty.
const std::vector<std::string> kPP = {
    "LHC_KOD",  "ODD",     "DIL",     "POR",      "PSK",       "ETAZ",     "DR_ZKR",     "SDR_POR",  "PAS_OHR",
    "OLH",      "KAT_SPEC", "LES_OBL", "ZVL_STATUT", "MAJ_KOD",  "MAJ_DRUH", "KATEGORIE",  "ORG_UROVEN", "POR_TEXT",
    "PSK_P0",   "PSK_V",   "PSK_P",   "SLT",      "LT",        "TER_TYP",  "PRIB_VZD",   "HOSP_ZP",  "DAN",
    "KVAL_P",   "KU_KOD",  "LES_URAD", "PSK_TEXT", "ETAZ_PS",  "ETAZ_PP",  "HS",         "OBMYTI",   "OBN_DOBA",
    "POC_OBNOVY", "VEK",   "ZAKM",    "MZD",      "HOSP_TV",   "TO_ZPUSOB", "ZAST",      "TLOUSTKA", "VYSKA",
    "BON_A",    "BON_R",   "DR_ZAS_TAB", "DR_ZAS_HA", "DR_ZAS_CEL", "PROC_SOUS", "GEN_KLAS", "DR_PUVOD", "IMISE",
    "VYB_STR",  "DR_KVAL", "POSKOZ_D", "POSKOZ_R"};
const std::vector<std::string> kLand = {"ODD", "DIL", "POR", "MAJ_KOD", "MAJ_DRUH", "KU_KOD", "LES_URAD", "KVAL_P"};

// Walks the source plan from ODDELENI down to DREVINA, matching each child's Vazba with its
// parent's id. A child whose parent is not found is never reached and appears in no output file.
void writeSample(const fs::path& description, const fs::path& out) {
  std::vector<TableText> tables = lhp::samples::ReadTableDirectory(description / "source" / "DATA");
  std::map<std::string, Table> by;
  // Upper-case keys make the lookups below independent of the case of the file names. The pointers
  // lead into tables, which must not be changed from here on.
  for (const TableText& t : tables) by[lhp::UpperCaseAscii(t.fileName)].t = &t;
  auto table = [&](const char* name) -> const Table& {
    // For an absent name the map inserts an entry with a null t, which the next line turns into an
    // error. References to map entries survive such insertions, so the ones returned earlier stay
    // valid.
    const Table& t = by[name];
    if (!t.t) throw std::runtime_error(std::string("the sample has no ") + name);
    return t;
  };
  const Table& lhc = table("LHC.DB");
  const Table& odd = table("ODDELENI.DB");
  const Table& dil = table("DILEC.DB");
  const Table& por = table("POROST.DB");
  const Table& ps = table("PS.DB");
  const Table& etaz = table("ETAZ.DB");
  const Table& drev = table("DREVINA.DB");
  const Table& posk = table("POSKOZ.DB");
  const Table& prekryv = table("PREKRYV.DB");
  const Table& zvl = table("ZVLST.DB");
  const Table& psPozn = table("PS_POZN.DB");
  const Table& porPozn = table("POR_POZN.DB");
  const Table& bzl = table("BEZLESI.DB");
  const Table& jp = table("JINE_POZ.DB");

  // All the lookups are done by now, so a missing table stops the run before anything is created.
  fs::create_directories(out);
  const std::string lhcKod = lhc.at(0, "LHC_KOD");

  FstWriter header(out / "LHC.FST", {"LHC_KOD", "LHC_NAZ", "LHP_OD", "LHP_DO", "ETAT_TO", "ETAT_TV", "ETAT_TVYB",
                                     "LHP_Z_OD", "LHP_Z_DO", "LHP_Z_TAX", "LHP_TAX", "TEZ_PROC", "NOR_PAS",
                                     "LHC_PN_PRO", "LHC_IND", "LHC_MAX", "LHP_LIC"});
  std::map<std::string, std::string> h;
  for (const char* c : {"LHC_KOD", "LHC_NAZ", "LHP_OD", "LHP_DO", "ETAT_TO", "ETAT_TV", "ETAT_TVYB", "LHP_Z_OD",
                        "LHP_Z_DO", "LHP_Z_TAX", "LHP_TAX", "TEZ_PROC", "NOR_PAS", "LHC_PN_PRO", "LHC_IND", "LHC_MAX",
                        "LHP_LIC"})
    h[c] = lhc.at(0, c);
  header.row(h);
  header.write();

  FstWriter pp(out / "PP.FST", kPP);
  std::vector<std::string> bzlColumns = kLand, jpColumns = kLand;
  for (const char* c : {"BZL", "BZL_P0", "BZL_P", "BZL_V", "BZL_VYUZ", "BZL_DRUH"}) bzlColumns.push_back(c);
  for (const char* c : {"JP", "JP_P0", "JP_P", "JP_V", "JP_VYUZ", "JP_DRUH", "JP_PUPFL", "DRUH_POZ"}) jpColumns.push_back(c);
  FstWriter bz(out / "BZL.FST", bzlColumns);
  FstWriter jz(out / "JP.FST", jpColumns);

  for (std::size_t o = 0; o < odd.size(); ++o) {
    const std::string oddId = odd.at(o, "ID");
    for (std::size_t d : dil.where("Vazba", oddId)) {
      for (std::size_t p : por.where("Vazba", dil.at(d, "Id"))) {
        const std::string porId = por.at(p, "Id");
        // Values are handed down by copying: s is copied to sg, sg to sl and sl to row, each
        // adding its own level's columns. Siblings therefore cannot leak values into one another.
        std::map<std::string, std::string> s = {
            {"LHC_KOD", lhcKod},          {"ODD", odd.at(o, "ODD")},         {"DIL", dil.at(d, "DIL")},
            {"POR", por.at(p, "POR")},    {"SDR_POR", por.at(p, "SDR_POR")}, {"PAS_OHR", por.at(p, "PAS_OHR")},
            {"OLH", por.at(p, "OLH")},    {"KAT_SPEC", por.at(p, "KAT_SPEC")}, {"LES_OBL", por.at(p, "LES_OBL")},
            {"MAJ_KOD", por.at(p, "Maj_Kod")}, {"MAJ_DRUH", por.at(p, "Maj_Druh")},
        };
        std::string status, categories, levels, note;
        for (std::size_t z : zvl.where("Vazba", porId)) status = zvl.at(z, "ZVL_STATUT");
        for (std::size_t k : prekryv.where("Vazba", porId))
          categories += (categories.empty() ? "" : ",") + prekryv.at(k, "KTG_STR");
        // Blank levels are skipped, so "A", blank, "C" becomes "A,C" and the position of a level
        // is not kept.
        for (const char* c : {"ORG_UROVEN1", "ORG_UROVEN2", "ORG_UROVEN3"})
          if (std::string v = por.at(p, c); !v.empty()) levels += (levels.empty() ? "" : ",") + v;
        for (std::size_t n : porPozn.where("Vazba", porId)) {
          note = porPozn.at(n, "POZNAMKA");
          break;  // the standard carries the first note line
        }
        s["ZVL_STATUT"] = status;
        s["KATEGORIE"] = categories;
        s["ORG_UROVEN"] = levels;
        s["POR_TEXT"] = note;
        for (std::size_t b : bzl.where("Vazba", porId)) {
          std::map<std::string, std::string> r = {{"ODD", s["ODD"]}, {"DIL", s["DIL"]}, {"POR", s["POR"]}};
          // Only ODD, DIL and POR come from the parents; the other columns, MAJ_KOD among them,
          // are read from the BEZLESI row itself.
          for (const std::string& c : bzlColumns)
            if (!r.count(c)) r[c] = bzl.at(b, c);
          bz.row(r);
        }
        for (std::size_t j : jp.where("Vazba", porId)) {
          std::map<std::string, std::string> r = {{"ODD", s["ODD"]}, {"DIL", s["DIL"]}, {"POR", s["POR"]}};
          for (const std::string& c : jpColumns)
            if (!r.count(c)) r[c] = jp.at(j, c);
          jz.row(r);
        }
        // PP.FST gets its rows only through PS and ETAZ: a POROST row without PS rows, or a PS row
        // without ETAZ rows, adds none.
        for (std::size_t g : ps.where("Vazba", porId)) {
          const std::string psId = ps.at(g, "Id");
          std::map<std::string, std::string> sg = s;
          for (const char* c : {"PSK", "PSK_P0", "PSK_V", "PSK_P", "SLT", "LT", "TER_TYP", "PRIB_VZD", "HOSP_ZP", "DAN",
                                "KVAL_P", "KU_KOD", "LES_URAD"})
            sg[c] = ps.at(g, c);
          for (std::size_t n : psPozn.where("Vazba", psId)) sg["PSK_TEXT"] = psPozn.at(n, "POZNAMKA");
          for (std::size_t l : etaz.where("Vazba", psId)) {
            std::map<std::string, std::string> sl = sg;
            for (const char* c : {"ETAZ", "ETAZ_PS", "ETAZ_PP", "HS", "OBMYTI", "OBN_DOBA", "POC_OBNOVY", "VEK", "ZAKM",
                                  "MZD", "HOSP_TV", "TO_ZPUSOB"})
              sl[c] = etaz.at(l, c);
            std::vector<std::size_t> species = drev.where("Vazba", etaz.at(l, "Id"));
            // sl has no species keys yet, so row() leaves those cells empty.
            if (species.empty()) pp.row(sl);
            for (std::size_t r : species) {
              std::map<std::string, std::string> row = sl;
              for (const char* c : {"DR_ZKR", "ZAST", "TLOUSTKA", "VYSKA", "BON_A", "BON_R", "DR_ZAS_HA", "PROC_SOUS",
                                    "GEN_KLAS", "IMISE", "VYB_STR", "DR_KVAL"})
                row[c] = drev.at(r, c);
              // These three columns have other names in DREVINA than in PP.FST, so they cannot go
              // through the loop above.
              row["DR_ZAS_TAB"] = drev.at(r, "ZAS_TAB_HA");
              row["DR_ZAS_CEL"] = drev.at(r, "DR_ZAS_CELK");
              row["DR_PUVOD"] = drev.at(r, "PUVOD_DR");
              std::string kinds, degrees;
              for (std::size_t k : posk.where("Vazba", drev.at(r, "Id"))) {
                // Skipping before both appends keeps the two lists parallel, the nth degree
                // belonging to the nth kind. Kind and degree pairs 3/1, 0/0, 5/2 give "3,5" and
                // "1,2".
                if (posk.at(k, "Druh_poskozeni") == "0") continue;  // an empty damage row
                kinds += (kinds.empty() ? "" : ",") + posk.at(k, "Druh_poskozeni");
                degrees += (degrees.empty() ? "" : ",") + posk.at(k, "Stupen_poskozeni");
              }
              row["POSKOZ_D"] = kinds;
              row["POSKOZ_R"] = degrees;
              pp.row(row);
            }
          }
        }
      }
    }
  }
  // LHC.FST is already on disk; these three are written only after the whole walk has succeeded.
  pp.write();
  bz.write();
  jz.write();
  std::ofstream(out / "KATALOG.FST", std::ios::binary) << "2000\r\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sample_fst <description dir> <output dir>\n";
    return 2;
  }
  // Errors thrown while reading or writing end here with status 1; status 2 is kept for a wrong
  // number of arguments.
  try {
    writeSample(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "make_sample_fst: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
