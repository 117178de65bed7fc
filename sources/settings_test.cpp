// Tests of zrk.ini, rsl.ini, the table password file and the chooser requests.
#include "sources/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/codepage.h"
#include "framework/core/ui_services.h"
#include "sources/chooser.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::TempDir;
namespace fs = std::filesystem;

// Exercises the settings readers and path helpers on small files that the tests write into
// temporary directories. Expected texts stand in the source as UTF-8, while this helper stores
// them in code page 1250, so a byte comparison has to convert its literal first. A test that
// writes through a reader then constructs another on the same path, which proves that the value
// reached the file. The chooser test replaces the installed chooser and puts the previous one back
// at its end. The helper replaces a whole file and makes no directories.
void writeFile(const fs::path& p, const std::string& utf8) {
  std::ofstream out(p, std::ios::binary);
  out << Utf8ToCp1250(utf8);
}

TEST(ZrkSettings, SorvelSuppressesOnlyWhenExactlyNe) {
  struct Case {
    const char* value;
    bool suppresses;
  };
  // Only the exact upper-case text counts: "ne" and "Ne" leave the question on, and so does a key
  // with an empty value.
  for (const Case& c : {Case{"NE", true}, Case{"ne", false}, Case{"Ne", false}, Case{"", false}, Case{"ANO", false}}) {
    TempDir dir;
    writeFile(dir / "zrk.ini", std::string("[DATABASE]\r\nSORVEL=") + c.value + "\r\n");
    EXPECT_EQ(ZrkSettings(dir / "zrk.ini").SuppressesQuestion(), c.suppresses) << c.value;
  }
}

TEST(ZrkSettings, AMissingFileGivesTheDefaultsAndReadingCreatesNothing) {
  TempDir dir;
  ZrkSettings s(dir / "zrk.ini");
  EXPECT_EQ(s.PlanPathValue(false), ZrkSettings::DefaultPlanPathValue());
  EXPECT_EQ(s.PlanPathValue(true), ZrkSettings::DefaultPlanPathValue());
  EXPECT_EQ(s.Sorvel(), "ANO");
  EXPECT_EQ(s.DataObecne(), "C:");
  EXPECT_EQ(s.IsHul(), "C:\\");
  EXPECT_NE(ZrkSettings::DefaultPlanPathValue().find("/vkr/data/zdroj"), std::string::npos);
  // Checked after the getters have run, so a getter that saved its default would be caught here.
  EXPECT_FALSE(fs::exists(dir / "zrk.ini"));
}

TEST(ZrkSettings, ThePlanPathOfTheSourceFormIsDataNacist) {
  TempDir dir;
  // Section and key are in lower case and the value holds a second "=": the lookup must ignore
  // case and split the line at the first "=" only.
  writeFile(dir / "zrk.ini", "[database]\r\ndata=PATH=/f/A/DATA\r\n; poznámka\r\n");
  ZrkSettings s(dir / "zrk.ini");
  s.SetPlanPathValue(true, "PATH=/f/B/DATA");
  ZrkSettings again(dir / "zrk.ini");
  EXPECT_EQ(again.PlanPathValue(false), "PATH=/f/A/DATA");
  EXPECT_EQ(again.PlanPathValue(true), "PATH=/f/B/DATA");
  // The rewrite must keep the comment line in its original encoding, where "á" is one byte instead
  // of the two of UTF-8.
  EXPECT_NE(testing::fileBytes(dir / "zrk.ini").find(Utf8ToCp1250("; poznámka")), std::string::npos);
}

TEST(ZrkSettings, AnInstalledFileBeneathTheUsersOneSuppliesMissingKeys) {
  TempDir dir;
  writeFile(dir / "installed.ini", "[DATABASE]\r\nSORVEL=NE\r\nIS_HUL=C:\\hul\r\n");
  ZrkSettings s(dir / "user" / "zrk.ini", dir / "installed.ini");
  EXPECT_TRUE(s.SuppressesQuestion());
  // The write goes to the user's file, whose directory does not exist yet, so writing has to
  // create it. The installed file keeps its own value, as the last check shows.
  s.Write("IS_HUL", "/data/hul");
  EXPECT_EQ(ZrkSettings(dir / "user" / "zrk.ini", dir / "installed.ini").IsHul(), "/data/hul");
  EXPECT_EQ(ZrkSettings(dir / "installed.ini").IsHul(), "C:\\hul");
}

