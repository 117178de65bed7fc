// Writes the management-set definition files (*.Gmx) of the sample data sets from their text description.
//
// usage: make_sample_rsl <description dir> <output dir>
//
// The description (FORMAT.md) has one file per definition table; every data
// set below the output dir that has a target/ or source/ RSL directory gets
// the five files there, written by the management-set editor's own save.
// The plan's management-set list must agree with RSL/TAB_HS.tab, which the
// checker otherwise reads in its place.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/management/management_sets.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "sample_tables.h"

namespace fs = std::filesystem;

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  const auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> cells(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const auto bar = line.find('|', start);
    std::string c = trim(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (c.size() >= 2 && c.front() == '"' && c.back() == '"') c = c.substr(1, c.size() - 2);
    out.push_back(c);
    if (bar == std::string::npos) return out;
    start = bar + 1;
  }
}

// Fills the set from one description file: a header of property names whose
// first column is the element's key, then one line per element.
void fillSet(lhp::TLesniMnozina& set, const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": cannot be read");
  std::vector<std::string> header;
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string t = trim(line);
    if (t.empty() || t.front() == '#') continue;
    const std::string where = file.string() + ":" + std::to_string(n) + ": ";
    std::vector<std::string> c = cells(t);
    if (header.empty()) {
      if (c.front() != "Key") throw std::runtime_error(where + "the first column must be Key");
      header = std::move(c);
      continue;
    }
    if (c.size() != header.size())
      throw std::runtime_error(where + "expected " + std::to_string(header.size()) + " values");
    if (c.front().empty()) throw std::runtime_error(where + "an element needs a key");
    // Named as the editor names a new element: the set's prefix and the key.
    set.SetNovyPrvek(c.front());
    lhp::TElement* e = set.AktualniPrvek();
    if (!e) throw std::runtime_error(where + "the key " + c.front() + " repeats");
    for (std::size_t i = 1; i < header.size(); ++i) {
      if (!lhp::WritePropByName(e, header[i], c[i]))
        throw std::runtime_error(where + "no property " + header[i] + " in " + e->ClassName());
      // A value the property cannot hold would be saved as something else.
      if (lhp::ReadPropAsText(e, header[i]) != c[i])
        throw std::runtime_error(where + header[i] + " cannot hold \"" + c[i] + "\"");
    }
  }
  if (header.empty()) throw std::runtime_error(file.string() + ": no header");
}

std::int64_t asInteger(const lhp::engine::Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  return 0;
}

// The plan's management sets must be those of TAB_HS, number for number.
void checkAgainstTabHs(const lhp::TCisHsMN& sets, const fs::path& tabHs) {
  const lhp::samples::TableText t = lhp::samples::ReadTableText(tabHs);
  const int num = lhp::samples::FieldIndex(t, "CISLO_HS");
  const int name = lhp::samples::FieldIndex(t, "NAZEV_HS");
  const int obmyti = lhp::samples::FieldIndex(t, "OBMYTI");
  const int doba = lhp::samples::FieldIndex(t, "OBN_DOBA");
  if (num < 0 || name < 0 || obmyti < 0 || doba < 0) throw std::runtime_error(tabHs.string() + ": columns missing");
  if (static_cast<std::size_t>(sets.Count()) != t.rows.size())
    throw std::runtime_error("CisHsRsl and TAB_HS differ in their number of management sets");
  std::map<std::int64_t, const lhp::TCisHs*> byNumber;
  for (int i = 0; i < sets.Count(); ++i) {
    const auto* hs = lhp::As<lhp::TCisHs>(sets.GetElement(i));
    byNumber[hs->CISLO_HS] = hs;
  }
  for (const auto& row : t.rows) {
    const std::int64_t n = asInteger(row[static_cast<std::size_t>(num)]);
    const auto it = byNumber.find(n);
    const auto* text = std::get_if<std::string>(&row[static_cast<std::size_t>(name)]);
    if (it == byNumber.end() || !text || it->second->NAZEV_HS != *text ||
        it->second->OBMYTI != asInteger(row[static_cast<std::size_t>(obmyti)]) ||
        it->second->OBN_DOBA != asInteger(row[static_cast<std::size_t>(doba)]))
      throw std::runtime_error("management set " + std::to_string(n) + " differs between CisHsRsl and TAB_HS");
  }
}

void removeOldFiles(const fs::path& dir) {
  for (const char* f : lhp::kDefinitionFiles) {
    const std::string stem = fs::path(f).stem().string();
    for (const char* suffix : {"", "1", "2"}) fs::remove(dir / (stem + suffix + ".Gmx"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sample_rsl <description dir> <output dir>\n";
    return 2;
  }
  lhp::ScopedRecordingUi ui;
  try {
    const fs::path desc = argv[1];
    const fs::path out = argv[2];
    lhp::RegisterForestClasses();
    lhp::TCiselGremo gremo;
    lhp::TLesniMnozina* sets[] = {gremo.HospSoubRslMN(), gremo.LesTypRslMN(), gremo.DrKtgRslMN(),
                                  gremo.SpecPodHSRslMN(), gremo.CisHsMN()};
    for (std::size_t i = 0; i < lhp::kDefinitionFiles.size(); ++i)
      fillSet(*sets[i], desc / "RSLGMX" / (fs::path(lhp::kDefinitionFiles[i]).stem().string() + ".txt"));
    checkAgainstTabHs(*gremo.CisHsMN(), desc / "RSL" / "TAB_HS.tab");

    int written = 0;
    for (const auto& set : fs::directory_iterator(out)) {
      for (const char* side : {"target", "source"}) {
        const fs::path rsl = set.path() / side / "RSL";
        if (!fs::is_directory(rsl)) continue;
        removeOldFiles(rsl);
        if (!lhp::UlozTabulkyHS(gremo, rsl.string())) throw std::runtime_error(rsl.string() + ": not saved");
        ++written;
      }
    }
    if (written == 0) throw std::runtime_error(out.string() + ": no data set with an RSL directory");
    if (!ui.ui.messages.empty()) throw std::runtime_error(ui.ui.messages.front());
  } catch (const std::exception& e) {
    std::cerr << "make_sample_rsl: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
