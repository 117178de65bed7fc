// Secondary indexes: found whatever their case, checked on open, rebuilt
// from the records after our writes, dropped by restructures that take
// their fields away; damaged index files give one exact error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/paradox/paradox_table.h"
#include "engine/test_support.h"

namespace lhp::engine::paradox {
namespace {

namespace fs = std::filesystem;
using lhp::engine::testing::readFile;
using lhp::engine::testing::writeFile;

using lhp::engine::testing::TempDir;

unsigned u16(const std::string& s, std::size_t at) {
  return static_cast<unsigned char>(s[at]) | (static_cast<unsigned>(static_cast<unsigned char>(s[at + 1])) << 8);
}
void put16(std::string& s, std::size_t at, unsigned v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// A big-endian, sign-flipped integer field.
std::int64_t field(const std::string& rec, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = 0; i < width; ++i) v = (v << 8) | static_cast<unsigned char>(rec[at + static_cast<std::size_t>(i)]);
  v ^= std::uint64_t{1} << (8 * width - 1);
  if (width < 8 && (v >> (8 * width - 1)) & 1) v |= ~std::uint64_t{0} << (8 * width);
  return static_cast<std::int64_t>(v);
}

// The records of a Paradox file in chain order, each with its block number.
std::vector<std::pair<std::string, unsigned>> recordsOf(const fs::path& file) {
  const std::string s = readFile(file);
  const unsigned recordSize = u16(s, 0), headerSize = u16(s, 2), blockSize = static_cast<unsigned char>(s[5]) * 1024u;
  std::vector<std::pair<std::string, unsigned>> out;
  for (unsigned b = u16(s, 0x0E), guard = 0; b != 0 && guard < 10000; ++guard) {
    const std::size_t off = headerSize + static_cast<std::size_t>(b - 1) * blockSize;
    const int count = (static_cast<std::int16_t>(u16(s, off + 4)) + static_cast<int>(recordSize)) / static_cast<int>(recordSize);
    for (int i = 0; i < count; ++i) out.emplace_back(s.substr(off + 6 + static_cast<std::size_t>(i) * recordSize, recordSize), b);
    b = u16(s, off);
  }
  return out;
}

// NAVRH.DB: ID (long, the key), Vazba (long), N_Druh_vykonu (short), Popis.
const std::vector<FieldDef> kNavrh = {{"ID", FieldType::Long, 0}, {"Vazba", FieldType::Long, 0},
                                      {"N_Druh_vykonu", FieldType::Short, 0}, {"Popis", FieldType::Alpha, 40}};

void makeNavrh(const fs::path& db, int rows) {
  CreateOptions o;
  o.keyFieldCount = 1;
  o.blockSizeKb = 1;  // many blocks, so that hints differ
  ParadoxTable::create(db, kNavrh, o);
  ParadoxTable::createIndex(db, "Vazba;N_Druh_vykonu;ID", {1, 2, 0});
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  for (int i = 1; i <= rows; ++i)
    t->insert({std::int64_t{(i * 37) % 1009}, std::int64_t{i % 13}, std::int64_t{i % 5 * 3 - 4}, std::string("zásah ") + std::to_string(i)});
}

// Checks the .XG0 against the table record by record: index fields, key, hint.
void expectIndexMatches(const fs::path& db, const fs::path& xg) {
  std::map<std::int64_t, unsigned> blockOfId;
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> want;
  for (const auto& [rec, block] : recordsOf(db)) {
    const std::int64_t id = field(rec, 0, 4), vazba = field(rec, 4, 4), druh = field(rec, 8, 2);
    blockOfId[id] = block;
    want.emplace_back(vazba, druh, id);
  }
  std::sort(want.begin(), want.end());
  const auto got = recordsOf(xg);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const std::string& r = got[i].first;
    ASSERT_EQ(r.size(), 12u);  // Vazba, N_Druh_vykonu, ID (also the key), hint
    EXPECT_EQ(std::make_tuple(field(r, 0, 4), field(r, 4, 2), field(r, 6, 4)), want[i]) << i;
    EXPECT_EQ(field(r, 10, 2), blockOfId[field(r, 6, 4)]) << i;
  }
  const std::string h = readFile(xg);
  EXPECT_EQ(h[4], 8);  // maintained composite index
  EXPECT_EQ(u16(h, 6), got.size());
  EXPECT_EQ(readFile(db)[0x4F], 0) << "index update still flagged";
}

TEST(ParadoxIndex, CompositeIndexFollowsInsertsUpdatesAndDeletes) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 400);
  expectIndexMatches(db, dir / "NAVRH.XG0");
  ASSERT_TRUE(fs::exists(dir / "NAVRH.YG0"));
  EXPECT_EQ(readFile(dir / "NAVRH.YG0")[4], 7);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    ASSERT_EQ(t->secondaryIndexes().size(), 1u);
    const SecondaryIndex& ix = t->secondaryIndexes()[0];
    EXPECT_EQ(ix.name, "Vazba;N_Druh_vykonu;ID");
    EXPECT_EQ(ix.fileName, "NAVRH.XG0");
    EXPECT_EQ(ix.fields, (std::vector<int>{1, 2, 0}));
    EXPECT_TRUE(ix.maintained);
    EXPECT_TRUE(ix.caseSensitive);
    EXPECT_TRUE(ix.rebuildable);
    for (std::int64_t r = 0; r < t->recordCount(); r += 7) {
      auto row = t->readRecord(r);
      row[1] = std::int64_t{99};
      t->update(r, row);
    }
    for (int k = 0; k < 50; ++k) t->remove(k * 3 % t->recordCount());
    t->sync();
    expectIndexMatches(db, dir / "NAVRH.XG0");
    auto row = t->readRecord(5);
    row[0] = std::int64_t{5000};  // a changed key moves the record
    t->update(5, row);
    t->insert({std::int64_t{2000}, std::int64_t{-3}, std::int64_t{0}, std::string("nový")});
  }  // closing brings the index up to date
  expectIndexMatches(db, dir / "NAVRH.XG0");
}

