#pragma once
// The lookups the stand computations make beside the code-list object: the
// conifer test and the bark factor by species, the built-in table of
// relative site classes, the growth and yield table (RustTab) and the two
// lists of the stand-category table (KATEGPOR) with their fallback from the
// stand to its sub-compartment, compartment and the whole unit.

#include <cstdint>
#include <string>
#include <string_view>

namespace lhp::engine {
class Table;
}  // namespace lhp::engine

namespace lhp {

// True for the growth-model species SM, BO, MD, JD and DG.
bool JeJehlicnan(std::string_view abbreviation);
// The volume under bark (× 0.90909 for conifers, × 0.86956 otherwise) and
// back (÷ the same), rounded halves to even.
std::int32_t KoeficientKury(double volume, std::string_view abbreviation);
std::int32_t KoeficientKuryZpet(double volume, std::string_view abbreviation);
// The same back for a species already known to be a conifer or not (a
// loader asks for the same few species at every row).
std::int32_t KoeficientKuryZpetJehlicnan(double volume, bool conifer);

// The relative site class 1..9 of the built-in table for the species, the
// age and the height in whole metres (10 to 41); 0 for none.
std::int32_t RelativniBonitaZTabulky(std::string_view abbreviation, std::int32_t age, std::int32_t height);
// The row of the table (1..42) for the species and age; 0 for none.
int RadekRelativniBonity(std::string_view abbreviation, std::int32_t age);

struct RustovaTabulkaHodnoty {
  std::int32_t beznyPrirust = 0;  // BEZNPRIR of the age's decade
  std::int32_t zHrH = 0;          // Z_HR_H of the rotation ÷ the rotation
  std::int32_t celkProd = 0;      // CELKPROD of the rotation ÷ the rotation
};
// Two seeks on the primary key (yield-table species, site class, two
// integers) of the growth and yield table. A key that is not in the table
// gives 0 for its values; a nil table gives zeros. An error while opening
// the table reaches the caller.
RustovaTabulkaHodnoty HledejVRustoveTabulce(engine::Table* rustTab, std::string_view abbreviation,
                                            std::int32_t age, std::int32_t siteClass, std::int32_t rotation);

// The "/"-joined categories (Kategorie) and organisation levels 2
// (Org_Uroven2) of a stand, from its own rows, else those of its
// sub-compartment, its compartment or the whole unit (ODD "0"); repeated
// items once. Without rows anywhere (or without the table) the categories
// are "10" and the levels empty. The table is left without a range.
std::string KategoriePorostu(std::string_view odd, std::string_view dil, std::string_view por,
                             engine::Table* kategPor);
std::string OrgUroven2Porostu(std::string_view odd, std::string_view dil, std::string_view por,
                              engine::Table* kategPor);

}  // namespace lhp
