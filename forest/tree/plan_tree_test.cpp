// Plan tree: loader-style builds, designations, lifecycle, stored-value rules, keys, chains and removal.

#include "forest/tree/plan_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "forest/base/field_states.h"
#include "forest/forest_classes.h"
#include "forest/base/plan_data_sources.h"
#include "forest/management/forest_unit_double.h"
#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"
#include "framework/streams/gmx_reader.h"
#include "framework/streams/gmx_writer.h"
#include "framework/tools/general_helpers.h"

namespace lhp {
namespace {

// Drives the plan tree from outside, as a loader or a dialog would, and checks names,
// designations, stored values and the lifetime of elements. Each test starts with the classes
// registered and the forestry office mode cleared, since that mode is shared by every element.
// Tests that need a full hierarchy build a Tree through addByName, which goes by property names;
// the others build just the elements they need. The recording ui collects messages and beeps, so a
// refusal or warning can be counted. Elements belong to the set that holds them, so the raw
// pointers in the tests are borrowed and die with their parent.
class PlanTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    ClearForestryOfficeMode();
  }
  // A mode set by a test outlives the fixture object, so it is cleared here too and cannot reach
  // tests outside this fixture.
  void TearDown() override { ClearForestryOfficeMode(); }
  // A new fixture object is made for each test, so messages and beeps start empty and the exact
  // counts below hold.
  ScopedRecordingUi ui;
};

// What a loader does: a set property by name, NovyPrvek with the key, then
// the new current element's key property by name.
TObecnyLesniPrvek* addByName(Object* parent, const char* setProperty, const std::string& key,
                             const char* keyProperty, const std::string& keyValue) {
  // Reading the set property may itself create the set, so the parent needs no preparation before
  // the first child is added.
  Object* set = ReadObjectValuedProp(parent, setProperty);
  EXPECT_NE(set, nullptr) << setProperty;
  // The ASSERT macros need a function returning void, so a failed check here is recorded with
  // EXPECT and followed by an explicit return.
  if (!set) return nullptr;
  EXPECT_TRUE(WritePropByName(set, "NovyPrvek", key));
  // Writing NovyPrvek makes the new element the current one; reading AktualniPrvek before anything
  // else is added is what ties the result to this key.
  auto* e = As<TObecnyLesniPrvek>(ReadObjectValuedProp(set, "AktualniPrvek"));
  EXPECT_NE(e, nullptr) << setProperty << " " << key;
  if (e) {
    EXPECT_TRUE(WritePropByName(e, keyProperty, keyValue)) << keyProperty;
  }
  return e;
}

// A unit with one element of every class, built by property names.
struct Tree {
  // Owns everything below it. The pointers that follow are valid while unit lives and its
  // compartment is not replaced.
  TLHC unit;
  TObecnyLesniPrvek *odd, *dil, *por, *psk, *etaz, *drev, *posk, *zal, *bzl, *jp, *ost, *ktg, *zvl, *org;
  // Parents come before children, as each result is the parent of later calls. The keys are chosen
  // so that stored forms differ from written ones: "sm" becomes "SM ", and "2" becomes " 2 ".
  Tree() {
    odd = addByName(&unit, "OddeleniMN", "12", "ODD", "12");
    dil = addByName(odd, "DilecMN", "a", "DIL", "a");
    por = addByName(dil, "PorostMN", "1", "POR", "1");
    psk = addByName(por, "PorostniSkupinaMN", "2", "PSK", "2");
    etaz = addByName(psk, "EtazMN", "1", "ETAZ", "1");
    drev = addByName(etaz, "DrevinaMN", "SM", "DR_ZKR", "sm");
    posk = addByName(drev, "PoskozeniMN", "3", "POSKOZ_D", "3");
    zal = addByName(etaz, "ZalesneniMN", "BK", "ZAL_DR", "bk");
    bzl = addByName(por, "BezlesiMN", "5", "BZL", "5");
    jp = addByName(por, "JinyPozemekMN", "6", "JP", "6");
    ost = addByName(por, "OstatniMN", "7", "OP", "7");
    ktg = addByName(por, "Kategorie1MN", "32a", "KATEGORIE", "32a");
    zvl = addByName(por, "ZvlStMN", "1", "ZVL_STATUT", "1");
    org = addByName(por, "Org_UrovenMN", "4", "ORG_UROVEN", "4");
  }
  std::vector<TObecnyLesniPrvek*> all() const {
    return {odd, dil, por, psk, etaz, drev, posk, zal, bzl, jp, ost, ktg, zvl, org};
  }
};

// The expected texts show the padded keys. The group key "2" is stored as " 2 ", so the name is
// "SKUP " plus " 2 ", which gives two blanks before the digit. The short form drops them: 12, a, 1
// and 2 join to "12a12".
TEST_F(PlanTreeTest, LoaderBuildGivesTheDesignationsAndNamesOfEveryLevel) {
  Tree t;
  // Every designation below the stand begins with this text, and those under the layer begin with
  // the longer one, so each row spells out just its own tail.
  const std::string stand = "Porost: ODD 12a1";
  const std::string layer = stand + " Skup:  2  Etáž:  1 ";
  struct Row {
    TObecnyLesniPrvek* e;
    const char* name;
    std::string full;
    const char* shortForm;  // null: the class has none
  };
  const std::vector<Row> rows = {
      {t.odd, "ODD 12", "", nullptr},
      {t.dil, "DIL a", "ODD 12a", "12a"},
      {t.por, "POR 1", stand, "12a1"},
      {t.psk, "SKUP  2 ", stand + " Skup:  2 ", "12a12"},
      {t.etaz, "ETAZ  1 ", layer, nullptr},
      {t.drev, "DREV SM ", layer + " Drev: SM", nullptr},
      {t.posk, "POSK 3", layer + " Drev: SM Posk: 3", nullptr},
      {t.zal, "ZAL BK ", layer + " Zales: BK", nullptr},
      {t.bzl, "BZL 5", stand + " Bezlesí: 5", nullptr},
      {t.jp, "JINE 6", stand + " JinPoz: 6", nullptr},
      {t.ost, "OST 7", stand + " Ostatni: 7", nullptr},
      {t.ktg, "KTG 32a", stand + " Ktg: 32a", nullptr},
      {t.zvl, "ZVLST 1", stand + " ZvlSt: 1", nullptr},
      {t.org, "ORGU 4", stand + " Org_U: 4", nullptr},
  };
  for (const Row& r : rows) {
    ASSERT_NE(r.e, nullptr);
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.e->Name(), r.name);
    // An empty text means that the row makes no claim about the full designation; only the
    // compartment's row uses it.
    if (!r.full.empty()) {
      EXPECT_EQ(ReadPropAsText(r.e, "CeleOznaceni"), r.full);
    }
    if (r.shortForm) {
      EXPECT_EQ(ReadPropAsText(r.e, "CeleOznaceniKratce"), r.shortForm);
    }
  }
}

TEST_F(PlanTreeTest, NewElementsAreMarkedNewExceptTheCompartment) {
  Tree t;
  for (TObecnyLesniPrvek* e : t.all()) {
    SCOPED_TRACE(e->Name());
    EXPECT_EQ(e->RId(), -1);
    // The compartment answers false although its original designation is also the "-1" checked
    // below, so that mark alone does not decide the answer for this class.
    EXPECT_EQ(e->BylNoveVytvoren(), e != t.odd);
  }
  EXPECT_EQ(t.odd->Puvodni_oznaceni(), "-1");
  EXPECT_TRUE(static_cast<TLesniPrvek*>(t.por)->JeNactenCely());
  EXPECT_TRUE(t.unit.ReadPropertyAsBoolean("VypMzdDleMirtek"));
  EXPECT_DOUBLE_EQ(static_cast<TPorostniSkupina*>(t.psk)->Plocha(), 1.0);
  auto* layer = static_cast<TEtaz*>(t.etaz);
  EXPECT_EQ(layer->M_TEZ_PROC(), -1);
  EXPECT_EQ(layer->ZAL_DRUH(), "-");
  // A layer differs from the other elements in that it is never childless when new, which later
  // tests on DrevinaMN depend on.
  TEtaz fresh;
  EXPECT_EQ(fresh.Count(), 1);  // the species set, made by the constructor
  EXPECT_NE(As<TDrevinaMN>(fresh.GetElement(0)), nullptr);
}

