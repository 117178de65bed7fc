#pragma once
// The forest model's rules that differ in the checker from the editor and
// the transfer, switched on once for the checker's process.

namespace lhp::checker {

// A group's single layer takes the group's area unrounded, GEN_KLAS reads by
// the checker's rule (poplars count into the genetic class from 30 years),
// and NactiORPzKU6 takes its ORP code from the checker's own code lists.
// Idempotent.
void UseCheckerProfile();

}  // namespace lhp::checker
