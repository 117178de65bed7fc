#pragma once
// Helpers shared by the spatial model's tests.

#include "base/sanitizer_test.h"

namespace lhp::testsupport {

// The number of runs of a randomised comparison: all of them in a normal
// build, a tenth under the sanitizers (same assertions, shorter run).
constexpr int RandomisedRuns(int full) {
  return static_cast<int>(test_support::FullOrUnderSanitizers(full, full / 10));
}

}  // namespace lhp::testsupport