// Made through its class, an element starts from its own defaults also in
// memory that a filled element of its size has just given back.
TEST_F(PlanTreeTest, ElementsMadeThroughTheirClassStartFromTheirDefaults) {
  // TEtaz is left out because its constructor adds a child set, which would break the Count of 0
  // expected of every class in this list.
  const ClassInfo* classes[] = {&TDilec::staticClass(),      &TPorost::staticClass(),     &TDrevina::staticClass(),
                                &TZalesneni::staticClass(),  &TPoskozeni::staticClass(),  &TBezlesi::staticClass(),
                                &TJinyPozemek::staticClass(), &TOstatni::staticClass(),   &TKategorie1::staticClass(),
                                &TZvlSt::staticClass(),      &TOrg_Uroven::staticClass()};
  for (const ClassInfo* cls : classes) {
    SCOPED_TRACE(cls->name());
    auto* used = static_cast<TLesniPrvek*>(cls->create());
    // Each value written here differs from the default checked below, so a field the constructor
    // forgot would show the old content.
    used->SetKontrolaP0110(5);
    used->SetJeNactenCely(false);
    used->SetVazba(3);
    used->SetBylEditovan(true);
    used->SetZobrazeny(false);
    // Only the species has these extra fields; for the other classes the cast gives null and the
    // block is skipped.
    if (auto* species = As<TDrevina>(used)) {
      species->SetZAST(50);
      species->SetPOCET_KMENU(4);
      species->SetVYCETNI_ZAKLADNA(2.5);
      species->SetVolny(9);
      species->SetDR_TO(7);
      species->SetZpZadTO("X");
    }
    // The delete stands directly before the next create, with no allocation of the test's own
    // between them, so the allocator is likely to hand back the same block. Moving other work in
    // between would weaken the check.
    delete used;
    std::unique_ptr<TLesniPrvek> made(static_cast<TLesniPrvek*>(cls->create()));
    EXPECT_EQ(made->KontrolaP0110(), 0);
    EXPECT_TRUE(made->JeNactenCely());
    EXPECT_EQ(made->Vazba(), 0);
    EXPECT_EQ(made->RId(), -1);
    EXPECT_FALSE(made->BylEditovan());
    EXPECT_TRUE(made->Zobrazeny());
    EXPECT_TRUE(made->BylNoveVytvoren());
    EXPECT_EQ(made->Count(), 0);
    if (auto* species = As<TDrevina>(made.get())) {
      EXPECT_EQ(species->ZAST(), 0);
      EXPECT_EQ(species->POCET_KMENU(), 0);
      EXPECT_EQ(species->VYCETNI_ZAKLADNA(), 0.0);
      EXPECT_EQ(species->Volny(), 0);
      EXPECT_EQ(species->DR_TO(), 0);
      EXPECT_EQ(species->ZpZadTO(), "");
    }
  }
}

// The unit's set holds one compartment at a time: adding 13 frees 12 and all that hangs on it.
// After that call the pointers inside t, apart from the unit itself, must not be used.
TEST_F(PlanTreeTest, TheNextCompartmentFreesThePreviousWithItsSubtree) {
  Tree t;
  // Weak references turn null when their target is destroyed. They are taken at four depths, from
  // the compartment down to the damage, to show that the whole subtree goes.
  WeakRef<TObecnyLesniPrvek> odd(t.odd), stand(t.por), damage(t.posk), category(t.ktg);
  TOddeleni* next = As<TOddeleni>(addByName(&t.unit, "OddeleniMN", "13", "ODD", "13"));
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(odd.get(), nullptr);
  EXPECT_EQ(stand.get(), nullptr);
  EXPECT_EQ(damage.get(), nullptr);
  EXPECT_EQ(category.get(), nullptr);
  EXPECT_EQ(t.unit.OddeleniMN()->Count(), 1);
  EXPECT_EQ(t.unit.Oddeleni(), next);
}

// The stored code is the short one plus 200000: 3201 becomes 203201, and reading takes the offset
// off again. The mode decides whether a short value gets the offset on writing. With "dleDat" or
// the default, the value stored before decides: after 205000 the offset is added, after 0 or 777
// it is not.
TEST_F(PlanTreeTest, ForestryOfficeCodingByMode) {
  struct Case {
    const char* mode;
    // before seeds LLES_URAD directly, written goes in through the class's own property, stored is
    // the resulting LLES_URAD, and read is what the short properties answer.
    std::int32_t before, written, stored, read;
  };
  const Case cases[] = {
      {"KU6MIST", 0, 3201, 203201, 3201},
      {"dleDat", 0, 3201, 3201, 3201},
      {"dleDat", 205000, 3201, 203201, 3201},
      {" ku 9 mist ", 205000, 3201, 3201, 3201},
      // No 1998 data form: the default mode, so a loader's value is kept.
      {"", 777, 3201, 3201, 3201},
      {"", 205000, 3201, 203201, 3201},
      {"dleDat", 0, 203000, 203000, 3000},  // a coded value is stored as given
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.before));
    // The text is matched without regard to case or blanks, so " ku 9 mist " acts as KU9MIST and
    // stores 3201 even after 205000.
    SetForestryOfficeMode(c.mode);
    // The four elements are all allocated before the first pass. Each pass takes one into owned,
    // so leaving the loop early would leak the rest; for that reason the checks inside are EXPECT
    // and not ASSERT.
    for (TLesniPlosnyPrvek* e : std::initializer_list<TLesniPlosnyPrvek*>{new TPorostniSkupina, new TBezlesi,
                                                                          new TJinyPozemek, new TOstatni}) {
      std::unique_ptr<TLesniPlosnyPrvek> owned(e);
      // The same coding sits behind a differently named property in each class, so the name has to
      // be chosen by class.
      std::string name = e->classInfo().name() == "TPorostniSkupina" ? "LES_URAD"
                         : e->classInfo().name() == "TBezlesi"        ? "LES_URAD_BZL"
                         : e->classInfo().name() == "TJinyPozemek"    ? "LES_URAD_JP"
                                                                      : "LES_URAD_OST";
      e->SetLLES_URAD(c.before);
      e->WritePropertyAsInteger(name, c.written);
      EXPECT_EQ(e->ReadPropertyAsInteger("LLES_URAD"), c.stored) << name;
      EXPECT_EQ(e->ReadPropertyAsInteger(name), c.read) << name;
      EXPECT_EQ(e->ReadPropertyAsInteger("ORP"), c.read) << name;
    }
  }
  // Every mode in the table is a known one, the empty text included, so none of them may raise the
  // warning tested next.
  ASSERT_TRUE(ui.ui.messages.empty());
}

// Setting the same unknown text twice gives one message, not two. The value then follows the
// default rule: 205000 was stored before, so 3201 is written as 203201.
TEST_F(PlanTreeTest, UnknownForestryOfficeModeWarnsOnceAndActsAsDefault) {
  SetForestryOfficeMode("KU7MIST");
  SetForestryOfficeMode("KU7MIST");
  EXPECT_EQ(ui.ui.messages.size(), 1u);
  TPorostniSkupina g;
  g.SetLLES_URAD(205000);
  g.SetLES_URAD(3201);
  EXPECT_EQ(g.LLES_URAD(), 203201);
}

TEST_F(PlanTreeTest, WithoutTheModelSettingTheUnitsSourceGivesTheMode) {
  TLesniCelekDouble unit;
  unit.mode = "KU6MIST";
  auto* g = new TPorostniSkupina();
  // The group has to hang under the unit before the write, because it finds the mode through its
  // owner. SetUp has already cleared the model's setting, which would take precedence.
  unit.SetNextElement(g);
  g->SetLES_URAD(3201);
  EXPECT_EQ(g->LLES_URAD(), 203201);
  SetForestryOfficeMode("KU9MIST");  // the model's setting comes first
  g->SetLES_URAD(3201);
  // The value before this write was 203201, for which the default rule would have stored 203201
  // again. Getting 3201 therefore proves that KU9MIST was in force.
  EXPECT_EQ(g->LLES_URAD(), 3201);
}

