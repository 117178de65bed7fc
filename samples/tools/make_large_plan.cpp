// Writes a synthetic 1998 plan of any size in the layout of the sample, for
// the benchmarks of the loader and the checker.
//
//   make_large_plan <description dir> <output dir> <compartments> [species per layer]
//
// The output dir receives DATA, RSL and CISELNIK (the last two as in the
// sample). Every compartment has 4 sub-compartments (a..d) of 1 or 2 stands;
// a stand has 2 stand groups, a group 1 or 2 layers, a layer 3 species rows
// and 2 intervention rows (or the number of species given, at most 12, each
// of another species and each with a regeneration-felling row), a species
// row one damage row; every other stand has an unstocked-land, an
// other-land and an other-area row. Values are
// those of the sample's first row of each table; identifiers, links and
// designations are numbered, and ID.DB holds the largest identifier of each
// table. About 48 species rows per compartment: 21,000 compartments give about
// 10^6 of them.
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

// One table being written row by row under its write lock.
class Writer {
 public:
  Writer(const fs::path& dir, const TableText& schema) : schema_(schema) {
    TableText empty = schema;
    empty.rows.clear();
    lhp::samples::WriteParadoxTable(dir, empty);
    table_ = px::ParadoxTable::open(dir / schema.fileName, px::OpenMode::ReadWrite);
    lock_ = std::make_unique<px::ParadoxTable::WriteLock>(*table_);
    if (!schema.rows.empty()) template_ = schema.rows.front();
    else template_.assign(schema.fields.size(), Value{});
  }
  ~Writer() {
    lock_.reset();
    table_->sync();
  }
  // The template row with the named fields replaced.
  std::int64_t add(std::int64_t id, std::int64_t parent, const std::map<std::string, Value>& values) {
    std::vector<Value> row = template_;
    set(row, "ID", Value{id});
    set(row, "Vazba", Value{parent});
    for (const auto& [name, v] : values) set(row, name, v);
    table_->insert(row);
    ++count_;
    return id;
  }
  std::int64_t next() { return lastId_ = lastId_ + 1; }
  std::int64_t lastId() const { return lastId_; }

 private:
  void set(std::vector<Value>& row, const std::string& name, const Value& v) {
    int f = lhp::samples::FieldIndex(schema_, name);
    if (f >= 0) row[static_cast<std::size_t>(f)] = v;
  }
  TableText schema_;
  std::unique_ptr<px::ParadoxTable> table_;
  std::unique_ptr<px::ParadoxTable::WriteLock> lock_;
  std::vector<Value> template_;
  std::int64_t count_ = 0;
  std::int64_t lastId_ = 0;
};

Value text(const std::string& s) { return Value{s}; }
Value num(std::int64_t n) { return Value{n}; }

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
    long perLayer = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 3;
    if (perLayer < 1 || perLayer > 12) {
      std::cerr << "make_large_plan: species per layer must be 1 to 12\n";
      return 2;
    }
    fs::remove_all(out);
    fs::create_directories(out / "DATA");
    for (const char* dir : {"RSL", "CISELNIK"}) {
      fs::create_directories(out / dir);
      for (const TableText& t : lhp::samples::ReadTableDirectory(desc / dir)) lhp::samples::WriteParadoxTable(out / dir, t);
    }
    fs::copy_file(desc / "RSL" / "rsl.ini", out / "RSL" / "rsl.ini");

    std::map<std::string, TableText> schema;
    for (TableText& t : lhp::samples::ReadTableDirectory(desc / "source" / "DATA")) schema[t.fileName] = std::move(t);
    const fs::path data = out / "DATA";
    lhp::samples::WriteParadoxTable(data, schema.at("LHC.DB"));
    std::map<std::string, std::int64_t> counters;
    {
      Writer odd(data, schema.at("ODDELENI.DB")), dil(data, schema.at("DILEC.DB")), por(data, schema.at("POROST.DB")),
          ps(data, schema.at("PS.DB")), etaz(data, schema.at("ETAZ.DB")), dr(data, schema.at("DREVINA.DB")),
          posk(data, schema.at("POSKOZ.DB")), navrh(data, schema.at("NAVRH.DB")), bzl(data, schema.at("BEZLESI.DB")),
          jp(data, schema.at("JINE_POZ.DB")), ost(data, schema.at("OST_POZ.DB"));
      for (const char* empty : {"POR_POZN.DB", "PS_POZN.DB", "PREKRYV.DB", "ZvlSt.DB"}) {
        TableText t = schema.at(empty);
        t.rows.clear();
        lhp::samples::WriteParadoxTable(data, t);
      }
      // The first five rotate by compartment; the others follow in order.
      static const char* species[] = {"SM", "BK", "JD", "BO", "DB", "MD", "BR", "LP", "JV", "KL", "HB", "OL"};
      std::int64_t standNo = 0;
      for (long c = 1; c <= compartments; ++c) {
        std::int64_t oddId = odd.add(odd.next(), 1, {{"ODD", num(c)}});
        for (int d = 0; d < 4; ++d) {
          std::int64_t dilId = dil.add(dil.next(), oddId, {{"DIL", text(std::string(1, static_cast<char>('a' + d)))}});
          int stands = (c + d) % 2 ? 2 : 1;
          for (int s = 1; s <= stands; ++s) {
            std::int64_t porId = por.add(por.next(), dilId, {{"POR", text(std::to_string(s))}});
            if (++standNo % 2 == 0) {
              bzl.add(bzl.next(), porId, {{"BZL", num(1)}});
              jp.add(jp.next(), porId, {{"JP", num(1)}});
              ost.add(ost.next(), porId, {{"OST", num(1)}});
            }
            for (int g = 1; g <= 2; ++g) {
              std::int64_t psId = ps.add(ps.next(), porId, {{"PSK", text(std::to_string(g))}});
              int layers = (c + d + g) % 3 == 0 ? 2 : 1;
              for (int e = 1; e <= layers; ++e) {
                std::int64_t etazId = etaz.add(etaz.next(), psId, {{"ETAZ", text(std::to_string(e))}});
                for (int k = 0; k < perLayer; ++k) {
                  const char* sp = species[k < 5 ? (c + k) % 5 : k];
                  std::int64_t drId = dr.add(dr.next(), etazId, {{"DR_ZKR", text(sp)}, {"ZAST", num(k == 0 ? 50 : 25)}});
                  posk.add(0, drId, {{"Druh_poskozeni", num(1)}, {"Stupen_poskozeni", num(1)}});
                }
                // With the number of species given, each is in the regeneration felling.
                for (int k = 0; k < (argc == 5 ? perLayer : 1); ++k) {
                  const char* sp = species[k < 5 ? (c + k) % 5 : k];
                  navrh.add(navrh.next(), etazId, {{"N_Druh_vykonu", num(10)}, {"N_Zkratka_Dreviny", text(sp)}});
                }
                navrh.add(navrh.next(), etazId, {{"N_Druh_vykonu", num(12)}, {"N_Zkratka_Dreviny", text(species[c % 5])}});
              }
            }
          }
        }
      }
      counters = {{"ODDELENI", odd.lastId()}, {"DILEC", dil.lastId()}, {"POROST", por.lastId()}, {"PS", ps.lastId()},
                  {"ETAZ", etaz.lastId()},    {"DREVINA", dr.lastId()}, {"NAVRH", navrh.lastId()},
                  {"BEZLESI", bzl.lastId()},  {"JINE_POZ", jp.lastId()}, {"OST_POZ", ost.lastId()}, {"LHC", 1}};
    }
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
