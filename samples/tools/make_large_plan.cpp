// Writes a synthetic 1998 plan of any size in the layout of the sample, for
// the benchmarks of the loader and the checker.
//
//   make_large_plan <description dir> <output dir> <compartments> [species per layer]
//
// The output dir receives DATA, RSL and CISELNIK (the last two as in the
// sample, but for RSL/KATEGPOR.DB, which gets a row for every stand), and
// program/ciselnik with the lists that come with the program (ORP, KU6,
// CisDokum).
//
// Shape (the same number of rows in every table for every compartment):
// 4 sub-compartments of 1 or 2 stands (6 stands a compartment); a stand has
// 2 stand groups, a group 1 or 2 layers, a layer 3 species rows (or the
// number given, at most 12, each of another species), each species row a
// damage row, a layer one felling row per species and one afforestation
// row; every other stand has an unstocked-land, an other-land and an
// other-area row; every stand one category row. About 48 species rows per
// compartment at 3 species a layer: 21,000 compartments give about 10^6.
//
// Content: a plan that is checked clean but for a few rows, with the values
// of the sample's clean rows:
//  - sub-compartments "A".."D"; the first stand of each is the small letter
//    of its sub-compartment, the second "b" in A and "a" elsewhere. The two
//    conventions of the label checks (one stand named as its
//    sub-compartment; stands lettered from "a" without a gap) cannot both
//    hold, and no second stand satisfies either, so each compartment still
//    gives 6 or 7 label rows: "V dilci není jen jeden porost" for each
//    sub-compartment of two stands, "Porost je jiný než dílec" for each
//    second stand and "Chybí předcházející porost" for the first stand of C
//    and of D, and of B when it stands alone (its predecessor is not in its
//    sub-compartment);
//  - group 1 of a stand is the sample's old group (forest type 5S1,
//    management set 21), group 2 its young one (5K1, set 43); each is
//    labelled by the age class of its first layer, the second layer of a
//    two-layer group is the other kind, with the group's management set and
//    that set's rotation and regeneration period;
//  - an old layer (95 years, label "10") is felled on 0.5 ha, each species
//    by its share of the stock on that area, and afforested on the felled
//    area with spruce (kind 3, 100 %); a young layer (15 years, label "2")
//    is thinned over its whole group, each species by a little, and
//    replenished with spruce (kind 2, 100 %); layer areas are the group's;
//  - a layer has a main species (SM, BK or JD by turns) and 3 % of each
//    other; shares of a layer sum to 100, site indexes lie in each species' range,
//    every coded value is one of the sample's code lists, the stand's
//    category 10a is both in its set and in the stand-category table;
//  - planted faults, so that rows are still written: the first layer of
//    every tenth compartment has shares of 95 % (one row), the young layer
//    of every tenth compartment from the fifth is thinned on a part of its
//    group (one row), and the stands of every twentieth compartment from
//    the third name a forest region the code list lacks (a row each).
// Identifiers, links and designations are numbered, and ID.DB holds the
// largest identifier of each table.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "engine/paradox/paradox_table.h"
#include "tools/sample_tables.h"

namespace fs = std::filesystem;
using lhp::engine::Value;
using lhp::samples::TableText;
namespace px = lhp::engine::paradox;

namespace {

using Values = std::map<std::string, Value>;

void setField(const TableText& schema, std::vector<Value>& row, const std::string& name, const Value& v) {
  int f = lhp::samples::FieldIndex(schema, name);
  if (f < 0) throw std::runtime_error(schema.fileName + " has no field " + name);
  row[static_cast<std::size_t>(f)] = v;
}

// One table being written row by row under its write lock.
class Writer {
 public:
  Writer(const fs::path& dir, const TableText& schema) : schema_(schema) {
    TableText empty = schema;
    empty.rows.clear();
    lhp::samples::WriteParadoxTable(dir, empty);
    table_ = px::ParadoxTable::open(dir / schema.fileName, px::OpenMode::ReadWrite);
    lock_ = std::make_unique<px::ParadoxTable::WriteLock>(*table_);
    hasId_ = lhp::samples::FieldIndex(schema, "ID") >= 0;
  }
  ~Writer() {
    lock_.reset();
    table_->sync();
  }
  // Row `from` of the sample with the named fields replaced.
  std::int64_t add(std::size_t from, std::int64_t parent, const Values& values) {
    std::vector<Value> row = from < schema_.rows.size() ? schema_.rows[from] : std::vector<Value>(schema_.fields.size());
    const std::int64_t id = hasId_ ? ++lastId_ : 0;
    if (hasId_) setField(schema_, row, "ID", Value{id});
    setField(schema_, row, "Vazba", Value{parent});
    for (const auto& [name, v] : values) setField(schema_, row, name, v);
    table_->insert(row);
    return id;
  }
  std::int64_t lastId() const { return lastId_; }
  // A value of the sample's row.
  const Value& sample(std::size_t from, const std::string& name) const {
    return schema_.rows.at(from).at(static_cast<std::size_t>(lhp::samples::FieldIndex(schema_, name)));
  }

