// Tests of the exchange-standard text forms, the derived codes and the writes that register codes in the container.

#include "forest/tree/exchange_forms.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/string_helpers.h"
#include "engine/test_support.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/management/owners.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_registry.h"
#include "framework/core/element_walk.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "framework/streams/gmx_reader.h"
#include "framework/streams/gmx_writer.h"
#include "framework/tools/general_helpers.h"

namespace lhp {
namespace {

using engine::FieldType;

// One row of an expected table: a property name and the text its published read must give. The
// pointers are not owned, so the texts must outlive the table; the tables here point to string
// literals.
struct PropertyText {
  const char* property;
  const char* text;
};

// One stand with a stand group, a layer, a species row with two damage
// rows, and unstocked land; the Czech decimal comma.
class ExchangeFormsTest : public ::testing::Test {
 protected:
  // Builds one branch from the bottom up: asking for the current species row creates its parents,
  // and the layer, group and stand are then reached through the owner links. The pointers
  // therefore all lie on the same branch, and a write to the layer or stand shows in the reads of
  // the species row below it.
  void SetUp() override {
    RegisterForestClasses();
    // The separator is shared by the whole process, so it is saved before the Czech comma replaces
    // it.
    previousSeparator_ = DecimalSeparator();
    SetDecimalSeparator(',');
    species = lhc.AktualniDrevinaVzdy();
    layer = species->OwnerEtaz();
    group = layer->OwnerPorostniSkupina();
    stand = group->OwnerPorost();
    stand->OwnerDilec()->OwnerOddeleni()->SetODD(12);
    stand->OwnerDilec()->SetDIL("A");
    stand->SetPOR("1");
    unstocked = lhc.AktualniBezlesiVzdy();
  }
  // Puts back both process-wide settings. Without the second line the poplar threshold switched on
  // by one test would change the genetic classes read by the tests after it.
  void TearDown() override {
    SetDecimalSeparator(previousSeparator_);
    SetTopolyGenKlasOd30(false);
  }

  // Creates the container on first call and hangs it under the plan. Tests that never call it run
  // without a container, which the test of unregistered codes depends on. The raw pointer is kept
  // only for access; nothing here deletes it.
  TCiselGremo* gremo() {
    if (!gremo_) {
      gremo_ = new TCiselGremo();
      gremo_->SetName("CiselGremo");
      lhc.SetNextElement(gremo_);
    }
    return gremo_;
  }
  // ASSERT_TRUE leaves only this helper, not the test that called it: a refused write is recorded
  // as a fatal failure, but the test body runs on.
  static void set(TElement* e, const char* property, const std::string& value) {
    ASSERT_TRUE(WritePropByName(e, property, value)) << property;
  }
  // Reads through the published property, which may derive or normalise its answer. The direct
  // accessors, such as species->GEN_KLAS(), give the stored value, and several tests compare the
  // two.
  static std::string get(const TElement* e, const char* property) { return ReadPropAsText(e, property); }
  // Uses EXPECT so that one wrong row does not hide the rest; the property name in the failure
  // tells which row it was.
  static void expectTexts(const TElement* e, const std::vector<PropertyText>& table) {
    for (const PropertyText& row : table) EXPECT_EQ(get(e, row.property), row.text) << row.property;
  }

  TLHC lhc;
  TDrevina* species = nullptr;
  TEtaz* layer = nullptr;
  TPorostniSkupina* group = nullptr;
  TPorost* stand = nullptr;
  TBezlesi* unstocked = nullptr;
  // Collects the reports of the forest code during a test. Message boxes are recorded separately,
  // by ScopedRecordingUi where a test needs them.
  ScopedForestMessages messages;