// The indexes a writer makes from the records alone: those of a copy of
// the table whose flag sends its next writer to write every index whole.
struct RebuiltIndexes {
  std::string primary;
  std::vector<std::pair<std::string, unsigned>> secondary;  // records of the .XG0
};
RebuiltIndexes rebuilt(const fs::path& dir) {
  TempDir copy;
  for (const auto& e : fs::directory_iterator(dir)) fs::copy_file(e.path(), copy / e.path().filename());
  std::string flagged = readFile(copy / "NAVRH.DB");
  flagged[0x4F] = 1;
  writeFile(copy / "NAVRH.DB", flagged);
  ParadoxTable::open(copy / "NAVRH.DB", OpenMode::ReadWrite).reset();
  return {readFile(copy / "NAVRH.PX"), recordsOf(copy / "NAVRH.XG0")};
}

// pxlib reads the table through its .PX, and the .XG0 as a table of its own
// (it takes no .YGn for one), every entry.
void expectPxlibReadsEveryIndex(const fs::path& dir, std::int64_t records) {
  const std::string count = "records " + std::to_string(records) + "\n";
  const auto table = engine::testing::runPxlibPeer("dump '" + (dir / "NAVRH.DB").string() + "' '' '" + (dir / "NAVRH.PX").string() + "'", true);
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.output.substr(0, 9 + count.size()), "index ok\n" + count);
  const auto index = engine::testing::runPxlibPeer("dump '" + (dir / "NAVRH.XG0").string() + "'", true);
  EXPECT_EQ(index.status, 0);
  EXPECT_EQ(index.output.substr(0, count.size()), count);
  EXPECT_EQ(index.output.find("error"), std::string::npos);
}

std::uint64_t inodeOf(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Each post synced on its own, as an editor's are: the indexes follow it in
// place, block by block, and equal the ones written whole from the records.
TEST(ParadoxIndex, SyncedPostsUpdateTheIndexesInPlaceAsARebuildWouldWriteThem) {
  struct Case {
    const char* what;
    std::function<void(ParadoxTable&, int)> post;  // the i-th post
  };
  auto row = [](std::int64_t id, std::int64_t vazba, const char* text) {
    return std::vector<Value>{Value{id}, Value{vazba}, Value{std::int64_t{2}}, Value{std::string(text)}};
  };
  const std::vector<Case> cases = {
      {"inserts all over (blocks split)", [&](ParadoxTable& t, int i) { t.insert(row(2000 + (i * 389) % 997, i % 7, "nový")); }},
      {"appends", [&](ParadoxTable& t, int i) { t.insert(row(5000 + i, i % 3, "na konec")); }},
      {"removes (blocks emptied)", [](ParadoxTable& t, int i) { t.remove((i * 53) % t.recordCount()); }},
      {"index field changed", [&](ParadoxTable& t, int i) {
         auto r = t.readRecord((i * 31) % t.recordCount());
         r[1] = std::int64_t{20 + i % 4};
         t.update((i * 31) % t.recordCount(), r);
       }},
      {"key changed", [&](ParadoxTable& t, int i) {
         auto r = t.readRecord((i * 17) % t.recordCount());
         r[0] = std::int64_t{3000 + i};
         t.update((i * 17) % t.recordCount(), r);
       }},
      {"other field changed", [&](ParadoxTable& t, int i) {
         auto r = t.readRecord((i * 13) % t.recordCount());
         r[3] = std::string("jiný popis ") + std::to_string(i);
         t.update((i * 13) % t.recordCount(), r);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path db = dir / "NAVRH.DB";
    makeNavrh(db, 300);
    const std::uint64_t px = inodeOf(dir / "NAVRH.PX"), xg = inodeOf(dir / "NAVRH.XG0"), yg = inodeOf(dir / "NAVRH.YG0");
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int i = 0; i < 80; ++i) {
      c.post(*t, i);
      t->sync();
      if (i % 40 == 39) {
        expectIndexMatches(db, dir / "NAVRH.XG0");
        const RebuiltIndexes whole = rebuilt(dir.path());
        EXPECT_EQ(readFile(dir / "NAVRH.PX"), whole.primary) << "after post " << i;
        auto records = recordsOf(dir / "NAVRH.XG0");
        ASSERT_EQ(records.size(), whole.secondary.size());
        for (std::size_t k = 0; k < records.size(); ++k) EXPECT_EQ(records[k].first, whole.secondary[k].first) << k;
        expectPxlibReadsEveryIndex(dir.path(), t->recordCount());
      }
    }
    // Written in place, not as new files.
    EXPECT_EQ(inodeOf(dir / "NAVRH.PX"), px);
    EXPECT_EQ(inodeOf(dir / "NAVRH.XG0"), xg);
    EXPECT_EQ(inodeOf(dir / "NAVRH.YG0"), yg);
  }
}

// The .PX and .YG0 brought up to date entry by entry after posts that keep
// the chain's blocks (appends, changes in place) equal the ones made whole;
// splits, removes and emptied blocks make them whole.
TEST(ParadoxIndex, IndexesPatchedAfterPostsEqualTheOnesMadeWhole) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  // 125 full blocks of 20 records: the .PX has a level above the blocks'.
  CreateOptions o;
  o.keyFieldCount = 1;
  o.blockSizeKb = 1;
  ParadoxTable::create(db, kNavrh, o);
  ParadoxTable::createIndex(db, "Vazba;N_Druh_vykonu;ID", {1, 2, 0});
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    ParadoxTable::WriteLock lock(*t);
    for (std::int64_t i = 0; i < 2500; ++i) t->insert({Value{10 * i}, Value{i % 13}, Value{i % 5 * 3 - 4}, Value{std::string("zásah")}});
  }
  testing::setCheckIndexPatches(true);
  const std::uint64_t before = testing::patchedIndexes();
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int n = 0; n < 200; ++n) {
      SCOPED_TRACE(n);
      ParadoxTable::WriteLock lock(*t);
      const std::vector<Value> row{Value{std::int64_t{50000 + n}}, Value{std::int64_t{n % 4}}, Value{std::int64_t{1}},
                                   Value{std::string("nový")}};
      if (n == 0) {
        t->remove(2020);  // the first of block 101, the upper level's second entry the first of its blocks
      } else if (n == 1) {
        t->insert({Value{std::int64_t{20205}}, Value{std::int64_t{1}}, Value{std::int64_t{1}}, Value{std::string("první")}});
      } else if (n % 17 == 16) {
        t->remove((n * 53) % t->recordCount());
      } else if (n % 9 == 8) {
        auto r = t->readRecord((n * 31) % t->recordCount());
        r[1] = std::int64_t{20 + n % 3};  // the index field: a secondary entry moves
        t->update((n * 31) % t->recordCount(), r);
      } else if (n % 13 == 12) {
        auto r = row;
        r[0] = std::int64_t{10 * ((n * 389) % 997) + 3};  // in the middle of the chain
        t->insert(r);
      } else {
        t->insert(row, n % 2 == 0);
      }
      EXPECT_NO_THROW(t->sync());
    }
  }
  testing::setCheckIndexPatches(false);
  EXPECT_GT(testing::patchedIndexes() - before, 200u) << "the .PX and .YG0 were patched at most syncs";
  expectIndexMatches(db, dir / "NAVRH.XG0");
  EXPECT_EQ(readFile(dir / "NAVRH.PX"), rebuilt(dir.path()).primary);
  expectPxlibReadsEveryIndex(dir.path(), ParadoxTable::open(db, OpenMode::ReadOnly)->recordCount());
}

