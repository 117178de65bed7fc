// Tests of element files: numbered backups, saves that fail half-way, the .UZI sharing lock.
#include "forest/base/element_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

#include "base/codepage.h"
#include "forest/base/test_classes_test.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/streams/stream_saver.h"
#include "framework/tools/general_helpers.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;
using forest_test::TStandSetT;
using forest_test::TStandT;

// Runs the element file functions against real files in a fresh temporary directory and compares
// the bytes, names and messages they leave behind. Small text files stand in for earlier saves, so
// a rotation shows up as one word moving from name to name, and the recording UI catches what a
// user would have been told. Saves and loads are called directly, while the lock is driven through
// the set's SetPouzeCteni with scripted answers. The fault hook and the computer name are set
// before the call they influence and put back in TearDown.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// The temporary stream is destroyed at the end of the statement, which flushes and closes the file
// before the caller's next line reads or renames it. An existing file is truncated.
void put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

class ElementFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forest_test::RegisterTestClasses();
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/lhp_forest_files_XXXXXX";
    dir = ::mkdtemp(tmpl);
    file = dir / "HsRsl.Gmx";
  }
  // The hook and the computer name are set through free functions and outlive the fixture object.
  // Left in place, they would fail the saves or change the lock holder in whichever test runs
  // next.
  void TearDown() override {
    SetElementFileFaultForTests({});
    SetLockComputerName("");
    fs::remove_all(dir);
  }
  // A set of stands A (value 1) and B (value n).
  static std::unique_ptr<TStandSetT> tree(int n) {
    // The casts rely on two things: SetNovyPrvek makes the new element the current one, and a
    // TStandSetT creates its elements as TStandT.
    auto s = std::make_unique<TStandSetT>();
    s->SetNovyPrvek("A");
    static_cast<TStandT*>(s->AktualniPrvek())->Hodnota = 1;
    s->SetNovyPrvek("B");
    static_cast<TStandT*>(s->AktualniPrvek())->Hodnota = n;
    return s;
  }
  // Sorted because directory_iterator promises no order. It does not descend, so a subdirectory
  // counts as one name, and a forgotten ".tmp" file makes the comparison fail.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  ScopedRecordingUi ui;
  fs::path dir, file;
};

TEST_F(ElementFilesTest, BackupAndLockFileNames) {
  struct NameCase {
    const char* file;
    int n;
    const char* backup;
    const char* lock;
  };
  // The last dot of the file name decides: "a.b.Gmx" with 3 becomes "a.b3.Gmx". In
  // "/data/v1.0/HsRsl" the one dot belongs to a directory, so the digit and ".UZI" are appended.
  // Both slash and backslash end a directory, and an empty name gives backup "1" but no lock name.
  for (const NameCase& c : {NameCase{"HsRsl.Gmx", 1, "HsRsl1.Gmx", "HsRsl.UZI"},
                            NameCase{"/data/RSL/HsRsl.Gmx", 2, "/data/RSL/HsRsl2.Gmx", "/data/RSL/HsRsl.UZI"},
                            NameCase{"/data/v1.0/HsRsl", 1, "/data/v1.0/HsRsl1", "/data/v1.0/HsRsl.UZI"},
                            NameCase{"C:\\LHP.X\\RSL\\a.b.Gmx", 3, "C:\\LHP.X\\RSL\\a.b3.Gmx", "C:\\LHP.X\\RSL\\a.b.UZI"},
                            NameCase{"", 1, "1", ""}}) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(BackupFileName(c.file, c.n), c.backup);
    EXPECT_EQ(LockFileName(c.file), c.lock);
  }
}

// With two backups the oldest content drops out: before the save the files hold main, one, two,
// and afterwards the new tree, main, one. Copying in the other order would put main into both
// backups.
TEST_F(ElementFilesTest, SaveRotatesTheBackupsAndLoadsBack) {
  put(file, "main");
  put(dir / "HsRsl1.Gmx", "one");
  put(dir / "HsRsl2.Gmx", "two");
  auto t = tree(7);
  SaveResult r = UlozDoBloku(t.get(), file.string(), 2);
  ASSERT_TRUE(r) << r.error;
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(slurp(dir / "HsRsl2.Gmx"), "one");
  EXPECT_EQ(slurp(dir / "HsRsl1.Gmx"), "main");
  EXPECT_EQ(listing(), (std::vector<std::string>{"HsRsl.Gmx", "HsRsl1.Gmx", "HsRsl2.Gmx"}));

  std::unique_ptr<TOwnerEntity> back(NactiPrvekZeSouboru(file.string(), true));
  auto* set = As<TStandSetT>(back.get());
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->Count(), 2);
  // The set puts its prefix and a space before the given name, so the element made as "B" is found
  // as "POR B" after loading.
  EXPECT_EQ(set->GetElement(1)->Name(), "POR B");
  EXPECT_EQ(static_cast<TStandT*>(set->GetElement(1))->Hodnota, 7);
  EXPECT_EQ(set->PredponaName(), "POR");
}