TEST(StoredPaths, WindowsAndLocalFormsAlike) {
  struct Case {
    const char* stored;
    const char* directory;
    const char* managementSets;
  };
  // The prefix is dropped in either case, a drive letter goes and backslashes turn:
  // "PATH=D:\PLANY\P1" gives "/PLANY/P1". RSL then replaces the last component. After a trailing
  // slash that component is empty, so "/f/A/DATA/" gives "/f/A/DATA/RSL".
  for (const Case& c : {Case{"PATH=/f/A/DATA", "/f/A/DATA", "/f/A/RSL"},
                        Case{"PATH=D:\\PLANY\\P1", "/PLANY/P1", "/PLANY/RSL"},
                        Case{"path=\\vkr\\data\\zdroj", "/vkr/data/zdroj", "/vkr/data/RSL"},
                        Case{"PATH=/f/A/DATA/", "/f/A/DATA/", "/f/A/DATA/RSL"},
                        Case{"PATH=C:\\", "/", "/RSL"},
                        Case{"PATH=/", "/", "/RSL"},
                        Case{"PATH=/data/Plány=staré", "/data/Plány=staré", "/data/RSL"}}) {
    std::string dir = DirectoryOfPathValue(c.stored);
    EXPECT_EQ(dir, c.directory) << c.stored;
    EXPECT_EQ(ManagementSetDirectory(dir), c.managementSets) << c.stored;
  }
}

TEST(RslSettings, EditionsAndDistrictCodeMode) {
  struct Case {
    const char* value;
    bool on;
  };
  // Blanks and letter case are ignored, but the whole text must then be ANO, so "ANO1" is off.
  for (const Case& c : {Case{" a n o ", true}, Case{"ANO", true}, Case{"ano", true}, Case{"ANO1", false},
                        Case{"", false}, Case{"CHYB", false}, Case{"NE", false}}) {
    EXPECT_EQ(EditionOn(c.value), c.on) << c.value;
  }
  TempDir dir;
  RslSettings missing = ReadRslSettings(dir.path());
  EXPECT_FALSE(missing.verzeProNarodniPark || missing.verzeProSLPMalvin || missing.verzeProPalvo);
  EXPECT_EQ(missing.katastr6mist9Mist, "dleDat");
  writeFile(dir / "RSL.INI", "[ObecneParametry]\r\nVerzeProSLPMalvin=a n o\r\nKatastr6mist9Mist=ku6mist\r\n");
  RslSettings r = ReadRslSettings(dir.path());
  EXPECT_TRUE(r.verzeProSLPMalvin);
  EXPECT_FALSE(r.verzeProPalvo);
  EXPECT_EQ(r.katastr6mist9Mist, "ku6mist");
}

TEST(RslSettings, DistrictCodesByMode) {
  struct Case {
    const char* mode;
    int value, stored, expected;
  };
  // A raised code is the value plus 200000. Under "dleDat" the stored code decides: 150000 stays
  // over a stored 0 and becomes 350000 over 250000. Under "ku6mist" it is raised whatever is
  // stored, except that 250000 is not raised again. An unknown mode acts like KU9MIST and leaves
  // the value.
  for (const Case& c : {Case{"dleDat", 150000, 0, 150000}, Case{"dleDat", 150000, 250000, 350000},
                        Case{"ku6mist", 150000, 0, 350000}, Case{" KU6 MIST", 12, 0, 200012},
                        Case{"KU9MIST", 150000, 250000, 150000}, Case{"neznámý", 150000, 250000, 150000},
                        Case{"ku6mist", 250000, 0, 250000}}) {
    EXPECT_EQ(DistrictCodeToStore(c.mode, c.value, c.stored), c.expected) << c.mode << " " << c.value;
  }
  // Reading undoes the raising: 350000 gives 150000, while 199999 is below the offset and stays.
  EXPECT_EQ(DistrictCodeRead(350000), 150000);
  EXPECT_EQ(DistrictCodeRead(199999), 199999);
}