// Writing ORP adds the offset even over an initial value, where LES_URAD in the default mode would
// store the short code: 5101 becomes 205101. A value that already carries the offset is left
// alone, so it is not added twice.
TEST_F(PlanTreeTest, OrpStoresTheOffsetCode) {
  TPorostniSkupina g;
  g.WritePropertyAsInteger("ORP", 5101);
  EXPECT_EQ(g.LLES_URAD(), 205101);
  g.WritePropertyAsInteger("ORP", 205101);
  EXPECT_EQ(g.LLES_URAD(), 205101);
  EXPECT_EQ(g.ReadPropertyAsInteger("ORP"), 5101);
  EXPECT_EQ(g.ReadPropertyAsInteger("LES_URAD"), 5101);
}

TEST_F(PlanTreeTest, SmallStoredValueRules) {
  TLHC unit;
  EXPECT_EQ(unit.ReadPropertyAsText("URZA_KOD"), "0");
  unit.WritePropertyAsText("URZA_KOD", "1234");
  EXPECT_EQ(unit.ReadPropertyAsText("URZA_KOD"), "1234");
  // Only the single letter A counts as yes, after blanks are cut and case is ignored. Everything
  // else in the list, even "ano" or the empty text, is stored as N.
  for (auto [written, stored] : std::vector<std::pair<const char*, const char*>>{
           {" a ", "A"}, {"A", "A"}, {"ano", "N"}, {"", "N"}, {"n", "N"}}) {
    unit.WritePropertyAsText("LHO", written);
    EXPECT_EQ(unit.ReadPropertyAsText("LHO"), stored) << written;
  }

  TEtaz layer;
  // A layer whose ZAKM was not written answers 10 through the exchange property. Once 7 is written
  // there, both properties give 7.
  EXPECT_EQ(layer.ReadPropertyAsInteger("ZAKM_XML"), 10);
  layer.WritePropertyAsInteger("ZAKM_XML", 7);
  EXPECT_EQ(layer.ReadPropertyAsInteger("ZAKM"), 7);
  EXPECT_EQ(layer.ReadPropertyAsInteger("ZAKM_XML"), 7);

  TDrevina species;
  // "V" stands for 99 in the numeric views. Text that is no number gives 0, and so does
  // 12345678901, which is beyond the 32-bit limit of 2147483647. Blanks around a number are
  // ignored.
  for (auto [text, value] : std::vector<std::pair<const char*, int>>{
           {"V", 99}, {"12", 12}, {"x", 0}, {"", 0}, {" 7 ", 7}, {"12345678901", 0}}) {
    species.WritePropertyAsText("VYB_STR", text);
    EXPECT_EQ(species.ReadPropertyAsInteger("VYB_STRInt"), value) << text;
    EXPECT_EQ(species.ReadPropertyAsInteger("VYB_STR_XML"), value) << text;
  }
  // The numeric view also writes back into the text field, here as the decimal text.
  species.WritePropertyAsInteger("VYB_STR_XML", 15);
  EXPECT_EQ(species.ReadPropertyAsText("VYB_STR"), "15");
}

// The volume is a percentage of DR_ZAS_CEL. 250 at 15 percent is 37.5 and goes to the even 38; 250
// at 13 percent is 32.5 and goes to the even 32, where ordinary half-up rounding would give 33.
TEST_F(PlanTreeTest, ObjemSouseRoundsHalvesToEven) {
  TDrevina d;
  d.WritePropertyAsInteger("DR_ZAS_CEL", 250);
  d.WritePropertyAsInteger("PROC_SOUS", 15);
  EXPECT_EQ(d.ReadPropertyAsInteger("OBJ_SOUS"), 38);  // 37.5
  d.WritePropertyAsInteger("PROC_SOUS", 13);
  EXPECT_EQ(d.ReadPropertyAsInteger("OBJ_SOUS"), 32);  // 32.5
  // Writing the volume works backwards and stores the percentage: 40 of 250 is 16.
  d.WritePropertyAsInteger("OBJ_SOUS", 40);
  EXPECT_EQ(d.ReadPropertyAsInteger("PROC_SOUS"), 16);
  // With a total of 0 no percentage can be computed, so writing a volume gives 0 and replaces the
  // earlier 16.
  d.WritePropertyAsInteger("DR_ZAS_CEL", 0);
  d.WritePropertyAsInteger("OBJ_SOUS", 40);
  EXPECT_EQ(d.ReadPropertyAsInteger("PROC_SOUS"), 0);
}

TEST_F(PlanTreeTest, StandTextLines) {
  TPorost p;
  EXPECT_EQ(p.ReadPropertyAsText("POR_TEXT_Vse"), "");
  EXPECT_EQ(p.ReadPropertyAsText("POR_TEXT_1Radek"), "");
  // Each line has a blank at both ends, so the expected texts show where a form trims the lines
  // and where it joins them untouched.
  for (int i = 0; i < 8; ++i) p.POR_TEXT().push_back(" L" + std::to_string(i) + " ");
  // Lines are trimmed and joined by one blank, with the break mark placed after the third, fourth
  // and sixth line. The mark's position depends on the line's index, not on its text.
  EXPECT_EQ(p.ReadPropertyAsText("POR_TEXT_Vse"), "L0 L1 L2@$&L3@$&L4 L5@$&L6 L7");
  EXPECT_EQ(p.ReadPropertyAsText("POR_TEXT_Xml"), "L0 L1 L2@$&L3@$&L4 L5@$&L6 L7");
  // This form joins the raw lines and trims just the ends of the whole: the trailing blank of one
  // line and the leading blank of the next make the double gap.
  EXPECT_EQ(p.ReadPropertyAsText("POR_TEXT_Vse_BezZavin"), "L0  L1  L2  L3  L4  L5  L6  L7");
  // The first line is given back exactly as stored, with its blanks.
  EXPECT_EQ(p.ReadPropertyAsText("POR_TEXT_1Radek"), " L0 ");
}

TEST_F(PlanTreeTest, AreaTableHasFortyRowsAndCutsLongClassifiers) {
  TPorost p;
  TFPole* table = p.PoleKatastru();
  ASSERT_NE(table, nullptr);
  // A second call must answer the same table, since a new one would lose the rows already filled
  // in.
  EXPECT_EQ(p.PoleKatastru(), table);
  EXPECT_EQ(table->Count(), 40);
  // Rows are numbered from 1 to 40. Numbers outside that range, such as 0 and 41, give null
  // instead of an error.
  EXPECT_NE(table->Radek(1), nullptr);
  EXPECT_NE(table->Radek(40), nullptr);
  EXPECT_EQ(table->Radek(0), nullptr);
  EXPECT_EQ(table->Radek(41), nullptr);
  TRadekPole* row = table->Radek(1);
  // Thirty characters are exactly the limit and pass without a message; the next call, with 31, is
  // cut and reported.
  row->SetKlasifikator(std::string(30, 'x'));
  EXPECT_TRUE(ui.ui.messages.empty());
  row->SetKlasifikator(std::string(31, 'x'));
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Pozor uřezávám Klasifikátor"});
  EXPECT_EQ(row->Klasifikator(), std::string(30, 'x'));
  // Characters, not bytes: 31 Czech letters keep 30 whole ones.
  std::string letters;
  // The letter takes two bytes in UTF-8, so 31 of them are 62 bytes and the 30 kept are 60. A cut
  // by bytes would leave just 15 letters.
  for (int i = 0; i < 31; ++i) letters += "č";
  row->SetKlasifikator(letters);
  EXPECT_EQ(row->Klasifikator(), letters.substr(0, 60));
}