// Many posts made durable by one sync (a unit of the transfer; fewer than
// make the index cheaper written whole): the entries they add go into the
// secondary index in its order, whatever the order of the posts, and it
// holds what one made whole holds.
TEST(ParadoxIndex, ManyPostsOfOneSyncEndInTheIndexAsItsRebuild) {
  struct Case {
    const char* what;
    int posts;
    std::function<void(ParadoxTable&, int)> post;
  };
  auto row = [](std::int64_t id, std::int64_t vazba, std::int64_t kind) {
    return std::vector<Value>{Value{id}, Value{vazba}, Value{kind}, Value{std::string("nový")}};
  };
  const std::vector<Case> cases = {
      {"new parents, their kinds out of order", 60,
       [&](ParadoxTable& t, int i) { t.insert(row(9000 + i, 100 + i / 6, (i * 7) % 6)); }},
      {"parents falling", 60, [&](ParadoxTable& t, int i) { t.insert(row(9000 + i, 500 - i, 1)); }},
      {"amid the old entries", 60, [&](ParadoxTable& t, int i) { t.insert(row(9000 + i, (i * 389) % 13, i % 4)); }},
      {"with moves and removes", 60,
       [&](ParadoxTable& t, int i) {
         if (i % 10 == 3) {
           auto r = t.readRecord((i * 31) % t.recordCount());
           r[1] = std::int64_t{90 - i % 40};
           t.update((i * 31) % t.recordCount(), r);
         } else if (i % 10 == 7) {
           t.remove((i * 53) % t.recordCount());
         } else {
           t.insert(row(9000 + i, 200 - i / 3, (i * 5) % 3));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path db = dir / "NAVRH.DB";
    makeNavrh(db, 300);
    {
      auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
      {
        ParadoxTable::WriteLock lock(*t);
        for (int i = 0; i < c.posts; ++i) c.post(*t, i);
        t->sync();
      }
      expectIndexMatches(db, dir / "NAVRH.XG0");
      const RebuiltIndexes whole = rebuilt(dir.path());
      const auto records = recordsOf(dir / "NAVRH.XG0");
      ASSERT_EQ(records.size(), whole.secondary.size());
      for (std::size_t k = 0; k < records.size(); ++k) EXPECT_EQ(records[k].first, whole.secondary[k].first) << k;
      expectPxlibReadsEveryIndex(dir.path(), t->recordCount());
    }
  }
}

// The same writes on a new NAVRH.DB of `rows` rows, once with the index's
// new entries appended in runs (its patches checked) and once each entry
// looked for on its own: `writes(t, s)` runs under a lock before sync s.
// Both leave the same blocks, entries and .YG0.
template <class Writes>
void expectRunsAsOneByOne(const TempDir& runs, const TempDir& single, int rows, int syncs, Writes writes) {
  for (const TempDir* d : {&runs, &single}) {
    makeNavrh(*d / "NAVRH.DB", rows);
    testing::setAppendIndexRuns(d == &runs);
    testing::setCheckIndexPatches(d == &runs);
    auto t = ParadoxTable::open(*d / "NAVRH.DB", OpenMode::ReadWrite);
    for (int s = 0; s < syncs; ++s) {
      ParadoxTable::WriteLock lock(*t);
      writes(*t, s);
      t->sync();
    }
  }
  testing::setAppendIndexRuns(true);
  testing::setCheckIndexPatches(false);
  EXPECT_EQ(recordsOf(runs / "NAVRH.XG0"), recordsOf(single / "NAVRH.XG0"));
  EXPECT_EQ(readFile(runs / "NAVRH.YG0"), readFile(single / "NAVRH.YG0"));
  expectIndexMatches(runs / "NAVRH.DB", runs / "NAVRH.XG0");
}

// New entries after the last one of the secondary index go to its end in
// runs; the same syncs with each entry looked for and put on its own leave
// the same blocks, entries and .YG0, whatever comes before, amid or after.
TEST(ParadoxIndex, EntriesAppendedInRunsEndAsThoseSearchedOneByOne) {
  struct Case {
    const char* what;
    int rows;  // of the table made first
    std::function<void(ParadoxTable&, int, int)> post;  // the i-th post of sync s
  };
  auto row = [](std::int64_t id, std::int64_t vazba, std::int64_t kind) {
    return std::vector<Value>{Value{id}, Value{vazba}, Value{kind}, Value{std::string("nový")}};
  };
  const std::vector<Case> cases = {
      {"rising after the last entry, blocks filled", 300,
       [&](ParadoxTable& t, int s, int i) { t.insert(row(9000 + s * 100 + i, 100 + s * 40 + i / 3, i % 3)); }},
      {"into an empty index", 0, [&](ParadoxTable& t, int s, int i) { t.insert(row(9000 + s * 100 + i, 50 + s, i % 4)); }},
      {"falling after the last entry", 300,
       [&](ParadoxTable& t, int s, int i) { t.insert(row(9000 + s * 100 + i, 500 + s * 100 - i, 1)); }},
      {"amid and after, with moves and removes", 300,
       [&](ParadoxTable& t, int s, int i) {
         const int n = s * 100 + i;
         if (n % 10 == 3) {
           auto r = t.readRecord((n * 31) % t.recordCount());
           r[1] = std::int64_t{90 + n % 200};
           t.update((n * 31) % t.recordCount(), r);
         } else if (n % 10 == 7) {
           t.remove((n * 53) % t.recordCount());
         } else if (n % 4 == 1) {
           t.insert(row(9000 + n, (n * 389) % 13, n % 4));
         } else {
           t.insert(row(9000 + n, 40 + n / 5, n % 2));
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir runs, single;
    expectRunsAsOneByOne(runs, single, c.rows, 3, [&](ParadoxTable& t, int s) {
      for (int i = 0; i < 60; ++i) c.post(t, s, i);
    });
    expectPxlibReadsEveryIndex(runs.path(), ParadoxTable::open(runs / "NAVRH.DB", OpenMode::ReadOnly)->recordCount());
  }
}

// One row put again and again above the index's last entry in one sync
// (put, taken out, put back; its text changed in place) ends in the index
// once, as when each entry is looked for on its own.
TEST(ParadoxIndex, ARowPutManyTimesAboveTheEndEndsInTheIndexOnce) {
  struct Case {
    const char* what;
    int times;  // the row is put this many times
    bool lower;  // rows below the index's end come between
    bool hold;
  };
  const std::vector<Case> cases = {
      {"three times", 3, false, false},       {"four times", 4, false, false},
      {"three times, held", 3, false, true},  {"four times amid lower rows", 4, true, false},
      {"three times amid lower rows, held", 3, true, true},
  };
  auto row = [](std::int64_t id, std::int64_t vazba, const char* text) {
    return std::vector<Value>{Value{id}, Value{vazba}, Value{std::int64_t{1}}, Value{std::string(text)}};
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir runs, single;
    expectRunsAsOneByOne(runs, single, 300, 2, [&](ParadoxTable& t, int s) {
      for (int k = 0; k < 3; ++k) {
        const std::int64_t id = 9000 + 10 * s + k, vazba = 700 + 10 * s + k;
        for (int n = 0; n < c.times; ++n) {
          if (c.lower) t.insert(row(8000 + 100 * s + 10 * k + n, n, "níž"), c.hold);
          const std::int64_t at = t.insert(row(id, vazba, "nový"), c.hold);
          if (n + 1 == c.times) break;
          if (n % 2 == 0) {
            t.remove(at);
          } else {
            auto r = t.readRecord(at);
            r[3] = std::string("změněný");
            t.update(at, r);
            t.remove(at);
          }
        }
      }
    });
  }
}

// A writer keeps its index files open from one sync to the next; one that
// another program put in place by a rename in between is the one written.
TEST(ParadoxIndex, AnIndexFileRenamedOverBetweenSyncsIsTheOneWritten) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 300);
  auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < 20; ++i)
      t->insert({Value{std::int64_t{5000 + 20 * round + i}}, Value{std::int64_t{round}}, Value{std::int64_t{1}},
                 Value{std::string("nový")}});
    t->sync();
    for (const char* file : {"NAVRH.PX", "NAVRH.YG0"}) {
      fs::copy_file(dir / file, dir / "copy~", fs::copy_options::overwrite_existing);
      fs::rename(dir / "copy~", dir / file);
    }
  }
  for (int i = 0; i < 20; ++i)
    t->insert({Value{std::int64_t{6000 + i}}, Value{std::int64_t{7}}, Value{std::int64_t{1}}, Value{std::string("nový")}});
  t->sync();
  EXPECT_EQ(readFile(dir / "NAVRH.PX"), rebuilt(dir.path()).primary);
  expectIndexMatches(db, dir / "NAVRH.XG0");
  expectPxlibReadsEveryIndex(dir.path(), t->recordCount());
}

using PostFn = std::function<void(ParadoxTable&)>;

// The steps of the sync after post, counted on a clean table of 300 rows.
int syncSteps(const PostFn& post, bool locked) {
  TempDir clean;
  makeNavrh(clean / "NAVRH.DB", 300);
  auto t = ParadoxTable::open(clean / "NAVRH.DB", OpenMode::ReadWrite);
  std::optional<ParadoxTable::WriteLock> lock;
  if (locked) lock.emplace(*t);
  post(*t);
  int steps = 0;
  testing::setRewriteStepHook([&](std::string_view) { ++steps; });
  t->sync();
  testing::setRewriteStepHook({});
  return steps;
}

// A writer of db that posts, then is killed at step kill of its sync (0:
// before it); returns once it is gone.
void killedInSync(const fs::path& db, const PostFn& post, bool locked, int kill) {
  pid_t pid = ::fork();
  if (pid == 0) {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    std::optional<ParadoxTable::WriteLock> lock;
    if (locked) lock.emplace(*t);
    post(*t);
    if (kill == 0) ::_exit(0);
    int seen = 0;
    testing::setRewriteStepHook([&](std::string_view) {
      if (++seen == kill) ::_exit(0);
    });
    t->sync();
    ::_exit(1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A writer killed at any step of bringing the indexes up to date after a
// post leaves the flag; a reader still opens the table, and the next writer
// writes the indexes as the records say.
TEST(ParadoxIndex, AWriterKilledWhileUpdatingTheIndexesLeavesThemToTheNextWriter) {
  auto post = [](ParadoxTable& t) {
    t.insert({std::int64_t{601}, std::int64_t{4}, std::int64_t{1}, std::string("zabitý")});  // in the middle of the chain
    auto r = t.readRecord(10);
    r[1] = std::int64_t{12};
    t.update(10, r);
    t.remove(20);
  };
  const int steps = syncSteps(post, false);
  ASSERT_GE(steps, 4);
  for (int kill = 1; kill <= steps; ++kill) {
    SCOPED_TRACE("killed at step " + std::to_string(kill));
    TempDir dir;
    const fs::path db = dir / "NAVRH.DB";
    makeNavrh(db, 300);
    ASSERT_NO_FATAL_FAILURE(killedInSync(db, post, false, kill));
    EXPECT_EQ(readFile(db)[0x4F], 1);
    EXPECT_EQ(ParadoxTable::open(db, OpenMode::ReadOnly)->recordCount(), 300);
    ParadoxTable::open(db, OpenMode::ReadWrite).reset();
    expectIndexMatches(db, dir / "NAVRH.XG0");
    EXPECT_EQ(readFile(dir / "NAVRH.PX"), rebuilt(dir.path()).primary);
    expectPxlibReadsEveryIndex(dir.path(), 300);
  }
}

// Posts held for the sync under a lock held across them (a unit of the
// transfer) leave the same records, blocks and indexes as the same posts
// written one by one: appends wait in memory, every other write first puts
// them into the file.
TEST(ParadoxIndex, HeldAppendsEndAsThePostsWrittenOneByOne) {
  auto row = [](std::int64_t id, std::int64_t vazba, const std::string& text) {
    return std::vector<Value>{Value{id}, Value{vazba}, Value{std::int64_t{2}}, Value{text}};
  };
  // The i-th write of round r; appends but for every 7th (in the middle of
  // the chain), 11th (an update of a row just posted) and 13th (a remove).
  auto write = [&](ParadoxTable& t, int r, int i, bool hold) {
    const int n = r * 40 + i;
    if (n % 13 == 12) {
      t.remove((n * 53) % t.recordCount());
    } else if (n % 11 == 10) {
      auto rec = t.readRecord(t.recordCount() - 1);
      rec[1] = std::int64_t{20 + n % 4};
      t.update(t.recordCount() - 1, rec);
    } else if (n % 7 == 6) {
      t.insert(row(2000 + (n * 389) % 997, n % 5, "mezi"), hold);
    } else {
      t.insert(row(5000 + n, n / 9, "na konec " + std::to_string(n)), hold);
    }
  };
  TempDir held, single;
  for (const TempDir* d : {&held, &single}) makeNavrh(*d / "NAVRH.DB", 300);
  for (int r = 0; r < 4; ++r) {
    SCOPED_TRACE("round " + std::to_string(r));
    for (const TempDir* d : {&held, &single}) {
      auto t = ParadoxTable::open(*d / "NAVRH.DB", OpenMode::ReadWrite);
      ParadoxTable::WriteLock lock(*t);
      for (int i = 0; i < 40; ++i) {
        write(*t, r, i, d == &held);
        if (d == &held && r == 0 && i == 4) {
          const std::string h = readFile(*d / "NAVRH.DB");
          EXPECT_EQ(static_cast<std::uint8_t>(h[6]) | static_cast<std::uint8_t>(h[7]) << 8, 300) << "the appends are held";
        }
      }
      t->sync();
    }
    EXPECT_EQ(recordsOf(held / "NAVRH.DB"), recordsOf(single / "NAVRH.DB"));
    EXPECT_EQ(recordsOf(held / "NAVRH.XG0"), recordsOf(single / "NAVRH.XG0"));
    EXPECT_EQ(readFile(held / "NAVRH.PX"), readFile(single / "NAVRH.PX"));
    expectIndexMatches(held / "NAVRH.DB", held / "NAVRH.XG0");
    EXPECT_EQ(readFile(held / "NAVRH.PX"), rebuilt(held.path()).primary);
    expectPxlibReadsEveryIndex(held.path(), ParadoxTable::open(held / "NAVRH.DB", OpenMode::ReadOnly)->recordCount());
  }
}

// A writer killed at any step of the sync that writes its held appends
// leaves the table whole, with the first of them or all, and the flag; the next
// writer brings the indexes and the header's count up to date.
TEST(ParadoxIndex, AWriterKilledWhileWritingHeldAppendsLeavesAWholeTable) {
  auto post = [](ParadoxTable& t) {
    for (std::int64_t i = 0; i < 30; ++i) t.insert({std::int64_t{5000 + i}, std::int64_t{i % 4}, std::int64_t{1}, std::string("držený")}, true);
  };
  const int steps = syncSteps(post, true);
  ASSERT_GE(steps, 3);
  for (int kill = 0; kill <= steps; ++kill) {  // 0: killed before the sync, nothing of them written
    SCOPED_TRACE("killed at step " + std::to_string(kill));
    TempDir dir;
    const fs::path db = dir / "NAVRH.DB";
    makeNavrh(db, 300);
    ASSERT_NO_FATAL_FAILURE(killedInSync(db, post, true, kill));
    // The first of them, in the order posted (a full block wrote those
    // before it when the next went into a new one).
    std::int64_t records = 0, next = 5000;
    {
      auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
      records = t->recordCount();
      for (std::int64_t i = 0; i < records; ++i) {
        const std::int64_t id = std::get<std::int64_t>(t->readRecord(i)[0]);
        if (id >= 5000) {
          EXPECT_EQ(id, next++);
        }
      }
    }
    EXPECT_EQ(records, 300 + next - 5000);
    if (kill == steps) {
      EXPECT_EQ(records, 330);
    }
    if (records > 300) {
      EXPECT_EQ(readFile(db)[0x4F], 1);
    }
    ParadoxTable::open(db, OpenMode::ReadWrite).reset();
    const std::string h = readFile(db);
    EXPECT_EQ(static_cast<std::uint8_t>(h[6]) | static_cast<std::uint8_t>(h[7]) << 8, records) << "the header's count";
    expectIndexMatches(db, dir / "NAVRH.XG0");
    EXPECT_EQ(readFile(dir / "NAVRH.PX"), rebuilt(dir.path()).primary);
    expectPxlibReadsEveryIndex(dir.path(), records);
  }
}

// pxlib opens an .XGn as a table of its own: a second reading of our file.
TEST(ParadoxIndex, PxlibReadsTheIndexAsATable) {
  if (engine::testing::pxlibPeer().empty()) GTEST_SKIP() << "pxlib peer not built";
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 300);
  const engine::testing::PeerRun run = engine::testing::runPxlibPeer("dump '" + (dir / "NAVRH.XG0").string() + "'");
  ASSERT_EQ(run.status, 0);
  const std::string& out = run.output;
  std::ostringstream want;
  want << "records 300\nfields 4\nfield Vazba 4 4\nfield N_Druh_vykonu 3 2\nfield ID 4 4\nfield Hint 3 2\n";
  for (const auto& [rec, block] : recordsOf(dir / "NAVRH.XG0"))
    want << field(rec, 0, 4) << '\t' << field(rec, 4, 2) << '\t' << field(rec, 6, 4) << '\t' << field(rec, 10, 2) << '\n';
  EXPECT_EQ(out, want.str());
  expectIndexMatches(db, dir / "NAVRH.XG0");
}

TEST(ParadoxIndex, IndexFilesAreFoundWhateverTheirCase) {
  TempDir dir;
  makeNavrh(dir / "Navrh.db", 30);
  ASSERT_TRUE(fs::exists(dir / "Navrh.xg0"));
  fs::rename(dir / "Navrh.xg0", dir / "NAVRH.Xg0");
  fs::rename(dir / "Navrh.yg0", dir / "navrh.YG0");
  {
    auto t = ParadoxTable::open(dir / "Navrh.db", OpenMode::ReadWrite);
    ASSERT_EQ(t->secondaryIndexes().size(), 1u);
    EXPECT_EQ(t->secondaryIndexes()[0].fileName, "NAVRH.Xg0");
    t->insert({std::int64_t{3000}, std::int64_t{1}, std::int64_t{1}, Value{}});
  }
  expectIndexMatches(dir / "Navrh.db", dir / "NAVRH.Xg0");
  EXPECT_FALSE(fs::exists(dir / "Navrh.yg0"));
  EXPECT_TRUE(fs::exists(dir / "navrh.YG0"));
}

TEST(ParadoxIndex, SingleFieldIndexIsAnXnnFile) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 60);
  ParadoxTable::createIndex(db, "Vazba", {1});
  auto t = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(t->secondaryIndexes().size(), 2u);
  EXPECT_EQ(t->secondaryIndexes()[0].fileName, "NAVRH.X02");
  EXPECT_EQ(t->secondaryIndexes()[0].name, "Vazba");
  EXPECT_EQ(t->secondaryIndexes()[0].fields, std::vector<int>{1});
  const auto recs = recordsOf(dir / "NAVRH.X02");
  ASSERT_EQ(recs.size(), 60u);
  for (std::size_t i = 1; i < recs.size(); ++i)
    EXPECT_LE(std::make_pair(field(recs[i - 1].first, 0, 4), field(recs[i - 1].first, 4, 4)),
              std::make_pair(field(recs[i].first, 0, 4), field(recs[i].first, 4, 4)));
  EXPECT_EQ(readFile(dir / "NAVRH.X02")[4], 5);
  EXPECT_EQ(readFile(dir / "NAVRH.Y02")[4], 4);
}

TEST(ParadoxIndex, EmptyAndRestructureKeepOrDropTheIndex) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 80);
  // A new field: the index comes over and is rebuilt.
  std::vector<FieldDef> wider = kNavrh;
  wider.push_back({"Plocha", FieldType::Number, 0});
  ParadoxTable::restructure(db, wider, {0, 1, 2, 3, -1});
  expectIndexMatches(db, dir / "NAVRH.XG0");
  ParadoxTable::empty(db);
  EXPECT_TRUE(recordsOf(dir / "NAVRH.XG0").empty());
  EXPECT_EQ(readFile(db)[0x4F], 0);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    for (int i = 1; i <= 20; ++i) t->insert({std::int64_t{i}, std::int64_t{i % 3}, std::int64_t{i % 2}, Value{}, Value{}});
  }
  expectIndexMatches(db, dir / "NAVRH.XG0");
  // N_Druh_vykonu retyped: the index goes.
  std::vector<FieldDef> retyped = wider;
  retyped[2].type = FieldType::Long;
  ParadoxTable::restructure(db, retyped, {0, 1, 2, 3, 4});
  EXPECT_FALSE(fs::exists(dir / "NAVRH.XG0"));
  EXPECT_FALSE(fs::exists(dir / "NAVRH.YG0"));
  EXPECT_TRUE(ParadoxTable::open(db, OpenMode::ReadWrite)->secondaryIndexes().empty());
}

