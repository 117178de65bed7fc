// Code lists and owners read from exchange-standard files.
#include "sources/exchange_code_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "forest/management/owners.h"
#include "framework/core/ui_services.h"
#include "sources/exchange_test_support.h"
#include "sources/test_support.h"

namespace lhp::sources {
namespace {

using testing::CodeListFileBytes;
using testing::DataFileBytes;
using testing::TempDir;
using testing::WriteBytes;

TEST(ExchangeCodeLists, ForestersKeyedByRowNumberAndUnknownColumnsIgnored) {
  TempDir dir;
  ScopedRecordingUi ui;
  // POZNAMKA stands for a column with no property of that name in the element. The empty message
  // list at the end shows that such a column is passed over, not reported as a bad value.
  WriteBytes(dir / "Cis_054.FST", CodeListFileBytes("Lesníci", {"KOD", "JMENO", "POZNAMKA"},
                                                    {"11|Jan Dvořák|x", "12|Eva Nová|y", "13|Petr Malý|z"}));
  TOLHMN set;
  EXPECT_EQ(NactiCiselnikZeStandardu((dir / "Cis_054.FST").string(), set), 3);
  // ASSERT stops the test here, so GetElement is not called with an index past a short set.
  ASSERT_EQ(set.PocetPrvku(), 3);
  // Keys count from 1 while indexes count from 0, and they come from the row, not from KOD:
  // element 0 has key "1" though its KOD is 11.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(set.KeyOfName(set.GetElement(i)->Name()), std::to_string(i + 1));
  EXPECT_EQ(set.GetElement(0)->ReadPropertyAsText("KOD"), "11");
  EXPECT_EQ(set.GetElement(0)->ReadPropertyAsText("JMENO"), "Jan Dvořák");
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(ExchangeCodeLists, OwnersTakeTheColumnsWithTheirSuffix) {
  TempDir dir;
  ScopedRecordingUi ui;
  // MAJ_KOD lands in MAJ_KOD_C and MAJ_NAZ in MAJ_NAZ_C; XYZ finds no target and must stay silent.
  WriteBytes(dir / "Maj.FST", DataFileBytes({"MAJ_KOD", "MAJ_NAZ", "XYZ"}, {"7|Dvořák|q"}));
  TmajetkyMN set;
  EXPECT_EQ(NactiMajiteleZeStandardu((dir / "Maj.FST").string(), set), 1);
  ASSERT_EQ(set.PocetPrvku(), 1);
  EXPECT_EQ(set.GetElement(0)->ReadPropertyAsText("MAJ_NAZ_C"), "Dvořák");
  EXPECT_EQ(set.GetElement(0)->ReadPropertyAsText("MAJ_KOD_C"), "7");
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST(ExchangeCodeLists, BadCellIsReportedAndTheRestIsRead) {
  TempDir dir;
  ScopedRecordingUi ui;
  WriteBytes(dir / "Cis_051.FST", CodeListFileBytes("HS", {"CISLO_HS", "OBMYTI", "NAZEV_HS"},
                                                    {"01|sto|Smrkové", "02|120|Bukové"}));
  TCisHsMN set;
  // The row with the bad cell still counts as an added element.
  EXPECT_EQ(NactiCiselnikZeStandardu((dir / "Cis_051.FST").string(), set), 2);
  ASSERT_EQ(set.PocetPrvku(), 2);
  // NAZEV_HS comes after the bad cell in the same row, so this shows that reading goes on within
  // the row.
  EXPECT_EQ(set.GetElement(0)->ReadPropertyAsText("NAZEV_HS"), "Smrkové");
  // "sto" is no integer, so OBMYTI is left at 0.
  EXPECT_EQ(set.GetElement(0)->ReadPropertyAsInteger("OBMYTI"), 0);
  EXPECT_EQ(set.GetElement(1)->ReadPropertyAsInteger("OBMYTI"), 120);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_NE(ui.ui.messages[0].find("sto"), std::string::npos) << ui.ui.messages[0];
}

TEST(ExchangeCodeLists, MissingFileAddsNothingSilently) {
  TempDir dir;
  ScopedRecordingUi ui;
  TKodPopisMN set;
  // Nothing was written to the directory, so both loads fail to open their file.
  EXPECT_EQ(NactiCiselnikZeStandardu((dir / "Cis_055.FST").string(), set), 0);
  TmajetkyMN owners;
  EXPECT_EQ(NactiMajiteleZeStandardu((dir / "Maj.FST").string(), owners), 0);
  EXPECT_EQ(set.PocetPrvku(), 0);
  // One recorder spans both loads, so this covers code lists and owners alike.
  EXPECT_TRUE(ui.ui.messages.empty());
}

}  // namespace
}  // namespace lhp::sources
