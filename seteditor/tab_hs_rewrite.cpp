// The rewrite of tab_HS from the editor's interventions.
#include "seteditor/tab_hs_rewrite.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "engine/session.h"
#include "engine/shared_table.h"
#include "engine/table.h"
#include "engine/value_util.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "sources/forest_unit.h"

namespace lhp::seteditor {

namespace {

using engine::FieldDef;
using engine::FieldType;
using engine::Value;

// The value of the intervention for a column of tab_HS; nullopt: not written.
std::optional<Value> valueFor(const TCisHs& hs, std::string_view column, bool tableHasPodMelDr) {
  // Column names are matched without regard to case, so the spelling in the table's header does
  // not matter.
  auto is = [&](const char* name) { return engine::equalsIgnoreCase(column, name); };
  // Widened to 64 bits so that the range is judged later against the type of the column, in
  // checked().
  auto number = [](std::int32_t v) { return Value{static_cast<std::int64_t>(v)}; };
  if (is("CISLO_HS")) return number(hs.CISLO_HS);
  if (is("NAZEV_HS")) return Value{hs.NAZEV_HS};
  if (is("OBMYTI")) return number(hs.OBMYTI);
  if (is("OBN_DOBA")) return number(hs.OBN_DOBA);
  if (is("POC_OBNOVY")) return number(hs.POC_OBNOVY());
  if (is("POC_PROR")) return number(hs.POC_PROR);
  if (is("POC_MYTKLID")) return number(hs.POC_MYTKLID);
  // In a table with both columns the number goes to POD_MEL_DR alone and MZD stays blank; MZD is
  // filled just where POD_MEL_DR is missing.
  if (is("POD_MEL_DR") || (is("MZD") && !tableHasPodMelDr)) return number(hs.MZD);
  if (is("ODVOZ_TEZ")) return Value{hs.ODVOZ_TEZ};
  if (is("HOSP_ZP")) return number(hs.HOSP_ZP);
  if (is("POC_PROB")) return number(hs.POC_PROB);
  return std::nullopt;
}

// Does not return, which lets checked() go on after its catch block knowing that the value was
// converted.
[[noreturn]] void refuse(const TCisHs& hs, const FieldDef& f, const std::string& why) {
  throw EPrepisTabHS("Tabulka HS nebyla přepsána: soubor " + std::to_string(hs.CISLO_HS) + ", sloupec " + f.name +
                     ": " + why);
}

// The value as the column stores it, or the reason it does not fit.
Value checked(const TCisHs& hs, const FieldDef& f, const Value& v) {
  Value c;
  try {
    // A conversion the engine rejects becomes an EPrepisTabHS naming the set and the column, with
    // the engine's words as the reason.
    c = engine::coerceValue(v, f);
  } catch (const std::exception& e) {
    refuse(hs, f, e.what());
  }
  if (f.type == FieldType::Alpha) {
    // The length is taken in code page 1250, where an accented letter is one byte, and not from
    // the string's own size, which would count such a letter twice in UTF-8. A text of exactly
    // f.size characters passes.
    if (const auto* s = std::get_if<std::string>(&c); s && Cp1250Length(*s) > static_cast<std::size_t>(f.size))
      refuse(hs, f, "text \"" + *s + "\" je delší než " + std::to_string(f.size) + " znaků");
  }
  if (const auto* n = std::get_if<std::int64_t>(&c)) {
    // The bound is the same on both sides, so a Short column takes -32767 to 32767 and refuses
    // 70000 as well as -32768. Columns of other types are not range-checked here.
    const std::int64_t limit = f.type == FieldType::Short ? 32767 : 2147483647;
    if ((f.type == FieldType::Short || f.type == FieldType::Long) && (*n > limit || *n < -limit))
      refuse(hs, f, "hodnota " + std::to_string(*n) + " se do sloupce nevejde");
  }
  return c;
}

// Reads the table's columns and writes nothing, so a throw from here costs no rows. Cell k of a
// row belongs to column k. A null set gives no rows, and the caller then empties the table.
std::vector<std::vector<Value>> rowsFor(const TCisHsMN* zasahy, const engine::TableDriver& table) {
  const auto& fields = table.fields();
  bool hasPodMelDr = false;
  // All columns are looked through before the first row is built, because MZD may stand before
  // POD_MEL_DR.
  for (const FieldDef& f : fields) hasPodMelDr = hasPodMelDr || engine::equalsIgnoreCase(f.name, "POD_MEL_DR");
  std::vector<std::vector<Value>> rows;
  auto keyLess = [](const std::vector<Value>& a, const std::vector<Value>& b) {
    // Keys are ordered by the engine's comparison, over the whole length of the key.
    return engine::compareKeys(a, b, a.size()) < 0;
  };
  std::set<std::vector<Value>, decltype(keyLess)> keys(keyLess);
  const auto keyCount = static_cast<std::size_t>(table.keyFieldCount());
  for (int i = 0; zasahy && i < zasahy->Count(); ++i) {
    auto* hs = As<TCisHs>(zasahy->GetElement(i));
    if (!hs) continue;
    std::vector<Value> row(fields.size());
    for (std::size_t k = 0; k < fields.size(); ++k)
      if (auto v = valueFor(*hs, fields[k].name, hasPodMelDr)) row[k] = checked(*hs, fields[k], *v);
    // A table without a key may hold the same number twice. With a key, the leading keyCount cells
    // must differ: for sets 5, 7, 5 the third insert finds the first and the rewrite is refused.
    // The cells compared are the converted ones, as the column would store them.
    if (keyCount > 0) {
      std::vector<Value> key(row.begin(), row.begin() + static_cast<std::ptrdiff_t>(std::min(keyCount, row.size())));
      if (!keys.insert(key).second)
        throw EPrepisTabHS("Tabulka HS nebyla přepsána: soubor " + std::to_string(hs->CISLO_HS) + " je v zásazích dvakrát.");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// Closes a component for the rewrite and opens it again after, when it was open.
class ClosedForRewrite {
 public:
  // Remembers the component just when it was open, so one that was closed before stays closed
  // after.
  explicit ClosedForRewrite(engine::Table* t) : t_(t && t->active() ? t : nullptr) {
    if (t_) t_->close();
  }
  // Runs also while an exception from the rewrite is on its way; letting a second one out of a
  // destructor would end the program.
  ~ClosedForRewrite() {
    if (!t_) return;
    try {
      t_->open();
    } catch (const std::exception&) {
      // the next read opens it and reports why it cannot
    }
  }
  ClosedForRewrite(const ClosedForRewrite&) = delete;
  ClosedForRewrite& operator=(const ClosedForRewrite&) = delete;

 private:
  engine::Table* t_;
};

}  // namespace

void PrepisTabulkuHS(const TCisHsMN* zasahy, engine::Session& session, std::string_view databaseName,
                     std::string_view tableName) {
  std::shared_ptr<engine::SharedTable> table;
  try {
    table = session.openTable(databaseName, tableName, false, true);
  } catch (const std::exception& e) {
    throw EPrepisTabHS(std::string("Tabulku HS nelze otevřít pro zápis: ") + e.what());
  }
  // Must stay ahead of the lock and the first remove: a row that does not fit throws while the old
  // rows are still in place.
  const std::vector<std::vector<Value>> rows = rowsFor(zasahy, table->driver());
  // The old rows go and the new ones come under one lock in one group.
  auto lock = table->lockForUpdate();
  // Declared after the lock, so the group ends before the lock is released, also on an exception.
  auto group = table->beginWriteGroup();
  // From the last row to the first, so that a removal does not shift the rows still to go: three
  // rows are removed as 2, 1, 0. An empty table starts at -1 and skips the loop.
  for (std::int64_t i = table->driver().recordCount() - 1; i >= 0; --i) table->remove(i, table->driver().readRecord(i));
  for (const auto& row : rows) table->insert(row);
  if (group) group->commit();
  table->sync();
}

void PrepisTabHS(sources::TLesniCelek& unit) {
  sources::TOvr98* form = unit.Ovr98KdyzJe();
  if (!form) throw EPrepisTabHS("Lesní celek nemá data Morvik98: tabulka HS nebyla přepsána.");
  engine::Table* own = nullptr;
  // Table() is asked for just when the list has been tried; otherwise own stays null and its guard
  // does nothing.
  if (tciselnik* cis = unit.Ciselnik(); cis && cis->Tried(CodeList::Tb_HS)) own = cis->Table(CodeList::Tb_HS);
  // The code-list object may hand out one of the form's own components; that one is left to the
  // form's guards below.
  if (own == &form->TB_HS || own == &form->Table2) own = nullptr;
  // The guards live to the end of the function, so the components are closed while the table is
  // rewritten and open again in reverse order, whether it succeeds or throws.
  ClosedForRewrite closeOwn(own);
  ClosedForRewrite closeHs(&form->TB_HS);
  ClosedForRewrite closeTable2(&form->Table2);
  TCiselGremo* gremo = CiselGremoOf(&unit);
  // A unit without a container counts as having no interventions, which empties the table.
  PrepisTabulkuHS(gremo ? gremo->CisHsMN() : nullptr, form->Session(), "DB_RSL98", form->TB_HS.tableName());
}

}  // namespace lhp::seteditor
