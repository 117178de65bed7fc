// Writes the bundled sample plan as a 1997 data set from the text description of its 1998 data set.
//
//   make_sample97 <description dir> <output dir>
//
// The plan of source/DATA, in the 1997 layout (the columns below, other
// land and other areas linked to their compartment, no special-status
// table), into two data sets of the output dir, each with DATA, RSL,
// CISELNIK and a zrk.ini that points at them (SORVEL=NE):
//   sample97             the data set as the 1997 data form leaves it
//   sample97-pre-upgrade the same before the form's upgrade (BEZLESI and
//                        OST_POZ without Vyuziti, JINE_POZ without Vyuziti
//                        and Kategorie)
// samples/FORMAT.md lists what the 1997 layout does not carry.
#include <charconv>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "tools/sample_tables.h"

namespace fs = std::filesystem;
using lhp::engine::FieldDef;
using lhp::engine::FieldType;
using lhp::engine::Value;
using lhp::samples::TableText;

namespace {

// One table of the 1997 layout: its columns "NAME:TYPE" (types as in
// FORMAT.md), a column taking its values from another column of the 1998
// table as "NAME:TYPE<SOURCE"; keyed on its first column when key is set.
struct Layout97 {
  const char* file;
  bool key;
  std::vector<const char*> indexes;
  std::vector<const char*> columns;
};

const std::vector<Layout97>& layout97() {
  static const std::vector<Layout97> l = {
      {"LHC.DB", true, {}, {"ID:I", "LHC_KOD:I", "LHC_NAZ:A40", "LHP_OD:A4", "LHP_DO:A4", "ETAT_TO:I", "ETAT_TV:I", "Puv_Dat:A20"}},
      {"ODDELENI.DB", true, {"VAZBA"}, {"ID:N", "VAZBA:N", "ODD:S"}},
      {"DILEC.DB", true, {"VAZBA"}, {"ID:N", "VAZBA:N", "DIL:A1"}},
      {"POROST.DB", true, {"VAZBA"},
       {"ID:N", "VAZBA:N", "POR:A1", "KATEGORIE:S", "PAS_OHR:A1", "LES_OBL:A3", "KAT_SPEC:N", "ZVL_STATUS:N",
        "MAJ_KOD:N", "MAJ_DRUH:N", "Ktg_str:A4", "ORG_UROVEN1:N", "ORG_UROVEN2:N", "SDR_POR:A1", "DRUH_POZ:N",
        "OLH:A3"}},
      {"POR_POZN.DB", false, {}, {"VAZBA:N", "ID:N", "POZNAMKA:A255"}},
      {"PREKRYV.DB", true, {"VAZBA"}, {"ID:N", "Ktg_str:A4<KTG_STR", "VAZBA:N"}},
      {"BEZLESI.DB", true, {"VAZBA"},
       {"ID:N", "VAZBA:N", "BZL:N", "MAJ_KOD:N", "MAJ_DRUH:S", "KU_KOD:N", "LES_URAD:N", "BZL_P0:N", "BZL_P:N",
        "BZL_V:N", "KVAL_P:N", "BZL_VYUZ:A30", "POT_VLAST:N", "SKUPPARC:A8", "Vyuziti:A2<BZL_DRUH"}},
      {"PS.DB", true, {"VAZBA"},
       {"ID:N", "VAZBA:N", "PSK:A12", "MAJ_KOD:N", "KU_KOD:I", "LES_URAD:I", "LT:A3", "SLT:A2", "PRIB_VZD:S",
        "HOSP_TVAR:A1", "TER_TYP:S", "Terenni_skupina:A1", "Uzivatel:N", "OLH:N", "HOSP_ZP:N", "PSK_P:N",
        "PSK_P0:N", "PSK_V:N", "KVAL_P:N", "POT_VLAST:N", "SKUPPARC:A8", "DAN:A1"}},
      {"PS_POZN.DB", false, {}, {"Vazba:N", "ID:N", "Poznamka:A255<POZNAMKA"}},
      {"ETAZ.DB", true, {"VAZBA"},
       {"ID:N", "VAZBA:N", "ETAZ:A3", "HS:S", "ETAZ_PP:N", "ETAZ_PS:N", "OBMYTI:S", "OBN_DOBA:S", "POC_OBNOVY:S",
        "VEK:S", "ZAKM:S", "Metoda_zjisteni_zasoby:S", "Rok_zjisteni_zasoby:S", "HOSP_ZP:S", "MZD:S", "HOSP_TV:A1"}},
      {"DREVINA.DB", true, {"VAZBA"},
       {"ID:N", "DR_ZKR:A3", "ZAST:S", "TLOUSTKA:S", "VYSKA:S", "BON_A:S", "ZAS_TAB_HA:S", "DR_ZAS_HA:S",
        "DR_ZAS_CELK:N", "POCET_KMENU:I", "VYCETNI_ZAKLADNA:N", "GEN_KLAS:A1", "VYB_STR:A1", "PUVOD_DR:A1",
        "IMISE:A2", "PROC_SOUS:S", "DR_KVAL:S", "VAZBA:N", "BON_R:S", "Vi:N", "METODA_ZJISTENI_PRIRUSTU:S",
        "DR_CBP:S", "PLOCHA_DREVINY:N", "ZPZADZAS:A1"}},
      {"NAVRH.DB", true, {"Vazba;N_Druh_vykonu;ID", "Vazba"},
       {"ID:N", "Vazba:N", "N_Druh_vykonu:S", "N_Zkratka_dreviny:A3", "N_Nalehavost:S", "N_Objem:N", "N_Plocha:N",
        "N_Procento:N", "N_ObjemHa:N", "Pocet_Zasahu:S", "Duvod:S", "Druh:S", "ZpZadTV:A1"}},
      {"POSKOZ.DB", false, {}, {"Druh_poskozeni:S", "Stupen_poskozeni:S", "Vazba:N"}},
      {"JINE_POZ.DB", true, {"VAZBA"},
       {"ID:N", "VAZBA:N", "JP:N", "JP_PUPFL:A1", "MAJ_KOD:N", "MAJ_DRUH:S", "KU_KOD:N", "LES_URAD:N", "JP_P0:N",
        "JP_P:N", "JP_V:N", "KVAL_P:N", "DRUH_POZ:N", "JP_VYUZ:A30", "POT_VLAST:N", "SKUPPARC:A8",
        "Vyuziti:A2<JP_DRUH", "Kategorie:A14"}},
      {"OST_POZ.DB", true, {"VAZBA"},
       {"ID:N", "VAZBA:N", "OST:N", "MAJ_KOD:N", "MAJ_DRUH:S", "KU_KOD:N", "LES_URAD:N", "OST_P0:N", "OST_P:N",
        "OST_V:N", "KVAL_P:N", "DRUH_POZ:N", "OST_VYUZ:A30", "POT_VLAST:N", "SKUPPARC:A8", "Vyuziti:A2"}},
      {"ID.DB", true, {}, {"Tabulka:A8<TABULKA", "ID:N"}},
  };
  return l;
}

// The columns the data form's upgrade adds.
const std::map<std::string, std::vector<std::string>>& upgradeColumns() {
  static const std::map<std::string, std::vector<std::string>> u = {
      {"BEZLESI.DB", {"Vyuziti"}}, {"JINE_POZ.DB", {"Vyuziti", "Kategorie"}}, {"OST_POZ.DB", {"Vyuziti"}}};
  return u;
}

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

FieldDef fieldOf(const std::string& spec, std::string& source) {
  const auto colon = spec.find(':');
  const auto lt = spec.find('<');
  FieldDef f;
  f.name = spec.substr(0, colon);
  const std::string type = spec.substr(colon + 1, lt == std::string::npos ? std::string::npos : lt - colon - 1);
  source = lt == std::string::npos ? f.name : spec.substr(lt + 1);
  switch (type[0]) {
    case 'A':
      f.type = FieldType::Alpha;
      std::from_chars(type.data() + 1, type.data() + type.size(), f.size);
      break;
    case 'S': f.type = FieldType::Short; break;
    case 'I': f.type = FieldType::Long; break;
    default: f.type = FieldType::Number; break;
  }
  return f;
}

// The 1998 value in the 1997 column's type; text that is no number stays
// blank in a number column, a longer text is cut to the column's width.
// Text longer than the column keeps its first characters (UTF-8 here, one
// byte each in the table's code page).
std::string cut(std::string s, int width) {
  int chars = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    if (++chars > width) return s.substr(0, i);
  }
  return s;
}

