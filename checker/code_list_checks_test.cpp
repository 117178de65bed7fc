// The code-list checks over a hand-built compartment and a small set of code lists.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "checker/built_checks.h"
#include "checker/check_catalog.h"
#include "checker/plan_fixture_test.h"
#include "forest/code_lists/code_list.h"
#include "forest/code_lists/code_list_fixture_test.h"
#include "framework/core/property_access.h"

namespace lhp::checker {
namespace {

using engine::FieldDef;
using engine::FieldType;
using testing::add;

// Tests the deepest link first, so the order of the lines matters: a row that also carries its
// stand and group must still count as 4 when Etaz is set. A row with Por and Skup but no Etaz
// gives 3, and a row with no link gives 0. Findings on species, damage and afforestation are
// expected at 4 too, as there is no deeper level here.
int depthOf(const ErrorRow& r) {
  if (r.Etaz) return 4;
  if (r.Skup) return 3;
  if (r.Por) return 2;
  if (r.Dil) return 1;
  return 0;
}

// The parts of an error row that the tests compare. Equality covers all three fields, so a wrong
// depth fails as surely as a wrong text. GoogleTest finds PrintTo by argument-dependent lookup,
// and a mismatch then reads like "12@4 text" instead of a byte dump.
struct Found {
  int number;
  int depth;
  std::string text;
  friend bool operator==(const Found&, const Found&) = default;
  friend void PrintTo(const Found& f, std::ostream* os) { *os << f.number << "@" << f.depth << " " << f.text; }
};

// Which element of the fixture a case writes.
enum class TargetKind { Stand, Status, Category, Group, Layer, Species, Damage, Afforestation };

// SetUp builds a state in which every looked-up code is listed, so a test changes one or two
// values and expects only the rows those changes cause. Values go in through set() or setValue(),
// lists through list(), and run() returns the findings. A new check added to the set needs its
// list and a listed value in SetUp, or the tests expecting an exact set of rows would see its
// finding as well.
class CodeListChecksTest : public testing::PlanFixture {
 protected:
  void SetUp() override {
    PlanFixture::SetUp();
    // The fixture never deletes cis: it is handed to unit on the next line and kept here only for
    // calls to SetTable.
    cis = new tciselnik();
    unit.SetNextElement(cis);
    cis->SetSession(&session);
    cisDir = dir.path() / "cis";
    std::filesystem::create_directories(cisDir);
    // Lists with a file of their own are looked for here: nothing there.
    std::filesystem::create_directories(dir.path() / "none");
    // The written tables lie in cisDir, not here, so a list can reach the checks only through
    // SetTable. The tests that pass nullptr depend on this: there must be no file to fall back on.
    cis->SetDirectory(dir.path() / "none");

    list(CodeList::Tb_Ktg, {{"Kod", FieldType::Alpha, 3}}, {{"10a"}, {"32a"}});
    // The two rows share OBN_DOBA 30 but differ in OBMYTI and POC_OBNOVY, so comparing a layer
    // with the wrong row shows up. The layer below is given the values of row 21.
    list(CodeList::Tb_HS,
         {{"CISLO_HS", FieldType::Short, 0},
          {"OBMYTI", FieldType::Number, 0},
          {"OBN_DOBA", FieldType::Number, 0},
          {"POC_OBNOVY", FieldType::Number, 0}},
         {{"21", "110", "30", "91"}, {"43", "100", "30", "81"}});
    list(CodeList::Tb_PaOh, {{"Kod", FieldType::Alpha, 1}}, {{"A"}, {"B"}});
    // Serves PRO_NAL, TV_NAL and TO_NAL alike, which is why one unreadable table touches three
    // checks. Only the upper-case "1A" is listed, so "1a" can stand for an absent code.
    list(CodeList::tb_nal, {{"Kod", FieldType::Alpha, 2}}, {{"1"}, {"1A"}, {"2"}});
    list(CodeList::tb_tvar, {{"Kod", FieldType::Alpha, 1}}, {{"V"}, {"N"}});
    // A floating-point key is compared in its shortest text ("3", not "3.0").
    list(CodeList::tb_HZ, {{"Kod", FieldType::Number, 0}}, {{"1"}, {"3"}});
    list(CodeList::tb_ZJZ, {{"Kod", FieldType::Short, 0}}, {{"1"}, {"2"}});
    list(CodeList::tb_Druh_vla, {{"Kod", FieldType::Short, 0}}, {{"1"}, {"2"}});
    list(CodeList::tb_ZVL_Stat, {{"Kod", FieldType::Short, 0}}, {{"1"}, {"3"}});
    list(CodeList::tb_LeOb98, {{"Kod", FieldType::Alpha, 3}}, {{"16"}, {"30"}});
    list(CodeList::tb_sdr_por, {{"Kod", FieldType::Alpha, 1}}, {{"1"}, {"2"}});
    list(CodeList::tb_Druh_poz, {{"Kod", FieldType::Short, 0}}, {{"10"}, {"11"}});
    list(CodeList::tb_Pot_vla, {{"Kod", FieldType::Short, 0}}, {{"0"}, {"1"}});
    list(CodeList::tb_TeTy1, {{"Kod", FieldType::Short, 0}}, {{"221"}, {"222"}});
    list(CodeList::tb_Kval_P, {{"Kod", FieldType::Short, 0}}, {{"1"}, {"2"}});
    list(CodeList::tb_Duv_tezb, {{"Kod", FieldType::Short, 0}}, {{"1"}, {"2"}});
    list(CodeList::tb_Druh_Zal, {{"Kod", FieldType::Short, 0}}, {{"1"}, {"2"}});
    list(CodeList::tb_Dan, {{"Kod", FieldType::Alpha, 1}}, {{"A"}, {"B"}});
    list(CodeList::tb_Majetky, {{"MAJ_KOD", FieldType::Long, 0}, {"MAJ_NAZ", FieldType::Alpha, 20}}, {{"1", "Obec"}});
    // 711104 is listed here but not in tb_KU6 below, so it fails check 106 alone, while 711109 is
    // in neither and fails 31 and 106.
    list(CodeList::tb_Katastry, {{"KOD", FieldType::Long, 0}}, {{"711101"}, {"711102"}, {"711104"}});
    list(CodeList::tb_OLH, {{"KOD", FieldType::Alpha, 4}}, {{"1"}, {"7"}});
    list(CodeList::tb_genKl, {{"Kod", FieldType::Alpha, 1}}, {{"A"}, {"B"}, {"C"}});
    // "01" is the key under which a stored "0/1" is found. "1" is left out on purpose of the
    // cases: a bare 1 must not match "01".
    list(CodeList::tb_imise98, {{"Kod", FieldType::Alpha, 2}}, {{"0"}, {"01"}});
    list(CodeList::Tb_puvod, {{"Kod", FieldType::Short, 0}}, {{"1"}, {"2"}});
    // DR_ZKR and ZAL_DR are not written in SetUp, so the codes that PlanFixture gives them must be
    // in this list. The same holds for POSKOZ_D and the list after it.
    list(CodeList::tb_DrevCis, {{"CKOD", FieldType::Alpha, 3}}, {{"SM"}, {"BK"}, {"JD"}});
    list(CodeList::tb_posk, {{"KOD", FieldType::Short, 0}}, {{"26"}, {"27"}});
    // Offices between two keys must not take the next one; 206205 has no name.
    list(CodeList::tb_ORP, {{"Kod", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 30}},
         {{"206201", "Bystřice"}, {"206203", "Nové Město"}, {"206205", ""}});
    list(CodeList::tb_LDU, {{"Kod", FieldType::Short, 0}, {"POPIS", FieldType::Alpha, 30}}, {{"1", "Loučka"}});
    list(CodeList::tb_KU6, {{"Kod", FieldType::Long, 0}}, {{"711101"}, {"711102"}});
    list(CodeList::Tb_OrgUr1, {{"KOD", FieldType::Long, 0}}, {{"1"}, {"2"}});
    // Shares no key with the first-level list, so a first-level code used as the second level
    // cannot pass by chance.
    list(CodeList::Tb_OrgUr2, {{"KOD", FieldType::Long, 0}}, {{"5"}, {"6"}});

    // Every value present in its list.
    set(por, "PAS_OHR", "A");
    set(por, "MAJ_DRUH", "1");
    set(por, "LES_OBL", "16");
    set(por, "SDR_POR", "1");
    set(por, "DRUH_POZ", "10");
    set(por, "MAJ_KOD", "1");
    set(por, "OLH_98", "1");
    // The element is added under the text "3" and its property is then set to the same value, so
    // key and content agree. The category and the organisation levels are built the same way.
    status = add<TZvlSt>(por->ZvlStMN(), "3");
    status->SetZVL_STATUT("3");
    // PlanFixture already made a category. It has to go here because setCategory() frees only the
    // element that it added itself, and category is still null at this point.
    por->Kategorie1MN()->FreeElement(por->Kategorie1MN()->GetElement(0));
    setCategory("10a");
    add<TOrg_Uroven>(por->Org_UrovenMN(), "1")->SetORG_UROVEN(1);
    add<TOrg_Uroven>(por->Org_UrovenMN(), "5")->SetORG_UROVEN(5);
    set(psk, "HOSP_ZP", "3");
    set(psk, "POT_VLAST", "1");
    set(psk, "TER_TYP", "221");
    set(psk, "KVAL_P", "1");
    set(psk, "DAN", "A");
    set(psk, "KU_KOD", "711101");
    set(psk, "LLES_URAD", "206201");
    set(psk, "SLT", "3b");
    set(psk, "LT", "3B1");
    set(etaz, "HS", "21");
    set(etaz, "OBMYTI", "110");
    set(etaz, "OBN_DOBA", "30");
    set(etaz, "POC_OBNOVY", "91");
    set(etaz, "PRO_NAL", "1");
    set(etaz, "TV_NAL", "2");
    set(etaz, "TO_NAL", "1A");
    set(etaz, "HOSP_TV", "V");
    set(etaz, "M_Z_ZASOBY", "1");
    set(etaz, "TO_DUVOD", "1");
    set(etaz, "VEK", "100");
    set(dr, "GEN_KLAS", "B");
    set(dr, "IMISE", "0");
    set(dr, "DR_PUVOD", "1");
    // Both pointers refer to elements that PlanFixture created; the fixture does not own them.
    // They stay usable only as long as a test leaves these two sets alone.
    damage = As<TPoskozeni>(dr->PoskozeniMN()->GetElement(0));
    zal = As<TZalesneni>(etaz->ZalesneniMN()->GetElement(0));
    set(zal, "ZAL_DRUH", "1");

    // Only the code-list checks enter the table, so rows from other checks cannot mix with the
    // expected ones.
    addCodeListChecks(checks);
  }