// The "index update required" flag (0x4F, paradox_format.h): an index a
// killed writer left stale is rebuilt by the next writer, not by a reader.
TEST(ParadoxIndex, AWriterThatDiedBeforeTheRebuildLeavesItToTheNextWriter) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 40);
  const std::string staleIndex = readFile(dir / "NAVRH.XG0");
  const std::string stalePrimary = readFile(dir / "NAVRH.PX");
  std::string currentPrimary;
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    t->insert({std::int64_t{4000}, std::int64_t{7}, std::int64_t{7}, Value{}});
    EXPECT_EQ(readFile(db)[0x4F], 1);
    // As if the process had been killed here: the index files are the old ones.
    writeFile(dir / "NAVRH.XG0.keep", staleIndex);
    writeFile(dir / "NAVRH.PX.keep", stalePrimary);
  }
  currentPrimary = readFile(dir / "NAVRH.PX");
  ASSERT_NE(currentPrimary, stalePrimary);
  fs::rename(dir / "NAVRH.XG0.keep", dir / "NAVRH.XG0");
  fs::rename(dir / "NAVRH.PX.keep", dir / "NAVRH.PX");
  std::string flagged = readFile(db);
  flagged[0x4F] = 1;
  writeFile(db, flagged);
  ParadoxTable::open(db, OpenMode::ReadOnly).reset();  // a reader leaves them
  EXPECT_EQ(readFile(dir / "NAVRH.PX"), stalePrimary);
  ParadoxTable::open(db, OpenMode::ReadWrite).reset();
  expectIndexMatches(db, dir / "NAVRH.XG0");
  EXPECT_EQ(readFile(dir / "NAVRH.PX"), currentPrimary);
}

