#pragma once
// The fixed parts of RSL.POM that its writer and its reader share: the
// frame bytes, the frame lines of the three tables and the header cells
// (layout in rsl_pom_writer.cpp). All texts are cp1250 bytes.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace lhp::seteditor::rsl {

inline constexpr char kBar = '\xB3';          // vertical bar, the column separator
inline constexpr char kLine = '\xC4';         // horizontal line
inline constexpr char kTopLeft = '\xDA';
inline constexpr char kTopRight = '\xBF';
inline constexpr char kTopTee = '\xC2';
inline constexpr char kBottomTee = '\xC1';
inline constexpr char kLeftTee = '\xC3';
inline constexpr char kRightTee = '\xB4';
inline constexpr char kCross = '\xC5';
inline constexpr char kBottomLeft = '\xC0';
inline constexpr char kBottomRight = '\xD9';

inline constexpr int kAgeColumns = 42;             // ages 3, 8 .. 208
inline constexpr std::size_t kCategoryLimit = 30;  // a category list this long continues
inline constexpr std::size_t kSpeciesLimit = 135;  // a species list this long continues
inline constexpr std::size_t kMaxRowNumber = 200;  // a longer row-number cell is no RSL.POM

// What RSL.TXT makes of a frame line.
enum class FrameRole { Top1, Sep1, Bottom1, Top2, HeadSep2, Sep2, Bottom2, Top3, Sep3, Bottom3 };

inline constexpr std::array<const char*, 21> kDecadeCells = {
    "    1    ", "    2    ", "    3    ", "    4    ", "    5    ", "    6    ", "    7    ",
    "    8    ", "    9    ", "    10   ", "    11   ", "    12   ", "    13   ", "   14    ",
    "   15    ", "   16    ", "   17    ", "    18   ", "   19    ", "   20    ", "   21    "};
inline constexpr std::array<const char*, 8> kSeriesCells = {
    "Stanovistni",         "extremni ",      "    exponovana     ", "      kysela       ",
    "       zivna       ", "   oglejena   ", "podmacena",           "  luzni  "};
inline constexpr std::array<const char*, 8> kGroupCells = {
    "   rada    ",         " J,X,Y,Z ",      "    C/W/,N,A,F     ", "      M,K,I        ",
    "       S,B,H,D     ", "    V,O,P,Q   ", "  T,G,R  ",           "   L,U   "};
// The sub-columns of the seven site series of table 2 (21 in all).
inline constexpr std::array<int, 7> kSeriesWidths = {2, 4, 4, 4, 3, 2, 2};

// Blanks before (after) the bytes until they are width long; longer stays whole.
inline std::string PadLeftBytes(std::string_view bytes, std::size_t width) {
  std::string out;
  if (bytes.size() < width) out.assign(width - bytes.size(), ' ');
  out += bytes;
  return out;
}
inline std::string PadRightBytes(std::string_view bytes, std::size_t width) {
  std::string out(bytes);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// first, n1 lines, then `count` times (mid, n2 lines), last.
inline std::string FrameLine(char first, int n1, char mid, int n2, int count, char last) {
  std::string out(1, first);
  out.append(static_cast<std::size_t>(n1), kLine);
  for (int i = 0; i < count; ++i) {
    out += mid;
    out.append(static_cast<std::size_t>(n2), kLine);
  }
  out += last;
  return out;
}

inline std::string Table1Top() {
  return std::string(1, kTopLeft) + std::string(5, kLine) + FrameLine(kTopTee, 7, kTopTee, 9, 21, kTopRight);
}
inline std::string Table1Separator() {
  return std::string(1, kLeftTee) + std::string(5, kLine) + FrameLine(kCross, 7, kCross, 4, kAgeColumns, kRightTee);
}
inline std::string Table1Bottom() {
  return std::string(1, kBottomLeft) + std::string(5, kLine) +
         FrameLine(kBottomTee, 7, kBottomTee, 4, kAgeColumns, kBottomRight);
}

inline std::string Table2Top() {
  std::string out = std::string(1, kTopLeft) + std::string(11, kLine);
  for (int w : {9, 19, 19, 19, 14, 9, 9}) out += kTopTee + std::string(static_cast<std::size_t>(w), kLine);
  return out + kTopRight;
}
inline std::string Table2HeaderSeparator() {
  std::string out = std::string(1, kLeftTee) + std::string(11, kLine);
  for (int sub : kSeriesWidths) {
    out += kCross;
    for (int i = 0; i < sub; ++i) {
      if (i > 0) out += kTopTee;
      out.append(4, kLine);
    }
  }
  return out + kRightTee;
}
inline std::string Table2Separator() { return FrameLine(kLeftTee, 11, kCross, 4, 21, kRightTee); }
inline std::string Table2Bottom() { return FrameLine(kBottomLeft, 11, kBottomTee, 4, 21, kBottomRight); }

inline std::string Table3Top() {
  return std::string(1, kTopLeft) + std::string(2, kLine) + kTopTee + std::string(29, kLine) + kTopTee +
         std::string(134, kLine) + kTopRight;
}
inline std::string Table3Separator() {
  return std::string(1, kLeftTee) + std::string(2, kLine) + kCross + std::string(29, kLine) + kCross +
         std::string(134, kLine) + kRightTee;
}
inline std::string Table3Bottom() {
  return std::string(1, kBottomLeft) + std::string(2, kLine) + kBottomTee + std::string(29, kLine) + kBottomTee +
         std::string(134, kLine) + kBottomRight;
}

}  // namespace lhp::seteditor::rsl