// An empty compartment gets one child at each of the two levels below it, both keyed "-", so that
// later code finds a current sub-compartment and stand.
TEST_F(PlanTreeTest, PreparingAnEmptyCompartmentGivesOneSubCompartmentAndStand) {
  TOddeleni odd;
  odd.PripravDilceAPorosty();
  ASSERT_EQ(odd.DilecMN()->Count(), 1);
  TDilec* d = odd.Dilec();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->DIL(), "-");
  EXPECT_EQ(d->Name(), "DIL -");
  ASSERT_EQ(d->PorostMN()->Count(), 1);
  ASSERT_NE(d->Porost(), nullptr);
  EXPECT_EQ(d->Porost()->POR(), "-");
  EXPECT_EQ(d->Porost()->Name(), "POR -");
}

TEST_F(PlanTreeTest, PreparingALoadedCompartmentMakesTheFirstOnesCurrent) {
  TOddeleni odd;
  TDilecMN* dm = odd.DilecMN();
  // Adding an element makes it current, so after this sequence the last one added is current at
  // each level. The preparation has to turn that round to the first ones.
  dm->SetNovyPrvek("a");
  dm->Dilec()->SetDIL("a");
  dm->Dilec()->PorostMN()->SetNovyPrvek("1");
  dm->Dilec()->PorostMN()->SetNovyPrvek("2");
  TPorost* second = dm->Dilec()->Porost();
  second->PorostniSkupinaMN()->SetNovyPrvek("1");
  second->PorostniSkupinaMN()->SetNovyPrvek("2");
  // This makes "b" current and leaves it childless, so one call has to both move the selection
  // back to "a" and fill in a stand for "b".
  dm->SetNovyPrvek("b");  // without stands
  TDilec* b = dm->Dilec();
  odd.PripravDilceAPorosty();
  TDilec* a = odd.DilecJmenem("a");
  EXPECT_EQ(odd.Dilec(), a);
  EXPECT_EQ(a->Porost()->Name(), "POR 1");
  // The second stand is no longer the current one, yet its selection moved from group 2 back to
  // group 1. The preparation visits every stand, not just the current path.
  EXPECT_EQ(second->PorostniSkupina()->Name(), "SKUP  1 ");
  ASSERT_EQ(b->PorostMN()->Count(), 1);
  // The stand is added under "b" although "b" is not current afterwards, while "a" keeps the two
  // stands it had.
  EXPECT_EQ(b->Porost()->POR(), "-");
}

TEST_F(PlanTreeTest, DeletedChildrenAreReportedUpOnlyThroughLoadedElements) {
  Tree t;
  // As a loader marks what it read from the source.
  for (TObecnyLesniPrvek* e : {t.dil, t.por}) {
    // A real id and an original designation make the two elements look loaded. The compartment is
    // left as built and still passes on what is deleted below it.
    e->SetRId(10);
    e->SetPuvodni_oznaceni("12a1");
  }
  auto* stand = static_cast<TPorost*>(t.por);
  EXPECT_FALSE(stand->MaSmazany());
  // A loaded stand moves the removed category into its set of deleted ones, and that set is what
  // MaSmazany looks at.
  stand->OdeberKategorii(static_cast<TKategorie1*>(t.ktg));
  EXPECT_TRUE(stand->MaSmazany());
  EXPECT_TRUE(t.odd->MaSmazanyRekurz());
  // The same on a stand created in this run.
  stand->SetPuvodni_oznaceni(kNewlyCreatedMark);
  // The deleted set is still filled, but for an element with the new mark the recursive question
  // is answered false. As this stand held the only deletion, the compartment's answer turns false
  // too.
  EXPECT_FALSE(stand->MaSmazanyRekurz());
  EXPECT_FALSE(t.odd->MaSmazanyRekurz());
}

// For the compartment and the species the deleted set is filled by hand, so one element in it is
// enough. The layer goes through the real removal, which needs an original designation first;
// otherwise the element would not be kept.
TEST_F(PlanTreeTest, DeletedSetsOfEachClassCount) {
  TOddeleni odd;
  EXPECT_FALSE(odd.MaSmazany());
  odd.SmazanyDilecMN()->SetNovyPrvek("a");
  EXPECT_TRUE(odd.MaSmazany());
  TDrevina d;
  d.SmazanyPoskozeniMN()->SetNovyPrvek("1");
  EXPECT_TRUE(d.MaSmazany());
  TEtaz e;
  e.SetPuvodni_oznaceni("loaded");
  e.ZalesneniMN()->SetNovyPrvek("BK");
  e.OdeberZalesneni(e.Zalesneni());
  EXPECT_TRUE(e.MaSmazany());
  EXPECT_EQ(e.ZalesneniMN()->Count(), 0);
  // The removed element is now the current one of the deleted set, so it was moved there and not
  // destroyed.
  EXPECT_NE(e.SmazanyZalesneniMN()->Zalesneni(), nullptr);
}

// Deletions have to be remembered just for what exists in the source. From a loaded stand the same
// object moves to the deleted set; from a new one it is freed. After OdeberKategorii the pointer k
// may therefore be dangling, and the weak reference tells which happened.
TEST_F(PlanTreeTest, RemovingACategoryMovesItOnlyFromALoadedStand) {
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded);
    TPorost p;
    if (loaded) p.SetPuvodni_oznaceni("12a1");
    p.Kategorie1MN()->SetNovyPrvek("10");
    p.Kategorie1MN()->SetNovyPrvek("21");
    TKategorie1* k = p.Kategorie1PodlePoradi(0);
    WeakRef<TKategorie1> alive(k);
    p.OdeberKategorii(k);
    EXPECT_EQ(p.Kategorie1MN()->Count(), 1);
    EXPECT_EQ(p.MaSmazany(), loaded);
    if (loaded) {
      EXPECT_EQ(p.SmazanyKategorie1MN()->Kategorie1(), k);
    } else {
      EXPECT_EQ(alive.get(), nullptr);
    }
    // The comma expression adds the element first and then reads the set's current one, which is
    // the element just added.
    TZvlSt* z = (p.ZvlStMN()->SetNovyPrvek("A"), p.ZvlStMN()->ZvlSt());
    p.OdeberZvlSt(z);
    EXPECT_EQ(p.ZvlStMN()->Count(), 0);
    EXPECT_EQ(p.SmazanyZvlStMN()->Count(), loaded ? 1 : 0);
  }
}

// Asking for the current layer on an empty unit builds the compartment, sub-compartment, stand,
// group and layer. The key is spelled "Vzdy" on the upper three levels and "vzdy" on the group and
// layer; the names keep that spelling.
TEST_F(PlanTreeTest, ChainsThatAlwaysAnswerCreateEveryLevelKeyedVzdy) {
  TLHC unit;
  TEtaz* layer = unit.AktualniEtazVzdy();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(unit.Oddeleni()->Name(), "ODD Vzdy");
  TPorostniSkupina* group = layer->OwnerPorostniSkupina();
  ASSERT_NE(group, nullptr);
  TPorost* stand = group->OwnerPorost();
  ASSERT_NE(stand, nullptr);
  EXPECT_EQ(stand->OwnerDilec()->Name(), "DIL Vzdy");
  EXPECT_EQ(stand->Name(), "POR Vzdy");
  EXPECT_EQ(group->Name(), "SKUP vzdy");
  EXPECT_EQ(layer->Name(), "ETAZ vzdy");
  // A second request finds the layer made by the first. Were it to create again, every read would
  // grow the tree.
  EXPECT_EQ(unit.AktualniEtazVzdy(), layer);
  EXPECT_EQ(unit.AktualniEtazKdyzJe(), layer);
  // The longer chain reuses the existing layer and adds just the species and the damage below it.
  TPoskozeni* damage = unit.AktualniPoskozeniVzdy();
  ASSERT_NE(damage, nullptr);
  EXPECT_EQ(damage->OwnerDrevina()->OwnerEtaz(), layer);
  EXPECT_EQ(unit.AktualniPoskozeniKdyzJe(), damage);
  EXPECT_EQ(layer->OwnerLHC(), &unit);
  EXPECT_EQ(damage->OwnerLHC(), &unit);
}