  // Writes a code list and hands it over opened, as the 1998 loader does.
  void list(CodeList l, const std::vector<FieldDef>& fields, const std::vector<forest_test::Row>& rows,
            std::string file = {}) {
    // An explicit file name wins; otherwise the description's file98 is used if it has one, and
    // its file if not. The name matters beyond storage, since the findings about unreadable lists
    // quote a file name.
    const CodeListDesc& d = CodeListDescription(l);
    if (file.empty()) file = d.file98 ? d.file98 : d.file;
    forest_test::WriteTable(session, cisDir, file, fields, rows);
    auto t = std::make_unique<engine::Table>(&session);
    t->setDatabaseName(cisDir.string());
    t->setTableName(file);
    t->setReadOnly(true);
    t->open();
    // SetTable gets a plain pointer, so the table must be kept alive in tables; t.get() has to
    // come before the move, which empties t. Calling list() again for the same list replaces the
    // pointer in cis, while the earlier table stays open and owned here.
    cis->SetTable(l, t.get());
    tables.push_back(std::move(t));
  }

  // The walk finds a category by its code: a new code is a new element.
  void setCategory(const std::string& code) {
    // The old element is removed first so that the stand keeps exactly one category. On the call
    // from SetUp there is none yet, hence the null test.
    if (category) por->Kategorie1MN()->FreeElement(category);
    category = add<TKategorie1>(por->Kategorie1MN(), code);
    category->SetKATEGORIE(code);
  }

