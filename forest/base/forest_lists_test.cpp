// Tests of forest string lists, property sums and name lists.
#include "forest/base/forest_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

#include "base/codepage.h"
#include "forest/base/test_classes_test.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

namespace fs = std::filesystem;

// Exercises the list, name and change-kind helpers on real framework elements, with one fixture
// that registers the test classes before each test. The recording UI member catches whatever the
// helpers show, so a test can demand an exact message or none. Results the caller owns go straight
// into unique_ptr.
class ForestListsTest : public ::testing::Test {
 protected:
  void SetUp() override { forest_test::RegisterTestClasses(); }
  ScopedRecordingUi ui;
};

TEST_F(ForestListsTest, ItemIsThereAndSetToAno) {
  TLesniStringListElement e;
  auto* list = new TStringListElement(std::vector<std::string>{"VYSKA=ANO", "TLOUSTKA=ano", "ZAKM"});
  e.SetStringListElement(list);
  // SetStringListElement must also list it as a child, not just keep the weak reference.
  EXPECT_EQ(e.IndexOf(list), 0);
  struct ItemCase {
    const char* asked;
    bool present, ano;
    const char* after;
  };
  // "tloustka" is present but its value "ano" is not exactly "ANO"; "ZAKM" is an item without a
  // value. The asked text ends in upper case even when nothing is found, as with "vek".
  for (const ItemCase& c : {ItemCase{"vyska", true, true, "VYSKA"}, ItemCase{"tloustka", true, false, "TLOUSTKA"},
                            ItemCase{"Zakm", true, false, "ZAKM"}, ItemCase{"vek", false, false, "VEK"}}) {
    SCOPED_TRACE(c.asked);
    e.AktualniPolozka = c.asked;
    // Must come before the next call, which upper-cases AktualniPolozka and would hide whether
    // this lookup ignores case by itself.
    EXPECT_EQ(e.AktualniJeVSeznamu(), c.present);
    EXPECT_EQ(e.AktualniJeVSeznamuAMaAno(), c.ano);
    EXPECT_EQ(e.AktualniPolozka, c.after);
  }
}

TEST_F(ForestListsTest, ItemListFromAnIniSection) {
  char tmpl[] = "/tmp/lhp_forest_lists_XXXXXX";
  fs::path dir = ::mkdtemp(tmpl);
  fs::path ini = dir / "UnivExp.ini";
  // The section's values are the items (name=value each).
  std::ofstream(ini, std::ios::binary) << Utf8ToCp1250(
      "[PolozkyStandardu_ExportDoStandardu]\r\n1=VYSKA=ANO\r\n2=ZÁSOBA=NE\r\n");
  // Asked in lower case on purpose: the section is found whatever its letter case.
  std::unique_ptr<TLesniStringListElement> e(NactiSeznamZIni(ini.string(), "polozkystandardu_exportdostandardu"));
  ASSERT_NE(e->StringListElement(), nullptr);
  e->AktualniPolozka = "vyska";
  EXPECT_TRUE(e->AktualniJeVSeznamuAMaAno());
  // Matches "ZÁSOBA" only if the code page is decoded and á is folded to Á.
  e->AktualniPolozka = "zásoba";
  EXPECT_TRUE(e->AktualniJeVSeznamu());
  EXPECT_FALSE(e->AktualniJeVSeznamuAMaAno());
  EXPECT_TRUE(ui.ui.messages.empty());

  // First a missing file, then an existing file without the section; both give the same message.
  for (auto [file, section] : std::vector<std::pair<fs::path, const char*>>{{dir / "chybi.ini", "X"}, {ini, "Chybi"}}) {
    ui.ui.messages.clear();
    std::unique_ptr<TLesniStringListElement> none(NactiSeznamZIni(file.string(), section));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->StringListElement(), nullptr);
    EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Chybí soubor \"" + file.string() + "\" nebo v něm sekce \"" +
                                                       section + "\"."});
  }
  fs::remove_all(dir);
}

TEST_F(ForestListsTest, NameListsAndStringLists) {
  forest_test::TStandSetT set;
  EXPECT_EQ(SeznamRuznychHodnot(&set), "");
  // Names are compared whole and joined without quoting, so "C,D" and "C" both stay, giving
  // "A,B,C,D,C"; only the second "A" is dropped.
  for (const char* key : {"A", "B", "A", "C,D", "C"}) set.SetNovyPrvekVzdy(key);
  EXPECT_EQ(SeznamRuznychHodnot(&set), "A,B,C,D,C");

  TStringList list;
  PridejJmenoAHodnotu(list, "7", "v");
  // Padded to "  7" before the search, so it meets the first line and "w" is not stored.
  PridejJmenoAHodnotu(list, "7", "w");
  PridejJmenoAHodnotu(list, "123", "x");
  EXPECT_EQ(list.Lines, (std::vector<std::string>{"  7=v", "123=x"}));
  PridejKdyzChybi(list, "123=x");
  PridejKdyzChybi(list, "z");
  EXPECT_EQ(list.Lines.size(), 3u);

  EXPECT_EQ(StringListElementZeSeznamu(nullptr), nullptr);
  std::unique_ptr<TStringListElement> items(StringListElementZeSeznamu(&list));
  ASSERT_EQ(items->Count(), 3);
  // The whole line serves as name and value; it is not split at "=".
  EXPECT_EQ(items->GetItemName(0), "  7=v");
  EXPECT_EQ(items->GetValue(0), "  7=v");
}

TEST_F(ForestListsTest, UpperCaseNamesAndFreeingAll) {
  TOwnerEntity root;
  auto* a = new TOwnerEntity();
  a->SetName("pór a");
  auto* b = new TOwnerEntity();
  b->SetName("etáž 1");
  // Places b one level deeper, so upper-casing has to recurse to reach it.
  a->SetNextElement(b);
  root.SetNextElement(a);
  VelkaJmenaRekurz(&root);
  EXPECT_EQ(a->Name(), "PÓR A");
  EXPECT_EQ(b->Name(), "ETÁŽ 1");
  // Turns null when b dies, showing that freeing a takes its child along.
  WeakRef<TElement> gone = b;
  UvolniVsechnyPrvky(&root);
  EXPECT_EQ(root.Count(), 0);
  EXPECT_EQ(gone.get(), nullptr);
}

TEST_F(ForestListsTest, KindsOfChange) {
  // Upper-casing the text in between proves the reading ignores case.
  for (int k : {0, 1, 2}) EXPECT_EQ(TextNaTypZmeny(UpperCaseCz(TypZmenyNaText(k))), k);
  EXPECT_EQ(TypZmenyNaText(1), "bylNoveZaveden");
  EXPECT_EQ(TypZmenyNaText(5), "");
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(TextNaTypZmeny("XYZ"), kNezmenilSe);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Neznám typZmeny =\"xyz\""});
}

}  // namespace
}  // namespace lhp