TEST_F(PlanTreeTest, ChainsThatOnlyReadCreateNothingButTheCompartmentSet) {
  TLHC unit;
  EXPECT_EQ(unit.AktualniEtazKdyzJe(), nullptr);
  EXPECT_EQ(unit.AktualniPoskozeniKdyzJe(), nullptr);
  EXPECT_EQ(unit.AktualniZalesneniKdyzJe(), nullptr);
  // Count is checked before OddeleniMN is called, because that accessor could create the set
  // itself and hide a missing one.
  ASSERT_EQ(unit.Count(), 1);
  EXPECT_EQ(unit.OddeleniMN()->Count(), 0);
}

TEST_F(PlanTreeTest, RenamingAStandGroupToASiblingsKeyIsRefused) {
  TPorost p;
  TPorostniSkupinaMN* gm = p.PorostniSkupinaMN();
  gm->SetNovyPrvek("1");
  gm->PorostniSkupina()->SetPSK("1");
  gm->SetNovyPrvek("2");
  TPorostniSkupina* g = gm->PorostniSkupina();
  g->SetPSK("2");
  // "1" is normalised to " 1 " before it is compared with the siblings, so it meets the first
  // group's key. The write is refused with one message, and key and name stay as they were.
  g->SetPSK("1");
  ASSERT_EQ(ui.ui.messages.size(), 1u);
  EXPECT_EQ(ui.ui.messages[0], "Porostní skupina \" 1 \" už existuje. Stávající skupina nebude přejmenována.");
  EXPECT_EQ(ui.ui.beeps, 32);
  EXPECT_EQ(g->PSK(), " 2 ");
  EXPECT_EQ(g->Name(), "SKUP  2 ");
  // The text normalises to the group's present key " 2 ". The group itself is not counted as a
  // clash, so no second message appears.
  g->SetPSK(" 2");  // its own key again
  EXPECT_EQ(ui.ui.messages.size(), 1u);
  g->WritePropertyAsText("PSK_XML", "3");
  EXPECT_EQ(g->PSK(), " 3 ");
  EXPECT_EQ(g->ReadPropertyAsText("PSK_XML"), "3");
  EXPECT_EQ(gm->PorostniSkupina(), g);
  // The name to look up goes through the same normalisation, so the plain "3" finds the group
  // stored as " 3 ".
  gm->SetJmenoAktualnihoPrvku("3");  // looked up by the same normalised key
  EXPECT_EQ(gm->PorostniSkupina(), g);
}

TEST_F(PlanTreeTest, StandKeyIgnoresBlanksAndKeepsLeadingOnes) {
  TPorost outside;
  outside.SetPOR("1");
  EXPECT_EQ(outside.Name(), "POR 1");
  TDilec d;
  // The stand lives on the stack but now sits in a set that frees its children. It has to be taken
  // out again before d is destroyed, which happens before outside goes out of scope.
  d.PorostMN()->SetNextElement(&outside);
  EXPECT_EQ(outside.Name(), "POR 1");
  // A key of blanks alone is ignored and the old "1" stays, but a leading blank before a real
  // character is kept, as the next write shows: "POR " plus " 2" gives two blanks.
  outside.SetPOR("  ");
  EXPECT_EQ(outside.POR(), "1");
  EXPECT_EQ(outside.Name(), "POR 1");
  outside.SetPOR(" 2");
  EXPECT_EQ(outside.POR(), " 2");
  EXPECT_EQ(outside.Name(), "POR  2");
  // Without this the set would free a stack object when d goes out of scope.
  d.PorostMN()->SetElementToRemove(&outside);
}

// Whatever the name was before, it ends as "DIL " plus the key. The rows try near misses: other
// case, a longer or shorter tail, a missing blank, a doubled blank that belongs to the key " a",
// and a prefix that merely ends in the right text.
TEST_F(PlanTreeTest, AKeyInASetRenamesUnlessTheNameIsTheKeys) {
  struct Case {
    const char* name;  // the name before; "" for none stored
    const char* key;
    const char* after;
  };
  const Case cases[] = {
      {"DIL a", "a", "DIL a"},  {"dil a", "a", "DIL a"},   {"DIL ab", "a", "DIL a"}, {"DIL a", "ab", "DIL ab"},
      {"DILa", "a", "DIL a"},   {"DIL  a", " a", "DIL  a"}, {"", "a", "DIL a"},       {"XDIL a", "a", "DIL a"},
  };
  TOddeleni odd;
  odd.DilecMN()->SetNovyPrvek("x");
  TDilec* d = odd.Dilec();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.key);
    d->SetName(c.name);
    d->SetDIL(c.key);
    EXPECT_EQ(d->Name(), c.after);
    // The name counts as stored in every row, also in those where it already fitted and needed no
    // change.
    EXPECT_TRUE(d->IsNameStored());
  }
}

TEST_F(PlanTreeTest, LayersAndGroupsSelectedByAnyFormOfTheirKeyAreMadeOnce) {
  TPorostniSkupina g;
  TEtazMN* set = g.EtazMN();
  // The five texts stand for two keys, " 1 " and " 2 ", so two layers are made and the repeats
  // just select. The last text leaves the second layer current.
  for (const char* k : {"1", " 1 ", "1", "2", " 2"}) set->SetNovyNeboAktualniPrvek(k);
  ASSERT_EQ(set->Count(), 2);
  EXPECT_EQ(set->GetElement(0)->Name(), "ETAZ  1 ");
  EXPECT_EQ(set->GetElement(1)->Name(), "ETAZ  2 ");
  EXPECT_EQ(set->AktualniPrvek(), set->GetElement(1));
  TPorost stand;
  TPorostniSkupinaMN* groups = stand.PorostniSkupinaMN();
  // "1a" becomes " 1a" and is a key of its own. The final "1" goes back to the first group, which
  // leaves " 1a" as the key of the element that was current before.
  for (const char* k : {"1", " 1", "1a", "1"}) groups->SetNovyNeboAktualniPrvek(k);
  ASSERT_EQ(groups->Count(), 2);
  EXPECT_EQ(groups->GetElement(0)->Name(), "SKUP  1 ");
  EXPECT_EQ(groups->GetElement(1)->Name(), "SKUP  1a");
  EXPECT_EQ(groups->AktualniPrvek(), groups->GetElement(0));
  EXPECT_EQ(groups->JmenoStarehoPrvku(), " 1a");
  // A set whose creation always adds still adds through the selection.
  TPorost p;
  TOrg_UrovenMN* org = p.Org_UrovenMN();
  org->SetNovyNeboAktualniPrvek("4");
  org->SetNovyNeboAktualniPrvek("4");
  org->SetNovyNeboAktualniPrvek("5");
  // Three calls give two elements: the repeated "4" selects the first one and only "5" adds
  // another.
  EXPECT_EQ(org->Count(), 2);
}

TEST_F(PlanTreeTest, AChildSetThatLeftOrDiedIsNotAnsweredAgain) {
  TEtaz e;
  TDrevinaMN* first = e.DrevinaMN();
  first->SetNovyPrvek("SM");
  EXPECT_EQ(e.DrevinaMN(), first);
  // Removing hands the set back without freeing it, so it is deleted by the test further down.
  // That happens after the comparison; freed earlier, its address could be reused and the two
  // pointers could match by chance.
  e.SetElementToRemove(first);  // taken out: a new one is made
  TDrevinaMN* second = e.DrevinaMN();
  EXPECT_NE(second, first);
  EXPECT_GE(e.IndexOf(second), 0);
  delete first;
  second->SetNovyPrvek("BK");
  EXPECT_EQ(e.DrevinaMN(), second);
  WeakRef<TDrevinaMN> gone = second;
  // FreeElement destroys the set while the layer still has a link to it. The link must be dropped
  // at that moment, or the next accessor call would return freed memory.
  e.FreeElement(second);  // freed in place: a new one is made
  EXPECT_EQ(gone.get(), nullptr);
  TDrevinaMN* third = e.DrevinaMN();
  EXPECT_EQ(third->Count(), 0);
  // The replacement is appended at the end of the layer's children, not put into the old position.
  EXPECT_EQ(e.IndexOf(third), e.Count() - 1);
  // Emptied, it gives way to a set of its name that holds elements.
  auto* loaded = new TDrevinaMN();
  loaded->SetName("DrevinaMN");
  loaded->SetNovyPrvek("JD");
  // Calling the base version puts the set in without the layer's own handling, so the layer ends
  // up with two species sets: the empty one its accessor made and this filled one.
  e.TEntity::SetNextElement(loaded);
  EXPECT_EQ(e.DrevinaMN(), loaded);
  // The empty set has left the child list. Here third serves just as an address to search for and
  // is not used as an object.
  EXPECT_LT(e.IndexOf(third), 0);
  EXPECT_EQ(e.DrevinaMN(), loaded);
}