 private:
  char previousSeparator_ = ',';
  TCiselGremo* gremo_ = nullptr;
};

TEST(ExchangeNumberFormsTest, RoundingAndSeparators) {
  // This test runs without the fixture, so it must save and restore the separator itself.
  const char previous = DecimalSeparator();
  SetDecimalSeparator(',');
  // 0.125 is 12.5 hundredths and goes down to the even 12, while 0.135 is 13.5 and goes up to the
  // even 14. Rounding halves up would fail the first line, cutting digits off would fail the
  // second.
  EXPECT_EQ(R2Form(0.125, 2), "0.12");  // halves to the even hundredth
  EXPECT_EQ(R2Form(0.135, 2), "0.14");
  EXPECT_EQ(R2Form(1.23456, 4), "1.2300");  // hundredths first: consumers expect the zeros
  EXPECT_EQ(R2Form(-2.5, 2), "-2.50");
  EXPECT_EQ(PlainForm(2.3456), "2.35");
  EXPECT_EQ(PlainForm(1.5), "1.50");
  EXPECT_EQ(WidthForm(1.5), "  1,50");
  // Six is a minimum width: 1.5 gets two leading blanks, but "1234,50" has seven characters and is
  // printed whole.
  EXPECT_EQ(WidthForm(1234.5), "1234,50");
  EXPECT_DOUBLE_EQ(NumberFromText("1,5", false), 1.5);
  EXPECT_DOUBLE_EQ(NumberFromText("1.5", false), 1.5);
  EXPECT_DOUBLE_EQ(NumberFromText(" 2 ,5 ", true), 2.5);
  // With the blanks kept, the inner blank makes the whole text no number, so the result is 0 and
  // not the leading 2.
  EXPECT_DOUBLE_EQ(NumberFromText(" 2 ,5 ", false), 0);
  EXPECT_DOUBLE_EQ(NumberFromText("abc", true), 0);
  // The text has 64 characters: "1", 62 zeros and "9". The first 63 make 1e62; reading the last
  // one too would give about 1e63.
  EXPECT_DOUBLE_EQ(NumberFromText("1" + std::string(62, '0') + "9", false), 1e62);  // the first 63 characters
  // Only the width form follows the system separator; the R2 form keeps its point under both
  // settings.
  SetDecimalSeparator('.');
  EXPECT_EQ(WidthForm(1.5), "  1.50");
  EXPECT_EQ(R2Form(1.5, 2), "1.50");
  SetDecimalSeparator(previous);
}

TEST(ExchangeNumberFormsTest, PrintOptionWords) {
  using V = TAnoNeRozhodniSeSam;
  EXPECT_EQ(AnoNeRozhodniNaText(V::Ano), "tisknout");
  EXPECT_EQ(AnoNeRozhodniNaText(V::Ne), "netisknout");
  EXPECT_EQ(AnoNeRozhodniNaText(V::RozhodniSeSam), "podle dat");
  // Case is ignored but blanks are not, so " tisknout" is not recognised. Any unmatched text, the
  // empty one and "ano" included, falls back to RozhodniSeSam.
  const std::pair<const char*, V> cases[] = {{"TISKNOUT", V::Ano}, {"tisknout", V::Ano}, {"NeTisknout", V::Ne},
                                             {"ano", V::RozhodniSeSam}, {"podle dat", V::RozhodniSeSam},
                                             {"", V::RozhodniSeSam}, {" tisknout", V::RozhodniSeSam}};
  for (const auto& [text, value] : cases) EXPECT_EQ(AnoNeRozhodniZTextu(text), value) << text;
}

TEST_F(ExchangeFormsTest, SampleLayerAndSpeciesRow) {
  set(layer, "TV_P", "0,125");
  set(layer, "TO_P", "1,5");
  set(layer, "PRO_P", "0,8");
  set(layer, "ETAZ_PP", "2,5");
  set(layer, "ETAZ_PS", "2,3456");
  set(layer, "TVYB_P", "0,125");
  set(layer, "TO_DUVOD", " 7 ");
  set(layer, "TO_NAL", "1 a");
  set(layer, "VEK", "61");
  set(species, "DR_ZKR", "sm");
  set(species, "PLOCHA_DREVINY", "0,125");
  set(species, "BON_R", "3");
  set(species, "IMISE", "0 / 1");
  set(species, "GEN_KLAS", "");
  TPoskozeni* first = lhc.AktualniPoskozeniVzdy();
  set(first, "POSKOZ_D", "5");
  set(first, "POSKOZ_R_xml", "3");
  // The new row becomes the current one, so the Poskozeni() call below returns it and not the
  // first row.
  species->PoskozeniMN()->SetNovyPrvek("7");
  TPoskozeni* second = species->Poskozeni();
  set(second, "POSKOZ_D", "7");
  set(second, "POSKOZ_R", "5");
  // Values were written with a comma and are read with a point: 0,125 gives "0.12" and 2,3456
  // gives "2.35". TO_DUVOD loses its outer blanks and TO_NAL its inner one. The ZAL_ forms are
  // empty because the layer has no afforestation row yet.
  expectTexts(layer, {{"TV_P_XML", "0.12"},
                      {"TO_P_XML", "1.50"},
                      {"PRO_P_XML", "0.80"},
                      {"ETAZ_PP_XML", "2.50"},
                      {"ETAZ_PS_XML", "2.35"},
                      {"TVYB_P_XML", "0.12"},
                      {"ZAL_P_xml", ""},
                      {"ZAL_DRUH_xml", ""},
                      {"TO_DUVOD", "7"},
                      {"TO_NAL", "1a"},
                      {"ODVOZ_TEZ", "D"}});
  // Until a value is written, M_TEZ_PROC answers what PROC_HS() returns; the end of this test
  // shows that a written 40 takes its place.
  EXPECT_EQ(get(layer, "M_TEZ_PROC"), std::to_string(layer->PROC_HS()));
  // No class is stored, and the layer's age of 61 is above the spruce threshold of 60.
  EXPECT_EQ(GenetickaKlasifikace(*species), "C");
  // Both damage texts list the rows in order, joined by "@$&", the same mark that separates the
  // lines of a stand's text.
  expectTexts(species, {{"PLOCHA_DREVINY_XML", "0.12"},
                        {"BON_A_XML", ""},
                        {"BON_R_XML", "3"},
                        {"IMISE", "0/1"},
                        {"Poskozeni_Ciselne_Prelamane", "5-30%@$&7-5%"},
                        {"Poskozeni_Slovne_Prelamane", "*5 -30%@$&*7 -5%"}});
  // POSKOZ_R_xml counts in tenths: the 3 written above is stored as 30 percent and read back as 3.
  expectTexts(first, {{"POSKOZ_D_xml", "5"}, {"POSKOZ_R", "30"}, {"POSKOZ_R_xml", "3"}, {"POSKOZ_ciselne", "5-30%"}});
  // POSKOZ_R below 5 still reads as 1 in tenths; 0 reads empty.
  EXPECT_EQ(get(second, "POSKOZ_R_xml"), "1");
  set(second, "POSKOZ_R", "0");
  EXPECT_EQ(get(second, "POSKOZ_R_xml"), "");
  set(layer, "M_TEZ_PROC", "40");
  EXPECT_EQ(get(layer, "M_TEZ_PROC"), "40");
}

TEST_F(ExchangeFormsTest, WritesTakeNumbersFromText) {
  set(species, "BON_A", "28");
  set(species, "BON_A_XML", "abc");
  // A text without a number still counts as a successful write and replaces the earlier 28 with 0.
  EXPECT_EQ(species->BON_A(), 0);
  set(species, "BON_A_XML", "2 8");
  // Blanks inside the text are removed before the number is read, so "2 8" is 28 and not 2.
  EXPECT_EQ(get(species, "BON_A_XML"), "28");
  set(layer, "TV_P_XML", "1.25");
  // The point is accepted although the system separator is a comma; ETAZ_PP_XML below takes the
  // comma just as well.
  EXPECT_DOUBLE_EQ(layer->TV_P(), 1.25);
  set(layer, "TO_P_XML", "x");
  EXPECT_DOUBLE_EQ(layer->TO_P(), 0);
  set(layer, "ETAZ_PP_XML", "1,75");
  EXPECT_DOUBLE_EQ(layer->ETAZ_PP(), 1.75);
  set(layer, "ZAL_DRUH_xml", "  ");
  // A blank kind is stored as "-", not as an empty text.
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "-");
  set(layer, "ZAL_DRUH_xml", "3");
  EXPECT_EQ(get(layer, "ZAL_DRUH_xml"), "3");
}

TEST_F(ExchangeFormsTest, AfforestationForms) {
  TZalesneni* row = lhc.AktualniZalesneniVzdy();
  set(row, "ZAL_P_st", " 1,5 ");
  EXPECT_EQ(get(row, "ZAL_P_st"), "  1,50");
  // The layer reads the area from its afforestation row, in the R2 form with a point, while the
  // row's own _st form is padded and uses the comma.
  EXPECT_EQ(get(layer, "ZAL_P_xml"), "1.50");
  set(row, "ZAL_P", "0");
  // A zero area reads as empty text, not as "0.00", the same as a layer without any row.
  EXPECT_EQ(get(layer, "ZAL_P_xml"), "");
}

TEST_F(ExchangeFormsTest, AreaForms) {
  group->SetVymera(1.23456);
  group->SetPlocha(2.5);
  group->SetPlocha0(0.125);
  // PSK_V_XML and PSK_P0_XML print four decimals, PSK_P_XML two. All three round to hundredths
  // first, so 1.23456 becomes "1.2300".
  expectTexts(group, {{"PSK_V_XML", "1.2300"}, {"PSK_P_XML", "2.50"}, {"PSK_P0_XML", "0.1200"}});
  group->SetPouzivatPlochuJakoVymeru(true);
  // The area answers the acreage 1.23456 here, not the 2.5 set above.
  EXPECT_EQ(get(group, "PSK_P_XML"), "1.23");
  // With the flag set the area reads the acreage; the written area shows without it.
  group->SetPouzivatPlochuJakoVymeru(false);
  set(group, "PSK_P_XML", " 3, 5");
  EXPECT_DOUBLE_EQ(group->Plocha(), 3.5);
  set(group, "PSK_V_XML", "4.25");
  EXPECT_DOUBLE_EQ(group->Vymera(), 4.25);
  unstocked->SetPlocha(1.5);
  unstocked->SetVymera(0.5);
  expectTexts(unstocked, {{"BZL_P_st", "  1,50"}, {"BZL_V_st", "  0,50"}, {"BZL_P_XML", "1.50"}});
  set(unstocked, "BZL_P_st", "  2,25");
  EXPECT_DOUBLE_EQ(unstocked->Plocha(), 2.25);
  TOstatni* rest = lhc.AktualniOstatniVzdy();
  rest->SetVymera(2);
  // OST_V_XML and OP_V_XML are two names for the same acreage.
  expectTexts(rest, {{"OST_V_XML", "2.0000"}, {"OP_V_XML", "2.0000"}, {"OST_V_st", "  2,00"}});
}

TEST_F(ExchangeFormsTest, ImmissionZone) {
  const struct {
    const char* written;
    const char* read;
  } cases[] = {{"0 / 1", "0/1"}, {" 1", "1"}, {"", "0"}, {"2 a", "2a"}, {"01", "0/1"}};
  // Blanks are dropped, an empty zone reads "0", and "01" gets its slash. The plan is not of kind
  // 6 yet; that is set only after this loop because it changes the answers.
  for (const auto& c : cases) {
    set(species, "IMISE", c.written);
    EXPECT_EQ(get(species, "IMISE"), c.read) << c.written;
  }
  // Kind 6 data answer the collapsed zones.
  lhc.SetOwnDruhZdroje(6);
  set(species, "IMISE", "4a");
  // The kind set on the plan's root reaches the species row below it. The zone then loses its
  // letter, and a text such as "hol" reads "0".
  EXPECT_EQ(get(species, "IMISE"), "4");
  set(species, "IMISE", "hol");
  EXPECT_EQ(get(species, "IMISE"), "0");
}

TEST_F(ExchangeFormsTest, SixDigitOwnerCode) {
  ScopedRecordingUi ui;
  set(stand, "VLASTNIK", "100234");
  // The first digit is the owner kind and the other five are the code: "100234" splits into 1 and
  // 00234. Reading pads the code back to five digits, or the text would come out as "1234".
  EXPECT_EQ(stand->MAJ_DRUH(), 1);
  EXPECT_EQ(stand->MAJ_KOD(), 234);
  EXPECT_EQ(get(stand, "VLASTNIK"), "100234");
  set(stand, "VLASTNIK", "12345");
  // A text of the wrong length leaves the stored owner as it was. The write itself still reports
  // success; only the message tells the user.
  EXPECT_EQ(stand->MAJ_KOD(), 234);
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "U porostu " + stand->CeleOznaceni() + " není vlastník \"12345\" šestimístný.");
  set(unstocked, "VLASTNIK", "2000017");
  ASSERT_EQ(ui.ui.messages.size(), 2u);
  // Seven digits are refused like five. Unstocked land is named by its Name() in the message, a
  // stand by its full designation.
  EXPECT_EQ(ui.ui.messages[1], "U prvku " + unstocked->Name() + " není vlastník \"2000017\" šestimístný.");
  set(unstocked, "VLASTNIK", "300017");
  EXPECT_EQ(get(unstocked, "VLASTNIK"), "300017");
  EXPECT_EQ(unstocked->MAJ_DRUH(), 3);
}

