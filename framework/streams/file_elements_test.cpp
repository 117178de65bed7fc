// Tests of the file-system elements.
#include "framework/streams/file_elements.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/temp_dir_test.h"
#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;

using lhp::test_support::TempDir;

// Comparing this list with the expected one checks the number of children, their order and their
// names in a single step.
std::vector<std::string> childNames(const TEntity& e) {
  std::vector<std::string> names;
  for (int i = 0; i < e.Count(); ++i) names.push_back(e.GetElement(i)->Name());
  return names;
}

class FileElementsTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture for each test, so this registration runs repeatedly in one process
  // and has to tolerate that.
  void SetUp() override { RegisterFrameworkClasses(); }
  ScopedRecordingUi ui_;
  TempDir dir_;
};

TEST_F(FileElementsTest, ListsADirectoryTree) {
  dir_.file("a.txt");
  dir_.file("b.pas");
  dir_.file("s/c.txt", "hello");
  TDirectoryElement d;
  d.SetFileName(dir_.path().string());
  // Files and directories are sorted together by name; "s" comes last because of its letter, not
  // because it is a directory.
  ASSERT_EQ(childNames(d), (std::vector<std::string>{"a.txt", "b.pas", "s"}));
  EXPECT_EQ(d.GetElement(0)->ClassName(), "TFileElement");
  EXPECT_EQ(d.GetElement(1)->ClassName(), "TFileElement");  // "pas" is not "PAS"
  auto* s = As<TDirectoryElement>(d.GetElement(2));
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(childNames(*s), std::vector<std::string>{"c.txt"});
  auto* c = As<TFileElement>(s->GetElement(0));
  EXPECT_EQ(c->FileName(), dir_.path().string() + "/s/c.txt");
  EXPECT_EQ(c->FileSize(), 5);
  EXPECT_TRUE(c->Exists());
  EXPECT_TRUE(s->Attr(4));
  EXPECT_FALSE(c->Attr(4));
  // A listed subdirectory keeps its listing.
  s->SetFileName(dir_.path().string());
  // Still only c.txt: a fresh listing of the top directory would have given three children.
  EXPECT_EQ(s->Count(), 1);
}

TEST_F(FileElementsTest, UpperCasePasBecomesAUnitWithItsDescription) {
  dir_.file("B.PAS", "[Unit_Description]\r\nDescription=Porosty\r\nVersion=2\r\n");
  TDirectoryElement d;
  d.SetFileName(dir_.path().string());
  ASSERT_EQ(d.Count(), 1);
  auto* unit = As<TPascalUnitElement>(d.GetElement(0));
  ASSERT_NE(unit, nullptr);
  EXPECT_EQ(ReadPropAsText(unit, "Description"), "Porosty");
  EXPECT_EQ(ReadPropAsText(unit, "Version"), "2");
  // A key missing from the section reads as empty text instead of failing.
  EXPECT_EQ(ReadPropAsText(unit, "Topic"), "");
}

TEST_F(FileElementsTest, DirOnlyAndRepeatedNames) {
  dir_.file("a.txt");
  dir_.file("s/c.txt");
  TDirectoryElement d;
  d.DirOnly = true;
  d.SetFileName(dir_.path().string());
  ASSERT_EQ(childNames(d), std::vector<std::string>{"s"});
  // DirOnly is passed down to the subdirectory: s holds c.txt, yet no child is made for it.
  EXPECT_EQ(As<TEntity>(d.GetElement(0))->Count(), 0);

  TDirectoryElement e;
  e.SetFileName(dir_.path().string() + "/s");
  // Created after the first listing, so listing s a second time would show up as a count of 2.
  dir_.file("s/new.txt");
  e.SetFileName(dir_.path().string() + "/S");  // the same name in other letter case: not listed again
  EXPECT_EQ(e.Count(), 1);
  e.SetFileName(dir_.path().string());
  // A really different name replaces the old children: a.txt and s remain, and c.txt is no longer
  // a direct child, which would make 3.
  EXPECT_EQ(e.Count(), 2);
}

TEST_F(FileElementsTest, NameParts) {
  TFileElement f;
  f.SetFileName("/x/report.final.txt");
  // Only the part after the last dot counts, and the dot itself is left out.
  EXPECT_EQ(f.FileExt(), "txt");
  EXPECT_EQ(f.Name(), "report.final.txt");
  f.SetFileName("/x/noext");
  EXPECT_EQ(f.FileExt(), "");
  EXPECT_EQ(f.FilePath(), "/x/");
  f.SetFileName("noext");
  EXPECT_EQ(f.FilePath(), "/");
  // The write is accepted and ignored, because the setter behind FileExt does nothing.
  WritePropByName(&f, "FileExt", "dbf");
  EXPECT_EQ(f.FileName(), "noext");
}