// The damaged index samples in tests/data/paradox/corrupt: a table NAME.db
// of 200 records with its index NAME.XG0/.YG0, one defect each. They are
// files in the repository; DISABLED_WriteIndexSamples made them.
struct IndexSample {
  const char* name;
  const char* file;  // the damaged file's extension
  std::function<void(std::string&, unsigned headerSize)> mutate;
  const char* readOnly;   // the error opening read-only ("": none)
  const char* readWrite;  // the error opening for writing
};

const std::vector<IndexSample>& indexSamples() {
  static const std::vector<IndexSample> samples = {
      {"index-block-loop", "XG0", [](std::string& s, unsigned h) { put16(s, h + 1024, 1); },
       "damaged table: loop in the block chain at block 1 (file index-block-loop.XG0, block 2, offset 0xC00)",
       "damaged table: loop in the block chain at block 1 (file index-block-loop.XG0, block 2, offset 0xC00)"},
      {"index-wrong-type", "XG0", [](std::string& s, unsigned) { s[4] = 5; },
       "damaged table: file type 5 does not fit the file name (file index-wrong-type.XG0, offset 0x4)",
       "damaged table: file type 5 does not fit the file name (file index-wrong-type.XG0, offset 0x4)"},
      {"index-truncated", "XG0", [](std::string& s, unsigned) { s.resize(0x40); },
       "damaged table: file shorter than a table header (file index-truncated.XG0, offset 0x0)",
       "damaged table: file shorter than a table header (file index-truncated.XG0, offset 0x0)"},
      {"index-record-count", "XG0", [](std::string& s, unsigned h) { put16(s, h + 4, 5); },
       "damaged table: impossible record count in block header (5) (file index-record-count.XG0, block 1, offset 0x804)",
       "damaged table: impossible record count in block header (5) (file index-record-count.XG0, block 1, offset 0x804)"},
      {"index-field-size", "XG0", [](std::string& s, unsigned) { s[0x78 + 2 * 3 + 1] = 0; },
       "damaged table: impossible size 0 of field 4 (file index-field-size.XG0, offset 0x7F)",
       "damaged table: impossible size 0 of field 4 (file index-field-size.XG0, offset 0x7F)"},
      {"index-unsorted", "XG0",
       [](std::string& s, unsigned h) {
         std::swap_ranges(s.begin() + h + 6, s.begin() + h + 18, s.begin() + h + 18);
       },
       "",
       "maintained secondary index index-unsorted.XG0 cannot be kept up to date (its records are not in byte order "
       "(a case-insensitive index or another sort order)); the table can only be opened read-only"},
      {"index-y-type", "YG0", [](std::string& s, unsigned) { s[4] = 1; },
       "damaged table: not the index of a secondary index (file type 1) (file index-y-type.YG0, offset 0x4)",
       "damaged table: not the index of a secondary index (file type 1) (file index-y-type.YG0, offset 0x4)"},
  };
  return samples;
}

