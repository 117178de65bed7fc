// Tests of the Paradox code pages: conversion failures name the character and its position.
#include "engine/paradox/paradox_codepage.h"

#include <gtest/gtest.h>

#include "base/codepage.h"
#include "engine/engine_error.h"

namespace lhp::engine::paradox {
namespace {

TEST(ParadoxCodePage, AFieldTextOutsideThePageFailsWithCharacterAndPosition) {
  const CodePage& cp = CodePage::get(1250);
  EXPECT_EQ(cp.fieldBytes("Žďár", "NAZEV", "LHC.DB"), "\x8E\xEF\xE1r");
  try {
    cp.fieldBytes("Mañana", "NAZEV", "LHC.DB");
    FAIL() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.table(), "LHC.DB");
    EXPECT_EQ(e.message(),
              "text for field NAZEV has characters outside code page 1250: character \"ñ\" (U+00F1) at position 3");
  }
  std::string out;
  UnmappableChar failure;
  EXPECT_FALSE(cp.fromUtf8("ok\xC5", out, &failure));
  EXPECT_EQ(failure.character, UnmappableChar::kNotUtf8);
  EXPECT_EQ(failure.offset, 2u);
}

TEST(ParadoxCodePage, HeaderNumbersOfOtherPagesAndUnknownOnes) {
  const CodePage& dos = CodePage::get(437);
  EXPECT_EQ(dos.number(), 437);
  EXPECT_EQ(dos.toUtf8("\x82\xC4"), "é─");
  EXPECT_EQ(&CodePage::get(437), &dos);
  EXPECT_THROW(CodePage::get(65000 + 999), EngineError);
  EXPECT_THROW(CodePage::get(65000 + 999), EngineError);  // not remembered as found
}

// A record's plain ASCII text is written as it is in a page that says so:
// the page's own conversion gives the same bytes.
TEST(ParadoxCodePage, PlainAsciiIsItsOwnBytesInThePagesThatSaySo) {
  std::string ascii;
  for (int b = 1; b < 0x80; ++b) ascii += static_cast<char>(b);
  for (int number : {437, 850, 852, 866, 1250, 1251, 1252, 932}) {
    SCOPED_TRACE(number);
    const CodePage& cp = CodePage::get(number);
    if (number == 932) {
      EXPECT_FALSE(cp.asciiSame()) << "texts of double-byte pages are not written";
    } else {
      ASSERT_TRUE(cp.asciiSame());
      EXPECT_EQ(cp.fieldBytes(ascii, "NAZEV", "LHC.DB"), ascii);
    }
  }
}

}  // namespace
}  // namespace lhp::engine::paradox