TEST_F(ElementFilesTest, BackupCountsAndFirstSave) {
  auto t = tree(1);
  ASSERT_TRUE(UlozDoBloku(t.get(), (dir / "new" / "HsRsl.Gmx").string(), 2));  // directory made
  EXPECT_EQ(listing(), std::vector<std::string>{"new"});
  EXPECT_TRUE(fs::exists(dir / "new" / "HsRsl.Gmx"));
  // A first save has no earlier file to copy, so no backup appears even though two were asked for.
  EXPECT_FALSE(fs::exists(dir / "new" / "HsRsl1.Gmx"));

  put(file, "main");
  put(dir / "HsRsl1.Gmx", "one");
  // Zero backups means that existing ones are left alone, not deleted: HsRsl1 keeps "one" while
  // the file itself is replaced.
  ASSERT_TRUE(UlozDoBloku(t.get(), file.string(), 0));
  EXPECT_EQ(slurp(dir / "HsRsl1.Gmx"), "one");
  EXPECT_NE(slurp(file), "main");
}

TEST_F(ElementFilesTest, AFileFromWindowsIsSavedUnderItsOwnName) {
  put(dir / "HSRSL.GMX", "main");
  put(dir / "HSRSL1.GMX", "one");
  auto t = tree(1);
  // The save is asked for "HsRsl.Gmx" while the disk holds "HSRSL.GMX". Without a search that
  // ignores case, a case-sensitive file system would end up with two files and two series of
  // backups.
  ASSERT_TRUE(UlozDoBloku(t.get(), file.string(), 2));
  // The backups follow the letter case of the file they keep.
  EXPECT_EQ(listing(), (std::vector<std::string>{"HSRSL.GMX", "HSRSL1.GMX", "HSRSL2.GMX"}));
  EXPECT_EQ(slurp(dir / "HSRSL1.GMX"), "main");
  EXPECT_EQ(slurp(dir / "HSRSL2.GMX"), "one");
}

TEST_F(ElementFilesTest, ASaveFailingAtAnyStepLeavesTheFileAndItsBackupsWhole) {
  auto t = tree(1);
  for (const char* failAt : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}) {
    SCOPED_TRACE(failAt);
    // Written anew for each step, because a save that fails late may already have rotated the
    // backups, and the next round has to start from main, one, two.
    put(file, "main");
    put(dir / "HsRsl1.Gmx", "one");
    put(dir / "HsRsl2.Gmx", "two");
    ui.ui.messages.clear();
    std::string step = failAt;
    SetElementFileFaultForTests([step](const std::string& s) {
      if (s == step) throw Exception("disk full");
    });
    SaveResult r = UlozDoBloku(t.get(), file.string(), 2);
    EXPECT_FALSE(r);
    EXPECT_EQ(r.step, step);
    EXPECT_EQ(ui.ui.messages,
              std::vector<std::string>{"Chyba při ukládání do bloku \"" + file.string() + "\"  č." + step});
    // The file is always there and whole: the old one, or the new one only after the last rename.
    EXPECT_EQ(slurp(file), "main");
    // Each backup holds a whole earlier file: its own, or the one rotated into it.
    EXPECT_TRUE(slurp(dir / "HsRsl1.Gmx") == "one" || slurp(dir / "HsRsl1.Gmx") == "main");
    EXPECT_TRUE(slurp(dir / "HsRsl2.Gmx") == "two" || slurp(dir / "HsRsl2.Gmx") == "one");
    EXPECT_EQ(listing(), (std::vector<std::string>{"HsRsl.Gmx", "HsRsl1.Gmx", "HsRsl2.Gmx"}));
    EXPECT_FALSE(fs::exists(dir / "HsRsl.Gmx.tmp"));
  }
  // A save that works right after ten failed ones shows that a failure also clears the mark that a
  // file is being saved. If it stayed set, this call would be refused as a second save.
  SetElementFileFaultForTests({});
  put(file, "main");
  ASSERT_TRUE(UlozDoBloku(t.get(), file.string(), 2));
  EXPECT_EQ(slurp(dir / "HsRsl1.Gmx"), "main");
}