TEST_F(ExchangeFormsTest, TimberHaulageFromCategoriesAndStatuses) {
  EXPECT_EQ(get(layer, "ODVOZ_TEZ"), "D");
  stand->ZvlStMN()->SetNovyPrvek("3");
  stand->ZvlStMN()->ZvlSt()->SetZVL_STATUT("3");
  // Status 3 is not among 2, 6, 10 and 11, so the layer stays at "D".
  EXPECT_EQ(get(layer, "ODVOZ_TEZ"), "D");
  stand->ZvlStMN()->SetNovyPrvek("6");
  stand->ZvlStMN()->ZvlSt()->SetZVL_STATUT(" 6");
  // The second status decides although the first is still 3, so every status of the stand counts,
  // not just the first. The blank in " 6" does no harm.
  EXPECT_EQ(get(layer, "ODVOZ_TEZ"), "I");
  stand->ZvlStMN()->OdeberVsechny();
  // The answer is worked out on each read and so returns to "D" as soon as the statuses are gone.
  EXPECT_EQ(get(layer, "ODVOZ_TEZ"), "D");
  stand->Kategorie1MN()->SetNovyPrvek("21a");
  stand->Kategorie1MN()->Kategorie1()->SetKATEGORIE("2 1a");
  // "2 1a" matches the prefix "21" only because blanks are taken out before the comparison.
  EXPECT_EQ(get(layer, "ODVOZ_TEZ"), "I");
  set(layer, "ODVOZ_TEZ", "D");  // stored, not read
  EXPECT_EQ(get(layer, "ODVOZ_TEZ"), "I");
}

