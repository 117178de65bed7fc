// Writes the bundled sample plan as old 160-column records from its text description.
//
//   make_sample160 <description dir> <output dir>
//
// From sample98/source/DATA the output dir receives sample160/<LHC_KOD>.01V
// (the records, cp1250, CR LF) and sample160/<LHC_KOD>01.tlh (one 801-byte
// description record per sub-compartment). Old records hold one layer a
// stand group (the group's first layer is written) and one species a
// record; what they cannot hold is listed in FORMAT.md.
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "engine/value_util.h"
#include "tools/sample_tables.h"

namespace fs = std::filesystem;
using lhp::engine::Value;
using lhp::samples::TableText;

namespace {

// First column (from 1) and width of D1..D65.
constexpr int kFields[65][2] = {
    {1, 5},   {6, 1},   {7, 2},   {9, 2},   {11, 1},  {12, 2},  {14, 3},  {17, 1},  {18, 2},  {20, 3},  {23, 2},
    {25, 2},  {27, 1},  {28, 1},  {29, 5},  {34, 3},  {37, 4},  {41, 3},  {44, 3},  {47, 5},  {52, 3},  {55, 2},
    {57, 3},  {60, 3},  {63, 4},  {67, 2},  {69, 2},  {71, 2},  {73, 1},  {74, 4},  {78, 3},  {81, 5},  {86, 2},
    {88, 2},  {90, 2},  {92, 2},  {94, 1},  {95, 2},  {97, 4},  {101, 5}, {106, 3}, {109, 4}, {113, 2}, {115, 4},
    {119, 2}, {121, 1}, {122, 4}, {126, 2}, {128, 1}, {129, 4}, {133, 2}, {135, 1}, {136, 4}, {140, 2}, {142, 1},
    {143, 4}, {147, 2}, {149, 2}, {151, 1}, {152, 2}, {154, 1}, {155, 1}, {156, 2}, {158, 2}, {160, 1},
};

// A view of one table that doesn't own it: the TableText must outlive every Rows made from it.
// Cells are addressed by row index and column name, and a name the table lacks throws instead of
// reading as blank.
struct Rows {
  const TableText* t = nullptr;
  std::string cell(std::size_t row, const std::string& column) const {
    const int f = lhp::samples::FieldIndex(*t, column);
    if (f < 0) throw std::runtime_error(t->fileName + ": no column " + column);
    const Value& v = t->rows[row][static_cast<std::size_t>(f)];
    if (std::holds_alternative<std::monostate>(v)) return {};
    return lhp::engine::trimBlanks(lhp::engine::valueToText(v, t->fields[static_cast<std::size_t>(f)].type));
  }
  // A blank cell counts as 0. std::stol stops at the first character that is no digit, so "12,5"
  // gives 12, while text that doesn't start with a number throws and ends the run.
  long number(std::size_t row, const std::string& column) const {
    const std::string s = cell(row, column);
    return s.empty() ? 0 : std::stol(s);
  }
  double real(std::size_t row, const std::string& column) const {
    std::string s = cell(row, column);
    // std::stod in the default locale takes only a point as the decimal sign, so "0,5" would
    // otherwise read as 0.
    for (char& c : s)
      if (c == ',') c = '.';
    return s.empty() ? 0 : std::stod(s);
  }
  // The rows whose column holds the number, in table order.
  std::vector<std::size_t> of(const std::string& column, long value) const {
    std::vector<std::size_t> out;
    // Blanks read as 0 here too, so a search for 0 also returns the rows whose cell is blank. Each
    // call scans the whole table.
    for (std::size_t r = 0; r < t->rows.size(); ++r)
      if (number(r, column) == value) out.push_back(r);
    return out;
  }
  std::size_t size() const { return t->rows.size(); }
};

// Zero-padded on the left: 7 in width 3 gives "007", and a negative value gives zeros. A value too
// wide throws, because cutting it would store a different number.
std::string digits(long v, int width) {
  std::string s = std::to_string(v < 0 ? 0 : v);
  if (static_cast<int>(s.size()) > width) throw std::runtime_error("value " + s + " wider than " + std::to_string(width));
  return std::string(static_cast<std::size_t>(width) - s.size(), '0') + s;
}

// Rounds because the product can fall just short: 0.29 * 100 is slightly below 29 and truncation
// would give 28. In a field of width 4 the largest value that fits is 99.99.
long hundredths(double v) { return std::lround(v * 100); }

// One record, blank until its fields are set by their D number (1 to 65, unchecked). Text goes to
// the left of its field and the columns after it keep what they held, so a field that is never
// set, or set to empty text, stays blank.
class Record {
 public:
  Record() : line_(160, ' ') {}
  Record& set(int n, const std::string& utf8) {
    // The width is checked on the cp1250 bytes, not the UTF-8 ones: "UKÁZ" is 5 bytes in UTF-8 but
    // 4 columns in the record.
    const std::string bytes = lhp::CodePage::cp1250().fromUtf8(utf8, lhp::UnmappablePolicy::Fail);
    if (static_cast<int>(bytes.size()) > kFields[n - 1][1]) throw std::runtime_error("D" + std::to_string(n) + " " + utf8);
    line_.replace(static_cast<std::size_t>(kFields[n - 1][0] - 1), bytes.size(), bytes);
    return *this;
  }
  const std::string& line() const { return line_; }