// A nil tree has to be refused before the rotation starts, otherwise a save that writes nothing
// would still push out the oldest backup.
TEST_F(ElementFilesTest, NothingToSaveIsAFailure) {
  put(file, "main");
  SaveResult r = UlozDoBloku(nullptr, file.string(), 2);
  EXPECT_FALSE(r);
  EXPECT_EQ(slurp(file), "main");
  EXPECT_FALSE(fs::exists(dir / "HsRsl1.Gmx"));
}

TEST_F(ElementFilesTest, LoadFailures) {
  EXPECT_EQ(NactiPrvekZeSouboru((dir / "Chybi.Gmx").string(), false), nullptr);
  EXPECT_TRUE(ui.ui.messages.empty());
  std::string missing = (dir / "Chybi.Gmx").string();
  EXPECT_EQ(NactiPrvekZeSouboru(missing, true), nullptr);
  put(dir / "bad.Gmx", "GMX0garbage");
  EXPECT_EQ(NactiPrvekZeSouboru((dir / "bad.Gmx").string(), true), nullptr);
  TStandT plain;  // an entity, but saved below is a plain element
  TNameElement leaf;
  leaf.SetName("leaf");
  // A complete stream file with a plain element as its root, so the load gets past the format
  // check and fails on the root's class.
  SaveModelFile(&leaf, (dir / "leaf.Gmx").string());
  EXPECT_EQ(NactiPrvekZeSouboru((dir / "leaf.Gmx").string(), true), nullptr);
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{
                                "Soubor \"" + missing + "\" neexistuje.",
                                "Soubor \"" + (dir / "bad.Gmx").string() + "\" nejde načíst jako Gmx.",
                                "Soubor \"" + (dir / "leaf.Gmx").string() + "\" neobsahuje TOwnerEntity.",
                            }));
}

// The lock protocol, asked for write mode: (holder in the .UZI, answer) -> (writable, holder afterwards).
TEST_F(ElementFilesTest, SharingLockProtocol) {
  struct LockCase {
    const char* what;
    const char* holder;  // nullptr: no lock file
    bool answerYes;
    bool writable;
    const char* holderAfter;
    bool asked;
  };
  // Holder names are compared with their case, so "pc1" is another computer to "PC1" and leads to
  // the question. A missing file and "nikdo" both count as free and are taken without asking.
  const std::vector<LockCase> cases = {
      {"no lock file", nullptr, false, true, "PC1", false},
      {"nobody", "nikdo", false, true, "PC1", false},
      {"this computer", "PC1", false, true, "PC1", false},
      {"another computer, yes", "OTHERPC", true, true, "PC1", true},
      {"another computer, no", "OTHERPC", false, false, "OTHERPC", true},
      {"this computer in another case", "pc1", false, false, "pc1", true},
  };
  SetLockComputerName("PC1");
  fs::path lock = dir / "HsRsl.UZI";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(lock);
    if (c.holder) put(lock, Utf8ToCp1250(std::string("[Sdileni]\r\nPrave_uziva=") + c.holder + "\r\n"));
    ScopedScriptedQuestions q;
    // Queued for every case, including those that should not ask. The number of recorded questions
    // below tells the two apart.
    q.script.answers.push_back(Answer{c.answerYes, false});
    TStandSetT set;
    set.SetAdresaGremu(file.string());
    set.SetKontrolovatSdileni(true);
    // Starting from read-only makes a refusal visible: the flag is then still true after write
    // mode was asked for.
    set.StorePouzeCteni(true);
    set.SetPouzeCteni(false);
    EXPECT_EQ(!set.PouzeCteni(), c.writable);
    EXPECT_EQ(IniReadString(lock, "Sdileni", "Prave_uziva", "?"), c.holderAfter);
    ASSERT_EQ(q.script.asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(q.script.asked[0].line1, "Soubor \"" + file.string() + "\"");
      EXPECT_EQ(q.script.asked[0].line2, std::string("je uživatelem \"") + c.holder + "\" již otevřen pro zápis.");
      EXPECT_EQ(q.script.asked[0].line3,
                "Pokud jej přepišete, nemusí se zapsat některé změny. Chcete přesto zapsat?");
    }
  }
  EXPECT_EQ(slurp(lock), "[Sdileni]\r\nPrave_uziva=pc1\r\n");  // cp1250 INI with CRLF
}

