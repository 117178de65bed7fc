// Tests of colour marks and their stored codes.
#include "forest/base/field_states.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forest/base/column_descriptors.h"
#include "forest/base/test_classes_test.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

using forest_test::TStandT;

// Checks the colour marks from the code table up to an element's list of entries, then the column
// descriptors built from the same class's properties. Colours go in by property name and are read
// back by name or as the stored code, with the recording UI showing whether an odd colour was
// reported. The test classes have to be registered first, since the lists are filled from their
// registered properties.
class FieldStatesTest : public ::testing::Test {
 protected:
  void SetUp() override { forest_test::RegisterTestClasses(); }
  ScopedRecordingUi ui;
};

TEST_F(FieldStatesTest, CodesAndColours) {
  struct CodeCase {
    TColor colour;
    std::int32_t code;
    bool aqua, recompute, odd;
  };
  for (const CodeCase& c : {CodeCase{clAqua, 5, true, false, false}, CodeCase{clYellow, 2, false, true, false},
                            CodeCase{clWhite, 1, false, true, false}, CodeCase{clInfoBk, 0, false, true, false},
                            CodeCase{cl3DLight, -1, false, false, false}, CodeCase{clRed, -1, false, false, true}}) {
    SCOPED_TRACE(c.colour);
    ui.ui.messages.clear();
    EXPECT_EQ(KodZBarvy(c.colour), c.code);
    // Red is stored as -1, and -1 is a known code, so it reads back as cl3DLight and not as the
    // red passed for the default.
    EXPECT_EQ(BarvaZKodu(c.code, clRed), c.odd ? cl3DLight : c.colour);
    EXPECT_EQ(BarvaNaAN(c.colour), c.aqua);
    EXPECT_EQ(BarvaNaANProPrepocet(c.colour), c.recompute);
    // Both colour tests report an odd colour once each, which makes two messages for red.
    // cl3DLight answers false to both but is a known colour, so it stays silent.
    EXPECT_EQ(ui.ui.messages.size(), c.odd ? 2u : 0u);
    if (c.odd) {
      EXPECT_EQ(ui.ui.messages[0], "To je ale divná barva políčka.");
    }
  }
  for (std::int32_t code : {3, 4, 6, -2}) EXPECT_EQ(BarvaZKodu(code, clRed), clRed);
  EXPECT_EQ(TVlastnosti().barva_cis(), 0);
}

TEST_F(FieldStatesTest, ColoursByPropertyName) {
  TStandT stand;
  // Without a list: no colours, writes dropped.
  EXPECT_EQ(BarvaProperty(&stand, "Objem"), cl3DLight);
  EXPECT_EQ(ZnackaProperty(&stand, "Objem"), 0);
  NastavBarvuProperty(&stand, "Objem", clAqua);
  EXPECT_EQ(stand.Vlastnosti(), nullptr);

  stand.ZajistiVlastnosti();
  NastavBarvuProperty(&stand, "objem", clAqua);
  EXPECT_EQ(BarvaProperty(&stand, "OBJEM"), clAqua);
  // Depends on the line before: looking up "OBJEM" made its entry the current one, and aqua is
  // code 5.
  EXPECT_EQ(ReadPropAsText(stand.Vlastnosti()->AktualniPrvek(), "barva_cis"), "5");
  NastavZnackuProperty(&stand, "Objem", 3);
  EXPECT_EQ(ZnackaProperty(&stand, "objem"), 3);
  EXPECT_EQ(BarvaProperty(&stand, "Neni"), cl3DLight);
  // An odd colour is kept as the code stores it: the tests never see it.
  NastavBarvuProperty(&stand, "Text", clRed);
  EXPECT_EQ(BarvaProperty(&stand, "Text"), cl3DLight);
  EXPECT_FALSE(BarvaNaAN(BarvaProperty(&stand, "Text")));
  EXPECT_TRUE(ui.ui.messages.empty());
}

TEST_F(FieldStatesTest, ColumnDescriptorsFromAClass) {
  std::unique_ptr<TVlastnostiSloupcuMN> cols(TVlastnostiSloupcuMN::CreateZTridy(TStandT::staticClass()));
  TStandT sample;
  int last = IndexOfProp(&sample, "LastIndex");
  // The properties up to and including LastIndex belong to the base classes and get no column, so
  // column i describes property last + 1 + i.
  ASSERT_EQ(cols->Count(), PropertyCountOf(&sample) - last - 1);
  for (int i = 0; i < cols->Count(); ++i) {
    auto* d = As<TVlastnostiSloupcu>(cols->GetElement(i));
    ASSERT_NE(d, nullptr);
    std::string name = PropNameAt(&sample, last + 1 + i);
    EXPECT_EQ(d->Name(), "SLOUP " + name);
    EXPECT_EQ(Nadpis(d), name);
    EXPECT_EQ(JmenoProperty(d), name);
    EXPECT_EQ(PoradiSloupce(d), i);
    EXPECT_EQ(IndexProperty(d), last + 1 + i);
    EXPECT_EQ(Sirka(d), 80);
    EXPECT_TRUE(Viditelny(d));
    EXPECT_EQ(d->ZpusobZobrazeni, kColumnFromClass);
  }
  EXPECT_EQ(JmenoProperty(As<TVlastnostiSloupcu>(cols->GetElement(cols->Count() - 1))), "Objem");

  // Hidden columns get -1 and the visible ones are numbered without gaps. With five columns the
  // order would be -1, 0, -1, 1, 2, so the last one is the count less 3.
  for (int hidden : {0, 2}) SetViditelny(As<TVlastnostiSloupcu>(cols->GetElement(hidden)), false);
  cols->PrecislujViditelne();
  std::vector<int> order;
  for (int i = 0; i < cols->Count(); ++i) order.push_back(PoradiSloupce(As<TVlastnostiSloupcu>(cols->GetElement(i))));
  EXPECT_EQ(order[0], -1);
  EXPECT_EQ(order[1], 0);
  EXPECT_EQ(order[2], -1);
  EXPECT_EQ(order[3], 1);
  EXPECT_EQ(cols->PocetViditelnych(), cols->Count() - 2);
  EXPECT_EQ(order.back(), cols->Count() - 3);

  // The accessors take a nil descriptor and answer with fixed values, so a caller can pass on a
  // failed lookup without testing it.
  TVlastnostiSloupcu* none = nullptr;
  EXPECT_EQ(Nadpis(none), "neni");
  EXPECT_EQ(JmenoProperty(none), "neni");
  EXPECT_EQ(PoradiSloupce(none), -1);
  EXPECT_EQ(IndexProperty(none), -1);
  EXPECT_EQ(Sirka(none), -1);
  EXPECT_FALSE(Viditelny(none));
  SetSirka(none, 5);  // ignored
}

}  // namespace
}  // namespace lhp
