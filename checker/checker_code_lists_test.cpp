// The checker's own code-list tables over the sample's code lists.
#include "checker/checker_code_lists.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/table.h"
#include "sources/test_support.h"

namespace lhp::checker {
namespace {

TEST(CheckerCodeLists, TheORPCodeOfACadastralAreaNeedsItsExactKey) {
  sources::testing::SampleCopy sample;
  CiselnikKontroly c(sample.codeLists());
  struct Case {
    std::int32_t kodKu6;
    std::int32_t orp;
  };
  // 711100 lies before the first key, 711104 after the last.
  for (const Case& k : {Case{711101, 206201}, Case{711102, 206201}, Case{711103, 206202}, Case{711100, 0},
                        Case{711104, 0}, Case{0, 0}})
    EXPECT_EQ(c.ORPzKU6(k.kodKu6), k.orp) << k.kodKu6;
}

TEST(CheckerCodeLists, EachTableIsOpenedOnItsOwnFirstRead) {
  sources::testing::SampleCopy sample;
  CiselnikKontroly c(sample.codeLists());
  engine::Table* ku6 = c.tb_KU6a();
  ASSERT_NE(ku6, nullptr);
  engine::Table* ku = c.tb_KU6b();
  ASSERT_NE(ku, nullptr);
  EXPECT_NE(ku6, ku);
  EXPECT_TRUE(ku6->active());
  EXPECT_TRUE(ku->hasField("KODOB"));
  EXPECT_NE(c.tbObce6(), nullptr);
  EXPECT_NE(c.Tb9_6Win(), nullptr);
  EXPECT_EQ(c.tb_KU6a(), ku6);
}

TEST(CheckerCodeLists, AMissingTableIsNilAndNotTriedAgain) {
  sources::testing::TempDir dir;
  CiselnikKontroly c(dir.path());
  EXPECT_EQ(c.tb_KU6b(), nullptr);
  EXPECT_EQ(c.ORPzKU6(711101), 0);
  // The table appearing later does not count for this run.
  sources::testing::SampleCopy sample;
  for (const auto& f : std::filesystem::directory_iterator(sample.codeLists()))
    std::filesystem::copy(f.path(), dir.path() / f.path().filename());
  EXPECT_EQ(c.tb_KU6b(), nullptr);
  EXPECT_EQ(c.tbObce6(), nullptr);  // tried for the ORP code above
  EXPECT_NE(c.Tb9_6Win(), nullptr);
}

}  // namespace
}  // namespace lhp::checker
