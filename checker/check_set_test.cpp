// The check set's bits, the check boxes' numbers and layout, and the *.VBK
// selection file with the selection state of the forms.
#include "checker/check_set.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "checker/check_catalog.h"
#include "checker/check_selection.h"
#include "engine/test_support.h"

namespace lhp::checker {
namespace {

namespace fs = std::filesystem;

// Pins down the bit layout, the box catalog, the tracking of changes and the behaviour on disk.
// Whole byte arrays are compared, because the set in memory is also the file's record. The
// selection tests change boxes or load a file and then look at the resulting set, the current file
// and the changed state, after failures as well as successes. Tests that touch files work in their
// own TempDir. The helper here fills from the front and leaves the remaining bytes zero, so it
// takes at most 15 values.
TMnozinaKontrol::Bytes hexBytes(std::initializer_list<int> b) {
  TMnozinaKontrol::Bytes out{};
  std::size_t i = 0;
  for (int v : b) out[i++] = static_cast<std::uint8_t>(v);
  return out;
}

void writeBytes(const fs::path& p, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed before the caller reads it;
  // binary mode and std::string keep zero bytes.
  std::ofstream(p, std::ios::binary) << bytes;
}

TEST(CheckSet, NumberNIsBitNMod8OfByteNDiv8) {
  TMnozinaKontrol s;
  s.include(0);
  s.include(9);
  s.include(119);
  // 0 gives byte 0 bit 0 (0x01), 9 gives byte 1 bit 1 (0x02) and 119 gives byte 14 bit 7 (0x80).
  EXPECT_EQ(s.bytes(), hexBytes({0x01, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
  EXPECT_TRUE(s.contains(9));
  EXPECT_FALSE(s.contains(8));
  s.include(120);
  s.include(-1);
  EXPECT_FALSE(s.contains(120));
  s.exclude(9);
  EXPECT_FALSE(s.contains(9));
  // 117 fits the record but lies past the end of the starting selection.
  EXPECT_FALSE(TMnozinaKontrol::All().contains(117));
  EXPECT_TRUE(TMnozinaKontrol::All().contains(116));
}

TEST(CheckSet, CisloKontrolyKeepsZeroTo116) {
  const std::pair<int, int> cases[] = {{-1, 116}, {0, 0}, {115, 115}, {116, 116}, {117, 116}, {999, 116}};
  for (auto [in, out] : cases) EXPECT_EQ(CisloKontroly(in), out) << in;
}

TEST(CheckCatalog, HoldsEveryBoxOfBothFormsInNumberOrder) {
  const auto boxes = checkBoxes();
  EXPECT_EQ(boxes.size(), 113u);
  int enterprise = 0;
  // Strictly rising numbers also rule out duplicates.
  for (std::size_t i = 1; i < boxes.size(); ++i) EXPECT_LT(boxes[i - 1].number, boxes[i].number);
  for (const auto& b : boxes) enterprise += b.form == CheckFormKind::Enterprise;
  EXPECT_EQ(enterprise, 11);
  EXPECT_EQ(findCheckBox(61), nullptr);
  EXPECT_EQ(findCheckBox(99), nullptr);
  ASSERT_NE(findCheckBox(1), nullptr);
  EXPECT_EQ(numberedCaption(*findCheckBox(1)), "1.Označení dílce");
  EXPECT_STREQ(findCheckBox(112)->component, "ChKontMZD999");
  EXPECT_EQ(findCheckBox(112)->form, CheckFormKind::Enterprise);
  EXPECT_STREQ(findCheckBox(3)->caption, "Označení porostu ");
}

TEST(CheckCatalog, NumberFromCaption) {
  // The number is what stands before the dot with blanks dropped, so " 1 2 .x" gives 12; no dot,
  // no digits or a letter among them gives 0.
  const std::pair<const char*, int> cases[] = {
      {"1.Označení dílce", 1}, {" 1 2 .x", 12}, {"bez tečky", 0}, {".x", 0}, {"x1.y", 0}, {"115.KATUZE", 115}};
  for (auto [caption, n] : cases) EXPECT_EQ(CisloZTitulku(caption), n) << caption;
}

// In the main form 4 is still in the first row and 5 begins the next, 20 lower; in the Enterprise
// form 87 begins the row after 84. Columns are 206 apart: 8 + 3 * 206 = 626 for number 4.
TEST(CheckCatalog, BoxesAreLaidOutByNumber) {
  struct Case {
    CheckFormKind form;
    int number, top, left;
  } cases[] = {
      {CheckFormKind::Main, 1, 102, 8},     {CheckFormKind::Main, 4, 102, 626},
      {CheckFormKind::Main, 5, 122, 8},     {CheckFormKind::Main, 115, 673, 420},
      {CheckFormKind::Enterprise, 84, 41, 8}, {CheckFormKind::Enterprise, 87, 61, 8},
      {CheckFormKind::Enterprise, 112, 224, 214},
  };
  for (const auto& c : cases) {
    const BoxPosition p = checkBoxPosition(c.form, c.number, 201, 17);
    EXPECT_EQ(p.top, c.top) << c.number;
    EXPECT_EQ(p.left, c.left) << c.number;
  }
}

TEST(CheckSelection, AllBoxesGiveTheKnownFifteenBytes) {
  CheckSelection sel;
  // The clear bits below 116 are 0 (0xFE), 61 (byte 7, 0xDF) and 99 (byte 12, 0xF7), numbers
  // without a box; 0x0F ends the set at 115. This differs from All(), which holds those three and
  // 116 as well.
  EXPECT_EQ(sel.VytvorMnozinuKontrol().bytes(),
            hexBytes({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xDF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0x0F}));
  EXPECT_FALSE(sel.NastaveniZmeneno());
}

TEST(CheckSelection, BoxesThatUseP0110AddCheck72) {
  for (int n : {68, 69, 70, 71, 73, 81, 115}) {
    CheckSelection sel;
    // A new selection has every box checked, 72 included, so all are cleared before the one under
    // test is set.
    sel.setAll(false);
    sel.setChecked(n, true);
    EXPECT_TRUE(sel.VytvorMnozinuKontrol().contains(72)) << n;
  }
  CheckSelection sel;
  sel.setAll(false);
  sel.setChecked(70, true);
  // 70 is 0x40 in byte 8, and the added 72 is 0x01 in byte 9.
  EXPECT_EQ(sel.VytvorMnozinuKontrol().bytes(), hexBytes({0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x01, 0, 0, 0, 0, 0}));
  sel.setChecked(70, false);
  sel.setChecked(66, true);
  // The added 72 disappears with 70, and 66 does not bring it back.
  EXPECT_FALSE(sel.VytvorMnozinuKontrol().contains(72));
}

TEST(CheckSelection, ChangedMeansAnotherSetThanTheOneLastLoadedOrSaved) {
  engine::testing::TempDir dir;
  CheckSelection sel;
  sel.setChecked(5, true);  // already checked: no change
  EXPECT_FALSE(sel.NastaveniZmeneno());
  sel.setAll(false);  // one button clears every box
  EXPECT_TRUE(sel.NastaveniZmeneno());
  sel.setChecked(70, true);
  sel.UlozNastaveni(dir / "sel.VBK");
  EXPECT_FALSE(sel.NastaveniZmeneno());
  EXPECT_EQ(sel.SouborNastaveni(), dir / "sel.VBK");
  // The explicit length is needed because the literal begins with a zero byte, which would
  // otherwise end the string.
  EXPECT_EQ(engine::testing::readFile(dir / "sel.VBK"),
            std::string("\0\0\0\0\0\0\0\0\x40\x01\0\0\0\0\0", 15));

  CheckSelection other;
  ASSERT_TRUE(other.PouzijNastaveni(dir / "sel.VBK"));
  EXPECT_TRUE(other.checked(70));
  // Only 70 was checked before the save, but the file holds 72 too, so loading it checks box 72 as
  // well.
  EXPECT_TRUE(other.checked(72));
  EXPECT_FALSE(other.checked(1));
  EXPECT_FALSE(other.NastaveniZmeneno());
}

TEST(CheckSelection, ANoToTheQuestionAsksNoMoreUntilTheNextChange) {
  CheckSelection sel;
  sel.setChecked(3, false);
  // The set without 3 becomes the one compared against, so clearing 4 afterwards counts as a new
  // change.
  sel.acceptWithoutSaving();
  EXPECT_FALSE(sel.NastaveniZmeneno());
  sel.setChecked(4, false);
  EXPECT_TRUE(sel.NastaveniZmeneno());
}

TEST(CheckSelection, AFailedSaveKeepsTheChange) {
  engine::testing::TempDir dir;
  CheckSelection sel;
  sel.setChecked(3, false);
  // The temporary file goes into the target's directory, so a missing directory already fails at
  // its creation.
  EXPECT_THROW(sel.UlozNastaveni(dir / "missing" / "sel.VBK"), ESelectionFile);
  EXPECT_TRUE(sel.NastaveniZmeneno());
  EXPECT_TRUE(sel.SouborNastaveni().empty());
}

TEST(CheckSelection, AFileThatIsNotOneRecordLeavesTheSelectionAsItWas) {
  engine::testing::TempDir dir;
  // One byte short, one byte long and empty: all are readable regular files, so it is the size
  // check that throws.
  const std::string cases[] = {std::string(14, '\0'), std::string(16, '\0'), std::string()};
  for (const auto& bytes : cases) {
    writeBytes(dir / "bad.vbk", bytes);
    CheckSelection sel;
    // Clearing a box makes the selection differ from a new one, so a fall back to the defaults
    // would be noticed.
    sel.setChecked(2, false);
    const auto before = sel.VytvorMnozinuKontrol();
    EXPECT_THROW(sel.PouzijNastaveni(dir / "bad.vbk"), ESelectionFile) << bytes.size();
    EXPECT_EQ(sel.VytvorMnozinuKontrol(), before);
    EXPECT_TRUE(sel.SouborNastaveni().empty());
  }
  // A directory given as the file cannot be read either.
  CheckSelection sel;
  EXPECT_THROW(sel.PouzijNastaveni(dir.path()), ESelectionFile);
  // A missing file is the first start: nothing changes, no error.
  EXPECT_FALSE(sel.PouzijNastaveni(dir / "none.vbk"));
  EXPECT_EQ(sel.VytvorMnozinuKontrol(), CheckSelection().VytvorMnozinuKontrol());
}

TEST(CheckSelection, TheFileRoundTripsByteForByteAndLeavesNoTemporaryFile) {
  engine::testing::TempDir dir;
  std::string bytes;
  // The bytes run from 0x03 to 0xF1 and all differ, so a swapped or lost byte shows. The last one
  // sets 116 to 119, which have no box; reading and writing the set directly must keep them.
  for (int i = 0; i < 15; ++i) bytes += static_cast<char>(0x11 * i + 3);
  writeBytes(dir / "a.VBK", bytes);
  const TMnozinaKontrol set = readSelectionFile(dir / "a.VBK");
  writeSelectionFile(dir / "b.VBK", set);
  writeSelectionFile(dir / "b.VBK", set);  // replaces
  EXPECT_EQ(engine::testing::readFile(dir / "b.VBK"), bytes);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
  // Only a.VBK and b.VBK may remain; a leftover temporary file would raise the count.
  EXPECT_EQ(files, 2);
}

TEST(CheckSelection, SaveNameIsTakenAsADirectoryUnlessItEndsInVbk) {
  const std::pair<const char*, const char*> cases[] = {
      {"/d/nastaveni", "/d/nastaveni/Brevok.VBK"},
      {"/d/sel.vbk", "/d/sel.vbk"},
      {"/d/sel.VbK", "/d/sel.VbK"},
      {"/d/x.VBK.old", "/d/x.VBK.old/Brevok.VBK"},
  };
  // Only the final extension decides, so "x.VBK.old" is taken as a directory.
  for (auto [in, out] : cases) EXPECT_EQ(selectionSavePath(in), fs::path(out)) << in;
}

TEST(CheckSelection, ZrkIniNamesTheFile) {
  engine::testing::TempDir dir;
  EXPECT_EQ(storedSelectionFile(dir / "zrk.ini", dir.path()), dir / "brevok.vbk");
  writeBytes(dir / "Brevok.VBK", std::string(15, '\0'));
  // Still without an ini entry, the default file is found under another letter case and returned
  // with its name as it is on disk.
  EXPECT_EQ(storedSelectionFile(dir / "zrk.ini", dir.path()), dir / "Brevok.VBK");
  storeSelectionFile(dir / "zrk.ini", dir / "x" / "sel.VBK");
  // The ini entry wins over the existing default file, and its path is returned although the
  // directory x does not exist.
  EXPECT_EQ(storedSelectionFile(dir / "zrk.ini", dir.path()), dir / "x" / "sel.VBK");
}

// A new selection file follows the umask; one saved again keeps its permissions.
TEST(CheckSelection, TheSelectionFileFollowsTheUmaskAndKeepsTheModeOfTheOneItReplaces) {
  engine::testing::TempDir dir;
  // The umask belongs to the whole process; fixing it makes the new file's mode predictable (0666
  // without 002 is 0664), and the old one is put back at the end.
  const mode_t oldMask = ::umask(002);
  auto modeOf = [](const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    // Drops the file type bits, leaving only the permissions.
    return st.st_mode & 07777;
  };
  CheckSelection sel;
  sel.UlozNastaveni(dir / "sel.VBK");
  EXPECT_EQ(modeOf(dir / "sel.VBK"), 0664u);
  // 0660 is neither the 0664 of a new file nor the 0600 mkstemp gives, so it can only come from
  // the replaced file.
  for (mode_t mode : {mode_t{0600}, mode_t{0660}}) {
    fs::permissions(dir / "sel.VBK", static_cast<fs::perms>(mode));
    sel.setChecked(70, mode == 0600);
    sel.UlozNastaveni(dir / "sel.VBK");
    EXPECT_EQ(modeOf(dir / "sel.VBK"), mode);
  }
  ::umask(oldMask);
}

}  // namespace
}  // namespace lhp::checker