TEST_F(FileElementsTest, TimeTextsAndInfo) {
  std::string path = dir_.file("a.txt");
  TFileElement f;
  f.SetFileName(path);
  WritePropByName(&f, "ReadInfo", "True");
  EXPECT_EQ(f.FileSize(), 1);
  std::string before = f.FileTimeString();
  f.SetFileTimeString("not a date");
  EXPECT_EQ(f.FileTimeString(), before);
  // Well formed but not a calendar date: it is refused like plain nonsense, and the stored time
  // stays.
  f.SetFileTimeString("31.2.2020 10:00:00");
  EXPECT_EQ(f.FileTimeString(), before);
  // 2020 is a leap year, so this day exists. The odd second 7 survives in the element, since no
  // disk time is involved yet.
  f.SetFileTimeString("29.2.2020 10:05:07");
  EXPECT_EQ(f.FileTimeString(), "29.2.2020 10:05:07");
  // Stored only: the file keeps its time until ApplyFileTime.
  TFileElement g;
  // A second element reads the disk on its own, so the time stored in f cannot be mistaken for the
  // time of the file.
  g.SetFileName(path);
  g.SetReadInfo(true);
  EXPECT_EQ(g.FileTimeString(), before);
  ASSERT_TRUE(f.ApplyFileTime(f.FileTime()));
  g.SetReadInfo(true);
  EXPECT_EQ(g.FileTimeString(), "29.2.2020 10:05:06");  // even seconds, as the directory search gives them
}

TEST_F(FileElementsTest, PropertyWritesNeverChangeTheDisk) {
  // The two names differ only in letter case, so the test needs a case-sensitive file system to
  // get two files.
  std::string lower = dir_.file("p0110.dbf", "lower");
  std::string upper = dir_.file("P0110.DBF", "upper");
  TDirectoryElement d;
  d.SetFileName(dir_.path().string());
  ASSERT_EQ(d.Count(), 2);
  auto* f = As<TFileElement>(d.GetElement(1));  // upper case sorts first
  ASSERT_EQ(f->FileName(), lower);
  // A generic write of the name (a loader, a script, upper-casing a tree) names the element only.
  WritePropByName(f, "Name", "P0110.DBF");
  EXPECT_EQ(f->Name(), "P0110.DBF");
  EXPECT_EQ(f->FileName(), lower);
  WritePropByName(f, "AttrReadOnly", "True");
  // The bit is set in the element while the file can still be written.
  EXPECT_TRUE(f->Attr(0));
  EXPECT_EQ(::access(lower.c_str(), W_OK), 0);
  // The explicit rename never replaces another file.
  std::string error;
  EXPECT_FALSE(f->Rename("P0110.DBF", &error));
  EXPECT_FALSE(error.empty());
  // The content tells the two files apart: reading "lower" here would mean that the rename had
  // replaced its target.
  std::ifstream u(upper);
  std::string content;
  u >> content;
  EXPECT_EQ(content, "upper");
  EXPECT_TRUE(f->Rename("q.dbf"));
  EXPECT_EQ(f->FileName(), dir_.path().string() + "/q.dbf");
  // The name given to the element above does not outlive a successful rename; Name follows the
  // file again.
  EXPECT_EQ(f->Name(), "q.dbf");
  EXPECT_TRUE(fs::exists(dir_.path().string() + "/q.dbf"));
  // A name with a directory part is refused, as a rename stays within the directory.
  EXPECT_FALSE(f->Rename("../x"));
}

TEST_F(FileElementsTest, RenamedDirectoryMovesItsListing) {
  // Two levels below s, so that the new prefix is checked on a directory and on a file inside it.
  dir_.file("s/t/c.txt");
  TDirectoryElement d;
  d.SetFileName(dir_.path().string());
  auto* s = As<TDirectoryElement>(d.GetElement(0));
  ASSERT_TRUE(s->Rename("r"));
  auto* t = As<TDirectoryElement>(s->GetElement(0));
  auto* c = As<TFileElement>(t->GetElement(0));
  EXPECT_EQ(t->FileName(), dir_.path().string() + "/r/t");
  EXPECT_EQ(c->FileName(), dir_.path().string() + "/r/t/c.txt");
  EXPECT_TRUE(c->Exists());
}