TEST_F(ExchangeFormsTest, GeneticClassByAgeThreshold) {
  // The thresholds are exclusive: spruce is empty at 60 and "C" at 61, alder changes after 30, DG
  // after 40. A stored "x" or "C" counts as no class, so "C" at age 10 reads empty: that letter
  // comes from age alone.
  const struct {
    const char* species;
    const char* stored;
    int age;
    const char* read;
  } cases[] = {
      {"SM", "s", 10, "S"},  {"SM", "x", 61, "C"}, {"SM", "", 60, ""},  {"OL", "", 31, "C"},
      {"OL", "", 30, ""},    {"DG", "", 41, "C"},  {"DG", "", 40, ""},  {"TP", "", 31, ""},
      {"TP", "", 61, "C"},   {"BK", "a", 99, "A"}, {"BK", "C", 10, ""},
  };
  // The age is written to the layer, since the rule takes it from the layer that owns the species
  // row.
  for (const auto& c : cases) {
    set(species, "DR_ZKR", c.species);
    set(species, "GEN_KLAS", c.stored);
    set(layer, "VEK", std::to_string(c.age));
    EXPECT_EQ(GenetickaKlasifikace(*species), c.read) << c.species << " " << c.stored << " " << c.age;
  }
  SetTopolyGenKlasOd30(true);
  set(species, "DR_ZKR", "TP");
  set(species, "GEN_KLAS", "");
  set(layer, "VEK", "31");
  // The same poplar at 31 read empty in the table above; the switch moves its threshold from 60 to
  // 30.
  EXPECT_EQ(GenetickaKlasifikace(*species), "C");
  EXPECT_EQ(get(species, "GEN_KLAS"), "C");
  EXPECT_EQ(species->GEN_KLAS(), "");  // the write stored what was given
}