fs::path corruptDir() { return fs::path(LHP_SOURCE_DIR) / "tests" / "data" / "paradox" / "corrupt"; }

TEST(ParadoxIndex, DISABLED_WriteIndexSamples) {
  for (const IndexSample& c : indexSamples()) {
    TempDir dir;
    const std::string base = c.name;
    makeNavrh(dir / (base + ".db"), 200);
    // Written as NAME.db, NAME.px, NAME.xg0, NAME.yg0; kept with the index
    // extensions in upper case, so that the look-up ignores case.
    for (const std::string& ext : {std::string("db"), std::string("px"), std::string("XG0"), std::string("YG0")}) {
      std::string lower = ext;
      for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      std::string bytes = readFile(dir / (base + "." + lower));
      if (ext == c.file) c.mutate(bytes, u16(readFile(dir / (base + ".xg0")), 2));
      writeFile(corruptDir() / (base + "." + ext), bytes);
    }
  }
}

TEST(ParadoxIndex, EachDamagedIndexSampleGivesItsOneClearError) {
  for (const IndexSample& c : indexSamples()) {
    // A copy, so that no write can reach the samples.
    TempDir dir;
    const std::string base = c.name;
    for (const std::string& ext : {std::string(".db"), std::string(".px"), std::string(".XG0"), std::string(".YG0")}) {
      ASSERT_TRUE(fs::exists(corruptDir() / (base + ext))) << base + ext;
      fs::copy_file(corruptDir() / (base + ext), dir / (base + ext));
    }
    const std::string damagedBefore = readFile(dir / (base + "." + c.file));
    for (OpenMode mode : {OpenMode::ReadOnly, OpenMode::ReadWrite}) {
      std::string got;
      try {
        ParadoxTable::open(dir / (base + ".db"), mode);
      } catch (const EngineError& e) {
        got = e.message();
        EXPECT_EQ(e.table(), base + ".db");
      }
      EXPECT_EQ(got, mode == OpenMode::ReadOnly ? c.readOnly : c.readWrite) << c.name;
    }
    EXPECT_EQ(readFile(dir / (base + "." + c.file)), damagedBefore) << "opening changed " << c.name;
  }
}

