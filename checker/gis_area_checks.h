#pragma once
// The area checks against the GIS plot table P0110: at the start of each
// compartment check 72 reads the compartment's rows and runs the P0110
// pass (each row matched to its stand and element, the element marked met,
// the row's areas added, its attributes compared); the walk then compares
// each stand group and land element with what the pass left (72 not met,
// 70 P0 against PLOCHA, 71 official area against VYMERA) and tests the area
// quality (68, 69, 98); 101 and 102 test the kinds of a stand's land.
//
// When the table cannot be read for a compartment, that compartment gets
// one row and no element-level GIS finding: its elements were not compared
// with anything.

#include <cstdint>

namespace lhp::engine {
class Table;
}

namespace lhp::checker {

class CheckContext;

// What the compartment's KontrolaP0110 holds after check 72: bits telling
// the element-level checks what the plot table gave.
inline constexpr std::int32_t kP0110Read = 1;       // the compartment's rows were read
inline constexpr std::int32_t kP0110HasPlocha = 2;  // ... from a table with PLOCHA
inline constexpr std::int32_t kP0110HasVymera = 4;  // ... and with VYMERA

// The P0110 pass over the compartment's rows (a cursor in DILEC, POROST,
// SKUPINA order, walked from its first row); sets the compartment's bits.
// Keys are trimmed on both sides before the sets compare them.
void runP0110Pass(CheckContext& ctx, engine::Table& rows);

}  // namespace lhp::checker