 private:
  TableText schema_;
  std::unique_ptr<px::ParadoxTable> table_;
  std::unique_ptr<px::ParadoxTable::WriteLock> lock_;
  bool hasId_ = false;
  std::int64_t lastId_ = 0;
};

bool sameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y)); });
}

Value text(const std::string& s) { return Value{s}; }
Value num(std::int64_t n) { return Value{n}; }
Value real(double d) { return Value{d}; }

// The species in the order a layer takes them, with a site index in the range
// of each one's growth model. The first three, the main species of the
// sample's management-set rules, take turns as the layer's main species.
struct Species {
  const char* code;
  std::int64_t siteIndex;
};
constexpr Species kSpecies[] = {{"SM", 32}, {"BK", 28}, {"JD", 26}, {"BO", 24}, {"DB", 24}, {"MD", 28},
                                {"BR", 24}, {"LP", 26}, {"JV", 26}, {"KL", 26}, {"HB", 20}, {"OL", 24}};

// The sample's rows each kind of element is made from.
namespace from {
constexpr std::size_t kStand = 0;                       // POROST: no special status
constexpr std::size_t kOldGroup = 0, kYoungGroup = 1;   // PS and ETAZ
constexpr std::size_t kOldSpecies = 1, kYoungSpecies = 2;  // DREVINA, stock not processed
constexpr std::size_t kFelling = 4, kThinning = 1, kRenewal = 5, kReplenishment = 3;  // NAVRH
}  // namespace from

// What a stand group's management set gives its layers.
struct ManagementSet {
  std::int64_t hs, rotation, period, start;
};
constexpr ManagementSet kOldSet{21, 110, 30, 91};
constexpr ManagementSet kYoungSet{43, 100, 30, 81};

constexpr double kFelledArea = 0.5;