Value convert(const Value& v, const FieldDef& f) {
  if (std::holds_alternative<std::monostate>(v)) return v;
  if (f.type == FieldType::Alpha) {
    if (const auto* s = std::get_if<std::string>(&v)) return cut(*s, f.size);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    return v;
  }
  double d = 0;
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    d = static_cast<double>(*i);
  } else if (const auto* x = std::get_if<double>(&v)) {
    d = *x;
  } else if (const auto* s = std::get_if<std::string>(&v)) {
    std::string t = *s;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    if (t.empty()) return Value{};
    auto r = std::from_chars(t.data(), t.data() + t.size(), d);
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return Value{};
  } else {
    return Value{};
  }
  if (f.type == FieldType::Number) return d;
  return static_cast<std::int64_t>(std::llround(d));
}

const TableText* find(const std::vector<TableText>& tables, const std::string& file) {
  for (const TableText& t : tables) {
    if (sameName(t.fileName, file)) return &t;
  }
  return nullptr;
}

// The compartment of each stand: stand ID -> sub-compartment -> compartment.
std::map<double, Value> compartmentOfStand(const std::vector<TableText>& tables) {
  auto ids = [&](const char* file) {
    std::map<double, Value> parent;
    const TableText* t = find(tables, file);
    if (!t) return parent;
    const int id = lhp::samples::FieldIndex(*t, "ID");
    const int vazba = lhp::samples::FieldIndex(*t, "VAZBA");
    for (const auto& row : t->rows) {
      const Value a = convert(row[static_cast<std::size_t>(id)], {"", FieldType::Number, 0});
      if (const auto* d = std::get_if<double>(&a)) parent[*d] = row[static_cast<std::size_t>(vazba)];
    }
    return parent;
  };
  const std::map<double, Value> dilec = ids("DILEC.DB");
  std::map<double, Value> out;
  for (const auto& [stand, dil] : ids("POROST.DB")) {
    const Value d = convert(dil, {"", FieldType::Number, 0});
    if (const auto* x = std::get_if<double>(&d); x && dilec.count(*x)) out[stand] = dilec.at(*x);
  }
  return out;
}

