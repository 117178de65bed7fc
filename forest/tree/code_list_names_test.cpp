// Tests of the names that the code lists and the code-list container give the codes of the plan tree.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "forest/tree/code_list_names.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/management/management_sets.h"
#include "forest/management/owners.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

using engine::FieldType;
using forest_test::Row;
using forest_test::WriteTable;

// One stand (compartment 12, sub-compartment A, stand b) with a stand group,
// a layer, a species row and its damage and afforestation rows, unstocked
// and other land; code lists handed over to a code-list object on demand,
// and a code-list container on demand.
class CodeListNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests read and write nearly everything by property name, so the classes have to be
    // registered before the first such access.
    RegisterForestClasses();
    // The species row is fetched first, and layer, group and stand are then found by walking up
    // its owners. This makes sure that the four pointers belong to one branch of the tree.
    species = lhc.AktualniDrevinaVzdy();
    layer = species->OwnerEtaz();
    group = layer->OwnerPorostniSkupina();
    stand = group->OwnerPorost();
    // Compartment 12, sub-compartment A and stand b are the position that the steward and category
    // tests repeat in their own rows. Changing it here means changing it there.
    stand->OwnerDilec()->OwnerOddeleni()->SetODD(12);
    stand->OwnerDilec()->SetDIL("A");
    stand->SetPOR("b");
    unstocked = lhc.AktualniBezlesiVzdy();
    other = lhc.AktualniJinyPozemekVzdy();
    rest = lhc.AktualniOstatniVzdy();
    damage = lhc.AktualniPoskozeniVzdy();
    planting = lhc.AktualniZalesneniVzdy();
  }

  tciselnik* cis() {
    // The object is created on the first call and attached to the plan, where the elements find
    // it. A test that never calls this, directly or through list, kodPopis or handOver, runs
    // without a code-list object, and one test depends on that.
    if (!cis_) {
      cis_ = new tciselnik();
      cis_->SetSession(&session);
      cis_->SetDirectory(dir.path());
      lhc.SetNextElement(cis_);
    }
    return cis_;
  }
  // Writes the list's table and hands it to the code-list object.
  void list(CodeList l, const std::vector<engine::FieldDef>& fields, const std::vector<Row>& rows,
            int keyFields = 0) {
    // The file takes the name of the list's property, for example "tb_Kval_P.DB", so each list
    // gets a table of its own in the temporary directory.
    const std::string name = std::string(CodeListDescription(l).property) + ".DB";
    WriteTable(session, dir.path(), name, fields, rows, keyFields);
    handOver(l, name);
  }
  void handOver(CodeList l, const std::string& file) {
    // The table is only described here, not opened. A file that does not exist therefore passes
    // this point and shows itself at the first look-up, which is how the test of the unreadable
    // list works.
    auto t = std::make_unique<engine::Table>(&session);
    t->setDatabaseName(dir.path().string());
    t->setTableName(file);
    cis()->SetTable(l, t.get());
    // The code-list object receives a plain pointer, so the fixture has to keep the table alive.
    // Moving the unique_ptr into the vector does not move the table itself, and the pointer handed
    // over stays good.
    tables.push_back(std::move(t));
  }
  // A list of text codes and their names.
  void kodPopis(CodeList l, const std::vector<Row>& rows, const char* key = "Kod", const char* result = "POPIS") {
    // The column names must be those the rule asks for. Most rules use "Kod" and "POPIS", but
    // tb_Druh_vla is searched by "KOD" and tb_Majetky by "MAJ_KOD".
    list(l, {{key, FieldType::Alpha, 10}, {result, FieldType::Alpha, 40}}, rows);
  }

  TCiselGremo* gremo() {
    // Reads made before the first call see no container, and later ones do until the test ends.
    // Several tests use this to compare the table's answer with the container's within one run.
    if (!gremo_) {
      gremo_ = new TCiselGremo();
      gremo_->SetName("CiselGremo");
      lhc.SetNextElement(gremo_);
    }
    return gremo_;
  }
  static void addKodPopis(TKodPopisMN* set, const std::string& kod, const std::string& popis) {
    // The new element becomes the current one, which is why it can be fetched and filled right
    // afterwards. From then on the list has an element and takes precedence over its table.
    set->SetNovyPrvekVzdy(kod);
    auto* e = As<TKodPopis>(set->AktualniPrvek());
    e->Kod = kod;
    e->Popis = popis;
  }
  void addSteward(const std::string& kod, const std::string& jmeno) {
    // The code serves both as the name of the new element and as its KOD, so "7" and " 7" make two
    // separate elements.
    gremo()->OLHMN()->SetNovyPrvekVzdy(kod);
    auto* e = As<TOLH>(gremo()->OLHMN()->AktualniPrvek());
    e->KOD = kod;
    e->JMENO = jmeno;
  }
  Tmajetky* addOwner(const std::string& druh, const std::string& kod, const std::string& name,
                     const std::string& steward) {
    TmajetkyMN* owners = gremo()->majetkyMN();
    // The element is named by kind and code together, as in "1/100", so owners with the same code
    // but different kinds can stand side by side.
    owners->SetNovyPrvekVzdy(druh + "/" + kod);
    auto* m = As<Tmajetky>(owners->AktualniPrvek());
    m->SetMAJ_DRUH_C(druh);
    m->SetMAJ_KOD_C(kod);
    m->SetMAJ_NAZ_C(name);
    m->SetOLH_C(steward);
    // The owner is returned so that a test can add its numbered stewards and stand lists.
    return m;
  }

  static void set(TElement* e, const char* property, const std::string& value) {
    // A failed ASSERT leaves only this helper, not the test that called it. The test is marked as
    // failed with the property's name, but its remaining lines still run.
    ASSERT_TRUE(WritePropByName(e, property, value)) << property;
  }
  // Reading goes through the same function that NameByRule uses for its codes. Values that are not
  // text arrive as text too: a number as "0", a truth value as "True" or "False".
  static std::string get(const TElement* e, const char* property) { return ReadPropAsText(e, property); }

  // The order of these members matters, because they are destroyed from the last to the first. The
  // plan goes before the tables whose pointers its code-list object holds, the tables go before
  // the session they were made with, and the directory goes last.
  engine::testing::TempDir dir;
  engine::Session session;
  std::vector<std::unique_ptr<engine::Table>> tables;
  TLHC lhc;
  TDrevina* species = nullptr;
  TEtaz* layer = nullptr;
  TPorostniSkupina* group = nullptr;
  TPorost* stand = nullptr;
  TBezlesi* unstocked = nullptr;
  TJinyPozemek* other = nullptr;
  TOstatni* rest = nullptr;
  TPoskozeni* damage = nullptr;
  TZalesneni* planting = nullptr;
  ScopedForestMessages messages;

 private:
  tciselnik* cis_ = nullptr;
  TCiselGremo* gremo_ = nullptr;
};