TEST_F(FileElementsTest, SymbolicLinkLoopsAreNotFollowed) {
  dir_.file("s/c.txt");
  // Three kinds of link: "back" leads to the directory where the listing starts, "self" to the
  // directory that contains it, and "dangling" to nothing.
  ASSERT_EQ(::symlink(dir_.path().string().c_str(), (dir_.path().string() + "/s/back").c_str()), 0);
  ASSERT_EQ(::symlink((dir_.path().string() + "/s").c_str(), (dir_.path().string() + "/s/self").c_str()), 0);
  ASSERT_EQ(::symlink("/nonexistent/target", (dir_.path().string() + "/dangling").c_str()), 0);
  TDirectoryElement d;
  d.SetFileName(dir_.path().string());
  // A link without a target is still listed as a child; it does not stop the listing.
  ASSERT_EQ(childNames(d), (std::vector<std::string>{"dangling", "s"}));
  auto* s = As<TDirectoryElement>(d.GetElement(1));
  ASSERT_EQ(childNames(*s), (std::vector<std::string>{"back", "c.txt", "self"}));
  EXPECT_EQ(As<TEntity>(s->GetElement(0))->Count(), 0);  // back to the top: not listed again
  EXPECT_EQ(As<TEntity>(s->GetElement(2))->Count(), 0);
}

TEST_F(FileElementsTest, ReadOnlyAttributeOnDisk) {
  std::string path = dir_.file("a.txt");
  TFileElement f;
  f.SetFileName(path);
  ASSERT_TRUE(f.ApplyAttributes(0x01));
  struct stat st {};
  ::stat(path.c_str(), &st);
  // The mode bit itself is tested, because access() can report success for root whatever the mode
  // says.
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  f.SetReadInfo(true);
  EXPECT_TRUE(f.Attr(0));
  ASSERT_TRUE(f.ApplyAttributes(0));
  // Reading the record again takes the bit from the disk, so the check does not rest on the value
  // just stored.
  f.SetReadInfo(true);
  EXPECT_FALSE(f.Attr(0));
}

// Loading fails for an existing file, which is the way to reach Error 13: SetFileName has to turn
// the exception into the code and not let it out.
class TFailingLoad : public TFileBasedEntity {
  LHP_CLASS(TFailingLoad, TFileBasedEntity)
 public:
  void LoadFile(const std::string&) override { throw Exception("broken"); }
};
LHP_DEFINE_CLASS_NOPROPS(TFailingLoad)

TEST_F(FileElementsTest, FileBasedEntityErrors) {
  TFileBasedEntity e;
  e.SetFileName("");
  EXPECT_EQ(e.Error, 11);
  e.SetFileName(dir_.path().string() + "/missing");
  EXPECT_EQ(e.Error, 12);
  // The same element goes from 12 back to 0, so an old error does not stick after a good load.
  e.SetFileName(dir_.file("a.txt"));
  EXPECT_EQ(e.Error, 0);
  TFailingLoad f;
  f.SetFileName(dir_.file("a.txt"));
  EXPECT_EQ(f.Error, 13);
}

TEST_F(FileElementsTest, ComputerAndDrives) {
  TLocalComputerElement pc;
  pc.AddDrivesFromMountTable(
      "/dev/sda1 / ext4 rw 0 0\n"
      "proc /proc proc rw 0 0\n"
      "srv:/x /nonexistent/mount nfs rw 0 0\n"
      "tmpfs " + dir_.path().string() + " tmpfs rw 0 0\n");
  // Four mounts give three drives: proc is left out and uses up no letter, so the next drive is D.
  ASSERT_EQ(pc.Count(), 3);
  EXPECT_EQ(pc.GetElement(0)->Name(), "C HD");
  // The mount point does not exist, and the text for that case ends with a space.
  EXPECT_EQ(pc.GetElement(1)->Name(), "D not found ");
  EXPECT_EQ(pc.GetElement(2)->Name(), "E RAM Disk");
  // Created after the drive was added: the drive lists its mount point only when made Active, so
  // the file is still found.
  dir_.file("a.txt");
  auto* drive = As<TLogicalDriveElement>(pc.GetElement(2));
  drive->SetActive(true);
  EXPECT_EQ(drive->Count(), 1);
  drive->SetActive(false);
  EXPECT_EQ(drive->Count(), 0);
  // Switching off dropped the children, and switching on lists again although the path is
  // unchanged.
  drive->SetActive(true);
  EXPECT_EQ(drive->Count(), 1);
  EXPECT_EQ(ReadPropAsText(drive, "DriveTypeString"), "RAM Disk");
}

TEST_F(FileElementsTest, FileModelPath) {
  TFileModel m;
  m.SetFileName("/a/b/c.gmx");
  EXPECT_EQ(m.GetPath(), "/a/b/");
  // The new path lacks its final "/"; it is added before the file part c.gmx, which is kept.
  m.SetPath("/d");
  EXPECT_EQ(m.GetFileName(), "/d/c.gmx");
}

}  // namespace
}  // namespace lhp