TEST(TablePassword, OnlyAFileOfItsOwnerOnlyIsRead) {
  TempDir dir;
  fs::path file = dir / "paradox.pwd";
  EXPECT_FALSE(ReadTablePassword(file).has_value());
  writeFile(file, "Tajné1\r\n");
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(ReadTablePassword(file), std::optional<std::string>("Tajné1"));
  // Recording starts after the good read, so the one message counted below comes from the refusal.
  ScopedRecordingUi ui;
  ::chmod(file.c_str(), 0644);
  EXPECT_FALSE(ReadTablePassword(file).has_value());
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("paradox.pwd"), std::string::npos);
  EXPECT_EQ(ui.ui.messages[0].find("Tajné1"), std::string::npos);
}

TEST(EnterpriseAccountSettings, UserFromZrkIniPasswordFromItsOwnFile) {
  TempDir dir;
  {
    // Without a file the user has a default, the password is empty and the password file is
    // expected beside zrk.ini.
    ZrkSettings s(dir / "zrk.ini");
    EnterpriseAccount a = s.EnterpriseLogin();
    EXPECT_EQ(a.user, "LHP");
    EXPECT_EQ(a.password, "");
    EXPECT_EQ(s.EnterprisePasswordFile(), dir / "vzq.pwd");
  }
  writeFile(dir / "zrk.ini", "[DATABASE]\r\nVZQ_UZIVATEL=lesnik\r\n");
  writeFile(dir / "vzq.pwd", "Heslo-VZQ\n");
  ::chmod((dir / "vzq.pwd").c_str(), 0600);
  ZrkSettings s(dir / "zrk.ini");
  EnterpriseAccount a = s.EnterpriseLogin();
  EXPECT_EQ(a.user, "lesnik");
  EXPECT_EQ(a.password, "Heslo-VZQ");
  // A file others may read gives no password, and the message does not show it.
  ScopedRecordingUi ui;
  ::chmod((dir / "vzq.pwd").c_str(), 0640);
  // The same reader now gives no password, so the file and its mode are looked at on each login.
  // Read permission for the group alone is enough to refuse it.
  EXPECT_EQ(s.EnterpriseLogin().password, "");
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("vzq.pwd"), std::string::npos);
  EXPECT_EQ(ui.ui.messages[0].find("Heslo-VZQ"), std::string::npos);
  writeFile(dir / "zrk.ini", "[DATABASE]\r\nVZQ_HESLO_SOUBOR=C:\\tajne\\vzq.txt\r\n");
  EXPECT_EQ(ZrkSettings(dir / "zrk.ini").EnterprisePasswordFile(), fs::path("/tajne/vzq.txt"));
}

TEST(Chooser, StartDirectoryAndTheExchangeStandardDirectory) {
  TempDir dir;
  ScriptedChooser chooser;
  DirectoryChooser* previous = SetChooser(&chooser);
  // No part of this path exists below the root, so the search opens on "/".
  EXPECT_EQ(VyhledejAdresarDB("/nikde/neni", "Titulek"), "NicSeNavybralo");
  ASSERT_EQ(chooser.asked.size(), 1u);
  EXPECT_EQ(chooser.asked[0].startDirectory, "/");
  EXPECT_EQ(chooser.asked[0].fileMask, "*.DB");
  EXPECT_FALSE(chooser.asked[0].aliasButton);

  writeFile(dir / "zrk.ini", "[DATABASE]\r\nIS_HUL=" + dir.path().string() + "\r\n");
  ZrkSettings s(dir / "zrk.ini");
  EXPECT_EQ(VyberAdresarIsHul(s), "NicSeNavybralo");
  EXPECT_EQ(chooser.asked.back().startDirectory, dir.path().string());
  EXPECT_EQ(chooser.asked.back().caption, "Vyhledej adresář IS HÚL .");
  EXPECT_EQ(chooser.asked.back().fileMask, "*.FST");
  // Leaving the search must not overwrite IS_HUL; only a chosen directory is stored, as the next
  // answer shows.
  EXPECT_EQ(ZrkSettings(dir / "zrk.ini").IsHul(), dir.path().string());
  chooser.answers = {"/data/hul"};
  EXPECT_EQ(VyberAdresarIsHul(s), "/data/hul");
  EXPECT_EQ(ZrkSettings(dir / "zrk.ini").IsHul(), "/data/hul");
  // The scripted chooser is a local object, so the pointer to it must be replaced before the test
  // returns.
  SetChooser(previous);
}

}  // namespace
}  // namespace lhp::sources
