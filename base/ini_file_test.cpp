// Tests of INI files: lookup rules, writes that keep the rest of the file, cp1250 round trips.
#include "base/ini_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "base/codepage.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps CRLF and cp1250 bytes as they are on disk, so comparisons are exact. A file
// that cannot be opened gives an empty string, not an error.
std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives each test its own temporary directory, removed with its contents afterwards. The fixture
// lies in the source tree, so tests that save work on a copy in dir.
class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/lhp_ini_XXXXXX";
    dir = ::mkdtemp(tmpl);
    fixture = fs::path(LHP_SOURCE_DIR) / "tests/data/ini/zrk.ini";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  fs::path fixture;
};

TEST_F(IniFileTest, ReadsTheSettingsFileAsTheProfileFunctionsDo) {
  IniFile ini(fixture);
  ASSERT_TRUE(ini.existed());
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"database", "data", "PATH=C:\\LHP\\Data\\Lesní správa"},
      {"DATABASE", "SORVEL", "NE"},
      {"Database", "soubor_nastaveni_kontrol", "C:\\LHP\\kontroly.vbk"},
      {"NacitaneFormaty", "Standard", "Výměnný formát"},  // quotes dropped
      {"ProhledavaneDisky", "D", "Žďár"},
      {"ProhledavaneDisky", "C", ""},
      {"DATABASE", "missing", "<def>"},
      {"missing", "DATA", "<def>"},
  };
  for (const auto& c : cases) {
    // The "<def>" default tells an absent key from one without a value: the bare line "C" reads as
    // "", while "missing" gives "<def>".
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.value) << c.section << "/" << c.key;
  }
  // The lookup ignores case, but the names come back in the file's spelling and order.
  EXPECT_EQ(ini.ReadSectionKeys("database"),
            (std::vector<std::string>{"DATA", "DataNacist", "SORVEL", "Soubor_Nastaveni_Kontrol"}));
  EXPECT_EQ(ini.ReadSectionKeys("ProhledavaneDisky"), (std::vector<std::string>{"C", "D"}));
  EXPECT_EQ(ini.SectionNames(),
            (std::vector<std::string>{"DATABASE", "NacitaneFormaty", "ProhledavaneDisky"}));
}

TEST_F(IniFileTest, SavingUnchangedKeepsEveryByte) {
  fs::path copy = dir / "zrk.ini";
  fs::copy_file(fixture, copy);
  IniFile ini(copy);
  ini.Save();
  EXPECT_EQ(readBytes(copy), readBytes(fixture));
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLinesInCp1250) {
  fs::path copy = dir / "zrk.ini";
  fs::copy_file(fixture, copy);
  {
    IniFile ini(copy);
    ini.WriteString("database", "sorvel", "ANO");         // replaced, key spelling kept
    // The new line belongs right after Soubor_Nastaveni_Kontrol, before the blank line that
    // separates the next section.
    ini.WriteString("DATABASE", "IS_HUL", "/data/Húl");   // added after the last key
    ini.WriteString("Nový", "Klíč", "Hodnota ěščřžýáíé");  // new section at the end
    ini.Save();
  }
  // readBytes returns cp1250 bytes, so the UTF-8 literal is converted first; otherwise every
  // accented letter would differ.
  std::string expected = Utf8ToCp1250(
      "; nastavení programu\r\n[DATABASE]\r\nDATA=PATH=C:\\LHP\\Data\\Lesní správa\r\n"
      "DataNacist=PATH=C:\\LHP\\Zdroj\r\nSORVEL=ANO\r\nSoubor_Nastaveni_Kontrol=C:\\LHP\\kontroly.vbk\r\n"
      "IS_HUL=/data/Húl\r\n\r\n[NacitaneFormaty]\r\nParadox98=ANO\r\nStandard=\"Výměnný formát\"\r\n"
      "\r\n[ProhledavaneDisky]\r\nC\r\nD=Žďár\r\n\r\n[Nový]\r\nKlíč=Hodnota ěščřžýáíé\r\n");
  EXPECT_EQ(readBytes(copy), expected);
  // A second object reads from disk, so these values have passed through cp1250 and back.
  IniFile again(copy);
  EXPECT_EQ(again.ReadString("nový", "klíč", ""), "Hodnota ěščřžýáíé");
  EXPECT_EQ(again.ReadString("DATABASE", "SORVEL", ""), "ANO");
}

TEST_F(IniFileTest, NewFileIsCreatedWithCrlf) {
  fs::path f = dir / "new.ini";
  IniFile ini(f);
  EXPECT_FALSE(ini.existed());
  EXPECT_EQ(ini.ReadString("A", "B", "d"), "d");
  ini.WriteString("A", "B", "1");
  // The section now exists in memory, so C joins it after B and no second [A] header appears.
  ini.WriteString("A", "C", "2");
  ini.Save();
  EXPECT_EQ(readBytes(f), "[A]\r\nB=1\r\nC=2\r\n");
}

TEST_F(IniFileTest, SavingKeepsThePermissions) {
  fs::path f = dir / "perm.ini";
  // The temporary stream closes at the end of this statement, so the bytes are on disk before
  // IniFile reads them.
  std::ofstream(f, std::ios::binary) << "[S]\r\nA=1\r\n";
  // Mode 0640. Saving renames a new file over the old one, so the mode survives only if Save
  // carries it over.
  fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  IniFile ini(f);
  ini.WriteString("S", "A", "2");
  ini.Save();
  EXPECT_EQ(fs::status(f).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, LfFilesStayLf) {
  fs::path f = dir / "lf.ini";
  std::ofstream(f, std::ios::binary) << "[S]\nA=1\n";
  IniFile ini(f);
  // An added line has no line end of its own to keep; it must take LF from the file, not the CRLF
  // default.
  ini.WriteString("S", "B", "2");
  ini.Save();
  EXPECT_EQ(readBytes(f), "[S]\nA=1\nB=2\n");
}

TEST_F(IniFileTest, FailedSaveKeepsTheOldFile) {
  fs::path f = dir / "ro.ini";
  std::ofstream(f, std::ios::binary) << "[S]\r\nA=1\r\n";
  IniFile ini(f);
  ini.WriteString("S", "A", "2");
  // A directory where the new file is written first makes the save fail,
  // for root as well (a read-only directory does not stop root).
  fs::path blocker = f;
  // Must match the temporary name Save builds, such as "ro.ini.tmp1234" for process 1234. If that
  // naming changes, nothing blocks the save and the expected exception does not come.
  blocker += ".tmp" + std::to_string(::getpid());
  fs::create_directory(blocker);
  EXPECT_THROW(ini.Save(), EIniFileError);
  // Memory already holds A=2, yet the disk must still show A=1.
  EXPECT_EQ(readBytes(f), "[S]\r\nA=1\r\n");
}

}  // namespace
}  // namespace lhp