TEST_F(PlanTreeTest, AChildSetLeavingKeepsTheOtherLinks) {
  TEtaz e;
  TKategorie1MN* categories = e.Kategorie1MN();
  TZvlStMN* statuses = e.ZvlStMN();
  // Two links are in use so that the loss of one can be seen not to disturb the other.
  e.SetElementToRemove(statuses);
  // Out of the list but alive: still the link's set, no longer the accessor's.
  EXPECT_EQ(e.ZvlStMNKdyzJe(), statuses);
  EXPECT_EQ(e.Kategorie1MNKdyzJe(), categories);
  EXPECT_EQ(e.Kategorie1MN(), categories);
  TZvlStMN* made = e.ZvlStMN();
  EXPECT_NE(made, statuses);
  // Once the accessor has made a new set, the link points to that one, so deleting the old set
  // afterwards must leave it alone.
  EXPECT_EQ(e.ZvlStMNKdyzJe(), made);
  delete statuses;
  // Here the set is freed, not just taken out, so its link reads null at once, while the other set
  // is still found.
  e.FreeElement(categories);
  EXPECT_EQ(e.Kategorie1MNKdyzJe(), nullptr);
  EXPECT_EQ(e.ZvlStMN(), made);
  EXPECT_GE(e.IndexOf(e.Kategorie1MN()), 0);
}

// Without a parent set, a sub-compartment and a group still take their name from the key. A layer,
// a species and a compartment store the key but keep the class name as their name.
TEST_F(PlanTreeTest, KeysOutsideASetNameByClass) {
  struct Case {
    std::unique_ptr<TObecnyLesniPrvek> e;
    const char* property;
    const char* value;
    const char* name;  // "" keeps the default name
  };
  std::vector<Case> cases;
  cases.push_back({std::make_unique<TDilec>(), "DIL", "b", "DIL b"});
  cases.push_back({std::make_unique<TPorostniSkupina>(), "PSK", "1a", "SKUP  1a"});
  cases.push_back({std::make_unique<TEtaz>(), "ETAZ", "2", "TEtaz"});
  cases.push_back({std::make_unique<TDrevina>(), "DR_ZKR", "bk", "TDrevina"});
  cases.push_back({std::make_unique<TOddeleni>(), "ODD", "5", "TOddeleni"});
  for (Case& c : cases) {
    c.e->WritePropertyAsText(c.property, c.value);
    EXPECT_EQ(c.e->Name(), c.name) << c.property;
  }
  // Read as text, the layer key keeps its padding, while the species code loses its trailing
  // blank; the getter below shows that the blank is stored.
  EXPECT_EQ(cases[2].e->ReadPropertyAsText("ETAZ"), " 2 ");
  EXPECT_EQ(cases[3].e->ReadPropertyAsText("DR_ZKR"), "BK");  // the stored "BK " trimmed
  EXPECT_EQ(static_cast<TDrevina&>(*cases[3].e).DR_ZKR(), "BK ");
}

// The exchange property takes and gives the key without padding, while the stored form stays " 1
// ".
TEST_F(PlanTreeTest, LayerKeyThroughTheExchangeForm) {
  TEtaz e;
  e.WritePropertyAsText("ETAZ_XML", "1");
  EXPECT_EQ(e.ETAZ(), " 1 ");
  EXPECT_EQ(e.ReadPropertyAsText("ETAZ_XML"), "1");
}

TEST_F(PlanTreeTest, ChildByKeyLeavesTheCurrentElement) {
  TOddeleni odd;
  for (const char* k : {"a", "b", "c"}) {
    odd.DilecMN()->SetNovyPrvek(k);
    odd.Dilec()->SetDIL(k);
  }
  TDilec* c = odd.Dilec();
  TDilec* b = odd.DilecJmenem("b");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->DIL(), "b");
  // The search by key has to put the selection back, both after a hit and after a miss, since
  // callers rely on the current element staying theirs.
  EXPECT_EQ(odd.Dilec(), c);
  EXPECT_EQ(odd.DilecJmenem("x"), nullptr);
  EXPECT_EQ(odd.Dilec(), c);
  // With nothing selected, the search must leave nothing selected and not settle on the element it
  // found.
  odd.DilecMN()->SetAktualniPrvek(nullptr);
  EXPECT_EQ(odd.DilecJmenem("a"), odd.DilecPodlePoradi(0));
  EXPECT_EQ(odd.Dilec(), nullptr);
  // A sub-compartment keyed like the old sentinel is not taken for "none".
  odd.DilecMN()->SetNovyPrvek("Ahoj");
  odd.DilecMN()->SetAktualniPrvek(nullptr);
  odd.DilecJmenem("a");
  EXPECT_EQ(odd.Dilec(), nullptr);

  TDilec* a = odd.DilecPodlePoradi(0);
  a->PorostMN()->SetNovyPrvek("1");
  a->PorostMN()->SetNovyPrvek("2");
  TPorost* two = a->Porost();
  // Stands follow the same rule: finding the first by key leaves the second one current.
  EXPECT_EQ(a->PorostJmenem("1"), a->PorostPodlePoradi(0));
  EXPECT_EQ(a->Porost(), two);
}

TEST_F(PlanTreeTest, OwnerValuesAndCounts) {
  Tree t;
  t.unit.SetLHC_KOD(512);
  t.unit.SetLHC_NAZ("Jihlava");
  // These values live in the unit; the compartment reads them through its owner. Without an owner
  // it answers 0 and an empty text.
  EXPECT_EQ(t.odd->ReadPropertyAsInteger("OwnerLHC_KOD"), 512);
  EXPECT_EQ(t.odd->ReadPropertyAsText("OwnerLHC_NAZ"), "Jihlava");
  TOddeleni alone;
  EXPECT_EQ(alone.OwnerLHC_KOD(), 0);
  EXPECT_EQ(alone.OwnerLHC_NAZ(), "");
  // Written on the stand, the values are read from the group below it. The category takes KAT_SPEC
  // from the stand in the same way and gives 0 when it stands alone.
  t.por->WritePropertyAsInteger("MAJ_KOD", 44);
  t.por->WritePropertyAsInteger("MAJ_DRUH", 3);
  EXPECT_EQ(t.psk->ReadPropertyAsInteger("MAJ_KOD"), 44);
  EXPECT_EQ(t.psk->ReadPropertyAsInteger("MAJ_DRUH"), 3);
  t.por->WritePropertyAsInteger("KAT_SPEC", 9);
  EXPECT_EQ(t.ktg->ReadPropertyAsInteger("KAT_SPEC"), 9);
  EXPECT_EQ(TKategorie1().KAT_SPEC(), 0);
  // Groups, unstocked land and other land count; other areas do not.
  EXPECT_EQ(t.por->ReadPropertyAsInteger("PocetSkupinBezlaJP"), 3);
  // The position is counted from 0 within the group; a layer outside any group answers -1.
  EXPECT_EQ(t.etaz->ReadPropertyAsInteger("IEtaze"), 0);
  EXPECT_EQ(TEtaz().IEtaze(), -1);
  EXPECT_EQ(static_cast<TOstatni*>(t.ost)->OwnerPorost(), t.por);
  auto* stand = static_cast<TPorost*>(t.por);
  EXPECT_EQ(stand->PorostniSkupinaPodlePoradi(0), t.psk);
  EXPECT_EQ(stand->BezlesiPodlePoradi(0), t.bzl);
  EXPECT_EQ(stand->JinyPozemekPodlePoradi(0), t.jp);
  EXPECT_EQ(stand->Kategorie1PodlePoradi(0), t.ktg);
  EXPECT_EQ(stand->ZvlStPodlePoradi(0), t.zvl);
  EXPECT_EQ(static_cast<TEtaz*>(t.etaz)->DrevinaPodlePoradi(0), t.drev);
  EXPECT_EQ(static_cast<TEtaz*>(t.etaz)->ZalesneniPodlePoradi(0), t.zal);
  EXPECT_EQ(static_cast<TDrevina*>(t.drev)->PoskozeniPodlePoradi(0), t.posk);
  EXPECT_EQ(static_cast<TPorostniSkupina*>(t.psk)->EtazPodlePoradi(0), t.etaz);
  EXPECT_EQ(ReadObjectValuedProp(t.drev, "OwnerEtaz"), t.etaz);
}

