#pragma once
// The checks of the management-set definitions of a plan: the five
// definition sets of the code-list container against each other and
// against the code lists of categories, special statuses and species. The
// checks store their texts back normalised (blanks removed, letter case
// changed, a trailing comma dropped), sort the interventions, and show
// each finding as its own message, in order, ending with "kontrola
// provedena". Also the maintenance of the management-set rows used when an
// intervention row is removed.

#include <cstdint>
#include <string_view>

namespace lhp {
class TCiselGremo;
class THospSoubRslMN;
class TCisHsMN;
namespace engine {
class Table;
}
namespace sources {
class TLesniCelek;
}
}  // namespace lhp

namespace lhp::seteditor {

// The code lists the checks read (column "Kod" of the first two; the
// species by CiselnyKodDreviny). A nil list finds no code.
struct DefinitionCodeLists {
  engine::Table* kategorie = nullptr;
  engine::Table* zvlastniStatuty = nullptr;
  engine::Table* dreviny = nullptr;
};

// All checks over the unit's container and the unit's code-list object.
void KontrolaDefinic(sources::TLesniCelek& unit);
void KontrolaDefinic(TCiselGremo& gremo, const DefinitionCodeLists& lists);

// The list checks of a species-and-category row (row index from 0).
void KontrolaDrevin(std::string_view list, int row, engine::Table* dreviny);
void KontrolaKategorii(std::string_view list, int row, engine::Table* kategorie, engine::Table* zvlastniStatuty);

// Whether a non-empty cell of some row names the management set by its digits.
bool HSJePouzit(std::int32_t cislo, const THospSoubRslMN& rows);
// Blanks every non-empty cell whose digits give the number.
void VymazHS(std::int32_t cislo, THospSoubRslMN& rows);
// Fills an empty first column of each row with the first filled one after
// it; a row with none is shown.
void DoplnPrvniSloupec(THospSoubRslMN& rows);
// The interventions sorted by CISLO_HS, ascending.
void SetridZasahy(TCisHsMN& zasahy);

// The forest-type rule: a digit, a letter A..Z, then optionally a digit and "D".
bool JeLesniTyp(std::string_view normalised);

}  // namespace lhp::seteditor
