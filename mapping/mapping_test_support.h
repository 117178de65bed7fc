#pragma once
// Helpers shared by the spatial model's tests.

namespace lhp::testsupport {

// The number of runs of a randomised comparison: all of them in a normal
// build, a tenth under the sanitizers (same assertions, shorter run).
constexpr int RandomisedRuns(int full) {
#if defined(__SANITIZE_ADDRESS__)
  return full / 10;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return full / 10;
#else
  return full;
#endif
#else
  return full;
#endif
}

}  // namespace lhp::testsupport