TableText table97(const Layout97& l, const std::vector<TableText>& tables, bool preUpgrade) {
  TableText out;
  out.fileName = l.file;
  out.keyFieldCount = l.key ? 1 : 0;
  for (const char* i : l.indexes) out.indexes.push_back(i);
  std::vector<int> from;
  const TableText* src = find(tables, l.file);
  const auto up = upgradeColumns().find(l.file);
  for (const char* spec : l.columns) {
    std::string source;
    FieldDef f = fieldOf(spec, source);
    if (preUpgrade && up != upgradeColumns().end()) {
      bool added = false;
      for (const std::string& c : up->second) added = added || sameName(c, f.name);
      if (added) continue;
    }
    out.fields.push_back(f);
    from.push_back(src ? lhp::samples::FieldIndex(*src, source) : -1);
  }
  if (!src) return out;
  // Other land and other areas belong to the compartment of their stand.
  const bool underCompartment = sameName(l.file, "JINE_POZ.DB") || sameName(l.file, "OST_POZ.DB");
  const std::map<double, Value> compartment = underCompartment ? compartmentOfStand(tables) : std::map<double, Value>{};
  for (const auto& row : src->rows) {
    std::vector<Value> r;
    for (std::size_t c = 0; c < out.fields.size(); ++c) {
      Value v = from[c] < 0 ? Value{} : row[static_cast<std::size_t>(from[c])];
      if (underCompartment && sameName(out.fields[c].name, "VAZBA")) {
        const Value stand = convert(v, {"", FieldType::Number, 0});
        const auto* s = std::get_if<double>(&stand);
        if (!s || !compartment.count(*s)) throw std::runtime_error(std::string(l.file) + ": a row of no stand");
        v = compartment.at(*s);
      }
      r.push_back(convert(v, out.fields[c]));
    }
    out.rows.push_back(std::move(r));
  }
  return out;
}

void writeSet(const fs::path& root, const fs::path& desc, bool preUpgrade) {
  fs::remove_all(root);
  const auto plan = lhp::samples::ReadTableDirectory(desc / "source" / "DATA");
  fs::create_directories(root / "DATA");
  for (const Layout97& l : layout97()) lhp::samples::WriteParadoxTable(root / "DATA", table97(l, plan, preUpgrade));
  fs::create_directories(root / "RSL");
  for (const TableText& t : lhp::samples::ReadTableDirectory(desc / "RSL")) lhp::samples::WriteParadoxTable(root / "RSL", t);
  fs::create_directories(root / "CISELNIK");
  for (const TableText& t : lhp::samples::ReadTableDirectory(desc / "CISELNIK"))
    lhp::samples::WriteParadoxTable(root / "CISELNIK", t);
  lhp::IniFile zrk(root / "zrk.ini");
  zrk.WriteString("DATABASE", "DATA", "PATH=" + (root / "DATA").string());
  zrk.WriteString("DATABASE", "SORVEL", "NE");
  zrk.WriteString("DATABASE", "CISELNIK", (root / "CISELNIK").string());
  zrk.Save();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_sample97 <description dir> <output dir>\n";
    return 2;
  }
  try {
    writeSet(fs::path(argv[2]) / "sample97", argv[1], false);
    writeSet(fs::path(argv[2]) / "sample97-pre-upgrade", argv[1], true);
  } catch (const std::exception& e) {
    std::cerr << "make_sample97: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
