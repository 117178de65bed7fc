// Tests of the tagged stream values.
#include "framework/streams/stream_format.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>
#include <vector>

namespace lhp {
namespace {

// Checks the byte layout of the tagged values and the reading of whole files. Most tests write a
// value with TaggedWriter, compare the bytes as hex text and read them back with TaggedReader. The
// extended conversion is also driven directly, with ext showing an encoded double and fromParts
// decoding a value built from its fields. The random generators have fixed seeds, so a failing
// value comes up again on the next run.
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string s;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (i) s += ' ';
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// Lets a test tell 0.0 from -0.0, which == takes as equal. Copying with memcpy reads the
// representation without breaking the aliasing rules.
std::uint64_t bitsOf(double d) {
  std::uint64_t b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// The bytes stand in file order, so sign and exponent come last: 1.0 ends in FF 3F, which is
// 0x3FFF = 16383, the bias.
std::string ext(double d) {
  std::uint8_t x[10];
  DoubleToExtended(d, x);
  return hex(std::string_view(reinterpret_cast<const char*>(x), 10));
}

// An extended value from its parts.
double fromParts(bool negative, int exponent, std::uint64_t mantissa) {
  std::uint8_t x[10];
  // Byte i takes bits 8i to 8i+7, which gives little-endian order on any host: with only bit 63
  // set, x[7] is 0x80 and the other seven are 0.
  for (int i = 0; i < 8; ++i) x[i] = static_cast<std::uint8_t>(mantissa >> (8 * i));
  // exponent is the biased field and must fit in 15 bits, or it would run into the sign. A
  // negative value with exponent 16383 gives 0xBFFF, stored as FF BF.
  int se = (negative ? 0x8000 : 0) | exponent;
  x[8] = static_cast<std::uint8_t>(se & 0xFF);
  x[9] = static_cast<std::uint8_t>(se >> 8);
  return ExtendedToDouble(x);
}

TEST(TaggedValues, IntegersTakeTheSmallestTag) {
  // The values sit on both sides of each width limit. 127 fits a signed byte, while 128 as one
  // byte would be 0x80 and read back as -128, so it takes two.
  struct Case {
    std::int32_t value;
    const char* bytes;
  } cases[] = {
      {0, "02 00"},           {127, "02 7F"},          {-128, "02 80"},
      {128, "03 80 00"},      {-129, "03 7F FF"},      {32767, "03 FF 7F"},
      {-32768, "03 00 80"},   {32768, "04 00 80 00 00"}, {40000, "04 40 9C 00 00"},
      {-1, "02 FF"},          {std::numeric_limits<std::int32_t>::min(), "04 00 00 00 80"},
  };
  for (const auto& c : cases) {
    TaggedWriter w;
    w.WriteInteger(c.value);
    EXPECT_EQ(hex(w.bytes()), c.bytes) << c.value;
    TaggedReader r(w.bytes());
    EXPECT_EQ(r.ReadInteger(), c.value);
    EXPECT_TRUE(r.atEnd());
  }
}

TEST(TaggedValues, StringsSwitchToTheLongTagAt256Bytes) {
  // 255 is the largest length that one byte holds, so 255 and 256 are the two sides of the switch.
  for (std::size_t n : {0u, 1u, 255u, 256u, 70000u}) {
    std::string s(n, 'x');
    TaggedWriter w;
    w.WriteString(s);
    const std::string& b = w.bytes();
    if (n <= 255) {
      ASSERT_EQ(b.size(), n + 2);
      EXPECT_EQ(static_cast<unsigned char>(b[0]), 0x06);
      // The cast is needed where char is signed: there the length byte 0xFF would compare as -1
      // instead of 255.
      EXPECT_EQ(static_cast<unsigned char>(b[1]), n);
    } else {
      ASSERT_EQ(b.size(), n + 5);
      EXPECT_EQ(b[0], 0x0C);
      // 70000 is 0x00011170, written low byte first.
      EXPECT_EQ(hex(b.substr(1, 4)), n == 256 ? "00 01 00 00" : "70 11 01 00");
    }
    TaggedReader r(b);
    EXPECT_EQ(r.ReadString(), s);
    EXPECT_TRUE(r.atEnd());
  }
}

TEST(TaggedValues, FloatsAreEightyBitExtended) {
  // 2.5 is 1.25 * 2^1, so the top mantissa byte is A0 and the exponent 16384 = 0x4000. A double
  // has 53 significant bits, so the low 11 of the 64 mantissa bits stay zero, as in the 00 D0 of
  // 0.1.
  struct Case {
    double value;
    const char* bytes;
  } cases[] = {
      {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
      {2.5, "00 00 00 00 00 00 00 A0 00 40"},
      {-2.0, "00 00 00 00 00 00 00 80 00 C0"},
      {0.0, "00 00 00 00 00 00 00 00 00 00"},
      {-0.0, "00 00 00 00 00 00 00 00 00 80"},
      {0.1, "00 D0 CC CC CC CC CC CC FB 3F"},
      {std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF 7F"},
      {-std::numeric_limits<double>::infinity(), "00 00 00 00 00 00 00 80 FF FF"},
      // The least subnormal double, 2^-1074: normal in extended.
      {std::numeric_limits<double>::denorm_min(), "00 00 00 00 00 00 00 80 CD 3B"},
      {std::numeric_limits<double>::max(), "00 F8 FF FF FF FF FF FF FE 43"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ext(c.value), c.bytes) << c.value;
    TaggedWriter w;
    w.WriteFloat(c.value);
    TaggedReader r(w.bytes());
    EXPECT_EQ(bitsOf(r.ReadFloat()), bitsOf(c.value)) << c.value;
  }
}

TEST(TaggedValues, EveryDoubleSurvivesTheRoundTrip) {
  std::mt19937_64 gen(12345);
  for (int i = 0; i < 200000; ++i) {
    std::uint64_t bits = gen();
    // The mask clears the 11 exponent bits and keeps sign and fraction. Plain random bits would
    // have a zero exponent only about once in 2048 draws.
    if (i % 4 == 0) bits &= 0x800FFFFFFFFFFFFFull;  // subnormals
    double d;
    std::memcpy(&d, &bits, sizeof d);
    std::uint8_t x[10];
    DoubleToExtended(d, x);
    double back = ExtendedToDouble(x);
    if (std::isnan(d)) {
      EXPECT_TRUE(std::isnan(back));
      EXPECT_EQ(std::signbit(back), std::signbit(d));
    } else {
      // ASSERT ends the test at the first mismatch instead of reporting up to 200000 of them.
      ASSERT_EQ(bitsOf(back), bits) << d;
    }
  }
}

TEST(TaggedValues, ExtendedValuesRoundToTheNearestDouble) {
  // The explicit integer bit. A double keeps 52 bits below it, so mantissa bit 11 is worth one
  // step of the double, 2^-52, bit 10 is exactly half a step, and bits 0 to 10 are rounded away.
  const std::uint64_t one = std::uint64_t{1} << 63;
  // 1 + 2^-53 lies halfway between 1 and the next double: ties go to even.
  EXPECT_EQ(fromParts(false, 16383, one | (std::uint64_t{1} << 10)), 1.0);
  // A little more than half rounds up.
  EXPECT_EQ(fromParts(false, 16383, one | (std::uint64_t{1} << 10) | 1), 1.0 + std::ldexp(1.0, -52));
  // 1 + 3 * 2^-53 is halfway with an odd lower neighbour: up to even.
  EXPECT_EQ(fromParts(false, 16383, one | (std::uint64_t{3} << 10)), 1.0 + std::ldexp(1.0, -51));
  // All mantissa bits set rounds up to the next power of two.
  EXPECT_EQ(fromParts(false, 16383, ~std::uint64_t{0}), 2.0);
  // Beyond the double range: infinity; below it: zero with the sign kept.
  EXPECT_EQ(fromParts(false, 16383 + 1024, one), std::numeric_limits<double>::infinity());
  EXPECT_EQ(fromParts(true, 16383 + 1024, one), -std::numeric_limits<double>::infinity());
  // Biased exponent 1 means 2^-16382, far below the least subnormal double, 2^-1074.
  double tiny = fromParts(true, 1, one);
  EXPECT_EQ(tiny, 0.0);
  // The comparison with 0.0 also holds for -0.0, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(tiny));
  // 2^-1075 is half the least subnormal: ties to even gives 0; a bit more gives it.
  EXPECT_EQ(fromParts(false, 16383 - 1075, one), 0.0);
  // The lowest mantissa bit alone breaks the tie, so bits that are shifted out must still count in
  // the rounding.
  EXPECT_EQ(fromParts(false, 16383 - 1075, one | 1), std::numeric_limits<double>::denorm_min());
  // 2^-1040 is a subnormal double.
  EXPECT_EQ(fromParts(false, 16383 - 1040, one), std::ldexp(1.0, -1040));
  // The rounding carry of the largest subnormal reaches the least normal.
  EXPECT_EQ(fromParts(false, 16383 - 1023, ~std::uint64_t{0}), std::numeric_limits<double>::min());
  // Unnormal and denormal extended values (integer bit clear) are normalised.
  EXPECT_EQ(fromParts(false, 16384, std::uint64_t{1} << 62), 1.0);
  EXPECT_EQ(fromParts(false, 0, std::uint64_t{1} << 62), 0.0);
  // Infinity and NaN.
  EXPECT_EQ(fromParts(false, 0x7FFF, one), std::numeric_limits<double>::infinity());
  // Only bit 0 marks this value as a NaN. Cutting the mantissa to double width would lose it and
  // leave an infinity.
  EXPECT_TRUE(std::isnan(fromParts(false, 0x7FFF, one | 1)));
  EXPECT_TRUE(std::isnan(fromParts(true, 0x7FFF, one | (std::uint64_t{1} << 62))));
}

TEST(TaggedValues, ReaderAcceptsIntegersForFloatsAndBothStringTags) {
  TaggedWriter w;
  w.WriteInteger(-7);
  w.WriteInteger(40000);
  // A long tag with length 2, which the writer would store under the short tag. The count 7 keeps
  // the zero bytes, and the literal is split because a and b are hex digits that would otherwise
  // join the last escape.
  w.WriteRaw(std::string("\x0C\x02\x00\x00\x00" "ab", 7));
  TaggedReader r(w.bytes());
  EXPECT_EQ(r.ReadFloat(), -7.0);
  EXPECT_EQ(r.ReadFloat(), 40000.0);
  EXPECT_EQ(r.ReadString(), "ab");
}

TEST(TaggedValues, BadTagsAndShortDataAreReadErrorsWithTheirOffset) {
  // A wrong tag is reported at the tag itself, a short number just after its tag, and short string
  // contents where the contents start: offset 2 after a one-byte length, 5 after a four-byte
  // length.
  struct Case {
    std::string bytes;
    int what;  // 0 integer, 1 float, 2 string, 3 list begin
    const char* message;
    std::size_t offset;
  } cases[] = {
      {"\x07", 0, "Invalid property value", 0},
      {"\x06\x01", 1, "Invalid property value", 0},
      {"\x02", 0, "Stream read error", 1},
      {"\x04\x01\x02", 0, "Stream read error", 1},
      {"\x05\x00\x00", 1, "Stream read error", 1},
      {"\x06\x05" "abc", 2, "Stream read error", 2},
      {std::string("\x0C\xFF\xFF\xFF\x7F", 5), 2, "Stream read error", 5},
      {"", 3, "Stream read error", 0},
      {"\x02", 3, "Invalid property value", 0},
  };
  for (const auto& c : cases) {
    TaggedReader r(c.bytes);
    try {
      switch (c.what) {
        case 0: r.ReadInteger(); break;
        case 1: r.ReadFloat(); break;
        case 2: r.ReadString(); break;
        default: r.ReadListBegin(); break;
      }
      ADD_FAILURE() << "no error for " << hex(c.bytes);
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.message) << hex(c.bytes);
      EXPECT_EQ(e.offset(), c.offset) << hex(c.bytes);
    }
  }
}

TEST(TaggedValues, SkipValueStopsAtTheNestingLimit) {
  std::string deep(100, '\x01');
  TaggedReader r(deep);
  EXPECT_THROW(r.SkipValue(64), EReadError);
  // An outer list with the integer 5 (02 05) and an empty list (01 00), closed by the last 00. One
  // SkipValue must consume all six bytes.
  const std::string nested("\x01\x02\x05\x01\x00\x00", 6);
  TaggedReader ok(nested);
  ok.SkipValue();
  EXPECT_TRUE(ok.atEnd());
}

TEST(FileBytes, ReadsEveryByteOfSmallAndLargeFilesAndFailsOnWhatIsNoFile) {
  std::string dir = ::testing::TempDir() + "lhp_file_bytes_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  std::mt19937 random(7);
  // Empty, small, just below and at the size read into a mapping, and past it.
  for (std::size_t size : {std::size_t{0}, std::size_t{5}, (std::size_t{2} << 20) - 1, std::size_t{2} << 20,
                           (std::size_t{5} << 20) + 3}) {
    SCOPED_TRACE(size);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::string path = dir + "/f.bin";
    std::ofstream(path, std::ios::binary) << bytes;
    FileBytes f;
    ASSERT_TRUE(f.Read(path));
    // Comparing inside EXPECT_TRUE keeps a failure from printing megabytes of contents.
    EXPECT_TRUE(f.view() == bytes);
    ASSERT_TRUE(f.Read(path));  // a second read replaces the first
    EXPECT_EQ(f.view().size(), size);
    ::unlink(path.c_str());
  }
  FileBytes f;
  EXPECT_FALSE(f.Read(dir + "/missing.bin"));
  // Linux lets a directory be opened read-only, so success in opening is not enough to accept it.
  EXPECT_FALSE(f.Read(dir));
  EXPECT_TRUE(f.view().empty());
  ::rmdir(dir.c_str());
}

}  // namespace
}  // namespace lhp