TEST(ParadoxIndex, MaintainedIndexOfUnknownLayoutBlocksWritingButNotReading) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 20);
  // Text ordered by a sort order other than bytes: not ours to write either.
  ParadoxTable::createIndex(db, "Popis", {3});
  std::string popis = readFile(dir / "NAVRH.X04");
  const std::size_t so = popis.find(std::string("ascii\0", 6));
  ASSERT_NE(so, std::string::npos);
  popis.replace(so, 5, std::string("intl\0", 5));
  writeFile(dir / "NAVRH.X04", popis);
  EXPECT_EQ(ParadoxTable::open(db, OpenMode::ReadOnly)->secondaryIndexes()[0].whyNot,
            "it orders text by the sort order intl, not by bytes");
  fs::remove(dir / "NAVRH.X04");
  // The index's first field renamed: it no longer names a field of the table.
  std::string x = readFile(dir / "NAVRH.XG0");
  const std::size_t at = x.find(std::string("Vazba\0", 6));  // the field name, not the index name
  ASSERT_NE(at, std::string::npos);
  x[at] = 'W';
  writeFile(dir / "NAVRH.XG0", x);
  auto ro = ParadoxTable::open(db, OpenMode::ReadOnly);
  ASSERT_EQ(ro->secondaryIndexes().size(), 1u);
  EXPECT_FALSE(ro->secondaryIndexes()[0].rebuildable);
  EXPECT_EQ(ro->secondaryIndexes()[0].whyNot, "its fields do not match the table's");
  try {
    ParadoxTable::open(db, OpenMode::ReadWrite);
    ADD_FAILURE() << "no error";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.message(), "maintained secondary index NAVRH.XG0 cannot be kept up to date (its fields do not match the table's); "
                           "the table can only be opened read-only");
  }
  // A non-maintained index is left as it is.
  x[4] = 6;
  writeFile(dir / "NAVRH.XG0", x);
  {
    auto t = ParadoxTable::open(db, OpenMode::ReadWrite);
    EXPECT_FALSE(t->secondaryIndexes()[0].maintained);
    t->insert({std::int64_t{5000}, std::int64_t{1}, std::int64_t{1}, Value{}});
  }
  EXPECT_EQ(readFile(dir / "NAVRH.XG0"), x);
}

}  // namespace
}  // namespace lhp::engine::paradox

