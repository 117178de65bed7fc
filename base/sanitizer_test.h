#pragma once
// Whether the tests are built with AddressSanitizer (header only, not part
// of any library): a randomised or kill test may then do the same work on a
// smaller table or in fewer rounds, its assertions unchanged.

namespace lhp::test_support {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizers = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
#else
inline constexpr bool kUnderSanitizers = false;
#endif

// `full` in a normal build, `reduced` under the sanitizers.
constexpr long long FullOrUnderSanitizers(long long full, long long reduced) {
  return kUnderSanitizers ? reduced : full;
}

}  // namespace lhp::test_support
