#pragma once
// TMnozinaKontrol: which numbered checks a run performs, as the 15 bytes
// that are also the one record of a saved check selection (*.VBK): number n
// is bit n mod 8 of byte n div 8, the lowest bit being bit 0. Numbers 0 to
// 119 fit; 1 to 115 name checks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "base/exceptions.h"

namespace lhp::checker {

inline constexpr int kCheckSetBytes = 15;
inline constexpr int kCheckSetSize = kCheckSetBytes * 8;  // numbers 0..119
// The number of a structural anomaly in the error table; never in a set.
inline constexpr int kStructuralAnomaly = 999;

class TMnozinaKontrol {
 public:
  using Bytes = std::array<std::uint8_t, kCheckSetBytes>;

  TMnozinaKontrol() = default;  // empty
  explicit TMnozinaKontrol(const Bytes& bytes) : bytes_(bytes) {}
  // 0 to 116: the selection before any file is read.
  static TMnozinaKontrol All();
  static TMnozinaKontrol None() { return {}; }

  // False for numbers outside 0..119.
  // Inline: every check asks it once for every element the walk meets.
  bool contains(int n) const {
    if (n < 0 || n >= kCheckSetSize) return false;
    return (bytes_[static_cast<std::size_t>(n / 8)] >> (n % 8)) & 1u;
  }
  // Numbers outside 0..119 are ignored.
  void include(int n);
  void exclude(int n);
  bool empty() const;

  const Bytes& bytes() const { return bytes_; }
  friend bool operator==(const TMnozinaKontrol&, const TMnozinaKontrol&) = default;

 private:
  Bytes bytes_{};
};

// The number itself in 0..116, else 116: the bit a check box's number tests.
int CisloKontroly(int n);

// A selection file that cannot be read or is not one record.
class ESelectionFile : public Exception {
 public:
  using Exception::Exception;
};

// Reads the one 15-byte record of a *.VBK file; throws ESelectionFile when
// the file cannot be read or is not exactly one record (the caller keeps
// its current selection).
TMnozinaKontrol readSelectionFile(const std::filesystem::path& file);
// Writes the set as the file's one record, replacing the file atomically
// (a temporary file beside it, synced, renamed over it). Throws
// ESelectionFile naming the file.
void writeSelectionFile(const std::filesystem::path& file, const TMnozinaKontrol& set);

}  // namespace lhp::checker
