#pragma once
// What the data forms of the 1997 and the 1998 data sets keep alike about
// their tables: the component of a table, the tables expected open that are
// not (and why), the refusal of work that needs a closed one, and the
// finders over their data sources. Each form keeps its own list of
// components (anything with a `name` and a `table`).

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/codepage.h"
#include "engine/table.h"
#include "framework/data/sequential_find.h"
#include "framework/data/table_cursor.h"
#include "sources/ovr98.h"  // ETableNotOpen

namespace lhp::sources {

// A finder with the cursor it reads through, by the data source it serves.
struct FormFinderSlot {
  std::string dataSource;
  std::unique_ptr<TableCursor> cursor;
  TKSekvenFind find;
};

// Why each table that failed to open did.
using FormFailures = std::map<const engine::Table*, std::string>;

template <class Component>
const Component* ComponentOfTable(const std::vector<Component>& components, const engine::Table& t) {
  for (const Component& c : components)
    if (c.table == &t) return &c;
  return nullptr;
}

// Component name -> why: every expected table that is not open ("neotevřena"
// when no failure was recorded).
template <class Component>
std::map<std::string, std::string> NotOpenComponents(const std::vector<Component>& components,
                                                     const std::vector<const engine::Table*>& expected,
                                                     const FormFailures& failures) {
  std::map<std::string, std::string> out;
  for (const engine::Table* t : expected) {
    if (t->active()) continue;
    auto f = failures.find(t);
    const Component* c = ComponentOfTable(components, *t);
    out[c ? c->name : t->tableName()] = f == failures.end() ? "neotevřena" : f->second;
  }
  return out;
}

// ETableNotOpen for the first named component that is not open, saying
// why: its own failure, else the error that stopped the creation.
template <class Component>
void RequireComponents(const std::vector<Component>& components, const std::vector<std::string>& names,
                       const FormFailures& failures, const std::string& creationError) {
  for (const std::string& name : names) {
    for (const Component& c : components) {
      if (!SameTextAscii(c.name, name) || c.table->active()) continue;
      auto f = failures.find(c.table);
      const std::string why = f != failures.end() ? ": " + f->second
                              : creationError.empty() ? std::string(".")
                                                      : ", otevírání dat skončilo chybou: " + creationError;
      throw ETableNotOpen("Tabulka " + c.table->tableName() + " není otevřena" + why);
    }
  }
}

// The finder serving the data source (letter case ignored); nil without one.
template <class Slot>
TKSekvenFind* FinderOfDataSource(const std::vector<std::unique_ptr<Slot>>& finders, std::string_view dataSource) {
  for (const auto& f : finders)
    if (SameTextAscii(f->dataSource, dataSource)) return &f->find;
  return nullptr;
}

}  // namespace lhp::sources