// The shares of n species: 3 % each, the first (the main species) taking the rest.
std::int64_t share(int k, int n) { return k == 0 ? 100 - 3 * (n - 1) : 3; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::cerr << "usage: make_large_plan <description dir> <output dir> <compartments> [species per layer]\n";
    return 2;
  }
  try {
    fs::path desc = argv[1];
    fs::path out = argv[2];
    long compartments = std::strtol(argv[3], nullptr, 10);
    int perLayer = argc == 5 ? static_cast<int>(std::strtol(argv[4], nullptr, 10)) : 3;
    if (perLayer < 1 || perLayer > 12) {
      std::cerr << "make_large_plan: species per layer must be 1 to 12\n";
      return 2;
    }
    fs::remove_all(out);
    fs::create_directories(out / "DATA");
    fs::create_directories(out / "program" / "ciselnik");
    TableText categoryTable;
    for (const char* dir : {"RSL", "CISELNIK"}) {
      fs::create_directories(out / dir);
      for (TableText& t : lhp::samples::ReadTableDirectory(desc / dir)) {
        if (std::string(dir) == "RSL" && t.fileName == "KATEGPOR.DB") {
          categoryTable = std::move(t);
          continue;
        }
        lhp::samples::WriteParadoxTable(out / dir, t);
        // The lists that come with the program, not with the plan.
        if (sameName(t.fileName, "ORP.DB") || sameName(t.fileName, "KU6.DB") || sameName(t.fileName, "CisDokum.DB"))
          lhp::samples::WriteParadoxTable(out / "program" / "ciselnik", t);
      }
    }
    fs::copy_file(desc / "RSL" / "rsl.ini", out / "RSL" / "rsl.ini");
    const std::vector<Value> categoryRow = categoryTable.rows.at(0);
    categoryTable.rows.clear();

    std::map<std::string, TableText> schema;
    for (TableText& t : lhp::samples::ReadTableDirectory(desc / "source" / "DATA")) schema[t.fileName] = std::move(t);
    const fs::path data = out / "DATA";
    lhp::samples::WriteParadoxTable(data, schema.at("LHC.DB"));
    std::map<std::string, std::int64_t> counters;
    {
      Writer odd(data, schema.at("ODDELENI.DB")), dil(data, schema.at("DILEC.DB")), por(data, schema.at("POROST.DB")),
          ps(data, schema.at("PS.DB")), etaz(data, schema.at("ETAZ.DB")), dr(data, schema.at("DREVINA.DB")),
          posk(data, schema.at("POSKOZ.DB")), navrh(data, schema.at("NAVRH.DB")), bzl(data, schema.at("BEZLESI.DB")),
          jp(data, schema.at("JINE_POZ.DB")), ost(data, schema.at("OST_POZ.DB")), prekryv(data, schema.at("PREKRYV.DB"));
      for (const char* empty : {"POR_POZN.DB", "PS_POZN.DB", "ZvlSt.DB"}) {
        TableText t = schema.at(empty);
        t.rows.clear();
        lhp::samples::WriteParadoxTable(data, t);
      }
      const Value category = prekryv.sample(0, "KTG_STR");
      const double groupArea[2] = {std::get<double>(ps.sample(from::kOldGroup, "PSK_P")),
                                   std::get<double>(ps.sample(from::kYoungGroup, "PSK_P"))};
      const std::int64_t oldAge = std::get<std::int64_t>(etaz.sample(from::kOldGroup, "VEK"));
      const std::int64_t youngAge = std::get<std::int64_t>(etaz.sample(from::kYoungGroup, "VEK"));
      // Layers are labelled by their age class.
      auto ageClass = [](std::int64_t age) { return std::to_string((age + 9) / 10); };
      std::int64_t standNo = 0;
      for (long c = 1; c <= compartments; ++c) {
        const bool badShares = c % 10 == 0, partThinned = c % 10 == 5, badRegion = c % 20 == 3;
        bool firstLayer = true, firstYoungLayer = true;
        std::int64_t oddId = odd.add(0, 1, {{"ODD", num(c)}});
        for (int d = 0; d < 4; ++d) {
          const std::string dilLabel(1, static_cast<char>('A' + d));
          std::int64_t dilId = dil.add(0, oddId, {{"DIL", text(dilLabel)}});
          int stands = (c + d) % 2 ? 2 : 1;
          for (int s = 0; s < stands; ++s) {
            const std::string porLabel(1, s == 0 ? static_cast<char>('a' + d) : d == 0 ? 'b' : 'a');
            Values standValues{{"POR", text(porLabel)}};
            if (badRegion) standValues["LES_OBL"] = text("99");
            std::int64_t porId = por.add(from::kStand, dilId, standValues);
            prekryv.add(0, porId, {{"KTG_STR", category}});
            std::vector<Value> kategpor = categoryRow;
            setField(categoryTable, kategpor, "ODD", text(std::to_string(c)));
            setField(categoryTable, kategpor, "DIL", text(dilLabel));
            setField(categoryTable, kategpor, "POR", text(porLabel));
            setField(categoryTable, kategpor, "ID", num(static_cast<std::int64_t>(categoryTable.rows.size()) + 1));
            categoryTable.rows.push_back(std::move(kategpor));
            if (++standNo % 2 == 0) {
              bzl.add(0, porId, {});
              jp.add(0, porId, {});
              ost.add(0, porId, {});
            }
            for (int g = 0; g < 2; ++g) {
              const bool oldGroup = g == 0;
              const std::size_t groupRow = oldGroup ? from::kOldGroup : from::kYoungGroup;
              const ManagementSet& set = oldGroup ? kOldSet : kYoungSet;
              const double area = groupArea[g];
              const int layers = (c + d + g) % 3 == 0 ? 2 : 1;
              std::int64_t psId =
                  ps.add(groupRow, porId, {{"PSK", text(ageClass(oldGroup ? oldAge : youngAge))}});
              for (int e = 0; e < layers; ++e) {
                const bool old = oldGroup == (e == 0);
                const std::int64_t age = old ? oldAge : youngAge;
                std::int64_t etazId = etaz.add(groupRow, psId,
                                               {{"ETAZ", text(ageClass(age))},
                                                {"VEK", num(age)},
                                                {"HS", num(set.hs)},
                                                {"OBMYTI", num(set.rotation)},
                                                {"OBN_DOBA", num(set.period)},
                                                {"POC_OBNOVY", num(set.start)},
                                                {"ETAZ_PS", real(area)},
                                                {"ETAZ_PP", real(area)},
                                                {"MZD", etaz.sample(old ? from::kOldGroup : from::kYoungGroup, "MZD")}});
                const bool shortShares = badShares && firstLayer;
                firstLayer = false;
                const bool partly = !old && partThinned && firstYoungLayer;
                if (!old) firstYoungLayer = false;
                for (int k = 0; k < perLayer; ++k) {
                  const Species& sp = kSpecies[k < 3 ? (c + k) % 3 : k];
                  const std::int64_t zast = share(k, perLayer) - (shortShares && k == 0 ? 5 : 0);
                  // Stock per hectare by share: 5 m3 a percent in the old layer, a fifth of it in the young one.
                  const std::int64_t perHa = std::max<std::int64_t>(1, old ? 5 * zast : zast / 5);
                  const auto total = static_cast<std::int64_t>(std::lround(perHa * area));
                  std::int64_t drId = dr.add(old ? from::kOldSpecies : from::kYoungSpecies, etazId,
                                             {{"DR_ZKR", text(sp.code)},
                                              {"ZAST", num(zast)},
                                              {"BON_A", num(sp.siteIndex)},
                                              {"DR_ZAS_HA", num(perHa)},
                                              {"DR_ZAS_CELK", num(total)}});
                  posk.add(0, drId, {});
                  if (old) {
                    const auto felled = static_cast<std::int64_t>(std::lround(perHa * kFelledArea));
                    navrh.add(from::kFelling, etazId,
                              {{"N_Zkratka_Dreviny", text(sp.code)},
                               {"N_Plocha", real(kFelledArea)},
                               {"N_Objem", num(felled)},
                               {"N_ObjemHa", num(perHa)}});
                  } else {
                    navrh.add(from::kThinning, etazId,
                              {{"N_Zkratka_Dreviny", text(sp.code)},
                               {"N_Plocha", real(partly ? area / 2 : area)},
                               {"N_Objem", num(total / 10)},
                               {"N_ObjemHa", num(perHa / 10)}});
                  }
                }
                if (old)
                  navrh.add(from::kRenewal, etazId, {{"N_Zkratka_Dreviny", text("SM")}, {"N_Plocha", real(kFelledArea)}});
                else
                  navrh.add(from::kReplenishment, etazId, {{"N_Zkratka_Dreviny", text("SM")}});
              }
            }
          }
        }
      }
      counters = {{"ODDELENI", odd.lastId()}, {"DILEC", dil.lastId()},   {"POROST", por.lastId()},
                  {"PS", ps.lastId()},        {"ETAZ", etaz.lastId()},   {"DREVINA", dr.lastId()},
                  {"NAVRH", navrh.lastId()},  {"BEZLESI", bzl.lastId()}, {"JINE_POZ", jp.lastId()},
                  {"OST_POZ", ost.lastId()},  {"PREKRYV", prekryv.lastId()}, {"LHC", 1}};
    }
    lhp::samples::WriteParadoxTable(out / "RSL", categoryTable);
    TableText id = schema.at("ID.DB");
    id.rows.clear();
    for (const auto& [name, last] : counters) id.rows.push_back({Value{name}, Value{static_cast<double>(last)}});
    lhp::samples::WriteParadoxTable(data, id);
  } catch (const std::exception& e) {
    std::cerr << "make_large_plan: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
