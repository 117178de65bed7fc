// Tests of the stream loader and the load and save tools.
#include "framework/streams/stream_loader.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "framework/streams/component_stream.h"
#include "framework/streams/stream_fixtures_test.h"
#include "framework/streams/stream_format.h"
#include "framework/streams/stream_saver.h"
#include "framework/core/ui_services.h"

namespace lhp::streamtest {
namespace {

namespace fs = std::filesystem;

// Runs the loaders and savers on real files in a directory that is made anew for each test and
// removed after it. Tests write raw bytes or save a tree, load the file again and compare names,
// warnings and contents. Listing the directory shows whether a save added a second file or left a
// temporary one. The tests own the trees they load and free them with FreeLoadedTree or delete.
class StreamFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStreamFixtures();
    // Process id and test name together keep tests that run at the same time in separate processes
    // out of each other's files.
    dir_ = fs::temp_directory_path() / ("lhp_stream_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that was killed may have left a directory of this name, and
    // its files would show up in files().
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  void writeBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
    // directory_iterator gives no fixed order; sorting makes the list comparable.
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
  ScopedRecordingUi ui_;
};

TEST_F(StreamFilesTest, FileLevelErrors) {
  writeBytes("x.gmx", "XXXX and more");
  writeBytes("short.gmx", "GMX");
  std::string missing = path("missing.gmx");
  std::string corrupt = std::string(LHP_SOURCE_DIR) + "/tests/data/gmx/corrupt/";
  struct Case {
    std::string name;
    bool component;
    std::string message;
  } cases[] = {
      {"", false, "Chybné jméno souboru :  !"},
      {missing, false, "Soubor " + missing + " neexistuje!"},
      {path("x.gmx"), false, path("x.gmx") + " ... neznámý typ souboru"},
      {path("short.gmx"), false, "Stream read error"},
      {corrupt + "unknown_magic.gmx", false, corrupt + "unknown_magic.gmx ... neznámý typ souboru"},
      {corrupt + "three_bytes.gmx", false, "Stream read error"},
      {"", true, "Chybné jméno streamu :  !"},
  };
  for (const auto& c : cases) {
    try {
      LoadedTree t = c.component ? LoadComponentStreamFile(c.name) : LoadStreamFile(c.name);
      // Reached only when a load that should fail succeeds; the tree is freed so that no leak
      // comes on top of the failure.
      FreeLoadedTree(t);
      ADD_FAILURE() << "no error for " << c.name;
    } catch (const EBadStreamName& e) {
      EXPECT_EQ(e.what(), c.message);
      // EBadStreamName is reserved for an empty name, so a missing or damaged file that raised it
      // would fail here.
      EXPECT_TRUE(c.name.empty());
    } catch (const EBadStream& e) {
      EXPECT_EQ(e.what(), c.message);
    } catch (const EReadError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

TEST_F(StreamFilesTest, SavingReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  writeBytes("HsRsl.Gmx", "old contents");
  TOwnerEntity a;
  a.SetName("A");
  // The settings name the file in other letter case than the directory holds it.
  SaveModelFile(&a, path("hsrsl.gmx"));
  // On a file system that tells letter cases apart, saving under the name as given would have
  // added hsrsl.gmx as a second file.
  EXPECT_EQ(files(), std::vector<std::string>{"HsRsl.Gmx"});
  WarningList warnings;
  LoadedTree t = LoadStreamFile(path("HSRSL.GMX"), &warnings);
  ASSERT_TRUE(t.root);
  EXPECT_EQ(t.root->Name(), "A");
  FreeLoadedTree(t);
  // A null root writes nothing, so none.gmx must not appear in the listing.
  SaveModelFile(nullptr, path("none.gmx"));
  EXPECT_EQ(files(), std::vector<std::string>{"HsRsl.Gmx"});
}

TEST_F(StreamFilesTest, AFailedSaveKeepsTheOldFile) {
  writeBytes("defs.gmx", "old contents");
  // Without write permission on the directory, no new file can be created beside the old one.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  TOwnerEntity a;
  bool refused = false;
  try {
    SaveModelFile(&a, path("defs.gmx"));
  } catch (const EBadStream&) {
    refused = true;
  }
  // Restored before the checks, because ASSERT may leave the test early and TearDown needs write
  // permission to delete the files.
  fs::permissions(dir_, fs::perms::owner_all);
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path("defs.gmx"), bytes));
  // Root is not bound by directory permissions, so under root the save can go through; then there
  // is no old file to compare.
  if (refused) {
    EXPECT_EQ(bytes, "old contents");
  }
}

TEST_F(StreamFilesTest, ASaveStoppedHalfWayKeepsTheOldFileAndLeavesNoTemporaryFile) {
  // The writer hands its bytes to the new file as they come: what it wrote
  // before the stop must not reach the old file.
  struct StopAt500 : ProgressSink {
    // The exception leaves the writer at the first position reported at 500 or beyond, while the
    // save is still under way.
    void Update(std::int64_t position) override {
      if (position >= 500) throw Exception("stopped");
    }
  } stop;
  writeBytes("defs.gmx", "old contents");
  TOwnerEntity root;
  // Enough elements to carry the output well past position 500, so the stop is sure to come.
  for (int i = 0; i < 1200; ++i) root.SetNextElement(new TStreamLeaf);
  GmxWriteOptions o;
  o.progress = &stop;
  // Far smaller than 500, so that bytes have already been handed over before the stop; with a
  // larger buffer they could all still be in memory.
  o.bufferSize = 64;
  EXPECT_THROW(SaveModelFile(&root, path("defs.gmx"), o), Exception);
  EXPECT_EQ(files(), std::vector<std::string>{"defs.gmx"});
  std::string bytes;
  ASSERT_TRUE(ReadWholeFile(path("defs.gmx"), bytes));
  EXPECT_EQ(bytes, "old contents");

  o.progress = nullptr;
  SaveModelFile(&root, path("defs.gmx"), o);
  EXPECT_EQ(files(), std::vector<std::string>{"defs.gmx"});
  ASSERT_TRUE(ReadWholeFile(path("defs.gmx"), bytes));
  // The save still uses the 64-byte buffer, so this also shows that handing the bytes over in
  // pieces gives the same file as writing with the default options.
  EXPECT_EQ(bytes, WriteModelFile(root, GmxWriteOptions{}));
}

TEST_F(StreamFilesTest, TheGoldenFileLoads) {
  WarningList warnings;
  LoadedTree t = LoadStreamFile(std::string(LHP_SOURCE_DIR) + "/tests/data/gmx/one_owner_entity.gmx", &warnings);
  ASSERT_TRUE(t.root);
  EXPECT_EQ(t.root->ClassName(), "TOwnerEntity");
  EXPECT_EQ(t.root->Name(), "A");
  EXPECT_EQ(t.root->ID(), -1);
  EXPECT_TRUE(warnings.empty());
  FreeLoadedTree(t);
}

TEST_F(StreamFilesTest, AComponentStreamLoadsThroughTheFileLoader) {
  auto* root = new TOwnerEntity;
  root->SetName("R");
  auto* leaf = new TStreamLeaf;
  leaf->SetName("L");
  root->SetNextElement(leaf);
  SaveComponentStreamFile(*root, path("c.gmx"));
  // The general loader is given no hint of the layout; it has to recognise the component stream by
  // its first four bytes.
  LoadedTree t = LoadStreamFile(path("c.gmx"));
  auto* lroot = As<TEntity>(t.root);
  ASSERT_TRUE(lroot);
  EXPECT_EQ(lroot->Name(), "R");
  // ASSERT, because GetElement(0) below needs an element to be there.
  ASSERT_EQ(lroot->Count(), 1);
  EXPECT_EQ(lroot->GetElement(0)->ClassName(), "TStreamLeaf");
  EXPECT_EQ(lroot->GetElement(0)->Name(), "L");
  FreeLoadedTree(t);
  delete root;
}

TEST_F(StreamFilesTest, SaveAndLoadToolsKeepTheirWarningsForTheCaller) {
  auto* root = new TOwnerEntity;
  auto* a = new TStreamRow;
  auto* b = new TStreamRow;
  b->SetName("B");
  a->SetRef(b);  // a forward reference: saved as nil, with a warning
  root->SetNextElement(a);
  root->SetNextElement(b);
  TSave* save = TSave::CreateForFile(path("defs.gmx"));
  save->SetInput(root);
  save->Execute();
  EXPECT_EQ(save->Warnings().texts(),
            std::vector<std::string>{"TStreamRow property \"Ref\" refers to B saved later: saved as nil"});
  delete save;

  TLoad* load = TLoad::CreateForFile(path("defs.gmx"));
  load->Execute();
  auto* loaded = As<TEntity>(load->Output());
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->Count(), 2);
  // The lost reference was reported by the save. In the file it is an ordinary nil, so loading has
  // nothing to warn about.
  EXPECT_TRUE(load->Warnings().empty());
  // Deleting the tool leaves its Output alive; the loaded tree belongs to the test and is deleted
  // separately.
  delete load;
  delete loaded;
  delete root;

  auto* tree = new TOwnerEntity;
  tree->SetName("T");
  auto* saver = new TSaver;
  EXPECT_EQ(saver->Name(), "GREMO.GMX");
  saver->SetName(path("c.gmx"));
  saver->SetInput(tree);
  saver->Execute();
  delete saver;
  auto* loader = new TLoader;
  loader->SetName(path("c.gmx"));
  loader->Execute();
  ASSERT_TRUE(loader->Output());
  EXPECT_EQ(loader->Output()->Name(), "T");
  // The root goes first, since this test reaches it only through the loader.
  delete loader->Output();
  delete loader;
  delete tree;
}

}  // namespace
}  // namespace lhp::streamtest