namespace lhp::engine::paradox {
namespace {

TEST(ParadoxIndex, CreateIndexRefusesWhatCannotBeIndexed) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 5);
  ParadoxTable::create(dir / "VOLNA.DB", kNavrh);  // no primary key
  std::vector<FieldDef> withMemo = kNavrh;
  withMemo.push_back({"Pozn", FieldType::Memo, 10});
  CreateOptions keyed;
  keyed.keyFieldCount = 1;
  ParadoxTable::create(dir / "MEMO.DB", withMemo, keyed);
  struct Case {
    fs::path table;
    std::string name;
    std::vector<int> fields;
    const char* error;
  };
  const Case cases[] = {
      {dir / "VOLNA.DB", "Vazba", {1}, "a secondary index needs a table with a primary key"},
      {db, "X", {}, "a secondary index has 1 to 16 fields"},
      {db, "X", {1, 9}, "index field 9 out of range"},
      {db, "X", {1, 2, 1}, "field Vazba twice in the index"},
      {dir / "MEMO.DB", "X", {4}, "memo field Pozn cannot be indexed"},
      {db, "Vazba;N_Druh_vykonu;ID", {1, 2}, "index Vazba;N_Druh_vykonu;ID already exists"},
  };
  for (const Case& c : cases) {
    std::string got;
    try {
      ParadoxTable::createIndex(c.table, c.name, c.fields);
    } catch (const EngineError& e) {
      got = e.message();
    }
    EXPECT_EQ(got, c.error) << c.name;
  }
  EXPECT_EQ(ParadoxTable::open(db, OpenMode::ReadOnly)->secondaryIndexes().size(), 1u);
}

TEST(ParadoxIndex, ATableCreatedInPlaceOfAnotherDropsItsIndexes) {
  TempDir dir;
  const fs::path db = dir / "NAVRH.DB";
  makeNavrh(db, 5);
  CreateOptions keyed;
  keyed.keyFieldCount = 1;
  ParadoxTable::create(db, {{"KOD", FieldType::Short, 0}}, keyed);
  EXPECT_FALSE(fs::exists(dir / "NAVRH.XG0"));
  EXPECT_FALSE(fs::exists(dir / "NAVRH.YG0"));
  EXPECT_TRUE(ParadoxTable::open(db, OpenMode::ReadWrite)->secondaryIndexes().empty());
}

}  // namespace
}  // namespace lhp::engine::paradox