TEST_F(ExchangeFormsTest, SpeciesAbbreviationsReadTrimmed) {
  TZalesneni* planting = lhc.AktualniZalesneniVzdy();
  set(species, "DR_ZKR", "sm");
  set(planting, "ZAL_DR", "bk");
  // The stored abbreviation is upper case and padded to three characters, and comparisons with the
  // accessor must allow for the blank. The published read and the full designation use the trimmed
  // form.
  EXPECT_EQ(species->DR_ZKR(), "SM ");
  EXPECT_EQ(get(species, "DR_ZKR"), "SM");
  EXPECT_EQ(get(planting, "ZAL_DR"), "BK");
  EXPECT_EQ(species->CeleOznaceni(), layer->CeleOznaceni() + " Drev: SM");
  EXPECT_EQ(planting->CeleOznaceni(), layer->CeleOznaceni() + " Zales: BK");

  // Data-source kind 6 names a whole-mixture row by its kind of wood.
  const struct {
    int kind;
    const char* species;
    int mixture;
    const char* read;
  } cases[] = {
      {6, "SM", 100, "SOJ"}, {6, "BK", 100, "SOL"}, {6, "SM", 99, "SM"}, {1, "SM", 100, "SM"},
  };
  for (const auto& c : cases) {
    // The kind is set on the row itself here, so each case replaces the one before.
    species->SetOwnDruhZdroje(static_cast<std::uint8_t>(c.kind));
    set(species, "DR_ZKR", c.species);
    set(species, "PROC_SOUS", std::to_string(c.mixture));
    EXPECT_EQ(get(species, "DR_ZKR"), c.read) << c.kind << " " << c.species << " " << c.mixture;
    // "SOJ" and "SOL" exist only in the read; the stored species stays, and 99 percent is not yet
    // a whole mixture.
    EXPECT_EQ(TrimBlanks(species->DR_ZKR()), c.species);
  }
}