  // For a category the property name is ignored, because the element is replaced instead of
  // rewritten.
  void setValue(TargetKind k, const char* property, const std::string& value) {
    if (k == TargetKind::Category)
      setCategory(value);
    else
      set(target(k), property, value);
  }

  // The published classification is the age rule's: the stored one is compared.
  static void set(TElement* e, const char* property, const std::string& value) {
    // Reading the value back catches a mistyped property or a value that the element alters, which
    // would otherwise make a test pass for the wrong reason. A failed ASSERT leaves only this
    // function, not the calling test, but still marks the test as failed.
    e->WritePropertyAsText(property, value);
    if (auto* d = As<TDrevina>(e); d && std::string_view(property) == "GEN_KLAS")
      ASSERT_EQ(d->GEN_KLAS(), value);
    else
      ASSERT_EQ(ReadPropAsText(e, property), value) << property;
  }

  // Looks the pointer up at each call. Callers must not keep the result for a category across
  // setValue(), which puts a new element in its place.
  TElement* target(TargetKind k) {
    switch (k) {
      case TargetKind::Stand: return por;
      case TargetKind::Status: return status;
      case TargetKind::Category: return category;
      case TargetKind::Group: return psk;
      case TargetKind::Layer: return etaz;
      case TargetKind::Species: return dr;
      case TargetKind::Damage: return damage;
      case TargetKind::Afforestation: return zal;
    }
    // Every kind is handled above, so only a value outside the enum gets here.
    return nullptr;
  }

