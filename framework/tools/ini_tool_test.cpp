// Tests of the INI file tool.
#include "framework/tools/ini_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include <unistd.h>

#include "framework/core/class_registry.h"
#include "base/codepage.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;

// Checks the INI tool against real files. Each test gets its own temporary directory with a small
// UnivExp.ini and a tool already pointed at it, and compares the string lists or values the tool
// returns. Tests that change the settings directory rely on TearDown to clear it, since it is
// shared by the whole process.
class IniToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/lhp_initool_XXXXXX";
    dir = ::mkdtemp(tmpl);
    file = dir / "UnivExp.ini";
    // The temporary stream closes at the end of this statement, so the content is on disk before a
    // test reads it. Binary mode keeps the line ends as written.
    std::ofstream(file, std::ios::binary) << Utf8ToCp1250("[Polozky]\r\nA=x\r\nB=y\r\nC=k=v\r\n[Prazdna]\r\n");
    tool.SetFileName(file.string());
    // Differs in case from [Polozky] on purpose of the lookup: the tests pass only if sections
    // match regardless of case.
    tool.Section = "polozky";
  }
  void TearDown() override {
    SetSystemSettingsDirectory({});
    fs::remove_all(dir);
  }
  fs::path dir, file;
  TIniFileTool tool;
};

// A null list becomes "<nil>", so a mismatch shows up as a failed comparison and not as a crash.
std::vector<std::string> items(const TStringListElement* l) { return l ? l->Lines() : std::vector<std::string>{"<nil>"}; }

TEST_F(IniToolTest, SectionAsKeysWithValuesOrAsValues) {
  // No preset is set, so the returned element belongs to the test.
  std::unique_ptr<TStringListElement> idents(tool.IdentsElement());
  EXPECT_EQ(items(idents.get()), (std::vector<std::string>{"A=x", "B=y", "C=k=v"}));
  std::unique_ptr<TStringListElement> values(tool.ValuesElement());
  // "x" has no equals sign and becomes an item with an empty value, while "k=v" splits into k and
  // v.
  EXPECT_EQ(items(values.get()), (std::vector<std::string>{"x=", "y=", "k=v"}));
  tool.Section = "Prazdna";
  EXPECT_EQ(tool.IdentsElement(), nullptr);
  EXPECT_EQ(tool.ValuesElement(), nullptr);
}

TEST_F(IniToolTest, PresetElementIsFilledAndItsItemsRefreshed) {
  TStringListElement preset;
  preset.AddNameValue("C", "old");
  preset.AddNameValue("Z", "old");
  tool.SetPreSetStringListElement(&preset);
  // The result is the preset on the stack, so it must not go into a unique_ptr.
  EXPECT_EQ(tool.IdentsElement(), &preset);
  // Z is not in the section and is emptied. C appears twice because the keys are appended without
  // merging them with earlier items.
  EXPECT_EQ(items(&preset), (std::vector<std::string>{"C=k=v", "Z=", "A=x", "B=y", "C=k=v"}));
}

TEST_F(IniToolTest, ValueWithDefaultsAndMissingFiles) {
  tool.Ident = "b";
  tool.DefaultValue = "def";
  EXPECT_EQ(tool.Value(), "y");
  tool.Ident = "none";
  EXPECT_EQ(tool.Value(), "def");
  tool.SetFileName((dir / "missing.ini").string());
  EXPECT_EQ(tool.Value(), "");  // not the default
  EXPECT_EQ(tool.IdentsElement(), nullptr);
}

TEST_F(IniToolTest, WritesCreateAMissingFile) {
  fs::path f = dir / "zrk.ini";
  tool.SetFileName(f.string());
  tool.Section = "DATABASE";
  tool.Ident = "DATA";
  tool.SetValue("PATH=/data/Lesní");  // a lost write before: now the file is made
  ASSERT_TRUE(fs::exists(f));
  EXPECT_EQ(tool.Value(), "PATH=/data/Lesní");
  // Removing the file makes SetValuesElement create it again, and keeps the earlier DATA key out
  // of a later read.
  fs::remove(f);
  TStringListElement list;
  list.AddNameValue("IS_HUL", "/data/húl");
  list.AddNameValue("SORVEL", "NE");
  tool.SetValuesElement(&list);
  std::unique_ptr<TStringListElement> back(tool.IdentsElement());
  EXPECT_EQ(items(back.get()), (std::vector<std::string>{"IS_HUL=/data/húl", "SORVEL=NE"}));
}

TEST_F(IniToolTest, FileNamesAreFoundIgnoringCaseAndInTheSettingsDirectory) {
  tool.SetFileName((dir / "UNIVEXP.INI").string());
  tool.Ident = "A";
  EXPECT_EQ(tool.Value(), "x");
  // Must come before SetFileName, which does the lookup when the name is assigned.
  SetSystemSettingsDirectory(dir);
  tool.SetFileName("univexp.ini");
  EXPECT_EQ(fs::path(tool.FileName()), file);
  // Found nowhere, so the bare name is kept.
  tool.SetFileName("other.ini");
  EXPECT_EQ(tool.FileName(), "other.ini");
}

TEST_F(IniToolTest, ConfiguredByPropertyWrites) {
  RegisterFrameworkClasses();
  RegisterIniToolClasses();
  // The class has to be registered by now, and it is asked for without its leading T.
  std::unique_ptr<TElement> t(CreateElementByClassName("IniFileTool"));
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(WritePropByName(t.get(), "FileName", file.string()));
  EXPECT_TRUE(WritePropByName(t.get(), "Section", "Polozky"));
  EXPECT_TRUE(WritePropByName(t.get(), "Ident", "C"));
  EXPECT_EQ(ReadPropAsText(t.get(), "Value"), "k=v");
}

}  // namespace
}  // namespace lhp
