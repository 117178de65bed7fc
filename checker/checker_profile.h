#pragma once
// The forest model's rules that differ in the checker from the editor and
// the transfer, switched on once for the checker's process.

namespace lhp::checker {

// A group's single layer takes the group's area unrounded, and poplars count
// into the genetic class from 30 years. Idempotent.
void UseCheckerProfile();

}  // namespace lhp::checker
