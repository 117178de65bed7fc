// The 1998 loader's column readers by field number and by whole row against the table's readers by name.
#include "sources/loader98_rows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/memory_table.h"
#include "engine/shared_table.h"
#include "engine/table.h"

namespace lhp::sources::loader98 {
namespace {

using engine::FieldDef;
using engine::FieldType;
using engine::Table;
using engine::Value;

// What a read gave: its value as text, or the error it threw.
struct Answer {
  std::string value;
  bool failed = false;
  bool operator==(const Answer&) const = default;
  friend void PrintTo(const Answer& a, std::ostream* os) { *os << (a.failed ? "error " : "") << a.value; }
};

template <class F>
Answer answerOf(F read) {
  try {
    return {read(), false};
  } catch (const std::exception& e) {
    return {e.what(), true};
  }
}

std::string show(std::int64_t v) { return std::to_string(v); }
std::string show(double v) { return std::to_string(v); }
std::string show(const std::string& v) { return "'" + v + "'"; }
std::string show(const std::optional<std::int64_t>& v) { return v ? std::to_string(*v) : "blank"; }

const char* const kColumns[] = {"ID", "dr_zkr", "KOD", "PLOCHA", "TEXT", "MISSING"};

std::shared_ptr<engine::SharedTable> tableOf(const std::vector<std::vector<Value>>& rows,
                                             FieldType kod = FieldType::Short) {
  auto t = std::make_unique<engine::MemoryTable>("DREVINA.DB",
                                                 std::vector<FieldDef>{{"ID", FieldType::Long, 0},
                                                                       {"DR_ZKR", FieldType::Alpha, 3},
                                                                       {"KOD", kod, 0},
                                                                       {"PLOCHA", FieldType::Number, 0},
                                                                       {"TEXT", FieldType::Alpha, 10}},
                                                 1);
  for (const auto& r : rows) t->insert(r);
  return std::make_shared<engine::SharedTable>(std::move(t));
}

// Every reader of every column on the current row: by name, by field
// number and from the row read whole, which must all answer alike.
void expectAlike(Table& t, const std::string& where) {
  for (const char* name : kColumns) {
    const Sloupec c(t, name);
    const std::unique_ptr<Radek> r = std::make_unique<Radek>(t);
    struct Reader {
      const char* what;
      std::function<std::string()> byName, byNumber, fromRow;
    };
    const Reader readers[] = {
        {"Int", [&] { return show(Int(t, std::string_view(name))); }, [&] { return show(Int(t, c)); },
         [&] { return show(r->Int(c)); }},
        {"Text", [&] { return show(Text(t, std::string_view(name))); }, [&] { return show(Text(t, c)); },
         [&] { return show(r->Text(c)); }},
        {"Num6", [&] { return show(Num6(t, std::string_view(name))); }, [&] { return show(Num6(t, c)); },
         [&] { return show(r->Num6(c)); }},
        {"Num", [&] { return show(t.asFloat(name)); }, [&] { return show(Num(t, c)); },
         [&] { return show(r->Num(c)); }},
        {"IntOrBlank", [&] { return show(IntOrBlank(t, std::string_view(name))); },
         [&] { return show(IntOrBlank(t, c)); }, [&] { return show(r->IntOrBlank(c)); }},
    };
    for (const Reader& k : readers) {
      const Answer expected = answerOf(k.byName);
      EXPECT_EQ(answerOf(k.byNumber), expected) << where << " " << k.what << " " << name << ": " << expected.value;
      EXPECT_EQ(answerOf(k.fromRow), expected) << where << " " << k.what << " " << name << ": " << expected.value;
    }
  }
}

TEST(Loader98RowsTest, ColumnsReadByNumberOrWholeRowAnswerAsTheTableByName) {
  Table t;
  t.open(tableOf({
      {Value{std::int64_t{1}}, Value{std::string("SM")}, Value{std::int64_t{26}}, Value{2.1234565},
       Value{std::string("12")}},
      {Value{std::int64_t{2}}, Value{}, Value{}, Value{}, Value{}},
      // A number that is not whole, a text that is not a number.
      {Value{std::int64_t{3}}, Value{std::string("BK ")}, Value{std::int64_t{-3}}, Value{7.5},
       Value{std::string("x")}},
      {Value{std::int64_t{2147483647}}, Value{std::string("DB")}, Value{std::int64_t{0}}, Value{3.0},
       Value{std::string(" 7 ")}},
  }));
  int row = 0;
  for (t.first(); !t.eof(); t.next()) expectAlike(t, "row " + std::to_string(++row));
  ASSERT_EQ(row, 4);
  // Past the last row: no current record.
  expectAlike(t, "after the last row");
}

TEST(Loader98RowsTest, AnEmptyOrClosedTableAnswersAsTheTableByName) {
  Table empty;
  empty.open(tableOf({}));
  empty.first();
  expectAlike(empty, "empty");

  Table closed;
  EXPECT_EQ(Sloupec(closed, "ID").no, -1);
  expectAlike(closed, "closed");
}

// A column found once keeps its number while the table moves: each row
// answers its own value.
TEST(Loader98RowsTest, AColumnFoundOnceReadsEachRowItIsOn) {
  Table t;
  t.open(tableOf({{Value{std::int64_t{5}}, Value{std::string("SM")}, Value{}, Value{}, Value{}},
                  {Value{std::int64_t{6}}, Value{std::string("BK")}, Value{}, Value{}, Value{}}}));
  const Sloupec id(t, "id"), dr(t, "DR_ZKR");
  std::vector<std::string> seen;
  for (t.first(); !t.eof(); t.next()) {
    const Radek r(t);
    seen.push_back(std::to_string(Int(t, id)) + Text(t, dr) + std::to_string(r.Int(id)) + r.Text(dr));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"5SM5SM", "6BK6BK"}));
}

// A column reads a number's text by the type its field had when it was
// found: once the field of its name and place holds another type, the
// column no longer holds for the table, as when the field moved.
TEST(Loader98RowsTest, AColumnNoLongerHoldsOnceItsFieldChangesType) {
  const std::vector<std::vector<Value>> rows = {
      {Value{std::int64_t{1}}, Value{std::string("SM")}, Value{std::int64_t{7000}}, Value{}, Value{}}};
  Table t;
  t.open(tableOf(rows));
  const Sloupec kod(t, "KOD"), id(t, "ID");
  t.first();
  EXPECT_TRUE(kod.platiPro(t));
  EXPECT_EQ(Text(t, kod), "7000");
  t.close();
  t.open(tableOf(rows, FieldType::Time));
  t.first();
  EXPECT_FALSE(kod.platiPro(t));
  EXPECT_TRUE(id.platiPro(t));
  // Found again, it reads as the table by name.
  EXPECT_EQ(Text(t, Sloupec(t, "KOD")), t.asString("KOD"));
  EXPECT_EQ(t.asString("KOD"), "0:00:07");
}

}  // namespace
}  // namespace lhp::sources::loader98