 private:
  std::string line_;
};

// The 801 bytes are 9 slots of 89: a length byte and up to 88 bytes of text. Notes go to the slots
// at offsets 89 to 712; a ninth note and later ones are dropped, and an unused slot keeps length
// 0.
std::string description(const std::vector<std::string>& notes) {
  std::string rec(801, '\0');
  for (std::size_t i = 0; i < notes.size() && i < 8; ++i) {
    std::string bytes = lhp::CodePage::cp1250().fromUtf8(notes[i], lhp::UnmappablePolicy::Fail);
    if (bytes.size() > 88) bytes.resize(88);
    const std::size_t at = (i + 1) * 89;  // text 1 is unused
    rec[at] = static_cast<char>(bytes.size());
    rec.replace(at + 1, bytes.size(), bytes);
  }
  return rec;
}

void write(const fs::path& desc, const fs::path& out) {
  std::map<std::string, TableText> tables;
  for (TableText& t : lhp::samples::ReadTableDirectory(desc / "source" / "DATA")) {
    // The key is taken before the table is moved into the map. Being upper case and without
    // extension, it lets "Drevina.db" be found as DREVINA.
    std::string key = t.fileName.substr(0, t.fileName.find('.'));
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    tables[key] = std::move(t);
  }
  auto rows = [&](const char* name) {
    auto it = tables.find(name);
    if (it == tables.end()) throw std::runtime_error(std::string("no table ") + name);
    return Rows{&it->second};
  };
  const Rows lhc = rows("LHC"), odd = rows("ODDELENI"), dil = rows("DILEC"), por = rows("POROST"), ps = rows("PS"),
             etaz = rows("ETAZ"), dr = rows("DREVINA"), posk = rows("POSKOZ"), pozn = rows("POR_POZN");
  // Padded to six digits because D2 to D5 take it apart by position: 12345 becomes "012345", then
  // "0", "12", "34" and "5". It also names both output files.
  const std::string code = digits(lhc.number(0, "LHC_KOD"), 6);

  std::string data, notes;
  for (std::size_t o = 0; o < odd.size(); ++o) {
    for (std::size_t d : dil.of("Vazba", odd.number(o, "ID"))) {
      // Notes of all stands of the sub-compartment, gathered in stand order, share one description
      // record.
      std::vector<std::string> lines;
      for (std::size_t p : por.of("Vazba", dil.number(d, "Id")))
        for (std::size_t n : pozn.of("Vazba", por.number(p, "Id"))) lines.push_back(pozn.cell(n, "POZNAMKA"));
      const std::size_t before = data.size();
      for (std::size_t p : por.of("Vazba", dil.number(d, "Id"))) {
        const long majKod = por.number(p, "Maj_Kod"), majDruh = por.number(p, "Maj_Druh");
        for (std::size_t g : ps.of("Vazba", por.number(p, "Id"))) {
          const std::vector<std::size_t> layers = etaz.of("Vazba", ps.number(g, "Id"));
          if (layers.empty()) continue;
          const std::size_t e = layers.front();
          for (std::size_t s : dr.of("Vazba", etaz.number(e, "Id"))) {
            Record r;
            r.set(1, "UKÁZ").set(2, code.substr(0, 1)).set(3, code.substr(1, 2)).set(4, code.substr(3, 2));
            r.set(5, code.substr(5, 1));
            r.set(6, digits(por.number(p, "ORG_UROVEN1"), 2)).set(64, digits(por.number(p, "ORG_UROVEN2"), 2));
            r.set(7, digits(odd.number(o, "ODD"), 3)).set(8, dil.cell(d, "DIL"));
            // The code is split over two fields: kind 2 with code 12345 gives "245" in D10 and
            // "123" in D31. A kind above 9 doesn't fit D10 and throws.
            r.set(10, digits(majDruh * 100 + majKod % 100, 3)).set(31, digits(majKod / 100, 3));
            r.set(14, por.cell(p, "PAS_OHR"));
            r.set(16, ps.cell(g, "PSK")).set(17, digits(hundredths(ps.real(g, "PSK_P")), 4));
            r.set(21, ps.cell(g, "LT"));
            const long hs = etaz.number(e, "HS");
            // The last three digits of the set go to D19 and the thousands to D59: 1021 gives
            // "021" and "1".
            r.set(18, digits(etaz.number(e, "VEK"), 3)).set(19, digits(hs % 1000, 3)).set(59, digits(hs / 1000, 1));
            // Two numbers packed in one field: 110 and 30 give "11030". The second must stay below
            // 100, or it would carry into the first.
            r.set(20, digits(etaz.number(e, "OBMYTI") * 100 + etaz.number(e, "OBN_DOBA"), 5));
            r.set(22, digits(etaz.number(e, "ZAKM"), 2));
            r.set(23, dr.cell(s, "DR_ZKR")).set(24, digits(dr.number(s, "ZAST"), 3));
            r.set(25, digits(hundredths(dr.real(s, "PLOCHA_DREVINY")), 4));
            r.set(26, digits(dr.number(s, "VYSKA"), 2)).set(27, digits(dr.number(s, "TLOUSTKA"), 2));
            r.set(28, digits(dr.number(s, "BON_A"), 2)).set(30, digits(dr.number(s, "ZAS_TAB_HA"), 4));
            r.set(32, digits(dr.number(s, "DR_ZAS_CELK"), 5));
            r.set(45, dr.cell(s, "DR_KVAL")).set(61, dr.cell(s, "IMISE"));
            // Two damage slots: the species' first two rows with a kind.
            int slot = 0;
            for (std::size_t k : posk.of("Vazba", dr.number(s, "Id"))) {
              // A row with a blank or zero kind uses up no slot: kinds 0, 12, 3, 5 put "12" in D33
              // and "03" in D35, and 5 is dropped. Slots left over stay blank, not "00".
              if (posk.number(k, "Druh_poskozeni") == 0 || slot == 2) continue;
              r.set(slot == 0 ? 33 : 35, digits(posk.number(k, "Druh_poskozeni"), 2));
              r.set(slot == 0 ? 34 : 36, digits(posk.number(k, "Stupen_poskozeni"), 2));
              ++slot;
            }
            data += r.line() + "\r\n";
          }
        }
      }
      // One description a sub-compartment that has records.
      if (data.size() != before) notes += description(lines);
    }
  }
  // The old output is removed only now, after all records are built, so a bad value or missing
  // table leaves the previous result in place.
  const fs::path dir = out / "sample160";
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Binary mode keeps the CR LF and zero bytes as built on platforms that translate line ends.
  std::ofstream(dir / (code + ".01V"), std::ios::binary) << data;
  std::ofstream(dir / (code + "01.tlh"), std::ios::binary) << notes;
}

}  // namespace

// Exit code 2 means wrong usage and 1 a failed conversion, including a cell that std::stol or
// std::stod rejects.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sample160 <description dir> <output dir>\n";
    return 2;
  }
  try {
    write(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "make_sample160: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
