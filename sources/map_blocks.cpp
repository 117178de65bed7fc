// The forest unit's map-block tables over every P0110.DBF under the map directory, their caches and the merge of stand groups by a block's GIS table.
#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/dbase_table.h"
#include "engine/value_util.h"
#include "forest/tree/areas.h"
#include "forest/base/element_files.h"
#include "forest/facade/forest_unit_list.h"
#include "forest/management/management_records.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/string_list_element.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/forest_unit.h"
#include "sources/old_records_source.h"

namespace lhp::sources {

namespace fs = std::filesystem;
using engine::Value;

namespace {

// The first name is both read and written here. VytvorOddSkBlMap writes only the "TP" name, which
// is also read for HARVO maps, while the third is only read, for GREMO maps.
constexpr const char* kOddBlMapFile = "OddBlMap.GMX";
constexpr const char* kOddSkBlMapTPFile = "OddSkBlMapTP.GMX";
constexpr const char* kOddSkBlMapFile = "OddSkBlMap.GMX";
constexpr const char* kCannotOpenP0110 = "Nelze otevrit P0110.";

// Every P0110.DBF (any letter case) below the directory, by path; each
// path as its directory entries spell it.
std::vector<fs::path> najdiP0110(const fs::path& root) {
  // Errors never throw from the walk itself: a missing root gives an empty list, and an error on
  // the way ends the walk with the files found so far.
  std::vector<fs::path> out;
  std::error_code ec;
  if (root.empty() || !fs::is_directory(root, ec)) return out;
  fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (UpperCaseAscii(it->path().filename().string()) != "P0110.DBF") continue;
    std::error_code fe;
    if (it->is_regular_file(fe)) out.push_back(it->path());
  }
  // Directory order is unspecified. VytvorOddBlMap lets the first block found win, so without the
  // sort the winner could change from one machine to another.
  std::sort(out.begin(), out.end());
  return out;
}

// The block of a GIS table: its path without the file name and "DET.BLK".
std::string blokSouboru(const fs::path& p0110) { return p0110.parent_path().parent_path().string(); }

// The column's index whatever its letter case, or -1, which callers must test before they index a
// record with it.
int sloupec(const std::vector<engine::FieldDef>& fields, std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (engine::equalsIgnoreCase(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

// A column may be typed as integer, floating or text depending on the table. Fractions are cut off
// (12.9 gives 12) and a value of any other kind counts as 0.
std::int64_t cislo(const Value& v) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (const auto* s = std::get_if<std::string>(&v)) return DigitsToInt(*s);
  return 0;
}

std::string text(const Value& v, const engine::FieldDef& f) { return engine::trimBlanks(engine::valueToText(v, f.type)); }

// One GIS table's rows as their compartment, sub-compartment, stand and
// group texts; a table without DILEC keeps the sub-compartment in POROST
// and gives the stand "-". False when the table cannot be read.
struct RadekP0110 {
  // Ordering compares all four values, so two rows of which neither is less are identical; the
  // removal of repeated rows in VytvorOddSkBlMap rests on this.
  std::int64_t odd;
  std::string dil, por, skupina;
  bool operator<(const RadekP0110& o) const {
    return std::tie(odd, dil, por, skupina) < std::tie(o.odd, o.dil, o.por, o.skupina);
  }
};

// Rows are appended as they are read, so a failure halfway can leave some in the vector along with
// the false result. Callers therefore pass a fresh vector and drop it on false.
bool nactiP0110(const fs::path& file, std::vector<RadekP0110>& rows, bool& hasDilec) {
  try {
    auto t = engine::DbaseTable::open(file, true);
    const auto& f = t->fields();
    const int odd = sloupec(f, "ODDELENI"), dil = sloupec(f, "DILEC"), por = sloupec(f, "POROST"),
              sk = sloupec(f, "SKUPINA");
    // DILEC alone may be missing; without any of the other three the table counts as unreadable,
    // and hasDilec is left untouched.
    if (odd < 0 || por < 0 || sk < 0) return false;
    hasDilec = dil >= 0;
    for (std::int64_t r = 0; r < t->recordCount(); ++r) {
      const std::vector<Value> rec = t->readRecord(r);
      RadekP0110 row;
      row.odd = cislo(rec[static_cast<std::size_t>(odd)]);
      const std::string p = text(rec[static_cast<std::size_t>(por)], f[static_cast<std::size_t>(por)]);
      if (hasDilec) {
        row.dil = text(rec[static_cast<std::size_t>(dil)], f[static_cast<std::size_t>(dil)]);
        row.por = p;
      } else {
        row.dil = p;
        row.por = "-";
      }
      row.skupina = text(rec[static_cast<std::size_t>(sk)], f[static_cast<std::size_t>(sk)]);
      rows.push_back(std::move(row));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The name is derived from the fields, so it must be set again after any of them changes.
// Compartment 12, "A", "1", "2" gives "OddSkBlMap 0012A12".
std::string jmenoRadku(const TOddDilPorSkABlokMapy& r) {
  return "OddSkBlMap " + PadLeft(std::to_string(r.SOdd), 4, '0') + r.SDil + r.SPor + r.SPsk;
}

}  // namespace

TpolozkaSeznamuCelku* TLesniCelek::PolozkaSeznamuCelku() const { return polozka_.get(); }
void TLesniCelek::SetPolozkaSeznamuCelku(TpolozkaSeznamuCelku* item) { polozka_ = item; }

// Empty without a bound item. Joined with a cache name that would point into the current
// directory, so the caches are read and written only when an item is bound.
std::string TLesniCelek::adresarPomocnychDat() const {
  TpolozkaSeznamuCelku* item = polozka_.get();
  return item ? item->AdresarPomDat_SC : std::string();
}

// Tries the plain number first, then the OldRecordKey form under which VytvorOddBlMap stores its
// keys. An entry with an empty block is passed over, and an unknown compartment gives an empty
// string.
std::string TLesniCelek::MapovyBlokOddeleni(std::int32_t number) {
  const auto& list = OddeleniABlokMapy();
  for (const std::string& key : {std::to_string(number), OldRecordKey(number)})
    for (const auto& [k, v] : list)
      if (k == key && !v.empty()) return v;
  return {};
}

// Filled on the first call and kept. Bind the item before that call: without one the list is
// created empty, and later calls return it unchanged until VytvorOddBlMap runs. That method
// replaces the vector, so a reference taken earlier must not be used after it.
const std::vector<std::pair<std::string, std::string>>& TLesniCelek::OddeleniABlokMapy() {
  if (!oddBlMap_) {
    oddBlMap_ = std::make_unique<std::vector<std::pair<std::string, std::string>>>();
    // The builds and their caches need the bound item's directories.
    if (polozka_.get() && !nactiOddBlMap()) VytvorOddBlMap();
  }
  return *oddBlMap_;
}

namespace {

// Shows the list as a child element of the unit, which then owns it. The previous element is freed
// first, so repeated loads and builds leave just one; ref only tracks it.
void publikuj(TLesniCelek& unit, WeakRef<TStringListElement>& ref,
              const std::vector<std::pair<std::string, std::string>>& list) {
  if (TStringListElement* old = ref.get()) unit.FreeElement(old);
  auto* e = new TStringListElement();
  e->SetName("OddeleniABlokMapy_elem");
  for (const auto& [k, v] : list) e->AddNameValue(k, v);
  unit.SetNextElement(e);
  ref = e;
}

}  // namespace

// Returns false when the file is missing or holds another kind of element, and the caller then
// builds the list from the tables. The vector must already exist, as OddeleniABlokMapy ensures,
// because it is refilled in place.
bool TLesniCelek::nactiOddBlMap() {
  const fs::path file = fs::path(adresarPomocnychDat()) / kOddBlMapFile;
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  std::unique_ptr<TOwnerEntity> loaded(NactiPrvekZeSouboru(file.string(), false));
  auto* items = As<TStringListElement>(loaded.get());
  if (!items) return false;
  oddBlMap_->clear();
  for (int i = 0; i < items->Count(); ++i) {
    const std::string line = items->GetValue(i);
    // Split at the first "=", so a path that itself contains "=" stays whole: " 12=/mapy/a=b"
    // gives the name "12" and the block "/mapy/a=b".
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string name = TrimBlanks(line.substr(0, eq));
    if (name.empty()) continue;
    // The trim above removed the leading blanks of the key; padding to three puts them back, so
    // "12" is stored as " 12".
    oddBlMap_->emplace_back(PadLeft(name, 3, ' '), line.substr(eq + 1));
  }
  std::sort(oddBlMap_->begin(), oddBlMap_->end());
  publikuj(*this, oddBlMapElem_, *oddBlMap_);
  return true;
}

// Rebuilds from the tables regardless of any cache, then saves and publishes the result. With no
// map directory it stops early: the list is empty, no element is published and the cache file is
// not touched.
void TLesniCelek::VytvorOddBlMap() {
  if (TStringListElement* old = oddBlMapElem_.get()) FreeElement(old);
  oddBlMap_ = std::make_unique<std::vector<std::pair<std::string, std::string>>>();
  TpolozkaSeznamuCelku* item = polozka_.get();
  const std::string mapy = item ? item->AdresarMapy_SC : AdresarMapy();
  if (TrimBlanks(mapy).empty()) return;
  std::map<std::string, std::string> list;
  std::set<std::pair<std::string, std::string>> reported;
  for (const fs::path& file : najdiP0110(mapy)) {
    const std::string block = blokSouboru(file);
    std::vector<RadekP0110> rows;
    bool hasDilec = false;
    if (!nactiP0110(file, rows, hasDilec)) {
      ShowMessage(std::string(kCannotOpenP0110) + " " + file.string());
      continue;
    }
    for (const RadekP0110& r : rows) {
      const std::string key = OldRecordKey(static_cast<std::int32_t>(r.odd));
      // emplace keeps the first block: with compartment 12 in /m/A and /m/B, the list holds /m/A
      // and the message names /m/B as the second one.
      auto [it, added] = list.emplace(key, block);
      // One message for each compartment and second block, not one per row.
      if (!added && it->second != block && reported.emplace(key, block).second)
        ShowMessage("Oddeleni " + std::to_string(r.odd) + " je zároveň v bloku " + block + " i v bloku " +
                    it->second);
    }
  }
  oddBlMap_->assign(list.begin(), list.end());
  if (item) {
    TStringListElement saved;
    // The whole "key=block" text goes in as the value too, because nactiOddBlMap reads the values
    // and splits them itself. The published element gets key and block separately.
    for (const auto& [k, v] : *oddBlMap_) saved.AddNameValue(k + "=" + v, k + "=" + v);
    UlozDoBloku(&saved, (fs::path(adresarPomocnychDat()) / kOddBlMapFile).string(), 0);
  }
  publikuj(*this, oddBlMapElem_, *oddBlMap_);
}

// Null without a bound item. Otherwise the set belongs to the unit and is loaded or built again
// only when the tracked one is gone.
TOddDilPorSkABlokMapyMN* TLesniCelek::OddDilPorSkABlokMapy() {
  if (TOddDilPorSkABlokMapyMN* s = oddSkBlMap_.get()) return s;
  if (!polozka_.get()) return nullptr;
  nactiOddSkBlMap();
  return oddSkBlMap_.get();
}

// Needs a bound item, which is used without a test; OddDilPorSkABlokMapy checks it before the
// call.
void TLesniCelek::nactiOddSkBlMap() {
  TpolozkaSeznamuCelku* item = polozka_.get();
  // Letter case and spaces in the map type do not matter: "Gremo " is read as "GREMO".
  const std::string typ = UpperCaseAscii(RemoveSpaces(item->TypMapyLHP_St_SC));
  const fs::path dir(adresarPomocnychDat());
  auto nacti = [this](const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) return false;
    TOwnerEntity* loaded = NactiPrvekZeSouboru(file.string(), false);
    auto* set = As<TOddDilPorSkABlokMapyMN>(loaded);
    if (!set) {
      // Until SetNextElement takes the loaded element it belongs to this function, so one of the
      // wrong kind is freed here.
      delete loaded;
      return false;
    }
    set->SetName("OddDilPorSkABlokMapy");
    SetNextElement(set);
    oddSkBlMap_ = set;
    return true;
  };
  if (typ == "GREMO" && nacti(dir / kOddSkBlMapFile)) return;
  if (typ == "HARVO" && nacti(dir / kOddSkBlMapTPFile)) return;
  VytvorOddSkBlMap();
}

void TLesniCelek::VytvorOddSkBlMap() {
  if (TOddDilPorSkABlokMapyMN* old = oddSkBlMap_.get()) FreeElement(old);
  // The tracked reference may be empty while a set of this name is still a child of the unit, so
  // it is also looked up by name; otherwise two would stand side by side.
  if (TElement* old = FindElementByName("OddDilPorSkABlokMapy")) FreeElement(old);
  oddSkBlMap_.reset();
  auto* set = new TOddDilPorSkABlokMapyMN();
  set->SetName("OddDilPorSkABlokMapy");
  // Always a child, so that the unit frees it; an empty map directory gives an empty set.
  SetNextElement(set);
  oddSkBlMap_ = set;
  TpolozkaSeznamuCelku* item = polozka_.get();
  const std::string mapy = item ? item->AdresarMapy_SC : AdresarMapy();
  if (TrimBlanks(mapy).empty()) return;

  // The rows sorted in memory by compartment, sub-compartment, stand, group
  // and block: nothing is written beside other users' data.
  struct Radek {
    std::int64_t odd;
    std::string dil, por, psk, block;
    // Numbered in reading order and compared last. It settles the order of rows that become equal
    // once the spaces are removed from their groups, such as "1 a" and "1a".
    std::int64_t id;
    bool operator<(const Radek& o) const {
      return std::tie(odd, dil, por, psk, block, id) < std::tie(o.odd, o.dil, o.por, o.psk, o.block, o.id);
    }
  };
  std::vector<Radek> rows;
  std::int64_t id = 0;
  for (const fs::path& file : najdiP0110(mapy)) {
    std::vector<RadekP0110> found;
    bool hasDilec = false;
    if (!nactiP0110(file, found, hasDilec)) {
      ShowMessage(std::string(kCannotOpenP0110) + " " + file.string());
      continue;
    }
    // A table may hold many rows for the same group; sorting brings them together so that one is
    // kept for each group and block.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end(),
                            [](const RadekP0110& a, const RadekP0110& b) { return !(a < b) && !(b < a); }),
                found.end());
    const std::string block = blokSouboru(file);
    for (const RadekP0110& r : found) rows.push_back({r.odd, r.dil, r.por, RemoveSpaces(r.skupina), block, ++id});
  }
  // Besides giving a fixed order, this puts the rows of a compartment next to each other, which
  // the merge below relies on.
  std::sort(rows.begin(), rows.end());
  for (const Radek& r : rows) {
    auto* e = new TOddDilPorSkABlokMapy();
    e->SOdd = static_cast<std::int32_t>(r.odd);
    e->SDil = r.dil;
    e->SPor = r.por;
    e->SPsk = r.psk;
    e->SDirHarvu = r.block;
    e->SetName(jmenoRadku(*e));
    set->SetNextElement(e);
  }
  SlouceniOddSkBlMap(*set);
  // Saved after the merge, so a later load from this file gets the merged set and needs no further
  // merging.
  if (item) UlozDoBloku(set, (fs::path(adresarPomocnychDat()) / kOddSkBlMapTPFile).string(), 0);
}

// Replaces the rows of a compartment lying wholly in one block by a single row of "*". Three rows
// of compartment 12 all in block X become "OddSkBlMap 0012***"; if one of them lies in Y, all
// three stay. The set must be ordered by compartment, since only neighbouring rows are compared.
void SlouceniOddSkBlMap(TOddDilPorSkABlokMapyMN& set) {
  // Pointers are collected first because freeing elements shifts the set's indexes. The freed ones
  // stay in this vector but are not used again, as the loop jumps past the whole run.
  std::vector<TOddDilPorSkABlokMapy*> all;
  for (int i = 0; i < set.Count(); ++i)
    if (auto* r = As<TOddDilPorSkABlokMapy>(set.GetElement(i))) all.push_back(r);
  for (TOddDilPorSkABlokMapy* r : all) r->SetName(jmenoRadku(*r));
  for (std::size_t i = 0; i < all.size();) {
    std::size_t j = i;
    bool oneBlock = true;
    while (j < all.size() && all[j]->SOdd == all[i]->SOdd) {
      if (all[j]->SDirHarvu != all[i]->SDirHarvu) oneBlock = false;
      ++j;
    }
    if (oneBlock) {
      all[i]->SDil = all[i]->SPor = all[i]->SPsk = "*";
      all[i]->SetName(jmenoRadku(*all[i]));
      for (std::size_t k = i + 1; k < j; ++k) set.FreeElement(all[k]);
    }
    i = j;
  }
}

// Merges stand groups in each sub-compartment, once for every matching table row. An unreadable
// table gives a message and leaves the compartment unchanged.
void TLesniCelek::SlouceniSkupinDleP0110(const std::string& gisTable, TOddeleni& oddeleni) {
  // The table's path found whatever the letter case of its last components.
  fs::path file(gisTable);
  fs::path blk = FindEntryIgnoringCase(file.parent_path().parent_path(), file.parent_path().filename().string());
  fs::path found = blk.empty() ? fs::path() : FindEntryIgnoringCase(blk, file.filename().string());
  std::vector<RadekP0110> rows;
  bool hasDilec = false;
  if (found.empty() || !nactiP0110(found, rows, hasDilec)) {
    ShowMessage(std::string(kCannotOpenP0110) + " " + gisTable);
    return;
  }
  TDilecMN* dilce = oddeleni.DilecMN();
  std::vector<TDilec*> subs;
  for (int i = 0; i < dilce->Count(); ++i)
    if (auto* d = As<TDilec>(dilce->GetElement(i))) subs.push_back(d);
  for (TDilec* d : subs) {
    // Rows of the sub-compartment by POROST, or else by DILEC, in SKUPINA order.
    std::vector<const RadekP0110*> mine;
    // A table without DILEC has its POROST text in dil, so both branches compare POROST. With
    // DILEC "A" and POROST "1", the row goes to sub-compartment "1"; "A" gets it only if no row of
    // the compartment has POROST "A".
    for (const RadekP0110& r : rows)
      if (r.odd == oddeleni.ODD() && (hasDilec ? r.por : r.dil) == d->DIL()) mine.push_back(&r);
    if (mine.empty() && hasDilec)
      for (const RadekP0110& r : rows)
        if (r.odd == oddeleni.ODD() && r.dil == d->DIL()) mine.push_back(&r);
    // Groups compare as text, so "10" comes before "2"; equal ones keep their table order. The
    // pointers lead into rows, which must not change until the merging is done.
    std::stable_sort(mine.begin(), mine.end(),
                     [](const RadekP0110* a, const RadekP0110* b) { return a->skupina < b->skupina; });
    for (const RadekP0110* r : mine) SlouceniSkupin(*d, r->skupina, true);
  }
}

}  // namespace lhp::sources
