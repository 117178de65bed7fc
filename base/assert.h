#pragma once
// LHP_ASSERT(condition, message): a programmer error, never bad input.
// LHP_UNREACHABLE(message): a path only a bug can reach, such as the end of
// a function whose switch answers every enumerator of our own enum.
//
// Input from files, tables, scripts and users is checked and reported as an
// exception; an assertion guards what only a bug in our own code can break
// (an owner-list index nobody checked, a class reference that was never
// set). It stays on in every build type: the checks are a compare or two,
// and the builds people run are release builds, where a silent out-of-range
// read would corrupt a plan instead of stopping with the place of the bug.
// A failure prints the condition, the message and the source position to
// stderr and aborts.

#include <cstdio>
#include <cstdlib>

namespace lhp::detail {

[[noreturn, gnu::cold, gnu::noinline]] inline void assertFailed(const char* condition, const char* message, const char* file,
                                      int line) noexcept {
  std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, message, condition);
  std::fflush(stderr);
  std::abort();
}

}  // namespace lhp::detail

#define LHP_ASSERT(condition, message)                                              \
  (__builtin_expect(static_cast<bool>(condition), 1)                                \
       ? static_cast<void>(0)                                                       \
       : ::lhp::detail::assertFailed(#condition, "" message, __FILE__, __LINE__))

#define LHP_UNREACHABLE(message) ::lhp::detail::assertFailed("unreachable", "" message, __FILE__, __LINE__)