TEST_F(ElementFilesTest, LeavingWriteModeReleasesOnlyOurOwnLock) {
  SetLockComputerName("PC1");
  fs::path lock = dir / "HsRsl.UZI";
  TStandSetT set;
  set.SetAdresaGremu(file.string());
  set.SetKontrolovatSdileni(true);
  set.SetPouzeCteni(false);
  EXPECT_EQ(IniReadString(lock, "Sdileni", "Prave_uziva", "?"), "PC1");
  set.SetPouzeCteni(true);
  EXPECT_TRUE(set.PouzeCteni());
  EXPECT_EQ(IniReadString(lock, "Sdileni", "Prave_uziva", "?"), "nikdo");

  // Back to write mode without running the protocol, as if another computer had taken over the
  // lock in the meantime. Leaving write mode must then keep OTHERPC, since writing "nikdo" would
  // release a lock this set no longer holds.
  set.StorePouzeCteni(false);
  IniWriteString(lock, "Sdileni", "Prave_uziva", "OTHERPC");
  set.SetPouzeCteni(true);
  EXPECT_EQ(IniReadString(lock, "Sdileni", "Prave_uziva", "?"), "OTHERPC");

  // Without sharing checks nothing is read or written.
  TStandSetT plain;
  plain.SetAdresaGremu((dir / "Jiny.Gmx").string());
  plain.SetPouzeCteni(false);
  EXPECT_FALSE(plain.PouzeCteni());
  EXPECT_FALSE(fs::exists(dir / "Jiny.UZI"));
}

// With sharing checks on but no file address there is no lock file to ask, so the set stays
// read-only. The messages carry the empty address and the history text to help find the set
// concerned.
TEST_F(ElementFilesTest, ALockWithoutAFileNameIsRefused) {
  TStandSetT set;
  set.SetKontrolovatSdileni(true);
  set.StorePouzeCteni(true);
  set.SetHistorie("h1");
  set.SetPouzeCteni(false);
  EXPECT_TRUE(set.PouzeCteni());
  EXPECT_EQ(ui.ui.messages, (std::vector<std::string>{" chyba v TLesniMnozina.SetPouzeCteni chy=5a", "AO=",
                                                      "historie=h1"}));
}

TEST_F(ElementFilesTest, ALockWrittenOnWindowsNamesItsHolderInCp1250) {
  SetLockComputerName("PC1");
  fs::copy_file(fs::path(LHP_SOURCE_DIR) / "tests/data/forest/HsRsl.UZI", dir / "HSRSL.UZI");
  ScopedScriptedQuestions q;
  q.script.answers.push_back(Answer{true, false});
  TStandSetT set;
  set.SetAdresaGremu(file.string());
  set.SetKontrolovatSdileni(true);
  set.SetPouzeCteni(false);
  ASSERT_EQ(q.script.asked.size(), 1u);
  // The lock file's bytes are cp1250 and the question is UTF-8, so the accented letter comes out
  // right only if the holder is converted on reading.
  EXPECT_EQ(q.script.asked[0].line2, "je uživatelem \"LESPROJEKT-ŠUMAVA\" již otevřen pro zápis.");
  EXPECT_FALSE(set.PouzeCteni());
  EXPECT_EQ(slurp(dir / "HSRSL.UZI"), "[Sdileni]\r\nPrave_uziva=PC1\r\n");  // the file found, whatever its case
  EXPECT_EQ(listing(), std::vector<std::string>{"HSRSL.UZI"});
}

// Events run during a save may ask to save the same file again.
class SavingAgainUi : public RecordingUi {
 public:
  void ProcessEvents() override {
    // The step is empty until the inner save has run, which limits this to one attempt. Without
    // the test, an inner save that processes events would call itself again and again.
    if (again && !inner.step.size()) inner = UlozDoBloku(again, file, 2);
  }
  TElement* again = nullptr;
  std::string file;
  SaveResult inner;
};

TEST_F(ElementFilesTest, ASecondSaveOfTheSameFileDuringASaveIsRefused) {
  auto t = tree(1);
  SavingAgainUi events;
  events.again = t.get();
  events.file = file.string();
  UiServices* previous = SetUi(&events);
  SaveResult outer = UlozDoBloku(t.get(), file.string(), 2);
  // Restored before the checks, because events is a local object and must not stay installed after
  // the test returns.
  SetUi(previous);
  EXPECT_TRUE(outer);
  // A result that was never filled in is false too. The message with step 1 below is what proves
  // that the second save was tried and turned away.
  EXPECT_FALSE(events.inner);
  EXPECT_EQ(events.messages,
            std::vector<std::string>{"Chyba při ukládání do bloku \"" + file.string() + "\"  č.1"});
  EXPECT_EQ(listing(), std::vector<std::string>{"HsRsl.Gmx"});
}

}  // namespace
}  // namespace lhp