TEST_F(ExchangeFormsTest, SavesAndCopiesKeepTheStoredCodesNotTheirReads) {
  // A 61-year spruce without a class reads "C"; its file and its copy must
  // keep the empty class, or a later change of age could not take it back.
  set(layer, "VEK", "61");
  set(species, "DR_ZKR", "sm");
  set(species, "GEN_KLAS", "");
  TZalesneni* planting = lhc.AktualniZalesneniVzdy();
  set(planting, "ZAL_DR", "bk");
  ASSERT_EQ(get(species, "GEN_KLAS"), "C");

  // Writes the plan to the model format and reads it back as a separate tree, so that the checks
  // below see only what the file carried.
  LoadedTree back = ReadModelFile(WriteModelFile(lhc, GmxWriteOptions{}), GmxReadOptions{});
  ASSERT_TRUE(back.root);
  TDrevina* loaded = nullptr;
  TZalesneni* loadedPlanting = nullptr;
  std::set<TElement*> met;
  // The set admits each element once, so an element reached by two paths is not walked twice.
  WalkPostOrder(
      back.root, [&](TElement* e) { return met.insert(e).second; },
      [&](TElement* e) {
        if (auto* d = As<TDrevina>(e)) loaded = d;
        if (auto* z = As<TZalesneni>(e)) loadedPlanting = z;
      });
  ASSERT_TRUE(loaded && loadedPlanting);
  // Had the writer saved the derived read, "C" would be stored here. The next line shows that the
  // loaded row still derives it from its layer's age.
  EXPECT_EQ(loaded->GEN_KLAS(), "");
  EXPECT_EQ(get(loaded, "GEN_KLAS"), "C");
  EXPECT_EQ(loaded->DR_ZKR(), "SM ");
  EXPECT_EQ(loadedPlanting->ZAL_DR(), "BK ");
  // The loaded tree must be freed by hand, and only after the last use of the pointers found in
  // it.
  FreeLoadedTree(back);

  set(species, "GEN_KLAS", "b");
  // The caller owns the copy, hence the unique_ptr.
  std::unique_ptr<TElement> copy(CopyElement(*species));
  auto* copied = As<TDrevina>(copy.get());
  ASSERT_TRUE(copied);
  // The stored class keeps the case it was written in; the published read would answer "B".
  EXPECT_EQ(copied->GEN_KLAS(), "b");
  EXPECT_EQ(copied->DR_ZKR(), "SM ");
  set(species, "GEN_KLAS", "");
  // This frees the first copy, so the pointer taken from it above must not be used any more.
  copy.reset(CopyElement(*species));
  EXPECT_EQ(As<TDrevina>(copy.get())->GEN_KLAS(), "");
}