// ---- the single rule ----

TEST_F(CodeListNamesTest, EachNameLooksUpItsCodeInItsList) {
  // This list has a numeric code column on purpose: the property gives the text "3", which must
  // still find the number 3.
  list(CodeList::tb_Kval_P, {{"Kod", FieldType::Short, 0}, {"POPIS", FieldType::Alpha, 40}}, {{"3", "třetí"}});
  kodPopis(CodeList::TB_Cis_Bezl, {{"7", "holina"}, {"8", ""}});
  kodPopis(CodeList::TB_Cis_Jine, {{"2", "louka"}});
  kodPopis(CodeList::tb_Druh_poz, {{"L", "lesní"}});
  kodPopis(CodeList::tb_ZVL_Stat, {{"5", "rezervace"}});
  kodPopis(CodeList::tb_sdr_por, {{"1", "sdružený"}});
  kodPopis(CodeList::Tb_PaOh, {{"AB", "pásmo"}});
  kodPopis(CodeList::tb_Druh_vla, {{"1", "obec"}}, "KOD");
  // The owner table is filled with its OLH column here, because the rule under test takes the
  // steward and not the owner's name from it.
  kodPopis(CodeList::tb_Majetky, {{"100", "OLH9"}}, "MAJ_KOD", "OLH");
  kodPopis(CodeList::tb_HZ, {{"2", "podrostní"}});
  kodPopis(CodeList::tb_TeTy1, {{"X1", "terén"}});
  kodPopis(CodeList::tb_Dan, {{"A", "daň A"}});
  kodPopis(CodeList::tb_Pot_vla, {{"4", "potenciální"}});
  kodPopis(CodeList::tb_tvar, {{"V", "vysoký"}});
  kodPopis(CodeList::tb_ZJZ, {{"2", "odhad"}});
  kodPopis(CodeList::tb_nal, {{"1", "naléhavé"}, {"2", "odložitelné"}});
  kodPopis(CodeList::tb_Duv_tezb, {{"A", "kalamita"}});
  kodPopis(CodeList::TB_Zp_TEZBY, {{"3", "podrostní"}});
  kodPopis(CodeList::tb_Druh_Zal, {{"1", "první"}});
  kodPopis(CodeList::tb_posk, {{"5", "zvěř"}});
  kodPopis(CodeList::Tb_puvod, {{"A", "autochtonní"}});
  // The list holds "01" but not "0/1", so the zone "0/1" can only be found if it was rewritten
  // before the look-up.
  kodPopis(CodeList::tb_imise98, {{"01", "pásmo 0/1"}, {"B", "pásmo B"}});
  kodPopis(CodeList::tb_genKl, {{"C", "klasifikovaný"}});

  struct Case {
    TElement* element;
    const char* codeProperty;
    const char* code;  // written to codeProperty
    const char* name;
    const char* expected;
  };
  // The rows run in order on the same few elements, and each writes its code just before reading
  // the name. Values written stay in place, so the checks after the loop still see the last ones.
  const Case cases[] = {
      {group, "KVAL_P", "3", "KVAL_P_nazev", "třetí"},  // an integer code in a numeric column
      {group, "KVAL_P", "4", "KVAL_P_nazev", "*4"},
      {unstocked, "KVAL_P", "3", "KVAL_P_BZL_nazev", "třetí"},
      {other, "KVAL_P", "3", "KVAL_P_JP_nazev", "třetí"},
      {unstocked, "BZL_DRUH", " 7 ", "BZL_DRUH_nazev", "holina"},  // trimmed
      {unstocked, "BZL_DRUH", "9", "BZL_DRUH_nazev", "*9"},
      {other, "JP_DRUH", "2 ", "JP_DRUH_nazev", "louka"},
      {other, "DRUH_POZ", "l", "DRUH_POZ_JP_nazev", "lesní"},  // letter case ignored
      {stand, "ZVL_STATUT", "5", "ZVL_STATUT_nazev", "rezervace"},
      {stand, "SDR_POR", "1", "SDR_POR_nazev", "sdružený"},
      {stand, "PAS_OHR", "ab", "PAS_OHR_nazev", "pásmo"},
      {stand, "PAS_OHR", "zz", "PAS_OHR_nazev", "*ZZ"},  // upper-cased before the look-up
      {stand, "DRUH_POZ", "L", "DRUH_POZ_nazev", "lesní"},
      {stand, "MAJ_DRUH", "1", "MAJ_DR_NAZ", "obec"},
      {stand, "MAJ_KOD", "100", "OlH_DleTb_Majetky", "OLH9"},
      {group, "HOSP_ZP", "2", "HOSP_ZP_Nazev", "podrostní"},
      {group, "TER_TYP", "X1", "TER_TYP_Nazev", "terén"},
      {group, "DAN", " A ", "DAN_Nazev", "daň A"},
      {group, "POT_VLAST", "4", "POT_VLAST_Nazev", "potenciální"},
      {layer, "HOSP_TV", " V", "HOSP_TV_nazev", "vysoký"},
      {layer, "M_Z_ZASOBY", "2", "M_Z_ZASOBY_nazev", "odhad"},
      {layer, "PRO_NAL", " 1 ", "PRO_NAL_nazev", "naléhavé"},
      {layer, "TV_NAL", "2", "TV_NAL_nazev", "odložitelné"},
      {layer, "TVYB_NAL", "1", "TVYB_NAL_nazev", "naléhavé"},
      {layer, "TO_NAL", "3", "TO_NAL_nazev", "*3"},
      {layer, "TO_DUVOD", "a", "TO_DUVOD_nazev", "kalamita"},
      {layer, "TO_ZPUSOB", "3", "TO_ZPUSOB_nazev", "podrostní"},
      {layer, "ZAL_DRUH", "1", "ZAL_DRUH_nazev", "první"},
      {damage, "POSKOZ_D", "5", "POSKOZ_D_nazev", "zvěř"},
      {species, "DR_PUVOD", "A", "DR_PUVOD_nazev", "autochtonní"},
      {species, "DR_PUVOD", "  ", "DR_PUVOD_nazev", ""},  // blank: no look-up
      {species, "IMISE", "0/1", "IMISE_nazev", "pásmo 0/1"},
      {species, "IMISE", "01", "IMISE_nazev", "pásmo 0/1"},
      {species, "IMISE", " B ", "IMISE_nazev", "pásmo B"},
      {species, "GEN_KLAS", " ", "GEN_KLAS_nazev", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " of \"" + c.code + "\"");
    set(c.element, c.codeProperty, c.code);
    // One code per row is enough to catch a rule that points to the wrong list, because the
    // description belongs to that list's table.
    EXPECT_EQ(get(c.element, c.name), c.expected);
  }
  // The class as the species reads it: a stored "c" means nothing on a
  // young spruce, an unclassified old one reads "C".
  set(species, "GEN_KLAS", "c");
  EXPECT_EQ(get(species, "GEN_KLAS_nazev"), "");
  set(layer, "VEK", "61");
  set(species, "GEN_KLAS", "");
  // Here the stored class is empty and the layer's age is 61, so the name belongs to the "C" that
  // the property answers. It shows that the rule reads the property and not the stored text.
  EXPECT_EQ(get(species, "GEN_KLAS_nazev"), "klasifikovaný");
  // The status element is taken from the stand whose ZVL_STATUT the table above set to "5". It
  // publishes the same name from its own copy of the rule.
  auto* status = As<TZvlSt>(stand->ZvlStMN()->GetElement(0));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(get(status, "ZVL_STATUT_nazev"), "rezervace");
  // Codes that are not in a list, such as "9" or "zz", answer with "*" but send no message. Only a
  // list that cannot be read does.
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(CodeListNamesTest, LandKindsAreInOrderUnlessTheirNameIsMissing) {
  // Code "8" is in the list with an empty description. It separates a listed code without a name,
  // which is in order, from the unlisted "9", which is not.
  kodPopis(CodeList::TB_Cis_Bezl, {{"7", "holina"}, {"8", ""}});
  kodPopis(CodeList::TB_Cis_Jine, {{"2", "louka"}});
  struct Case {
    const char* code;
    bool inOrder;
  };
  for (const Case& c : {Case{"7", true}, Case{"8", true}, Case{"9", false}}) {
    unstocked->SetVYUZITI(c.code);
    // The property is a truth value, so it is compared with the texts "True" and "False".
    EXPECT_EQ(get(unstocked, "BZL_DRUHVPoradku"), c.inOrder ? "True" : "False") << c.code;
  }
  set(other, "JP_DRUH", "2");
  EXPECT_EQ(get(other, "JP_DRUHVPoradku"), "True");
  set(other, "JP_DRUH", "3");
  EXPECT_EQ(get(other, "JP_DRUHVPoradku"), "False");
}

TEST_F(CodeListNamesTest, WithoutACodeListObject) {
  // No code-list object anywhere: each name answers as its rule says.
  species->SetDR_ZKR("SM");
  set(group, "KVAL_P", "3");
  set(stand, "SDR_POR", "1");
  struct Case {
    TElement* element;
    const char* name;
    std::string expected;
  };
  // The rows cover the three kinds of answer a rule can choose: the code itself for DR_NAZ, "*"
  // and the code for KVAL_P_nazev, an empty text for SDR_POR_nazev. The rest are names with
  // functions of their own.
  const Case cases[] = {
      {species, "DR_NAZ", "SM"},  // the abbreviation itself, as it reads
      {species, "Cislo_SLHP", "0"},
      {group, "KVAL_P_nazev", "*3"},
      {stand, "SDR_POR_nazev", ""},
      {stand, "MAJ_NAZ", ""},  // no message either
      {stand, "OLH_nazev", ""},
      {stand, "OLH_LIC", ""},
      {stand, "ORG_UROVEN1_nazev", ""},
      {stand, "KategorieVcetnePrekryvu_zTabulkyPorostu", ""},
      {group, "NazevKatastru", ""},
      {group, "KRAJ", "*++"},
  };
  for (const Case& c : cases) EXPECT_EQ(get(c.element, c.name), c.expected) << c.name;
  species->SetDR_ZKR("   ");
  // The rule for DR_NAZ would answer the code itself here, which would be three blanks. The empty
  // text proves that the blank test comes before the question of a code-list object.
  EXPECT_EQ(get(species, "DR_NAZ"), "");
  EXPECT_TRUE(messages.texts().empty());
}

TEST_F(CodeListNamesTest, AListThatCannotBeOpenedAnswersAsAMissingCodeAndIsReported) {
  // No table is written under this name, so the list is handed over but cannot be opened.
  handOver(CodeList::tb_Kval_P, "NENI.DB");
  set(group, "KVAL_P", "3");
  // The read must not raise, and its answer is the same as for a code that is not in the list.
  // Only the message tells the two cases apart.
  EXPECT_EQ(get(group, "KVAL_P_nazev"), "*3");
  ASSERT_EQ(messages.texts().size(), 1u);
  // Only the list's property name is checked, since the rest of the message includes the text of
  // the exception.
  EXPECT_NE(messages.texts()[0].find("tb_Kval_P"), std::string::npos) << messages.texts()[0];
}

// ---- species ----

TEST_F(CodeListNamesTest, SpeciesNamesAndNumbers) {
  // The two rows differ in KOD_NEM. " Fi " has to be trimmed, and the empty one of BK must lead to
  // the German name "Buche". BK has no number either, which checks that an empty column reads as
  // 0.
  list(CodeList::tb_DrevCis,
       {{"CKOD", FieldType::Alpha, 3},
        {"POPIS_CS", FieldType::Alpha, 30},
        {"POP_NEMEC", FieldType::Alpha, 30},
        {"KOD_NEM", FieldType::Alpha, 5},
        {"Cislo_SLHP", FieldType::Alpha, 5}},
       {{"SM", "smrk ztepilý", "Fichte", " Fi ", "12"}, {"BK", "buk lesní", "Buche", "", ""}});
  struct Case {
    const char* code;
    const char* czech;
    const char* german;
    const char* abbreviation;  // Zkratka_nebo_Nazev_nemecky
    const char* number;
  };
  // The first code is written in small letters while the list holds "SM", so the row also checks
  // that letter case is ignored.
  const Case cases[] = {
      {"sm", "smrk ztepilý", "Fichte", "Fi", "12"},
      {"BK", "buk lesní", "Buche", "Buche", "0"},  // no German abbreviation; no number
      {"  ", "", "", "", "0"},                     // blank abbreviation
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    species->SetDR_ZKR(c.code);
    EXPECT_EQ(get(species, "DR_NAZ"), c.czech);
    EXPECT_EQ(get(species, "DR_ZKR_nazev"), c.czech);
    EXPECT_EQ(get(species, "Nazev_nemecky"), c.german);
    EXPECT_EQ(get(species, "Zkratka_nebo_Nazev_nemecky"), c.abbreviation);
    EXPECT_EQ(get(species, "Cislo_SLHP"), c.number);
  }
  // A species not in the list: the first look-up's answer, the German name
  // is not tried; the number is 0 instead of a failing read.
  species->SetDR_ZKR("XX");
  EXPECT_EQ(get(species, "DR_NAZ"), "*XX");
  EXPECT_EQ(get(species, "Zkratka_nebo_Nazev_nemecky"), "*XX");  // trimmed
  EXPECT_EQ(get(species, "Cislo_SLHP"), "0");
  // Afforestation rows read their species from ZAL_DR but share the function behind the species'
  // abbreviation, so the same row of the list must give the same "Fi".
  planting->SetZAL_DR("SM");
  EXPECT_EQ(get(planting, "ZAL_DR_zkratka_nebo_nazev_nemecky"), "Fi");
}

// ---- offices and cadastral areas ----

TEST_F(CodeListNamesTest, ForestryOfficeNamesAndRegions) {
  list(CodeList::tb_ORP,
       {{"Kod", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 40}, {"KN", FieldType::Alpha, 20}},
       {{"200123", "2123-Praha-Západ", "Středočeský"}});
  list(CodeList::tb_LDU, {{"Kod", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 40}}, {{"1234", "Lesní úřad"}});
  struct Case {
    std::int32_t stored;
    const char *name, *withoutNumber, *region;
  };
  // The third office lies above 200000 but in no list. Its region is "*200999" and not "*++",
  // which is kept for codes below the limit and for failed look-ups.
  const Case cases[] = {
      {200123, "2123-Praha-Západ", "Západ", "Středočeský"},  // the stored code with its 200000
      {1234, "Lesní úřad", "Lesní úřad", "*++"},
      {200999, "*200999", "*200999", "*200999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The three elements get the same office because each class publishes the name under a
    // property of its own, and all three must agree.
    group->SetLLES_URAD(c.stored);
    unstocked->SetLLES_URAD(c.stored);
    other->SetLLES_URAD(c.stored);
    EXPECT_EQ(get(group, "LES_URAD_Nazev"), c.name);
    EXPECT_EQ(get(unstocked, "LES_URAD_BZL_nazev"), c.name);
    EXPECT_EQ(get(other, "LES_URAD_JP_nazev"), c.name);
    EXPECT_EQ(get(group, "LES_URAD_NazevBezCisla"), c.withoutNumber);
    EXPECT_EQ(get(group, "KRAJ"), c.region);
  }
}

TEST_F(CodeListNamesTest, CadastralNamesByTheLengthOfTheCode) {
  // Each source gives the area a different name, so the text that comes back shows which source
  // answered.
  kodPopis(CodeList::tb_Katastry, {{"123456789", "z tabulky plánu"}});
  kodPopis(CodeList::tb_KU6, {{"654321", "šestimístné"}});
  group->SetKU_KOD(123456789);
  EXPECT_EQ(get(group, "NazevKatastru"), "z tabulky plánu");
  // A single element is enough to bring the container's list before the table; the table still
  // holds the same code and is no longer asked.
  addKodPopis(gremo()->katastryMN(), "123456789", "z kontejneru");
  EXPECT_EQ(get(group, "NazevKatastru"), "z kontejneru");
  EXPECT_EQ(get(group, "KU_NAZ"), "z kontejneru");
  unstocked->SetKU_KOD(123456789);
  EXPECT_EQ(get(unstocked, "NazevKatastru_BZL"), "z kontejneru");
  // A six-digit code always goes to the six-digit list.
  addKodPopis(gremo()->katastryMN(), "654321", "z kontejneru");
  group->SetKU_KOD(654321);
  other->SetKU_KOD(654321);
  // The container now holds this code as well, so the answer proves that short codes pass it by.
  EXPECT_EQ(get(group, "NazevKatastru"), "šestimístné");
  EXPECT_EQ(get(other, "KU_NAZ_JP"), "šestimístné");
}

// ---- the container's lists before the tables ----

TEST_F(CodeListNamesTest, ContainerListsAnswerBeforeTheTables) {
  kodPopis(CodeList::tb_OLH, {{"7", "z tabulky"}});
  stand->WritePropertyAsText("OLH_98", "7");
  EXPECT_EQ(get(stand, "OLH_nazev"), "z tabulky");
  EXPECT_EQ(get(stand, "OLH_99"), "z tabulky");
  // This creates a container whose steward list is still empty, which must leave the table's
  // answer unchanged.
  gremo();
  EXPECT_EQ(get(stand, "OLH_nazev"), "z tabulky");  // an empty list does not count
  addSteward("7", "první");
  // The leading blank makes a second element whose code still matches "7". With two matches the
  // list answers the later one.
  addSteward(" 7", "poslední");
  addSteward("8", "jiný");
  EXPECT_EQ(get(stand, "OLH_nazev"), "poslední");  // the last match
  EXPECT_EQ(get(stand, "OLH_99"), "poslední");
  stand->WritePropertyAsText("OLH_98", "9");
  // The list's miss is a bare "*", whereas a table's would be "*9". The form of the answer thus
  // also shows that the table was not asked.
  EXPECT_EQ(get(stand, "OLH_nazev"), "*");  // no match in the list

  // Data-source kind 6 reads the steward table.
  stand->WritePropertyAsText("OLH_98", "7");
  // The container stays filled, so the two reads below differ only through the kind of data
  // source.
  stand->SetOwnDruhZdroje(6);
  EXPECT_EQ(get(stand, "OLH_99"), "z tabulky");
  EXPECT_EQ(get(stand, "OLH_nazev"), "poslední");
}

TEST_F(CodeListNamesTest, OrganisationLevelsFollowTheLevelOneList) {
  kodPopis(CodeList::Tb_OrgUr1, {{"1", "tabulka 1"}});
  kodPopis(CodeList::Tb_OrgUr2, {{"2", "tabulka 2"}});
  kodPopis(CodeList::Tb_OrgUr3, {{"3", "tabulka 3"}});
  stand->SetORG_UROVEN1("1");
  stand->SetORG_UROVEN2("2");
  stand->SetORG_UROVEN3("3");
  // Level 3 is filled from the start, yet the first two steps expect the table's name for it. The
  // container's level 3 may only answer once levels 1 and 2 both have elements.
  addKodPopis(gremo()->OrgUr3MN(), "3", "kontejner 3");
  struct Step {
    TKodPopisMN* fill;  // gets one element before the reads
    const char *level1, *level2, *level3;
  };
  const Step steps[] = {
      // Without a level-1 list every level reads its table, level 3 too.
      {nullptr, "tabulka 1", "tabulka 2", "tabulka 3"},
      // Level 1 present: level 2 from its (empty) list, level 3 still from the table.
      {gremo()->OrgUr1MN(), "kontejner 1", "*0", "tabulka 3"},
      {gremo()->OrgUr2MN(), "kontejner 1", "kontejner 2", "kontejner 3"},
  };
  // The counter doubles as the code of the element being added: step 1 adds code "1" to the level
  // 1 list and step 2 adds code "2" to the level 2 list. The steps build on each other and cannot
  // be reordered.
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(n);
    if (s.fill) addKodPopis(s.fill, std::to_string(n), std::string("kontejner ") + std::to_string(n));
    ++n;
    EXPECT_EQ(get(stand, "ORG_UROVEN1_nazev"), s.level1);
    EXPECT_EQ(get(stand, "ORG_UROVEN2_nazev"), s.level2);
    EXPECT_EQ(get(stand, "ORG_UROVEN3_nazev"), s.level3);
  }
}

TEST_F(CodeListNamesTest, ManagementSetNames) {
  list(CodeList::Tb_HS, {{"CISLO_HS", FieldType::Short, 0}, {"NAZEV_HS", FieldType::Alpha, 40}},
       {{"41", "z tabulky"}});
  set(layer, "HS", "41");
  EXPECT_EQ(get(layer, "HS_nazev"), "z tabulky");
  // The set is handed over empty first, so the next read must still come from the table. It is
  // filled only afterwards.
  auto* sets = new TCisHsMN();
  gremo()->SetCisHsMN(sets);
  EXPECT_EQ(get(layer, "HS_nazev"), "z tabulky");
  sets->SetNovyPrvekVzdy("41");
  set(sets->AktualniPrvek(), "CISLO_HS", "41");
  set(sets->AktualniPrvek(), "NAZEV_HS", "z kontejneru");
  EXPECT_EQ(get(layer, "HS_nazev"), "z kontejneru");
  set(layer, "HS", "42");
  // Once the container's sets have an element, an unknown number ends there with a bare "*".
  EXPECT_EQ(get(layer, "HS_nazev"), "*");
}

// ---- owners and the steward of a stand ----

TEST_F(CodeListNamesTest, OwnerNamesFromTheContainerOrTheOwnerTable) {
  kodPopis(CodeList::tb_Majetky, {{"100", "z tabulky"}}, "MAJ_KOD", "MAJ_NAZ");
  stand->SetMAJ_DRUH(1);
  stand->SetMAJ_KOD(100);
  unstocked->SetMAJ_KOD(100);
  EXPECT_EQ(get(stand, "MAJ_NAZ"), "z tabulky");
  EXPECT_EQ(get(stand, "MAJ_NAZ_xml"), "z tabulky");
  EXPECT_EQ(get(unstocked, "MAJ_NAZ_BZL"), "z tabulky");
  // The owner has kind 1, but the unstocked land was given only an owner code. It must find the
  // name all the same, because the container is searched by the code alone.
  addOwner("1", "100", "Obec Horní Rožínka", "");
  EXPECT_EQ(get(stand, "MAJ_NAZ"), "Obec Horní Rožínka");
  EXPECT_EQ(get(unstocked, "MAJ_NAZ"), "Obec Horní Rožínka");
  EXPECT_EQ(get(rest, "MAJ_NAZ_OST"), "*");  // owner code 0 is not in the list
}

TEST_F(CodeListNamesTest, TheStewardOfAStandComesFromItsOwner) {
  kodPopis(CodeList::tb_OLH, {{"33", "třetí revír"}}, "Kod", "POPIS");
  stand->SetMAJ_DRUH(1);
  stand->SetMAJ_KOD(100);
  stand->WritePropertyAsText("OLH_98", "7");
  EXPECT_EQ(get(stand, "OLH_98"), "7");  // no container

  // The owner's general steward is "11"; the numbered stewards 1 and 3 set below apply only to
  // stands entered in the list of the same number.
  Tmajetky* owner = addOwner("1", "100", "Obec", "11");
  owner->SetOLHn_C(1, "OLH1");
  owner->SetOLHn_C(3, "33");
  TMajPoPorostechMN* stands = owner->MajPoPorostechMN();
  stands->SetNovyPrvekVzdy("12Ab");
  auto* s = As<TMajPoPorostech>(stands->AktualniPrvek());
  // These three values must equal the stand's position from SetUp, or the stand would not be
  // recognised as this entry.
  s->SetODD(12);
  s->SetDIL("A");
  s->SetPOR("b");
  // The stand is in the owner's list of stands but not yet in a numbered steward list, so the
  // general steward applies.
  EXPECT_EQ(get(stand, "OLH_98"), "11");  // the owner's own steward
  owner->ZajistiMajPoPorostechOLHMN(1)->SetNextElement(s);
  owner->ZajistiMajPoPorostechOLHMN(3)->SetNextElement(s);
  // With the stand in lists 1 and 3 the answer is steward 3, "33", and not "OLH1".
  EXPECT_EQ(get(stand, "OLH_98"), "33");  // lists 1 and 3: the last one
  // The name follows the steward found through the owner, not the stored "7". The container has
  // owners but no stewards, so the name comes from the table.
  EXPECT_EQ(get(stand, "OLH_nazev"), "třetí revír");
  // The stored code has survived all the reads above; the owner's steward only covers it.
  EXPECT_EQ(stand->OLH_98Ulozeny(), "7");

  // An owner without a steward keeps the stored code.
  stand->SetMAJ_KOD(200);
  // Two blanks stand for no steward, which checks that the answer is trimmed before it is judged.
  addOwner("1", "200", "Jiný", "  ");
  EXPECT_EQ(get(stand, "OLH_98"), "7");
}

TEST_F(CodeListNamesTest, StewardLicenceFromTheStewardTable) {
  list(CodeList::tb_OLH,
       {{"Kod", FieldType::Alpha, 5}, {"POPIS", FieldType::Alpha, 20}, {"OLH_LIC", FieldType::Alpha, 10}},
       {{"7", "revír", "L-77"}});
  stand->WritePropertyAsText("OLH_98", "7");
  EXPECT_EQ(get(stand, "OLH_LIC"), "L-77");
  stand->WritePropertyAsText("OLH_98", "8");
  // Here the table itself is searched and misses, so the answer carries the code after the "*".
  EXPECT_EQ(get(stand, "OLH_LIC"), "*8");
}

TEST_F(CodeListNamesTest, CategoriesFromTheStandCategoryTable) {
  // Two rows belong to stand b and one to stand c, which must stay out of both results. The final
  // 4 makes ODD, DIL, POR and ID the table's key.
  list(CodeList::Tb_PorKtg1,
       {{"ODD", FieldType::Alpha, 5},
        {"DIL", FieldType::Alpha, 1},
        {"POR", FieldType::Alpha, 1},
        {"ID", FieldType::Long, 0},
        {"Kategorie", FieldType::Alpha, 3},
        {"Org_Uroven2", FieldType::Alpha, 10}},
       {{"12", "A", "b", "1", "10", "1"}, {"12", "A", "b", "2", "32A", "2"}, {"12", "A", "c", "3", "21B", "3"}},
       4);
  EXPECT_EQ(get(stand, "KategorieVcetnePrekryvu_zTabulkyPorostu"), "10/32A");
  // The same two rows are read through another column, and their values are joined with "/" in the
  // order of ID.
  EXPECT_EQ(get(stand, "ZvlStVcetnePrekryvu_zTabulkyPorostu"), "1/2");
}

}  // namespace
}  // namespace lhp
