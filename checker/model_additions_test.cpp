// The checker's additions to the forest model: computed species values,
// layer numbers and their counts, the felling-map areas, the genetic
// classification, and the search by property value.
#include "checker/model_additions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "checker/check_engine.h"
#include "checker/checker_code_lists.h"
#include "checker/checker_profile.h"
#include "checker/plan_fixture_test.h"
#include "forest/base/forest_set.h"
#include "framework/core/class_builder.h"
#include "forest/code_lists/code_list.h"
#include "framework/core/property_access.h"
#include "sources/test_support.h"

namespace lhp::checker {
namespace {

using testing::add;

class ModelAdditionsTest : public testing::PlanFixture {};

TEST_F(ModelAdditionsTest, ComputedSpeciesValues) {
  dr->SetDR_TV(50);
  dr->SetDR_ZAS_CEL(200);
  // ASSERT, because without the thickness the expected values below would mean nothing.
  ASSERT_TRUE(WritePropByName(dr, "TLOUSTKA", "30"));
  EXPECT_EQ(PrumerTloustTV(*dr), 23);  // (0.25 × 0.3 + 0.7) × 30 = 23.25
  dr->SetDR_TV(0);
  EXPECT_EQ(PrumerTloustTV(*dr), 0);
  dr->SetDR_TV(50);
  // DR_ZAS_CEL is the divisor of the ratio, so zero has to give 0 rather than a division by zero.
  // SpocteneDR_TO is 0 as well, since it multiplies by the same value.
  dr->SetDR_ZAS_CEL(0);
  EXPECT_EQ(PrumerTloustTV(*dr), 0);
  EXPECT_EQ(PrumerTloustTVzeSpoctenehoProcentaTV(*dr), 0);
  EXPECT_EQ(SpocteneDR_TO(*dr), 0);
}

TEST_F(ModelAdditionsTest, ABeyond32BitsResultIsAnError) {
  // (2000000000 / 1 × 0.3 + 0.7) × 30 is about 18 thousand million, far beyond the 32-bit limit of
  // 2147483647.
  dr->SetDR_TV(2000000000);
  dr->SetDR_ZAS_CEL(1);
  ASSERT_TRUE(WritePropByName(dr, "TLOUSTKA", "30"));
  // The range error raised in the model must arrive as a CheckError, which is what checked() turns
  // it into.
  EXPECT_THROW(PrumerTloustTV(*dr), CheckError);
}

TEST_F(ModelAdditionsTest, TheComputedSpeciesValuesAreReadByName) {
  // Age, rotation and regeneration period are set so that the layer gets a regeneration percentage
  // above zero.
  ASSERT_TRUE(WritePropByName(etaz, "VEK", "120"));
  ASSERT_TRUE(WritePropByName(etaz, "OBMYTI", "110"));
  ASSERT_TRUE(WritePropByName(etaz, "OBN_DOBA", "30"));
  dr->SetDR_TV(50);
  dr->SetDR_ZAS_CEL(200);
  ASSERT_TRUE(WritePropByName(dr, "TLOUSTKA", "30"));
  EXPECT_EQ(ReadPropAsText(dr, "PrumerTloustTV"), "23");
  EXPECT_EQ(ReadPropAsText(dr, "SpocteneDR_TO"), std::to_string(SpocteneDR_TO(*dr)));
  EXPECT_EQ(ReadPropAsText(dr, "PrumerTloustTVzeSpoctenehoProcentaTV"),
            std::to_string(PrumerTloustTVzeSpoctenehoProcentaTV(*dr)));
  // With a percentage of 0 the comparison below would hold trivially as 0 = 0.
  ASSERT_GT(etaz->PROC_HS(), 0);
  EXPECT_EQ(SpocteneDR_TO(*dr), static_cast<std::int32_t>(std::nearbyint(etaz->PROC_HS() * 200 / 100.0)));
}

TEST_F(ModelAdditionsTest, UnderTheCheckersProfileGenKlasReadsByTheCheckersRule) {
  UseCheckerProfile();
  ASSERT_TRUE(WritePropByName(etaz, "VEK", "31"));
  // TP has the threshold 30, so age 31 gives "C" while nothing is stored.
  dr->SetDR_ZKR("TP");
  EXPECT_EQ(ReadPropAsText(dr, "GEN_KLAS"), "C");
  ASSERT_TRUE(WritePropByName(dr, "GEN_KLAS", "s"));
  EXPECT_EQ(ReadPropAsText(dr, "GEN_KLAS"), "C");  // only a capital-free "S" is kept as it is
  // A stored capital "S" wins over the "C" that the age would give.
  ASSERT_TRUE(WritePropByName(dr, "GEN_KLAS", "S"));
  EXPECT_EQ(ReadPropAsText(dr, "GEN_KLAS"), "S");
}

TEST_F(ModelAdditionsTest, NactiORPzKU6StoresTheORPCodeOfTheCadastralArea) {
  UseCheckerProfile();
  sources::testing::SampleCopy sample;
  // Without a code-list object the command does nothing.
  ASSERT_TRUE(WritePropByName(psk, "LLES_URAD", "123"));
  WritePropByName(psk, "NactiORPzKU6", "711101");
  EXPECT_EQ(psk->LLES_URAD(), 123);
  auto* cis = new tciselnik();
  cis->SetDirectory(sample.codeLists());
  unit.SetNextElement(cis);
  // The group has to find the code-list object through the unit, otherwise the command would do
  // nothing, as above.
  ASSERT_EQ(psk->Ciselnik(), cis);
  struct Case {
    const char* code;
    std::int32_t lesUrad;
  };
  // Two areas with different offices, so the second pass proves that the field is overwritten. The
  // values follow CISORP + 200000, for example 6202 + 200000 = 206202.
  for (const Case& c : {Case{"711103", 206202}, Case{"711101", 206201}}) {
    EXPECT_TRUE(WritePropByName(psk, "NactiORPzKU6", c.code));
    EXPECT_EQ(psk->LLES_URAD(), c.lesUrad) << c.code;
  }
  // The tables are opened once and kept with the code-list object.
  EXPECT_EQ(&CiselnikKontrolyOf(*cis), &CiselnikKontrolyOf(*cis));
  EXPECT_NE(CiselnikKontrolyOf(*cis).tb_KU6b(), nullptr);
}

TEST(ModelAdditions, LayerNumberOfALabel) {
  // Only the first two characters count: " 7a" is read as " 7", "1p2" as "1p", which is no
  // integer, and "  p" as two blanks, which leave nothing and give 0.
  const std::pair<const char*, int> cases[] = {{" 7a", 7}, {"1p2", -2}, {"  p", 0}, {"12", 12}, {"", 0}, {"ab", -2}};
  for (auto [label, n] : cases) EXPECT_EQ(CisloEtaze(label), n) << label;
}

TEST_F(ModelAdditionsTest, LayersOfALabelInTheStand) {
  // Stored labels are kept as given here; the layer set's own keys do not matter.
  auto layer = [&](TPorostniSkupina* g, const char* key, const char* label) {
    add<TEtaz>(g->EtazMN(), key)->SetETAZ(label);
  };
  TPorostniSkupina* second = add<TPorostniSkupina>(por->PorostniSkupinaMN(), "2");
  second->SetPSK("2");
  // Three labels " 3 " spread over two groups and one " 3a" in the second. All four have layer
  // number 3, but the last has no blank in third place, so 3 are counted.
  layer(psk, "x1", " 3 ");
  layer(second, "x2", " 3 ");
  layer(second, "x3", " 3 ");
  layer(second, "x4", " 3a");
  EXPECT_EQ(PocetEtaziBezIndexu(*por, " 3").count, 3);
  EXPECT_TRUE(PocetEtaziBezIndexu(*por, " 3").notes.empty());
  const std::string stored = As<TEtaz>(second->EtazMN()->GetElement(0))->ETAZ();
  EXPECT_TRUE(JeEtazVicekrat(*por, stored));
  // False requires exactly one match, because no match answers true. The fixture's label must
  // therefore be stored with more than two characters, or it would not be counted at all.
  EXPECT_FALSE(JeEtazVicekrat(*por, etaz->ETAZ()));
  std::vector<std::string> notes;
  // The length condition keeps an empty label from matching any layer, which leads to the branch
  // with the note.
  EXPECT_TRUE(JeEtazVicekrat(*por, "", &notes));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "V " + por->CeleOznaceni() + " podivná chyba při kontrole jedinečnosti etáže.");
}

// The ages sit on either side of the thresholds: TP at 30 and 31, SM at 31 and 61. Lower-case
// letters are not kept, so "s" at age 10 gives nothing and "b" for OL at 31 gives "C".
TEST(ModelAdditions, GeneticClassificationOfTheChecker) {
  struct Case {
    const char* stored;
    const char* species;
    int age;
    const char* result;
  } cases[] = {
      {"", "TP", 31, "C"}, {"", "TP", 30, ""}, {"", "SM", 31, ""}, {"", "SM", 61, "C"}, {"", "DG", 41, "C"},
      {"B", "SM", 90, "B"}, {"S", "SM", 10, "S"}, {"s", "SM", 10, ""}, {"b", "OL", 31, "C"},
  };
  for (const auto& c : cases) EXPECT_EQ(GEN_KLASKontroly(c.stored, c.species, c.age), c.result) << c.species << c.age;
}

TEST_F(ModelAdditionsTest, ClearingTheFellingMapAreasClearsEverySlotOfEveryGroup) {
  TPorostniSkupina* second = add<TPorostniSkupina>(por->PorostniSkupinaMN(), "2");
  second->SetPSK("2");
  // Apart from 31046 these are other codes than the ones VynulujPlochyP0135 uses, so the test also
  // shows that different codes reach the same slots.
  const std::int32_t slotCodes[] = {31002, 31106, 31041, 31046, 31350};
  for (TPorostniSkupina* g : {psk, second}) {
    for (std::int32_t code : slotCodes) {
      g->SetSRAFA(code);
      g->SetPl_Zasahu_P0135(0.5);
    }
    // Differs from the last code the clearing sets, so a missing restore would be noticed.
    g->SetSRAFA(31046);
  }
  VynulujPlochyP0135(*odd);
  for (TPorostniSkupina* g : {psk, second}) {
    EXPECT_EQ(g->SRAFA(), 31046);  // the group keeps its activity code
    for (std::int32_t code : slotCodes) {
      g->SetSRAFA(code);
      EXPECT_DOUBLE_EQ(g->Pl_Zasahu_P0135(), 0.0) << g->PSK() << " " << code;
    }
  }
}

// An element whose code cannot be read while it is damaged.
class TVadnyKod : public TObecnyLesniPrvek {
  // Reading Kod throws while vadny is set, which lets a test damage an element after it has been
  // filled.
  LHP_CLASS(TVadnyKod, TObecnyLesniPrvek)
 public:
  bool vadny = false;
  std::string kod;
  std::string Kod() const {
    if (vadny) throw Exception("poškozený prvek");
    return kod;
  }
};

class TVadnyKodMN : public TLesniMnozina {
  LHP_CLASS(TVadnyKodMN, TLesniMnozina)
 public:
  TVadnyKodMN() { InitForestSet<TVadnyKod>(*this, "VK"); }
};

// Registers Kod as a property, since the search below looks it up by name.
LHP_DEFINE_CLASS(TVadnyKod, [](auto& b) { b.readOnly("Kod", &TVadnyKod::Kod); })
LHP_DEFINE_CLASS(TVadnyKodMN, [](auto&) {})

TEST(ModelAdditions, AnUnreadableCurrentElementDoesNotStopTheSearchByValue) {
  TVadnyKodMN set;
  set.SetNovyPrvekVzdy("a");
  auto* good = As<TVadnyKod>(set.AktualniPrvek());
  good->kod = "SM";
  // Created last, so the damaged element is the current one when the search starts; the ASSERT
  // below makes sure of it.
  set.SetNovyPrvekVzdy("b");
  auto* bad = As<TVadnyKod>(set.AktualniPrvek());
  // Same value as the good element, so finding `good` shows that the damaged one was passed over
  // and not matched.
  bad->kod = "SM";
  bad->vadny = true;
  ASSERT_EQ(set.AktualniPrvek(), bad);
  EXPECT_EQ(set.PrvekPodleHodnotyProperty("Kod", "SM"), good);
  // With no match the search still has to pass the damaged element, and it must end in null rather
  // than an exception.
  EXPECT_EQ(set.PrvekPodleHodnotyProperty("Kod", "BK"), nullptr);
}

}  // namespace
}  // namespace lhp::checker