TEST_F(ExchangeFormsTest, OrganisationLevelsAndStandText) {
  set(stand, "ORG_UROVEN", "1$2");
  // Each part between the "$" marks becomes an element of its own, in the order written.
  ASSERT_EQ(stand->Org_UrovenMN()->Count(), 2);
  EXPECT_EQ(As<TOrg_Uroven>(stand->Org_UrovenMN()->GetElement(0))->ORG_UROVEN(), 1);
  EXPECT_EQ(As<TOrg_Uroven>(stand->Org_UrovenMN()->GetElement(1))->ORG_UROVEN(), 2);
  EXPECT_EQ(get(stand, "ORG_UROVEN"), "1$2");
  set(stand, "ORG_UROVEN", "   ");
  // A blank text empties the set instead of adding an element for it.
  EXPECT_EQ(stand->Org_UrovenMN()->Count(), 0);
  EXPECT_EQ(get(stand, "ORG_UROVEN"), "");
  set(stand, "POR_TEXT_Xml", "první@$&druhý@$&");
  // The separator after the last line yields a third, empty line, which is kept.
  EXPECT_EQ(stand->POR_TEXT(), (std::vector<std::string>{"první", "druhý", ""}));
}

TEST_F(ExchangeFormsTest, PartsOfTheStandGroupText) {
  const struct {
    const char* text;
    const char* poznamka;
    const char* nmd;
    const char* dto;
    const char* present;
  } cases[] = {
      {"abc NMD: x DTO: y", "abc ", " x ", " y", "True"},
      {"abc DTO: y NMD: x", "abc ", " x", " y ", "True"},
      {"bez značek", "bez značek", "", "", "False"},
      {"NMD:jen", "", "jen", "", "True"},
      {"a DTO:", "a ", "", "", "True"},
  };
  // Poznamka_Text is what precedes the first marker, and each marked part runs to the next marker
  // or to the end, in either order. Blanks around the parts are kept. A marker with nothing after
  // it, as in "a DTO:", still counts as present.
  for (const auto& c : cases) {
    set(group, "PSK_TEXT", c.text);
    expectTexts(group, {{"Poznamka_Text", c.poznamka},
                        {"NMD_Text", c.nmd},
                        {"DTO_Text", c.dto},
                        {"JePritomenNMD_DTO", c.present}});
  }
}

TEST_F(ExchangeFormsTest, NormalisedCodes) {
  set(group, "DAN", "a1");
  EXPECT_EQ(get(group, "DAN"), "A1");
  set(stand, "PAS_OHR", "b");
  EXPECT_EQ(get(stand, "PAS_OHR"), "B");
  set(stand, "LES_OBL", "3b");
  // The expected text comes from NormalizeShortCode, so the test checks that the read applies that
  // rule without fixing its layout.
  EXPECT_EQ(get(stand, "LES_OBL"), NormalizeShortCode("3b"));
  EXPECT_EQ(get(stand, "LES_OBL_XML"), "3b");
  set(stand, "LES_OBL_XML", "41");
  EXPECT_EQ(get(stand, "LES_OBL"), "41");
  lhc.SetOwnDruhZdroje(6);
  set(stand, "LES_OBL", "41a");
  // Under kind 6 the letter is replaced by a blank and the code keeps its three characters; the
  // XML form reads it without the blank.
  EXPECT_EQ(get(stand, "LES_OBL"), "41 ");
  EXPECT_EQ(get(stand, "LES_OBL_XML"), "41");
  // KU_DATUM answers what was written.
  set(&lhc, "KU_DATUM", "5.3.2010");
  EXPECT_EQ(get(&lhc, "KU_DATUM"), "5.3.2010");
}