// Each row writes through one property name and reads through another, so it passes just when both
// names reach the same field. Decimal values use a comma, and the text has to come back unchanged.
TEST_F(PlanTreeTest, NamesOfOneField) {
  struct Case {
    const char* cls;
    const char* written;
    const char* read;
    const char* value;
  };
  const Case cases[] = {
      {"TLHC", "LHO_OD", "LHP_OD", "1.1.2020"},     {"TLHC", "LHP_Z_LIC", "LHO_Z_LIC", "x"},
      {"TLHC", "LHO_NEZDAR", "LHP_NEZDAR", "4"},    {"TOddeleni", "ODD_ID", "RId", "77"},
      {"TPorostniSkupina", "PSK_P0", "Plocha0", "2,5"}, {"TPorostniSkupina", "Vymera", "PSK_V", "3,25"},
      {"TPorostniSkupina", "KAT_PAR_KOD", "POT_VLAST", "6"}, {"TEtaz", "TV_P_TAX", "TV_P", "1,5"},
      {"TEtaz", "MZDi", "MZD", "20"},               {"TDrevina", "POCET_KMENU_TAX", "POCET_KMENU", "900"},
      {"TBezlesi", "BZL_P", "Plocha", "0,75"},      {"TBezlesi", "BZL_DRUH", "VYUZITI", "L"},
      {"TBezlesi", "KAT_PAR_KOD_BZL", "POT_VLAST", "2"}, {"TBezlesi", "KU_KOD_BZL", "KU_KOD", "612345"},
      {"TJinyPozemek", "DRUH_POZ_JP", "DRUH_POZ", "R"}, {"TJinyPozemek", "MAJ_DRUH_JP", "MAJ_DRUH", "5"},
      {"TOstatni", "OP", "OST", "8"},               {"TOstatni", "OP_P0", "OST_P0", "1,5"},
      {"TOstatni", "OP_VYUZ", "OST_VYUZ", "k"},     {"TOstatni", "INV_CIS_OST", "INV_CIS", "A7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + "." + c.written);
    const ClassInfo* cls = FindElementClass(c.cls);
    ASSERT_NE(cls, nullptr);
    // The class is found by its registered name and creates the element, so the names are tested
    // the way a loader uses them.
    std::unique_ptr<TElement> e(As<TElement>(cls->create()));
    ASSERT_TRUE(WritePropByName(e.get(), c.written, c.value));
    EXPECT_EQ(ReadPropAsText(e.get(), c.read), c.value);
  }
}

TEST_F(PlanTreeTest, FieldStateListsFollowTheClass) {
  TPoskozeni d;
  d.VytvorVlastnosti();
  ASSERT_NE(d.Vlastnosti(), nullptr);
  // A damage element lists two chosen fields, in this order, not everything it publishes.
  ASSERT_EQ(d.Vlastnosti()->Count(), 2);
  EXPECT_EQ(d.Vlastnosti()->GetElement(0)->Name(), "VLAS POSKOZ_D");
  EXPECT_EQ(d.Vlastnosti()->GetElement(1)->Name(), "VLAS POSKOZ_R");
  NastavBarvuProperty(&d, "POSKOZ_R", clAqua);
  // The second call reports and leaves the list as it is. The colour set just before serves as
  // proof: a rebuilt list would have lost it.
  d.VytvorVlastnosti();
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Pozor, Vlastnosti už jsou vytvořené"});
  EXPECT_EQ(BarvaProperty(&d, "POSKOZ_R"), clAqua);  // the first list stays
  EXPECT_EQ(d.CountOfClass(TVlastnostiMN::staticClass()), 1);
  // The unit keeps the general rule: every published property.
  TLHC unit;
  unit.VytvorVlastnosti();
  ASSERT_NE(unit.Vlastnosti(), nullptr);
  EXPECT_GT(unit.Vlastnosti()->Count(), 40);
}

TEST_F(PlanTreeTest, LayerRecordKeyHasNoBlanksOfTheStoredKeys) {
  Tree t;
  // The keys 12, a, 1, 2 and 1 are joined without the blanks of " 2 " and " 1 ". Two dashes stand
  // before the two-digit compartment number, and none before the five-digit 12345 below.
  EXPECT_EQ(static_cast<TEtaz*>(t.etaz)->KlicRadkuEvidence(), "--12a121");
  t.odd->WritePropertyAsInteger("ODD", 12345);
  EXPECT_EQ(static_cast<TEtaz*>(t.etaz)->KlicRadkuEvidence(), "12345a121");
}

TEST_F(PlanTreeTest, AModelFileRoundTripKeepsOneSetPerAccessor) {
  TDilec d;
  d.SetDIL("a");
  d.PorostMN()->SetNovyPrvek("1");
  TPorost* p = d.Porost();
  p->SetPOR("1");
  p->PorostniSkupinaMN()->SetNovyPrvek("1");
  TEtaz* e = (p->PorostniSkupina()->EtazMN()->SetNovyPrvek("1"), p->PorostniSkupina()->Etaz());
  e->DrevinaMN()->SetNovyPrvek("SM");
  e->Drevina()->SetDR_ZKR("SM");
  p->Kategorie1MN()->SetNovaKategorieVcetnePrekryvu("10/21a");
  // The tree is written from the sub-compartment, so there is no compartment above it; the short
  // designation read back is therefore just "a1".
  std::string bytes = WriteModelFile(d, GmxWriteOptions{});
  LoadedTree loaded = ReadModelFile(bytes, GmxReadOptions{});
  auto* d2 = As<TDilec>(loaded.root);
  ASSERT_NE(d2, nullptr);
  TPorost* p2 = d2->PorostPodlePoradi(0);
  ASSERT_NE(p2, nullptr);
  EXPECT_EQ(p2->CeleOznaceniKratce(), "a1");
  EXPECT_EQ(p2->Kategorie1MN()->KategorieVcetnePrekryvu(), "10/21a");
  // Reading back must fill the set that the accessor answers. A second set of the class would mean
  // that some children are out of the accessor's reach.
  EXPECT_EQ(p2->CountOfClass(TKategorie1MN::staticClass()), 1);
  TEtaz* e2 = p2->PorostniSkupinaPodlePoradi(0)->EtazPodlePoradi(0);
  ASSERT_NE(e2, nullptr);
  // The constructor's empty species set gives way to the one read back.
  EXPECT_EQ(e2->DrevinaMN()->Count(), 1);
  EXPECT_EQ(e2->CountOfClass(TDrevinaMN::staticClass()), 1);
  EXPECT_EQ(e2->DrevinaPodlePoradi(0)->DR_ZKR(), "SM ");
  // The loaded tree is not freed by leaving the scope, so it is released here; d2, p2 and e2 are
  // dead afterwards.
  FreeLoadedTree(loaded);
}

// Every text of up to four characters over an alphabet that meets each rule
// of the normalisers (blanks, both cases, digits, slashes, a two-byte letter).
std::vector<std::string> shortKeyTexts() {
  // The last entry is one letter of two bytes, so a text of four characters can be up to eight
  // bytes long. The eight entries give 1 + 8 + 64 + 512 + 4096 = 4681 texts before the longer ones
  // are added.
  const std::vector<std::string> alphabet = {" ", "a", "A", "1", "/", "\\", "Z", "\xC3\xA1"};
  std::vector<std::string> texts = {""};
  std::size_t from = 0;
  for (int length = 1; length <= 4; ++length) {
    // The range from..to holds the texts of the previous length. Its end is fixed before the loop,
    // because the loop appends to the same vector and would otherwise never finish.
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i)
      for (const std::string& c : alphabet) texts.push_back(texts[i] + c);
    from = to;
  }
  for (const char* longer : {"12ab", " 1 / 2a", "1a/ 2 /", "ABCD", "SM ", "BK  ", "sm", "DBZ", "JD1", " x "})
    texts.emplace_back(longer);
  return texts;
}

