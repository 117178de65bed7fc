#pragma once
// The comparisons of one row of the GIS plot table P0110 with the plan
// element it describes: ownership (73, 74, 75), cadastral unit (76, 115),
// forestry office (77), parcel group (78), potential owner (79), area
// quality (80) and land use (81); each also adds the row's areas to the
// element. They run inside the P0110 pass with the row's sub-compartment
// and stand current, so findings carry the stand's designation (depth 2)
// or, for a stand group made current, the group's (depth 3).
//
// A column the table lacks skips the comparisons that need it. A value that
// must be a whole number and is not is reported once, under the first
// enabled check that needs it, and the comparison goes on with the next
// column.

#include <string>
#include <string_view>

namespace lhp {
class TPorost;
class TPorostniSkupina;
class TBezlesi;
class TJinyPozemek;
class TOstatni;
}  // namespace lhp

namespace lhp::checker {

class CheckContext;

// One row of the plot table as the comparisons read it.
class PlotRow {
 public:
  virtual ~PlotRow() = default;
  // The table has the column (any letter case).
  virtual bool has(std::string_view column) const = 0;
  // The column's text, trimmed both sides; "" for a missing column or a null value.
  virtual std::string text(std::string_view column) const = 0;
  // The column's value; 0 for a missing column or a null value.
  virtual double number(std::string_view column) const = 0;
};

// The stand's ownership against DR_MAJ / VLASTNIK (depth 2).
void compareStand(CheckContext& ctx, const TPorost& stand, const PlotRow& row);
// Cadastre, parcel group, potential owner and quality of the group (depth 3;
// the group must be current), then its areas.
void compareStandGroup(CheckContext& ctx, TPorostniSkupina& group, const PlotRow& row);
// Chooses among the stand's unstocked land (other land) of the found
// element's number the one that fits the row best, compares it, adds the
// row's areas and marks it met. Answers the chosen element.
TBezlesi& compareUnstocked(CheckContext& ctx, TPorost& stand, TBezlesi& found, const PlotRow& row);
TJinyPozemek& compareOtherLand(CheckContext& ctx, TPorost& stand, TJinyPozemek& found, const PlotRow& row);
// The element found by key, compared and its areas added (the pass marks it).
void compareOtherArea(CheckContext& ctx, TOstatni& area, const PlotRow& row);

}  // namespace lhp::checker
