// Tests of the text-file device.
#include "mapping/text_file_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "framework/core/class_registry.h"
#include "mapping/mapping_classes.h"

namespace lhp {
namespace {

// Drives the device against real files in a temporary directory and compares raw bytes, so code
// page and line ends are checked exactly. The helper reads in binary while the device may still
// hold the file open, which works because each write is flushed. The fixture makes a directory
// before each test and removes it afterwards.
std::string slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TextFileDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterMappingClasses();
    // The test's name is part of the path, so tests running side by side do not share files.
    dir = std::filesystem::temp_directory_path() /
          ("lhp_text_device_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
    file = dir / "VYPIS.TXT";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::filesystem::path file;
};

TEST_F(TextFileDeviceTest, NameCreatesTheFileAndPagesEmptyAndCloseIt) {
  TTextFileDevice d;
  EXPECT_EQ(d.FileName(), "");
  d.Write("ignored while closed");
  d.SetFileName(file.string());
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(slurp(file), "");
  EXPECT_EQ(d.FileName(), file.string());
  d.Write("Porost ");
  EXPECT_EQ(slurp(file), "Porost ");  // flushed at once
  d.WriteLn("1a01 – smrk");
  // The dash takes three bytes in UTF-8 and one, 0x96, in cp1250.
  EXPECT_EQ(slurp(file), "Porost 1a01 \x96 smrk\r\n");  // cp1250, CR LF
  d.EndPage();
  EXPECT_EQ(d.FileName(), "");
  d.WriteLn("after the end");
  EXPECT_EQ(slurp(file), "Porost 1a01 \x96 smrk\r\n");
  d.BeginPage();
  EXPECT_EQ(slurp(file), "");
  d.Write("again");
  EXPECT_EQ(slurp(file), "again");
}

TEST_F(TextFileDeviceTest, BadPathsRaiseAnIoError) {
  TTextFileDevice d;
  // Opening for writing creates a file but not its missing parent directory.
  EXPECT_THROW(d.SetFileName((dir / "missing" / "x.txt").string()), EInOutError);
  EXPECT_THROW(d.SetFileName(""), EInOutError);
  // The failed call above left the stored name empty, so reopening fails as well.
  EXPECT_THROW(d.BeginPage(), EInOutError);
}

TEST_F(TextFileDeviceTest, CreatedByClassNameAndNamedThroughItsProperty) {
  const ClassInfo* cls = FindElementClass("TTextFileDevice");
  ASSERT_NE(cls, nullptr);
  Object* o = cls->create();
  ASSERT_NE(o, nullptr);
  auto* d = As<TTextFileDevice>(o);
  ASSERT_NE(d, nullptr);
  d->WritePropertyAsText("FileName", file.string());
  d->Write("x");
  // Read before the delete below, as the property gives an empty text once the file is closed.
  EXPECT_EQ(d->ReadPropertyAsText("FileName"), file.string());
  EXPECT_EQ(slurp(file), "x");
  delete o;
}

}  // namespace
}  // namespace lhp
