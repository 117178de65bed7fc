#pragma once
// Check 103: the final fellings of each stand group against the hatched
// areas of the GIS felling map P0135.
//
// A map row's PROCENTO (100 when the table has no such column, or below
// 0.001) scales its area: a group's map area of final felling is compared
// at the percentage of its final-felling rows weighted by their areas, so
// a partial intervention is compared with the part that is felled. A map
// that was not read at all (missing, damaged, given up) gives one row
// kP0135NotRead for the compartment and no comparison; a map without rows
// of the compartment is an empty map.

#include <map>
#include <string>

namespace lhp {
class TPorostniSkupina;
}

namespace lhp::checker {

inline constexpr int kFellingMapCheck = 103;

// The final-felling rows' areas and percentages of each group of one compartment.
class FinalFellingShares {
 public:
  void add(const TPorostniSkupina* group, double plocha, double procento);
  // The area-weighted percentage of the group's rows; 100 without rows.
  double percentage(const TPorostniSkupina* group) const;

 private:
  struct Share {
    double area = 0;
    double weighted = 0;
  };
  std::map<const TPorostniSkupina*, Share> shares_;
};

// The finding of one group (empty when none): the map's final-felling area
// at the percentage, rounded to hundredths, against the plan's Skup_TO_P,
// accepting differences of at most 0.03 ha or at most 15 % of the plan's area.
std::string FinalFellingFinding(double mapArea, double percentage, double planArea);

}  // namespace lhp::checker
