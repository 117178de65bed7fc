// Tests of the string-list elements and their files.
#include "framework/core/string_list_element.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/number_format.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

// The names are fixed, so each test that writes a file needs a name of its own.
std::string tempPath(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("lhp_sl_") + name)).string();
}

// Read in binary, so that the CR LF pairs can be compared byte for byte.
std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream closes on return, so the bytes are on file before the test loads them.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(StringListElement, FileRoundTripInCp1250) {
  std::string path = tempPath("round.txt");
  // "Šumava=č" in cp1250: 8A 75 6D 61 76 61 3D E8.
  writeBytes(path, "A=1\r\n\r\nB\r\n\x8Aumava=\xE8\r\n");
  TStringListElement list;
  list.SetLoadFromFile(path);
  // Four lines, of which the empty one is skipped.
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItemName(0), "A");
  EXPECT_EQ(list.GetValue(0), "1");
  EXPECT_EQ(list.GetItemName(1), "B");
  EXPECT_EQ(list.GetValue(1), "");
  EXPECT_EQ(list.GetItemName(2), "Šumava");
  EXPECT_EQ(list.GetValue(2), "č");
  // Saves over the file just read, so replacing an existing file is covered too. The empty line is
  // gone and "B" has gained its "=".
  list.SetSaveToFile(path);
  EXPECT_EQ(readBytes(path), "A=1\r\nB=\r\n\x8Aumava=\xE8\r\n");

  // What was written reads back as it was, the empty value included.
  TStringListElement again;
  again.SetLoadFromFile(path);
  ASSERT_EQ(again.Count(), 3);
  EXPECT_EQ(again.GetItemName(1), "B");
  EXPECT_EQ(again.GetValue(1), "");
  std::remove(path.c_str());
}

TEST(StringListElement, ReadsLfLinesAndTrims) {
  std::string path = tempPath("lf.txt");
  writeBytes(path, " x = 1 \nlast=2");
  TStringListElement list;
  // An item present before the load shows that loading appends: the file's items start at position
  // 1.
  list.SetNextValue("before");
  list.SetLoadFromFile(path);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItemName(1), "x");
  EXPECT_EQ(list.GetValue(1), "1");
  // The last line has no line end and must still be read.
  EXPECT_EQ(list.GetValue(2), "2");
  std::remove(path.c_str());
}

TEST(StringListElement, MissingFileChangesNothingUnwritableRaises) {
  TStringListElement list;
  list.SetLoadFromFile(tempPath("does_not_exist.txt"));
  EXPECT_EQ(list.Count(), 0);
  list.SetNextValue("v");
  // The directory does not exist, so opening the temporary file already fails and no rename is
  // tried.
  EXPECT_THROW(list.SetSaveToFile("/nonexistent-dir/x.txt"), Exception);
}

TEST(StringListElement, UnnamedItemIsWrittenUnderItsClassName) {
  TStringListElement list;
  list.SetNextValue("hodnota");
  ASSERT_EQ(list.Lines().size(), 1u);
  // Read back, this line would give an item really named "TStringElement", so an unnamed item does
  // not survive a round trip as unnamed.
  EXPECT_EQ(list.Lines()[0], "TStringElement=hodnota");
}

TEST(StringListElement, ItemsAsProperties) {
  TStringListElement list;
  list.SetNextNameIsValue("A=1");
  list.SetNextNameIsValue("no equals sign");  // ignored
  EXPECT_EQ(list.Count(), 1);
  // "A" is no published property, so the answer comes from the item, in either case of the letter;
  // "Count" below is answered by the property.
  EXPECT_EQ(list.ReadPropertyAsText("A"), "1");
  EXPECT_EQ(list.ReadPropertyAsText("a"), "1");
  EXPECT_EQ(list.ReadPropertyAsText("Count"), "1");
  list.WritePropertyAsText("C", "x");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetItemName(1), "C");
  // The lower-case name finds the item "C" added above, so its value changes and the count stays
  // at 2.
  list.WritePropertyAsText("c", "y");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.ValueTextByName("C"), "y");
  // NextName is a published command, so this adds an item named "N" and not one named "NextName".
  list.WritePropertyAsText("NextName", "N");
  EXPECT_EQ(list.GetItemName(2), "N");
  EXPECT_EQ(list.ValueByName("missing"), 0);
  list.SetValueByName("num", "12a");
  // The leading digits count and the rest is ignored.
  EXPECT_EQ(list.ValueByName("num"), 12);
  EXPECT_THROW(list.Item(99), EListError);
}

TEST(StringListElement, NextStringListCommand) {
  TStringListElement list;
  TStringList lines({"a=1", "", "b", "c="});
  // Goes through the property table and not straight to the setter, so the published entry is
  // tested as well. Of the four lines the empty one is skipped.
  EXPECT_TRUE(WriteObjectValuedProp(&list, "NextStringList", &lines));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetItemName(1), "b");
  EXPECT_EQ(list.GetItemName(2), "c");
  list.SetNextStringList(nullptr);
  EXPECT_EQ(list.Count(), 3);
}

TEST(StringListElement, PropertyListNegatesAndJoins) {
  // The separator is shared by the whole program, so it is put back at the end for the tests that
  // follow.
  char old = DecimalSeparator();
  SetDecimalSeparator(',');
  TStringListElement source;
  source.AddNameValue("P", "2,5");
  source.AddNameValue("Q", "-3");
  source.AddNameValue("E", "");

  TPropertyList list;
  list.SetNextName("P");
  list.SetNextName("-P");
  list.SetNextName("-Q");
  list.SetNextName("-E");
  list.Delimiter = ";";
  list.SetElement(&source);
  EXPECT_EQ(list.GetValue(0), "2,5");
  EXPECT_EQ(list.GetValue(1), "-2,5");
  EXPECT_EQ(list.GetValue(2), "3");
  // An empty value still gets the sign, and so it also takes its place in the joined text below.
  EXPECT_EQ(list.GetValue(3), "-");
  EXPECT_EQ(list.Catenation(), "2,5;-2,5;3;-");
  // A list without children has no child vector at all, which Catenation must handle.
  EXPECT_EQ(TPropertyList().Catenation(), "");
  SetDecimalSeparator(old);
}

TEST(StringListElement, PropertyListKeepsLongValues) {
  TStringListElement source;
  std::string longValue(300, 'x');
  source.AddNameValue("L", longValue);
  TPropertyList list;
  list.SetNextName("-L");
  list.SetElement(&source);
  // The result is 301 characters: the sign is added in front and nothing is cut off.
  EXPECT_EQ(list.GetValue(0), "-" + longValue);
}

}  // namespace
}  // namespace lhp