  // The rows of one run of the code-list checks.
  std::vector<Found> run(CheckEngine* engine = nullptr) {
    // The error table is prepared anew for each run, so a test may call run() repeatedly and see
    // only the latest rows.
    VytvorTabulkuChyb(table, session);
    // Without an argument each run has a new engine and remembers nothing from the one before.
    // Tests about several compartments of one run pass their own engine, whose memory then carries
    // over.
    CheckEngine own(checks);
    (engine ? *engine : own).KontrolujOddeleni(*odd, table, TMnozinaKontrol::All());
    std::vector<Found> out;
    // A row without a check number becomes -1, which equals no expected number and so fails
    // visibly.
    for (const ErrorRow& r : rows()) out.push_back({r.CisKont.value_or(-1), depthOf(r), r.Poznamka});
    return out;
  }

  std::filesystem::path cisDir;
  // Owns the tables whose plain pointers cis holds. Being a member of the derived class, it is
  // destroyed before the members of PlanFixture, so the tables go before the session they were
  // opened on.
  std::vector<std::unique_ptr<engine::Table>> tables;
  tciselnik* cis = nullptr;
  TZvlSt* status = nullptr;
  // Replaced by setCategory(), so it changes during a test, unlike status, damage and zal.
  TKategorie1* category = nullptr;
  TPoskozeni* damage = nullptr;
  TZalesneni* zal = nullptr;
  CheckTable checks;
};

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Guards the starting state the other tests build on. If this one fails, look at SetUp first, as
// the rest will probably show the same extra row.
TEST_F(CodeListChecksTest, ACompartmentWhoseCodesAreAllListedGivesNoRow) { EXPECT_THAT(run(), IsEmpty()); }

// One case per lookup: the absent value gives its text at its depth; an
// empty text gives nothing where empty is accepted, the text with "" where
// it is reported (integers are never empty).
struct LookupCase {
  int number;
  TargetKind target;
  const char* property;
  const char* absent;
  // Compared letter for letter, with the uneven spacing and spelling of the texts: check 11, for
  // instance, has no blank before its opening quote.
  const char* message;  // for the absent value
  int depth;
  const char* emptyMessage;  // nullptr: integer; "": empty accepted
};

// clang-format off
const LookupCase kLookupCases[] = {
    {7, TargetKind::Category, "KATEGORIE", "99x", "Označení kategorie \"99x\" neni v číselníku.", 2, "Označení kategorie \"\" neni v číselníku."},
    {9, TargetKind::Layer, "HS", "99", "Hospodářský soubor \"99\" neni v číselníku.", 4, nullptr},
    {11, TargetKind::Stand, "PAS_OHR", "X", "Označení pasmo ohrožení\"X\" neni v číselníku.", 2, ""},
    {12, TargetKind::Layer, "PRO_NAL", "1a", "Naléhavost prořezávky \"1a\" neni v číselníku.", 4, ""},
    {13, TargetKind::Layer, "TV_NAL", "9", "Naléhavost těžby výchovné \"9\" neni v číselníku.", 4, ""},
    {14, TargetKind::Layer, "TO_NAL", "1B", "Naléhavost těžby obnovní \"1B\" neni v číselníku.", 4, ""},
    {15, TargetKind::Layer, "HOSP_TV", "P", "Hospodářský tvar \"P\" neni v číselníku.", 4, ""},
    {16, TargetKind::Group, "HOSP_ZP", "2", "Hospodářský způsob \"2\" neni v číselníku.", 3, nullptr},
    {17, TargetKind::Layer, "M_Z_ZASOBY", "9", "Metoda zjištení zásoby \"9\" neni v číselníku.", 4, nullptr},
    {18, TargetKind::Stand, "MAJ_DRUH", "4", "Označení druhu majitele\"4\" neni v číselníku.", 2, nullptr},
    {19, TargetKind::Status, "ZVL_STATUT", "2", "Označení zvlaštního statusu \"2\" neni v číselníku.", 2, ""},
    {20, TargetKind::Stand, "LES_OBL", "99", "Označení lesní oblasti\"99\" neni v číselníku.", 2, "Označení lesní oblasti\"\" neni v číselníku."},
    {21, TargetKind::Stand, "SDR_POR", "9", "Označení v kolonce sdružený porost\"9\" neni v číselníku.", 2, "Označení v kolonce sdružený porost\"\" neni v číselníku."},
    {22, TargetKind::Stand, "DRUH_POZ", "12", "Označení druhu pozemku\"12\" není v číselníku.", 2, ""},
    {23, TargetKind::Group, "POT_VLAST", "5", "Označení potencionálního vlastníka \"5\" neni v číselníku.", 3, nullptr},
    {24, TargetKind::Group, "TER_TYP", "999", "Označení teréního typu \"999\" není v číselníku.", 3, ""},
    {26, TargetKind::Group, "KVAL_P", "7", "Označení kvality plochy \"7\" není v číselníku.", 3, nullptr},
    {27, TargetKind::Layer, "TO_DUVOD", "8", "Důvod těžby \"8\" neni v číselníku.", 4, ""},
    {28, TargetKind::Afforestation, "ZAL_DRUH", "9", "Druh zalesnění \"9\" neni v číselníku.", 4, ""},
    {29, TargetKind::Group, "DAN", "Z", "Označení osvobození od daně \"Z\" není v číselníku.", 3, "Označení osvobození od daně \"\" není v číselníku."},
    {30, TargetKind::Stand, "MAJ_KOD", "2", "Číslo majitele \"2\" neni v číselníku.", 2, nullptr},
    {32, TargetKind::Stand, "OLH_98", "3", "Číslo odb.les.hospodáře \"3\" neni v číselníku.", 2, "Číslo odb.les.hospodáře \"\" neni v číselníku."},
    {33, TargetKind::Species, "GEN_KLAS", "X", "U dřeviny \"SM\" není genetická klasifikace \"X\" v číselníku.", 4, ""},
    {35, TargetKind::Species, "DR_PUVOD", "3", "U dřeviny \"SM\" není původ \"3\" v číselníku.", 4, ""},
    {36, TargetKind::Species, "DR_ZKR", "XX", "Označení dřeviny \"XX\"není v číselníku.", 4, "Označení dřeviny \"\"není v číselníku."},
    {37, TargetKind::Damage, "POSKOZ_D", "28", "U dřeviny \"SM\" není druh poškození \"28\" v číselníku.", 4, nullptr},
    {38, TargetKind::Afforestation, "ZAL_DR", "XX", "Označení dřeviny zalesnění \"XX\" není v číselníku.", 4, "Označení dřeviny zalesnění \"\" není v číselníku."},
    {106, TargetKind::Group, "KU_KOD", "711104", "Označení 6-ti místného katastru \"711104\" není v číselníku.", 3, nullptr},
};
// clang-format on

TEST_F(CodeListChecksTest, EachLookupReportsAnAbsentValueAtItsDepth) {
  for (const LookupCase& c : kLookupCases) {
    SCOPED_TRACE(c.number);
    // Read as text, so GEN_KLAS comes back as the published "C" and not the stored "B". Putting
    // "C" back does no harm, since both are listed.
    const std::string present = ReadPropAsText(target(c.target), c.property);
    setValue(c.target, c.property, c.absent);
    // ElementsAre demands exactly this row, so each case also shows that the value disturbs no
    // other check: HS 99 gives 9 without 41, and KU_KOD 711104 gives 106 without 31.
    EXPECT_THAT(run(), ElementsAre(Found{c.number, c.depth, c.message}));
    setValue(c.target, c.property, present);
  }
  // Proves that every value was put back; a leftover would also have added a second row to the
  // next case.
  EXPECT_THAT(run(), IsEmpty());
}

TEST_F(CodeListChecksTest, AnEmptyTextIsAcceptedOrReportedAsEachLookupSays) {
  for (const LookupCase& c : kLookupCases) {
    if (!c.emptyMessage) continue;
    SCOPED_TRACE(c.number);
    const std::string present = ReadPropAsText(target(c.target), c.property);
    // For the category this leaves an element with an empty code, which is reported as not listed.
    // That differs from having no category element at all, which has its own text.
    setValue(c.target, c.property, "");
    const std::vector<Found> got = run();
    // nullptr was skipped above, so here the first character tells "accepted" from "reported with
    // this text".
    if (*c.emptyMessage == '\0')
      EXPECT_THAT(got, IsEmpty());
    else
      EXPECT_THAT(got, ElementsAre(Found{c.number, c.depth, c.emptyMessage}));
    setValue(c.target, c.property, present);
  }
}

TEST_F(CodeListChecksTest, AKatastrNotInThePlansCadastresIsCheck31AndASixDigitOneAlso106) {
  set(psk, "KU_KOD", "711109");
  // The order of the two rows is left open; only their presence is required.
  EXPECT_THAT(run(), UnorderedElementsAre(Found{31, 3, "Číslo katastru  \"711109\" není v číselníku."},
                                          Found{106, 3, "Označení 6-ti místného katastru \"711109\" není v číselníku."}));
}

TEST_F(CodeListChecksTest, CodesAreComparedCaseSensitively) {
  set(etaz, "PRO_NAL", "1A");
  EXPECT_THAT(run(), IsEmpty());
  set(etaz, "PRO_NAL", "1a");
  EXPECT_THAT(run(), ElementsAre(Found{12, 4, "Naléhavost prořezávky \"1a\" neni v číselníku."}));
}

TEST_F(CodeListChecksTest, ImmissionZeroSlashOneIsLookedUpAsZeroOneAndShownAsStored) {
  struct Case {
    const char* imise;
    const char* shown;  // nullptr: listed
  };
  // The row keeps the code without its blanks.
  for (const Case& c : {Case{"0 / 1", nullptr}, Case{"0", nullptr}, Case{"0 / 2", "0/2"}, Case{"1", "1"}}) {
    SCOPED_TRACE(c.imise);
    // Written directly because set() would fail its read-back: "0 / 2" is stored as "0/2".
    dr->WritePropertyAsText("IMISE", c.imise);
    if (c.shown)
      EXPECT_THAT(run(), ElementsAre(Found{34, 4, std::string("U dřeviny \"SM\" nejsou imise \"") + c.shown +
                                                      "\" v číselníku."}));
    else
      EXPECT_THAT(run(), IsEmpty());
  }
}

// The published classification answers "C" for an old layer whatever was
// stored: the check reads what the row holds.
TEST_F(CodeListChecksTest, GeneticClassificationIsTheStoredOneNotTheAgeRule) {
  set(dr, "GEN_KLAS", "X");
  // Keeps the test meaningful. Only while the published value is a listed one does the row below
  // show that the check looked at the stored "X".
  ASSERT_EQ(ReadPropAsText(dr, "GEN_KLAS"), "C");  // and C is listed
  EXPECT_THAT(run(), ElementsAre(Found{33, 4, "U dřeviny \"SM\" není genetická klasifikace \"X\" v číselníku."}));
}

TEST_F(CodeListChecksTest, AStandWithoutCategoryIsReportedOnce) {
  // From here on category no longer names an element of the stand, so this test must not call
  // setCategory() afterwards.
  por->Kategorie1MN()->FreeElement(category);
  EXPECT_THAT(run(), ElementsAre(Found{7, 2, "Není vyplněna kategorie"}));
}

TEST_F(CodeListChecksTest, OrganisationLevels) {
  struct Case {
    std::vector<int> levels;
    std::vector<Found> rows;
  };
  // In the third case both levels are missing and each is reported by its own check. In the
  // fourth, 3 is in neither list, yet 5 is still accepted as the second level, so a bad first
  // level does not stop the check of the second.
  const Case cases[] = {
      {{1, 5}, {}},
      {{1}, {{40, 2, "Neexistuje 2.organizační úroveň."}}},
      {{}, {{39, 2, "Neexistuje 1.organizační úroveň."}, {40, 2, "Neexistuje 2.organizační úroveň."}}},
      {{3, 5}, {{39, 2, "Číslo 1.organizační úrovně \"3\" neni v číselníku."}}},
      // The second level is looked up in its own list only.
      {{1, 1}, {{40, 2, "Číslo 2.organizační úrovně \"1\" neni v číselníku."}}},
  };
  for (const Case& c : cases) {
    // This local name hides the fixture's set() inside the loop.
    TOrg_UrovenMN* set = por->Org_UrovenMN();
    while (set->Count() > 0) set->FreeElement(set->GetElement(0));
    for (int v : c.levels) add<TOrg_Uroven>(set, std::to_string(v))->SetORG_UROVEN(v);
    EXPECT_THAT(run(), ::testing::ElementsAreArray(c.rows)) << c.levels.size();
  }
}

TEST_F(CodeListChecksTest, ManagementSetAgainstItsRowOfTheCodeList) {
  set(etaz, "OBMYTI", "100");
  set(etaz, "POC_OBNOVY", "90");
  // Row 21 holds 110, 30 and 91, the layer now 100, 30 and 90: two values differ, and each gives a
  // row of its own under the same number 41.
  EXPECT_THAT(run(), UnorderedElementsAre(
                         Found{41, 4, "Hospodářský soubor \"21\" má v RSL obmýtí 110 ,ale v zápisníku je 100"},
                         Found{41, 4, "Hospodářský soubor \"21\" má v RSL počátek obnovy 91 ,ale v zápisníku je 90"}));
  set(etaz, "OBN_DOBA", "20");
  set(etaz, "HS", "43");  // now OBMYTI agrees, the others not
  // Row 43 holds 100, 30 and 81, the layer 100, 20 and 90. Changing only HS has moved the
  // comparison to another row, so the expected values in the texts change too.
  EXPECT_THAT(run(), UnorderedElementsAre(
                         Found{41, 4, "Hospodářský soubor \"43\" má v RSL obnovní dobu 30 ,ale v zápisníku je 20"},
                         Found{41, 4, "Hospodářský soubor \"43\" má v RSL počátek obnovy 81 ,ale v zápisníku je 90"}));
  // A set that is not listed is check 9's alone.
  set(etaz, "HS", "99");
  EXPECT_THAT(run(), ElementsAre(Found{9, 4, "Hospodářský soubor \"99\" neni v číselníku."}));
}

TEST_F(CodeListChecksTest, ForestTypeGroupIsTheForestTypesFirstTwoCharactersWhateverTheCase) {
  struct Case {
    const char* slt;
    const char* lt;
    bool reported;
  };
  // "3B1" yields "3B", which "3b" matches without regard to case; "4B" differs in the first
  // character and "3C" in the second. With an empty LT the prefix is empty, so "3B" differs from
  // it while an empty SLT agrees.
  for (const Case& c : {Case{"3b", "3B1", false}, Case{"3B", "3B1", false}, Case{"4B", "3B1", true},
                        Case{"3C", "3B1", true}, Case{"3B", "", true}, Case{"", "", false}}) {
    SCOPED_TRACE(std::string(c.slt) + "/" + c.lt);
    set(psk, "SLT", c.slt);
    set(psk, "LT", c.lt);
    if (c.reported)
      EXPECT_THAT(run(), ElementsAre(Found{107, 3, std::string("Sopubor lesních typů \"") + c.slt +
                                                       "\" se liší od lesního typu \"" + c.lt + "\"."}));
    else
      EXPECT_THAT(run(), IsEmpty());
  }
}

// An office code between two listed ones is not taken for the next one.
TEST_F(CodeListChecksTest, OfficeCodesMustBeListedExactly) {
  struct Case {
    const char* stored;
    std::vector<Found> rows;
  };
  // 206202 lies between two keys and 206209 beyond the last, so both ways a nearest-key search
  // could go wrong are covered. The texts show only the last four digits, 6202 for 206202,
  // although the list is keyed by all six.
  const Case cases[] = {
      {"206201", {}},
      {"206203", {}},
      {"206202",
       {{25, 3, "Označení okresního úřadu \"6202\" není v číselníku."},
        {105, 3, "Označení obce s rozšířenou působností \"6202\" není v číselníku."}}},
      {"206209",
       {{25, 3, "Označení okresního úřadu \"6209\" není v číselníku."},
        {105, 3, "Označení obce s rozšířenou působností \"6209\" není v číselníku."}}},
      // Listed without a name: no finding of 25.
      {"206205", {}},
  };
  for (const Case& c : cases) {
    set(psk, "LLES_URAD", c.stored);
    EXPECT_THAT(run(), ::testing::UnorderedElementsAreArray(c.rows)) << c.stored;
  }
}

TEST_F(CodeListChecksTest, AnUnreadableCodeListIsOneRowAndItsChecksPassOverForTheRun) {
  // PRO_NAL and TV_NAL both get an unlisted 7 below. With a readable list that would be two
  // findings; here the first check to need the list, 12, reports it once and the others keep
  // silent.
  cis->SetTable(CodeList::tb_nal, nullptr);  // no file either: nil
  set(etaz, "PRO_NAL", "7");
  set(etaz, "TV_NAL", "7");
  set(etaz, "HS", "99");
  // Shared by all the runs below, because the note that a list was already reported lives in the
  // engine. The error table is renewed each time, so the missing row in the second run cannot be
  // explained by the table.
  CheckEngine engine(checks);
  const Found missing{12, 4,
                      "Číselník \"CIS_NALE.DB\" nelze otevřít, kontrola 12 a další kontroly tohoto číselníku se "
                      "neprovádějí."};
  const Found hs{9, 4, "Hospodářský soubor \"99\" neni v číselníku."};
  EXPECT_THAT(run(&engine), UnorderedElementsAre(missing, hs));
  // The next compartment of the same run: the other checks go on.
  EXPECT_THAT(run(&engine), ElementsAre(hs));
  // A new run says it again.
  engine.ZacniBeh();
  // ZacniBeh() makes the engine forget what it has reported, so the same engine gives the row
  // again.
  EXPECT_THAT(run(&engine), UnorderedElementsAre(missing, hs));
}

// The codes of a list are read for each compartment: a list changed between
// two compartments of one run is judged as it is now.
TEST_F(CodeListChecksTest, AListIsReadAgainForEachCompartment) {
  CheckEngine engine(checks);
  EXPECT_THAT(run(&engine), IsEmpty());
  // Drops only SM and keeps BK and JD, so the species is reported by 36 and no row of 38 is
  // expected. The new table goes into a second file while the first one stays open.
  list(CodeList::tb_DrevCis, {{"CKOD", FieldType::Alpha, 3}}, {{"BK"}, {"JD"}}, "DREVINY2.DB");
  list(CodeList::tb_Druh_poz, {{"Kod", FieldType::Short, 0}}, {{"11"}}, "POZEMKY2.DB");
  EXPECT_THAT(run(&engine), UnorderedElementsAre(Found{36, 4, "Označení dřeviny \"SM\"není v číselníku."},
                                                 Found{22, 2, "Označení druhu pozemku\"10\" není v číselníku."}));
}

// Without the ORP list every office would be named missing by 25 and 105.
TEST_F(CodeListChecksTest, AMissingOfficeListIsOneRowForBothOfficeChecks) {
  // 206202 is unlisted and would normally give rows of both 25 and 105. The one row carries 25,
  // the first of the two to need the list.
  cis->SetTable(CodeList::tb_ORP, nullptr);
  set(psk, "LLES_URAD", "206202");
  EXPECT_THAT(run(), ElementsAre(Found{25, 3,
                                       "Číselník \"ORP.DB\" nelze otevřít, kontrola 25 a další kontroly tohoto "
                                       "číselníku se neprovádějí."}));
}

TEST_F(CodeListChecksTest, AListThatFailsToOpenOrLacksItsKeyColumnIsSaidSo) {
  // Handed over closed, its file gone.
  engine::Table gone(&session);
  gone.setDatabaseName(cisDir.string());
  gone.setTableName("NEJSOU.DB");
  // cis keeps only the pointer, so gone must live until run() has returned, which it does as a
  // local of this test.
  cis->SetTable(CodeList::tb_Dan, &gone);
  // The key column is called CISLO here, while the check looks for Kod. The table opens, so this
  // is a different failure from the one above and has its own text.
  list(CodeList::tb_Druh_poz, {{"CISLO", FieldType::Short, 0}}, {{"10"}}, "POZEMKY.DB");
  const std::vector<Found> got = run();
  // Stops the test before got[0] and got[1] are read if the count is wrong.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].number, 22);
  EXPECT_EQ(got[0].text,
            "Číselník \"POZEMKY.DB\" nemá sloupec \"Kod\", kontrola 22 a další kontroly tohoto číselníku se "
            "neprovádějí.");
  EXPECT_EQ(got[1].number, 29);
  // Only the start is fixed, since the reason for the failed opening follows the colon. A list set
  // to nullptr has no such reason, and its text goes on with a comma.
  EXPECT_THAT(got[1].text, ::testing::StartsWith("Číselník \"NEJSOU.DB\" nelze otevřít: "));
}

TEST_F(CodeListChecksTest, ChecksOutsideTheSetGiveNothing) {
  set(etaz, "HS", "99");
  set(psk, "SLT", "9Z");
  VytvorTabulkuChyb(table, session);
  TMnozinaKontrol only = TMnozinaKontrol::None();
  // Both 9 and 107 would have something to report, as "9Z" does not match LT "3B1" from SetUp.
  // run() cannot be used here because it always asks for every check.
  only.include(107);
  CheckEngine(checks).KontrolujOddeleni(*odd, table, only);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].CisKont, 107);
}

TEST(CodeListChecks, AreBuiltAndOffered) {
  std::vector<int> numbers = {7, 9, 25, 39, 40, 41, 105, 106, 107};
  // Fills in 11 to 38; 25 is already in the list above and is merely asked twice. Together this
  // covers 7, 9, 11 to 41 and 105 to 107.
  for (int n = 11; n <= 38; ++n) numbers.push_back(n);
  for (int n : numbers) EXPECT_TRUE(isCheckBuilt(n)) << n;
}

}  // namespace
}  // namespace lhp::checker
