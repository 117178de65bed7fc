#pragma once
// The parts of the consistency checks that are arithmetic on recorded and
// recomputed values, kept apart so that their tolerances can be tested on
// plain numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lhp::checker {

// Check 95: the message for a species row whose recorded total stock C
// differs from the recomputed K beyond the tolerance (H the recorded stock
// per hectare), or nothing. Any step that would divide by zero or give a
// ratio outside 32 bits drops the finding.
std::optional<std::string> ZpravaCelkoveZasoby(std::string_view drZkr, std::int32_t c, std::int32_t k, std::int32_t h,
                                               std::string_view zpZadZas);

// Check 82: the stored label is what the label setter would make of it.
bool OznaceniEtazeSpravne(std::string_view etaz);

}  // namespace lhp::checker
