#pragma once
// The identifier counters of a 1998 (and 1997) data set: ID.DB in the plan
// directory keeps, per table name (TABULKA, text 8, the key), the last
// identifier given (ID, stored as a float and used as an integer).
//
// Other programs may draw from the same counter at the same moment, so the
// counter row is read, incremented and written back while the table's write
// lock is held, after re-reading the table under that lock; the identifier
// is taken before the data row is touched, and the row is then posted once.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lhp::engine {
class Table;
}

namespace lhp::sources {

// The next identifier of the name: the counter table (opened when closed) is
// ranged to the name (the range stays applied), a missing row is created
// with 0, and the incremented value is written and made durable before it
// is answered. Engine errors propagate; the counter then keeps what was
// written before the error.
std::int64_t DalsiID(engine::Table& counter, std::string_view name);
// The next `count` identifiers of the name (count >= 1) in one draw, as
// DalsiID: the counter advances by count under one lock and one sync, and
// the first of them is answered (the others follow it one by one). A writer
// that uses fewer leaves a gap, never an identifier given twice.
std::int64_t DalsiIDy(engine::Table& counter, std::string_view name, std::int64_t count);
// Several such draws, one per name (count >= 1 each), in their order under
// one lock of the counter table; the first identifier of each, in the same
// order. A draw that fails leaves the draws before it made.
struct IdDraw {
  std::string_view name;
  std::int64_t count = 1;
};
std::vector<std::int64_t> DalsiIDyVice(engine::Table& counter, const std::vector<IdDraw>& draws);

// Gives the current row of the data table the next identifier of the name:
// takes it (DalsiID), sets the row's ID (a browsing row is put into edit
// mode first; a row being inserted stays the row inserted), posts it once
// and makes it durable, then leaves the table in edit mode on that row. When
// the table then has no rows: the message "Po přidání ID nejsou v tabulce \""
// + componentName + " žádné řádky.". Answers the identifier.
std::int64_t PridelDalsiID(engine::Table& counter, engine::Table& data, std::string_view name,
                           std::string_view componentName);

// Posts the table when it is in edit or insert mode; otherwise nothing.
void PostujKdyzSeEdituje(engine::Table& table);

}  // namespace lhp::sources