TEST_F(ExchangeFormsTest, RegisteringWritesFillTheContainerLists) {
  // The container must hang under the plan before the writes, or the codes would have nowhere to
  // be registered.
  TCiselGremo* g = gremo();
  set(group, "KU_KOD_xml", "123456789");
  set(unstocked, "KATUZE_KOD", "123456789");
  // The group and the unstocked land write the same code, which is registered once.
  ASSERT_EQ(g->katastryMN()->Count(), 1);
  EXPECT_EQ(As<TKodPopis>(g->katastryMN()->GetElement(0))->Kod, "123456789");
  EXPECT_EQ(group->KU_KOD(), 123456789);
  EXPECT_EQ(get(unstocked, "KU_KOD_xml"), "123456789");
  group->SetKU_KOD(0);
  // Code 0 means no cadastral area and reads as empty text.
  EXPECT_EQ(get(group, "KU_KOD_xml"), "");

  // Code and kind come first because the name is registered under the pair the stand holds at that
  // moment.
  stand->SetMAJ_KOD(234);
  stand->SetMAJ_DRUH(1);
  set(stand, "MAJ_NAZ_xml", "Obec Lhota");
  set(stand, "MAJ_NAZ_xml", "Jiné jméno");
  // The second name belongs to an owner already listed: it adds no row and does not replace the
  // first name, so the stand goes on reading "Obec Lhota".
  ASSERT_EQ(g->majetkyMN()->Count(), 1);
  auto* owner = As<Tmajetky>(g->majetkyMN()->GetElement(0));
  EXPECT_EQ(owner->MAJ_KOD_C(), "234");
  EXPECT_EQ(owner->MAJ_DRUH_C(), "1");
  EXPECT_EQ(owner->MAJ_NAZ_C(), "Obec Lhota");
  EXPECT_EQ(get(stand, "MAJ_NAZ_xml"), "Obec Lhota");

  set(stand, "OLH_XML", "17");
  set(stand, "OLH_XML", "17");
  ASSERT_EQ(g->OLHMN()->Count(), 1);
  EXPECT_EQ(As<TOLH>(g->OLHMN()->GetElement(0))->KOD, "17");
  // A write to OLH_XML lands in OLH_98, and all three properties read the same code back.
  EXPECT_EQ(get(stand, "OLH_98"), "17");
  EXPECT_EQ(get(stand, "OLH_XML"), "17");
  EXPECT_EQ(get(stand, "OLH"), "17");
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(ExchangeFormsTest, RegisteringWithoutAContainerStoresTheValueAndReports) {
  set(group, "KU_KOD_xml", "654321");
  // The missing container does not stop the write: the value is stored and only the registration
  // is reported.
  EXPECT_EQ(group->KU_KOD(), 654321);
  set(stand, "OLH_XML", "9");
  EXPECT_EQ(get(stand, "OLH_98"), "9");
  // One report for each write; the first names the code that could not be registered.
  ASSERT_EQ(messages.texts().size(), 2u);
  EXPECT_NE(messages.texts()[0].find("654321"), std::string::npos);
}

TEST_F(ExchangeFormsTest, OfficeFromTheCadastralCode) {
  engine::testing::TempDir dir;
  engine::Session session;
  // Creates a table with a single row that assigns ORP 203105 to the cadastral code 123456, under
  // the file name the code list description gives.
  forest_test::WriteTable(session, dir.path(), std::string(CodeListDescription(CodeList::tb_Katastry).property) + ".DB",
                          {{"Kod", FieldType::Alpha, 10}, {"ORP", FieldType::Alpha, 10}}, {{"123456", "203105"}});
  auto* cis = new tciselnik();
  cis->SetSession(&session);
  cis->SetDirectory(dir.path());
  lhc.SetNextElement(cis);
  auto table = std::make_unique<engine::Table>(&session);
  table->setDatabaseName(dir.path().string());
  table->setTableName(std::string(CodeListDescription(CodeList::tb_Katastry).property) + ".DB");
  // The code lists get a bare pointer here; the table stays owned by the local unique_ptr.
  cis->SetTable(CodeList::tb_Katastry, table.get());
  set(group, "LES_URAD", "210001");
  set(group, "NactiORPzKU", "999999");  // not in the table: the office stays
  EXPECT_EQ(group->LLES_URAD(), 210001);
  set(group, "NactiORPzKU", "123456");
  EXPECT_EQ(group->LLES_URAD(), 203105);
  set(group, "LES_URAD_Z_KU_KOD", "123456789");
  // This property takes the office from the code itself: 123456789 gives its first four digits,
  // 1234.
  EXPECT_EQ(group->LLES_URAD(), 1234);
  // The code lists point to the local session and table, while the plan outlives this function as
  // a member of the fixture. They are therefore freed before those locals go.
  lhc.FreeElement(cis);
}

}  // namespace
}  // namespace lhp
