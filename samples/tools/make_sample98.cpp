// Writes the bundled 1998 sample data sets from their text description.
//
//   make_sample98 <description dir> <output dir> [<faulty overlay dir>]
//
// The output dir receives three data sets, each with target/DATA,
// target/RSL, source/DATA, source/RSL, CISELNIK, GIS (the plot table P0110
// and the felling map P0135 as dBASE tables) and a zrk.ini that points at
// them (SORVEL=NE):
//   sample98             the data sets as described
//   sample98-pre-upgrade the same before the schema upgrade of the data form
//                        (upgrade columns absent, the land-use texts 50 wide)
//   sample98-encrypted   LHC.DB of both plans encrypted; the password is in
//                        paradox.pwd beside zrk.ini (readable by its owner only)
//   sample98-faulty      the data sets with every overlay group of the third
//                        argument applied (FORMAT.md), the checker's planted faults
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>

#include "base/ini_file.h"
#include "tools/sample_tables.h"

namespace fs = std::filesystem;
using lhp::samples::TableText;

namespace {

// The sample's own password of the encrypted variant (test data, not a secret).
constexpr const char* kSamplePassword = "Lesy2001";

struct Upgrade {
  const char* table;
  std::vector<const char*> added;   // columns the upgrade adds
  const char* widened = nullptr;    // the land-use column it widens from 50 to 70
};

const std::vector<Upgrade>& upgrades() {
  static const std::vector<Upgrade> u = {
      {"LHC.DB", {"LHC_KOD_ID", "KU_DATUM", "LHC_IND_TV", "LHC_IND_TO"}},
      {"ETAZ.DB", {"PROC_HS"}},
      {"BEZLESI.DB", {"Vyuziti", "INV_CIS", "INV_CIS_br"}, "BZL_VYUZ"},
      {"JINE_POZ.DB", {"Vyuziti", "Kategorie", "INV_CIS", "INV_CIS_br"}, "JP_VYUZ"},
      {"OST_POZ.DB", {"Vyuziti", "INV_CIS", "INV_CIS_br"}, "OST_VYUZ"},
      {"KATASTRY.DB", {"ORP"}},
      {"OLH.DB", {"ICO_RC", "OKR_URAD", "CIS_LIC"}},
  };
  return u;
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

TableText preUpgrade(TableText t) {
  for (const Upgrade& u : upgrades()) {
    if (!sameName(t.fileName, u.table)) continue;
    for (const char* c : u.added) lhp::samples::DropField(t, c);
    if (u.widened) {
      int f = lhp::samples::FieldIndex(t, u.widened);
      if (f >= 0) t.fields[static_cast<std::size_t>(f)].size = 50;
    }
  }
  return t;
}

enum class Variant { Plain, PreUpgrade, Encrypted };

void writeDirectory(const fs::path& dir, const std::vector<TableText>& tables, Variant v) {
  fs::create_directories(dir);
  for (const TableText& t : tables) {
    std::string password = v == Variant::Encrypted && sameName(t.fileName, "LHC.DB") ? kSamplePassword : "";
    lhp::samples::WriteParadoxTable(dir, v == Variant::PreUpgrade ? preUpgrade(t) : t, password);
  }
}

// The target plan: its own tables where described, the others with the
// source's columns and no rows.
std::vector<TableText> targetTables(const std::vector<TableText>& source, const std::vector<TableText>& own) {
  std::vector<TableText> out;
  for (const TableText& s : source) {
    const TableText* found = nullptr;
    for (const TableText& o : own) {
      if (sameName(o.fileName, s.fileName)) found = &o;
    }
    if (found) {
      out.push_back(*found);
    } else {
      TableText empty = s;
      empty.rows.clear();
      out.push_back(empty);
    }
  }
  return out;
}

std::vector<TableText> readTables(const fs::path& dir) {
  return fs::is_directory(dir) ? lhp::samples::ReadTableDirectory(dir) : std::vector<TableText>{};
}

// Lays the overlay tables of one directory over the tables: a row whose key
// equals a row's of the table replaces the columns the overlay names, any
// other row is appended with the columns it does not name blank; a table of
// its own is added as it stands.
void applyOverlay(std::vector<TableText>& tables, const fs::path& dir) {
  for (TableText& o : readTables(dir)) {
    TableText* base = nullptr;
    for (TableText& t : tables) {
      if (sameName(t.fileName, o.fileName)) base = &t;
    }
    if (!base) {
      tables.push_back(std::move(o));
      continue;
    }
    const std::string where = (dir / o.fileName).string() + ": ";
    std::vector<std::size_t> to;  // overlay column -> base column
    for (const lhp::engine::FieldDef& f : o.fields) {
      const int i = lhp::samples::FieldIndex(*base, f.name);
      if (i < 0) throw std::runtime_error(where + "column " + f.name + " is not in the table");
      if (base->fields[static_cast<std::size_t>(i)].type != f.type)
        throw std::runtime_error(where + "column " + f.name + " has another type than in the table");
      to.push_back(static_cast<std::size_t>(i));
    }
    std::vector<std::size_t> key;  // overlay column of each key column
    for (int k = 0; k < base->keyFieldCount; ++k) {
      auto it = std::find(to.begin(), to.end(), static_cast<std::size_t>(k));
      if (it == to.end()) throw std::runtime_error(where + "the key column " + base->fields[static_cast<std::size_t>(k)].name + " is missing");
      key.push_back(static_cast<std::size_t>(it - to.begin()));
    }
    for (const auto& row : o.rows) {
      std::vector<lhp::engine::Value>* target = nullptr;
      if (!key.empty()) {
        for (auto& b : base->rows) {
          bool same = true;
          for (std::size_t k = 0; k < key.size() && same; ++k) same = b[k] == row[key[k]];
          if (same) target = &b;
        }
      }
      if (!target) {
        base->rows.emplace_back(base->fields.size());
        target = &base->rows.back();
      }
      for (std::size_t c = 0; c < to.size(); ++c) (*target)[to[c]] = row[c];
    }
  }
}

// Every overlay group of the directory, in name order, over one part of a
// data set ("source/DATA", "RSL", ...).
void applyOverlays(std::vector<TableText>& tables, const fs::path& overlays, const fs::path& part) {
  if (overlays.empty() || !fs::is_directory(overlays)) return;
  std::set<fs::path> groups;
  for (const auto& e : fs::directory_iterator(overlays)) {
    if (e.is_directory()) groups.insert(e.path());
  }
  for (const fs::path& g : groups) applyOverlay(tables, g / part);
}

void writeSet(const fs::path& root, const fs::path& desc, Variant v, const fs::path& overlays = {}) {
  fs::remove_all(root);
  auto source = lhp::samples::ReadTableDirectory(desc / "source" / "DATA");
  applyOverlays(source, overlays, "source/DATA");
  auto ownTarget = lhp::samples::ReadTableDirectory(desc / "target" / "DATA");
  applyOverlays(ownTarget, overlays, "target/DATA");
  auto target = targetTables(source, ownTarget);
  auto rsl = lhp::samples::ReadTableDirectory(desc / "RSL");
  applyOverlays(rsl, overlays, "RSL");
  auto codes = lhp::samples::ReadTableDirectory(desc / "CISELNIK");
  applyOverlays(codes, overlays, "CISELNIK");
  writeDirectory(root / "source" / "DATA", source, v);
  writeDirectory(root / "target" / "DATA", target, v);
  for (const char* side : {"source", "target"}) {
    writeDirectory(root / side / "RSL", rsl, v);
    fs::copy_file(desc / "RSL" / "rsl.ini", root / side / "RSL" / "rsl.ini", fs::copy_options::overwrite_existing);
  }
  writeDirectory(root / "CISELNIK", codes, v);
  // The GIS tables of the source plan, beside the data sets.
  auto gis = readTables(desc / "GIS");
  applyOverlays(gis, overlays, "GIS");
  fs::create_directories(root / "GIS");
  for (const TableText& t : gis) lhp::samples::WriteDbaseTable(root / "GIS", t);

  lhp::IniFile zrk(root / "zrk.ini");
  zrk.WriteString("DATABASE", "DATA", "PATH=" + (root / "target" / "DATA").string());
  zrk.WriteString("DATABASE", "DataNacist", "PATH=" + (root / "source" / "DATA").string());
  zrk.WriteString("DATABASE", "SORVEL", "NE");
  zrk.WriteString("DATABASE", "CISELNIK", (root / "CISELNIK").string());
  if (!gis.empty()) zrk.WriteString("DATABASE", "HARVO", (root / "GIS" / "P0110.dbf").string());
  zrk.Save();
  if (v == Variant::Encrypted) {
    fs::path pwd = root / "paradox.pwd";
    std::FILE* f = std::fopen(pwd.c_str(), "wb");
    if (!f) throw std::runtime_error(pwd.string() + ": cannot be written");
    std::fputs(kSamplePassword, f);
    std::fputs("\n", f);
    std::fclose(f);
    ::chmod(pwd.c_str(), 0600);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: make_sample98 <description dir> <output dir> [<faulty overlay dir>]\n";
    return 2;
  }
  try {
    fs::path desc = argv[1];
    fs::path out = argv[2];
    writeSet(out / "sample98", desc, Variant::Plain);
    writeSet(out / "sample98-pre-upgrade", desc, Variant::PreUpgrade);
    writeSet(out / "sample98-encrypted", desc, Variant::Encrypted);
    if (argc == 4) writeSet(out / "sample98-faulty", desc, Variant::Plain, argv[3]);
  } catch (const std::exception& e) {
    std::cerr << "make_sample98: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