TEST_F(PlanTreeTest, TheSettersNormalFormsAreTheNormalisers) {
  for (const std::string& t : shortKeyTexts()) {
    SCOPED_TRACE("\"" + t + "\"");
    // char may be signed, in which case bytes of 0x80 and above would be negative and pass the
    // comparison; the cast prevents that.
    const bool ascii = std::all_of(t.begin(), t.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    std::string made = t;
    // The Make functions change their argument in place, so made is set back to the original text
    // before each one.
    MakeNormalNumberLetterCode(made);
    EXPECT_EQ(made, NormalizeNumberLetterCode(t));
    made = t;
    MakeNormalCodeUpper(made);
    EXPECT_EQ(made, NormalizeCodeUpper(t));
    made = t;
    MakeNormalCodePath(made);
    EXPECT_EQ(made, NormalizeCodePath(t));
    // The quick check says yes just for plain ASCII text that is already normal. For other text it
    // answers no even if normalising would change nothing, so a no means "normalise it", not "it
    // differs".
    EXPECT_EQ(IsNormalNumberLetterCode(t), ascii && NormalizeNumberLetterCode(t) == t);
    EXPECT_EQ(IsNormalCodePath(t), ascii && NormalizeCodePath(t) == t);
  }
}

TEST_F(PlanTreeTest, KeySettersStoreTheNormalFormOfAnyText) {
  for (const std::string& t : shortKeyTexts()) {
    SCOPED_TRACE("\"" + t + "\"");
    TEtaz layer;
    // Each setter is held against its own normaliser: number and letter for the layer, upper case
    // for the species, path for the group. LT has none of that padding and is just upper-cased.
    layer.SetETAZ(t);
    EXPECT_EQ(layer.ETAZ(), NormalizeNumberLetterCode(t));
    TDrevina species;
    species.SetDR_ZKR(t);
    EXPECT_EQ(species.DR_ZKR(), NormalizeCodeUpper(t));
    TPorostniSkupina group;
    group.SetPSK(t);
    EXPECT_EQ(group.PSK(), NormalizeCodePath(t));
    group.SetLT(t);
    EXPECT_EQ(group.LT(), UpperCaseCz(t));
  }
  // Written again over another value, as the rows of a group write theirs.
  const std::vector<std::string> lts = {"",     "3b1", "3B1", "3B",  "3b 1", "3B1 ", "\xC3\xA1", "\xC3\x81",
                                        "\x81", "a",   "A",   "Z", std::string("a\0b", 3), std::string("A\0B", 3)};
  // All ordered pairs are tried, since the value already stored must not influence the result. The
  // list has texts that differ only in case, a shorter and a longer one, a lone continuation byte
  // and embedded zero bytes.
  for (const std::string& before : lts) {
    for (const std::string& t : lts) {
      TPorostniSkupina again;
      again.SetLT(before);
      again.SetLT(t);
      EXPECT_EQ(again.LT(), UpperCaseCz(t)) << "\"" << before << "\" then \"" << t << "\"";
    }
  }
  TPorostniSkupina group;
  // The length is given explicitly; built from the bare literal, the string would end at the zero
  // byte and test nothing.
  const std::string withNul("a\0b", 3);
  group.SetLT(withNul);
  EXPECT_EQ(group.LT(), UpperCaseCz(withNul));
  // Both accented letters take two bytes and change in the second one: C5 A1 to C5 A0, and C3 A1
  // to C3 81.
  group.SetLT("\xC5\xA1\xC3\xA1z");  // šáz
  EXPECT_EQ(group.LT(), "\xC5\xA0\xC3\x81Z");
}

TEST_F(PlanTreeTest, ChildSetAccessorAnswersItsSetFullOrEmptied) {
  TEtaz layer;
  TDrevinaMN* set = layer.DrevinaMN();
  ASSERT_NE(set, nullptr);
  set->SetNovyPrvekVzdy("SM");
  EXPECT_EQ(layer.DrevinaMN(), set);  // holding an element: read in place
  set->FreeElement(set->GetElement(0));
  EXPECT_EQ(layer.DrevinaMN(), set);  // emptied: found again by the lookup
  // Still one child: the emptied set was found again, and no second one was put beside it.
  EXPECT_EQ(layer.Count(), 1);
  // An index into the empty set raises an error and does not answer null, so callers have to check
  // Count first.
  EXPECT_THROW(set->GetElement(0), EListError);
}

TEST_F(PlanTreeTest, NumberKeysNameAsTheirDecimalText) {
  TLHC unit;
  // The smallest 32-bit value has no positive counterpart, so a conversion that negates first
  // would overflow on it; zero and a plain negative number cover the other edges.
  for (std::int32_t v : {0, 7, -5, 123456, std::numeric_limits<std::int32_t>::min()}) {
    // Each pass replaces the previous compartment, so o has to be fetched again and every number
    // is written to a new element.
    unit.OddeleniMN()->SetNovyPrvek("x");
    TOddeleni* o = unit.Oddeleni();
    o->SetODD(v);
    EXPECT_EQ(o->Name(), "ODD " + std::to_string(v));
  }
  TPorost p;
  p.BezlesiMN()->SetNovyPrvek("1");
  p.Bezlesi()->SetBZL(-12);
  EXPECT_EQ(p.Bezlesi()->Name(), "BZL -12");
}

// existujeSkupinaSPSK has to give the same answer as the general search by property value, for
// every probe key and every state of the set. The expected value comes from that search, so the
// two cannot drift apart unnoticed.
TEST_F(PlanTreeTest, AGroupOfThePskIsFoundAsTheSetFindsIt) {
  TPorost stand;
  TPorostniSkupinaMN* groups = stand.PorostniSkupinaMN();
  for (const char* k : {"1", "2a", "3/1"}) {
    groups->SetNovyPrvek(k);
    groups->PorostniSkupina()->SetPSK(k);
  }
  groups->SetNovyPrvek("x");  // a group whose PSK was never written
  groups->SetNovyPrvek("4");
  // The group created with "4" gets a non-ASCII PSK, so the probes with small and capital forms of
  // that letter test the comparison outside ASCII.
  groups->PorostniSkupina()->SetPSK("\xC3\xA1");  // á
  const char* keys[] = {" 1 ", "1", " 2A", " 2a ", "2a", "3/1", " 3 / 1 ", "", "  ", "\xC3\xA1", "\xC3\x81",
                        " \xC3\x81 ", "x", "5"};
  auto check = [&](const char* what) {
    for (const char* k : keys) {
      SCOPED_TRACE(std::string(what) + " \"" + k + "\"");
      EXPECT_EQ(existujeSkupinaSPSK(*groups, k), groups->ExistujePrvekSHodnotou("PSK", k));
    }
  };
  check("children");
  TPorostniSkupina outside;
  outside.SetPSK("9");
  // The current element counts in the search even when it is not among the children, so " 9 ", the
  // stored form of "9", is found.
  groups->SetAktualniPrvek(&outside);  // a current element that is no child
  check("outside current");
  EXPECT_TRUE(existujeSkupinaSPSK(*groups, " 9 "));
  // Takes the outside group out of play again, so that the next round is about the children alone.
  groups->SetAktualniPrvek(nullptr);
  auto* layer = new TEtaz();  // an element of another class, put in past the set's check
  // A layer has no PSK property, so the search has to cope with a child that is not a group.
  groups->TEntity::SetNextElement(layer);
  check("another class");
  groups->FreeElement(layer);
  TPorostniSkupinaMN empty;
  EXPECT_FALSE(existujeSkupinaSPSK(empty, " 1 "));
}

}  // namespace
}  // namespace lhp
