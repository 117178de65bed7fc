#pragma once
// Texts of the local SQL the transfer's forms run. A name that comes from
// outside (the stem of a file the user picked) goes into a statement only as
// a quoted identifier, so no name can end the statement or add another.

#include <string>
#include <string_view>

namespace lhp::transfer {

// The name in double quotes, each double quote inside doubled.
std::string QuotedIdentifier(std::string_view name);
// "select * from" the quoted file stem.
std::string SelectAllFrom(std::string_view fileStem);

}  // namespace lhp::transfer
