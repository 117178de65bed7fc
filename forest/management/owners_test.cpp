// Owners: the published vocabulary, the record's rules, owner and forester look-ups, forester texts and stand names.

#include "forest/management/owners.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "forest/base/element_files.h"
#include "forest/forest_classes.h"
#include "forest/base/property_vocabulary_test.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// ---- vocabulary ----------------------------------------------------------------------

// "Name:K:access:stored" as in the plan-tree vocabulary test.
struct ClassVocabulary {
  const ClassInfo* cls;
  const char* parent;
  // Only the properties a class adds itself, in registration order. "MAJ_KOD_C0:S:rw:-" is a text
  // that can be read and written but is not stored.
  std::vector<const char*> props;
};

using forest_test::DescribeProperty;

TEST(OwnersVocabularyTest, EveryClassPublishesItsListInOrder) {
  RegisterForestClasses();
  const std::vector<ClassVocabulary> classes = {
      {&Tmajetky::staticClass(),
       "TObecnyLesniPrvek",
       {"MAJ_KOD_C:S:rw:s",       "MAJ_KOD_C0:S:rw:-",     "KU_KOD_C:S:rw:s",       "MAJ_NAZ_C:S:rw:s",
        "MAJ_NAZ_C_DBF:S:rw:-",   "MAJ_DRUH_C:S:rw:s",     "OLH_C:S:rw:s",          "LV_C:S:rw:s",
        "PARCIS_C:S:rw:s",        "PARPOD_C:S:rw:s",       "PARDIL_C:S:rw:s",       "PARVYM_C:S:rw:s",
        "DRUH_POZ_C:S:rw:s",      "PUPFL_C:S:rw:s",        "TEZB_VYP_C:I:rw:s",     "TEZB_MAX_C:I:rw:s",
        "LesniPoz_C:D:rw:s",      "JinePoz_C:D:rw:s",      "RodneCis_C:S:rw:s",     "JmePrijm_C:S:rw:s",
        "ICO_C:S:rw:s",           "ObchodJm_C:S:rw:s",     "Zastupce_C:S:rw:s",     "PSC_C:I:rw:s",
        "AdrObec_C:S:rw:s",       "AdrUlice_C:S:rw:s",     "AdrCDomu_C:S:rw:s",     "Obec_C:S:rw:s",
        "OSTATNI_C:S:rw:s",       "KOD_C:I:rw:s",          "DOPLKOD_C:I:rw:s",      "CISJEDN_C:S:rw:s",
        "DATVYDANI_C:S:rw:s",     "UZIVATEL_C:S:rw:s",     "ZADATEL_C:S:rw:s",      "CISORG_C:S:rw:s",
        "ODB_SPR_C:S:rw:s",       "NAJDATE_C:S:rw:s",      "NAJPLAT_C:S:rw:s",      "CJ_ROZHOD_C:S:rw:s",
        "NAHRADA_C:S:rw:s",       "POZN_C:S:rw:s",         "UZIV_C:S:rw:s",         "DOHODA_C:S:rw:s",
        "CjOU_C:S:rw:s",          "LES_URAD_nazev_C1:S:rw:s", "JmePrijmZpln_C:S:rw:s", "PSCZpln_C:S:rw:s",
        "EMailZpln_C:S:rw:s",     "ObecZpln_C:S:rw:s",     "TelefonZpln_C:S:rw:s",  "UliceZpln_C:S:rw:s",
        "CDomuZpln_C:S:rw:s",     "FaxZpln_C:S:rw:s",      "VPred_C:S:rw:s",        "DnePred_C:S:rw:s",
        "PrilohyPred_C:S:rw:s",   "ZastOU_C:S:rw:s",       "TEZB_VYCH_C:I:rw:s",    "ZAS_CEL_C:I:rw:s",
        "PSC_txt_C:S:rw:s",       "PoznamkaDoMapy_C:S:rw:s", "NamePorostu:S:r:-",   "OLH1_C:S:rw:s",
        "NamePorostuOLH1:S:rw:-", "OLH2_C:S:rw:s",         "NamePorostuOLH2:S:rw:-", "OLH3_C:S:rw:s",
        "NamePorostuOLH3:S:rw:-"}},
      {&TmajetkyMN::staticClass(), "TLesniMnozina", {"TridenoPodle:S:rw:s"}},
      {&TMajPoPorostech::staticClass(),
       "TObecnyLesniPrvek",
       {"MAJ_DRUH:I:rw:s", "MAJ_KOD:I:rw:s", "ODD:I:rw:s", "DIL:S:rw:s", "POR:S:rw:s", "PSK:S:rw:s", "JP:I:rw:s",
        "KU_KOD:I:rw:s", "ODD_DIL_POR:S:r:-", "OLH:S:rw:s"}},
      {&TMajPoPorostechMN::staticClass(), "TLesniMnozina", {}},
      {&TTransforDleMajitele::staticClass(),
       "TObecnyLesniPrvek",
       {"ODD:I:rw:s", "DIL:S:rw:s", "POR:S:rw:s", "PSK:S:rw:s", "MAJ_DRUH:I:rw:s", "MAJ_KOD:I:rw:s",
        "Zmena_nazev:S:rw:s"}},
      {&TTransforDleMajiteleMN::staticClass(), "TLesniMnozina", {}},
  };
  for (const ClassVocabulary& c : classes) {
    // The classes share the checks below, so the class name is added to any failure message.
    SCOPED_TRACE(c.cls->name());
    // Fatal on purpose, because the following lines read through the parent.
    ASSERT_NE(c.cls->parent(), nullptr);
    EXPECT_EQ(c.cls->parent()->name(), c.parent);
    EXPECT_TRUE(c.cls->canCreate());
    std::vector<std::string> own, expected(c.props.begin(), c.props.end());
    // Inherited properties take the first indexes, so a class's own begin at the parent's count.
    for (int i = c.cls->parent()->propertyCount(); i < c.cls->propertyCount(); ++i) {
      own.push_back(DescribeProperty(*c.cls->property(i)));
    }
    // Comparing whole vectors shows a missing, an added and a reordered property alike.
    EXPECT_EQ(own, expected);
  }
}

// The element class and name prefix are set by InitForestSet in each set's constructor, so empty
// sets are enough here.
TEST(OwnersVocabularyTest, SetsCarryTheirElementClassAndPrefix) {
  TmajetkyMN owners;
  TMajPoPorostechMN stands;
  TTransforDleMajiteleMN rows;
  EXPECT_EQ(owners.ElementClass().name(), "Tmajetky");
  EXPECT_EQ(owners.PredponaName(), "CiMaj");
  EXPECT_EQ(stands.ElementClass().name(), "TMajPoPorostech");
  EXPECT_EQ(stands.PredponaName(), "MajPoPor");
  EXPECT_EQ(rows.ElementClass().name(), "TTransforDleMajitele");
  EXPECT_EQ(rows.PredponaName(), "Transf");
}

// ---- the owner record ------------------------------------------------------------------

TEST(OwnerRecordTest, NewRecordAndCodeRules) {
  Tmajetky m;
  EXPECT_EQ(m.ReadPropertyAsText("MAJ_KOD_C"), "99999");
  EXPECT_EQ(m.ReadPropertyAsText("MAJ_DRUH_C"), "0");
  // Five characters, so five zeros go in front.
  EXPECT_EQ(m.ReadPropertyAsText("MAJ_KOD_C0"), "0000099999");
  // Eleven characters, one more than the padded width: the next line expects the code back whole,
  // not cut to ten.
  m.WritePropertyAsText("MAJ_KOD_C", "12345678901");
  EXPECT_EQ(m.ReadPropertyAsText("MAJ_KOD_C0"), "12345678901");
  // The derived property accepts a write and ignores it, so the code expected below is the earlier
  // one.
  m.WritePropertyAsText("MAJ_KOD_C0", "7");
  EXPECT_EQ(m.ReadPropertyAsText("MAJ_KOD_C"), "12345678901");
  // One stored value under two names.
  m.WritePropertyAsText("ODB_SPR_C", "OLH9");
  EXPECT_EQ(m.ReadPropertyAsText("OLH_C"), "OLH9");
}

TEST(OwnerRecordTest, DbfNameIsConvertedLetterByLetter) {
  // The literal below is split before "da", because a hex escape takes in all hex digits that
  // follow it and would swallow both letters.
  Tmajetky m;
  // Only the letters of the table change; other bytes stay.
  m.WritePropertyAsText("MAJ_NAZ_C_DBF", "\xE0" "ura\xE7 \xC5" "da 9");
  EXPECT_EQ(m.MAJ_NAZ_C(), "Ďurač Áda 9");
  // The bytes written are not kept; this property reads the converted name.
  EXPECT_EQ(m.ReadPropertyAsText("MAJ_NAZ_C_DBF"), "Ďurač Áda 9");
}

TEST(OwnerRecordTest, AreasReadRoundedToFourDecimalsHalvesToEven) {
  struct Case {
    double stored;
    double read;
  };
  // The halves show the rule: 0.12345 becomes 1234.5 and goes down to the even 1234, 0.00035
  // becomes 3.5 and goes up to 4, and 0.00025 becomes 2.5 and goes down to 2.
  const Case cases[] = {{1.23456, 1.2346}, {0.12345, 0.1234}, {0.00035, 0.0004}, {0.00025, 0.0002}, {-2.5, -2.5}};
  // Going through the property objects passes plain doubles, with no conversion to text that could
  // round a value first.
  const PropInfo* lesni = Tmajetky::staticClass().find("LesniPoz_C");
  const PropInfo* jine = Tmajetky::staticClass().find("JinePoz_C");
  ASSERT_TRUE(lesni && jine);
  for (const Case& c : cases) {
    Tmajetky m;
    lesni->setFloat(m, c.stored);
    jine->setFloat(m, c.stored);
    EXPECT_DOUBLE_EQ(lesni->getFloat(m), c.read) << c.stored;
    EXPECT_DOUBLE_EQ(jine->getFloat(m), c.read) << c.stored;
  }
}

TEST(OwnerRecordTest, PostalCodeText) {
  struct Case {
    const char* written;
    std::int32_t psc;
    const char* read;
  };
  // The text is kept whole while the number takes only the digits before the first "@". The empty
  // text falls back to the number 0, which reads as "".
  const Case cases[] = {
      {"602 00", 60200, "602 00"},
      {"123 45@Brno", 12345, "123 45@Brno"},
      {"@99", 0, "@99"},
      {"abc", 0, "abc"},
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    // A fresh record for each case, so neither the number nor the text of the case before can show
    // through.
    Tmajetky m;
    m.WritePropertyAsText("PSC_txt_C", c.written);
    EXPECT_EQ(m.PSC_C(), c.psc) << c.written;
    EXPECT_EQ(m.ReadPropertyAsText("PSC_txt_C"), c.read) << c.written;
  }
  // Without a stored text the number is the text.
  Tmajetky m;
  // Sets only the number; the stored text stays empty, so the reading falls back to it.
  m.WritePropertyAsInteger("PSC_C", 70030);
  EXPECT_EQ(m.ReadPropertyAsText("PSC_txt_C"), "70030");
}

// ---- look-ups --------------------------------------------------------------------------

Tmajetky* addOwner(TmajetkyMN& set, const std::string& druh, const std::string& kod, const std::string& olh) {
  // The element name is only a label here: NajdiMajetek compares MAJ_DRUH_C and MAJ_KOD_C, which
  // are set below.
  set.SetNovyPrvekVzdy(druh + "/" + kod);
  // The element just added is the set's current one. The set keeps it, so callers must not delete
  // the returned pointer.
  auto* m = As<Tmajetky>(set.AktualniPrvek());
  m->SetMAJ_DRUH_C(druh);
  m->SetMAJ_KOD_C(kod);
  m->SetOLH_C(olh);
  return m;
}

TMajPoPorostech* addStand(Tmajetky& owner, std::int32_t odd, const std::string& dil, const std::string& por,
                          const std::string& psk) {
  // The first stand added to an owner also creates its main list. Forester lists are not touched;
  // tests fill those themselves.
  TMajPoPorostechMN* list = owner.MajPoPorostechMN();
  list->SetNovyPrvekVzdy(std::to_string(odd) + dil + por + psk);
  auto* s = As<TMajPoPorostech>(list->AktualniPrvek());
  s->SetODD(odd);
  s->SetDIL(dil);
  s->SetPOR(por);
  // Goes through the setter that removes blanks, so a padded group is stored without them.
  s->SetPSK(psk);
  return s;
}

TEST(OwnerLookupTest, NajdiMajetekComparesTrimmedTextsAndTakesTheLast) {
  TmajetkyMN set;
  Tmajetky* first = addOwner(set, "1", "7", "a");
  // The padded kind matches "1" after trimming, but the code "07" stays different from "7".
  Tmajetky* padded = addOwner(set, " 1 ", "07", "b");
  Tmajetky* later = addOwner(set, "1", " 7", "c");
  struct Case {
    const char* druh;
    const char* kod;
    Tmajetky* found;
  };
  // "1"/"7" fits both the first and the third record, and the third is expected. "07" finds only
  // the padded record, so codes are compared as texts and not as numbers.
  const Case cases[] = {
      {"1", "7", later}, {" 1", "7 ", later}, {"1", "07", padded}, {"2", "7", nullptr}, {"1", "8", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.NajdiMajetek(c.druh, c.kod), c.found) << c.druh << "/" << c.kod;
  }
  // Makes sure the expected record really is a different one from the first match.
  EXPECT_NE(first, later);
}

TEST(OwnerLookupTest, ForesterOfAStandIsTheLastListHoldingIt) {
  TmajetkyMN set;
  Tmajetky* owner = addOwner(set, "1", "100", "OLH0");
  owner->SetOLHn_C(1, "OLH1");
  owner->SetOLHn_C(2, "OLH2");
  owner->SetOLHn_C(3, "OLH3");
  // Goes into lists 1 and 3 below, so that two forester lists compete for one stand.
  TMajPoPorostech* in13 = addStand(*owner, 12, "A", "b", "");
  TMajPoPorostech* in2 = addStand(*owner, 12, "A", "", "1");
  addStand(*owner, 12, "B", "a", "");
  // The lists are filled directly, because SetNamePorostuOLH would take the stand out of the other
  // lists and it could never be in two.
  owner->ZajistiMajPoPorostechOLHMN(1)->SetNextElement(in13);
  owner->ZajistiMajPoPorostechOLHMN(3)->SetNextElement(in13);
  owner->ZajistiMajPoPorostechOLHMN(2)->SetNextElement(in2);
  struct Case {
    std::int32_t kod;
    std::int32_t odd;
    const char* dil;
    const char* por;
    const char* psk;
    const char* olh;
  };
  // The owner's own forester "OLH0" is expected whenever the owner exists but no forester list
  // holds the stand, even when the stand itself is unknown.
  const Case cases[] = {
      {100, 12, "A", "b", "", "OLH3"},    // lists 1 and 3: the last one
      {100, 12, "A", "", " 1 ", "OLH2"},  // stand groups compared without blanks
      {100, 12, "B", "a", "", "OLH0"},    // only in the main list: the owner's own
      {100, 12, "a", "b", "", "OLH0"},    // DIL compared exactly
      {200, 12, "A", "b", "", ""},        // no such owner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(set.OLHPorostu(1, c.kod, c.odd, c.dil, c.por, c.psk), c.olh) << c.dil << c.por << c.psk;
  }
  // OLHPorostu relies on this answer when a forester list does not exist.
  EXPECT_EQ(NajdiPorost(nullptr, 12, "A", "b", ""), nullptr);
}

TEST(OwnerLookupTest, NamePorostuListsUpToOneHundredStands) {
  Tmajetky owner;
  // Neither list exists yet, and the two texts differ: " " for the main list, "" for a forester
  // list.
  EXPECT_EQ(owner.NamePorostu(), " ");
  EXPECT_EQ(owner.NamePorostuOLH(1), "");
  TMajPoPorostech* s = addStand(owner, 3, "B", "", "12");
  // The area number follows the group directly, so this stand reads "3B124" below.
  s->SetJP(4);
  addStand(owner, 12, "A", "b", "");
  EXPECT_EQ(owner.NamePorostu(), " 3B124 12Ab");
  // Adds 98 stands, for i from 2 to 99, to the two already there: exactly the largest number still
  // listed.
  for (int i = 2; i < 100; ++i) addStand(owner, 100 + i, "A", "a", "");
  EXPECT_EQ(owner.MajPoPorostechMN()->Count(), 100);
  EXPECT_NE(owner.NamePorostu(), "příliš mnoho");
  // " 199Aa" has six characters; finding it six before the end shows that the last stand is listed
  // and that no blank follows it.
  EXPECT_EQ(owner.NamePorostu().rfind(" 199Aa"), owner.NamePorostu().size() - 6);
  // The 101st stand is the first one over the limit.
  addStand(owner, 300, "A", "a", "");
  EXPECT_EQ(owner.ReadPropertyAsText("NamePorostu"), "příliš mnoho");
}

TEST(OwnerLookupTest, OwnersStandNormalisesItsGroup) {
  TMajPoPorostech s;
  // Blanks go from the inside too, not only from the ends: " 1 a " becomes "1a".
  s.WritePropertyAsText("PSK", " 1 a ");
  EXPECT_EQ(s.PSK(), "1a");
  s.SetODD(7);
  s.SetDIL("C");
  EXPECT_EQ(s.ODD_DIL_POR(), "7C1a");
}

// ---- forester texts ----------------------------------------------------------------------

class ForesterTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The main list holds 12A1, 12A2 and 2A1 in this order. The name "2A1" is also the end of
    // "12A1", which a plain text search would confuse.
    a1 = addStand(owner, 12, "A", "", "1");
    a2 = addStand(owner, 12, "A", "", "2");
    addStand(owner, 2, "A", "", "1");
  }
  std::vector<std::string> lists() const {
    // "" stands for a list that does not exist, " " for one that exists and is empty.
    return {owner.NamePorostuOLH(1), owner.NamePorostuOLH(2), owner.NamePorostuOLH(3)};
  }
  // Collects the messages in place of showing them, so a refused edit can be checked by its text.
  ScopedRecordingUi ui;
  Tmajetky owner;
  TMajPoPorostech* a1 = nullptr;
  TMajPoPorostech* a2 = nullptr;
};

TEST_F(ForesterTextTest, WritingAStandMovesItFromTheOtherForesters) {
  // The start: list 2 holds 12A1, and lists 1 and 3 both hold 12A2, so the edit has two places to
  // remove it from.
  owner.ZajistiMajPoPorostechOLHMN(2)->SetNextElement(a1);
  owner.ZajistiMajPoPorostechOLHMN(1)->SetNextElement(a2);
  owner.ZajistiMajPoPorostechOLHMN(3)->SetNextElement(a2);
  ASSERT_EQ(owner.ReadPropertyAsText("NamePorostuOLH2"), " 12A1");
  // 12A1 has to be repeated, since leaving it out would count as dropping it. Only 12A2 is new to
  // the list.
  owner.WritePropertyAsText("NamePorostuOLH2", "12A1 12A2");
  // The emptied lists stay in place and read " " rather than "".
  EXPECT_EQ(lists(), (std::vector<std::string>{" ", " 12A1 12A2", " "}));
  EXPECT_TRUE(ui.ui.messages.empty());
  // The very elements of the main list, which keeps them all.
  EXPECT_EQ(owner.MajPoPorostechOLHMN(2)->GetElement(1), a2);
  // Taking 12A2 out of lists 1 and 3 must not take it out of the main list, where it keeps its
  // position.
  EXPECT_EQ(owner.MajPoPorostechMN()->Count(), 3);
  EXPECT_EQ(owner.MajPoPorostechMN()->IndexOf(a2), 1);
}

TEST_F(ForesterTextTest, AStandCannotBeDroppedEvenWhenItsNameIsInsideAnother) {
  const std::string removal =
      "V porostech OLH nelze mazat, pokud chcete ubrat porost, zapište jej k novému OLH. Oddělujte mezerou.";
  owner.WritePropertyAsText("NamePorostuOLH1", "2A1 12A1");
  ASSERT_EQ(owner.NamePorostuOLH(1), " 2A1 12A1");
  // In the first text "2A1" still occurs inside "12A1", yet it counts as dropped. The last text
  // drops 2A1 while adding 12A2, and the addition must be refused with it.
  const char* drops[] = {"12A1", "2A1", "12A1 12A2"};
  for (const char* text : drops) {
    ui.ui.messages.clear();
    owner.WritePropertyAsText("NamePorostuOLH1", text);
    EXPECT_EQ(ui.ui.messages, std::vector<std::string>{removal}) << text;
    EXPECT_EQ(owner.NamePorostuOLH(1), " 2A1 12A1") << text;
    // List 2 was created empty by the first write; a refused edit must not put 12A2 or anything
    // else there.
    EXPECT_EQ(owner.NamePorostuOLH(2), " ") << text;
  }
  // The same names in another order and with more blanks drop nothing.
  ui.ui.messages.clear();
  // The text differs from the stored one, so the edit runs in full. Both stands are found in the
  // list already, and their old order stays.
  owner.WritePropertyAsText("NamePorostuOLH1", "  12A1   2A1  ");
  EXPECT_TRUE(ui.ui.messages.empty());
  EXPECT_EQ(owner.NamePorostuOLH(1), " 2A1 12A1");
}

TEST_F(ForesterTextTest, AMalformedNameStopsTheEditBeforeAnythingIsAdded) {
  // The good name comes first, so this shows that 12A2 is not added before the bad name is
  // reached.
  owner.WritePropertyAsText("NamePorostuOLH1", "12A2 12a1");
  EXPECT_EQ(ui.ui.messages,
            std::vector<std::string>{"Chyba při vkládání porostu u OLH1:\"Jmeno porostu nebo porostni skupiny "
                                     "\"12a1\" musí být označení dílce velkým písmenem.\""});
  // "" three times: the refused edit did not even create the lists.
  EXPECT_EQ(lists(), (std::vector<std::string>{"", "", ""}));
  ui.ui.messages.clear();
  // Has a compartment and a sub-compartment but neither a stand nor a group, so a different check
  // stops it.
  owner.WritePropertyAsText("NamePorostuOLH3", "12A");
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Chyba při vkládání porostu u OLH3:\"V \"12A\" musí být jméno "
                                                     "porostu nebo porostni skupiny.\""});
}

TEST_F(ForesterTextTest, AStandOfAnotherOwnerIsReportedAndTheRestAdded) {
  // "12A9" is well formed but not in the main list. It comes first, which shows that the edit goes
  // on after the message.
  owner.WritePropertyAsText("NamePorostuOLH3", "12A9 12A2");
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{" Porost \"12A9\" nepatří majiteli."});
  // The other two lists now exist, empty.
  EXPECT_EQ(lists(), (std::vector<std::string>{" ", " ", " 12A2"}));
  // Unchanged text: nothing happens at all.
  ui.ui.messages.clear();
  // The leading blank makes the text equal to what the list reads, so the edit returns at its
  // first comparison.
  owner.WritePropertyAsText("NamePorostuOLH3", " 12A2");
  EXPECT_TRUE(ui.ui.messages.empty());
}

// ---- stand names -----------------------------------------------------------------------------

TEST(StandNameTest, RozlozJmenoPorostu) {
  struct Case {
    const char* name;
    const char* odd;
    std::int32_t oddValue;
    const char* dil;
    const char* por;
    const char* psk;
  };
  // Splitting judges nothing: a small "a" is accepted as sub-compartment and "12Ab3" yields both a
  // stand and a group. "A1" has no digits, so "A" becomes the sub-compartment. "7ČŘ" checks that
  // two-byte letters are not cut in half.
  const Case cases[] = {
      {"12a1", "12", 12, "a", "", "1"},   {"12Ab", "12", 12, "A", "b", ""}, {"12Ab3", "12", 12, "A", "b", "3"},
      {"12", "12", 12, "", "", ""},       {"A1", "", 0, "A", "", "1"},      {"", "", 0, "", "", ""},
      {"7Č1a", "7", 7, "Č", "", "1a"},    {"7ČŘ", "7", 7, "Č", "Ř", ""},
  };
  for (const Case& c : cases) {
    JmenoPorostu p = RozlozJmenoPorostu(c.name);
    EXPECT_EQ(p.oddText, c.odd) << c.name;
    EXPECT_EQ(p.ODD, c.oddValue) << c.name;
    EXPECT_EQ(p.DIL, c.dil) << c.name;
    EXPECT_EQ(p.POR, c.por) << c.name;
    EXPECT_EQ(p.PSK, c.psk) << c.name;
  }
}

TEST(StandNameTest, KontrolaJmenaPorostu) {
  struct Case {
    const char* name;
    const char* error;
    const char* psk;  // after a passing check
  };
  // Good groups come back as three characters: "1" as " 1 ", "1a" as " 1a", "12" as "12 ", and the
  // capital in "1A" is lowered. Bad names expect the exact message, including its blanks.
  const Case cases[] = {
      {"12A1", "", " 1 "},
      {"12A1a", "", " 1a"},
      {"12A12", "", "12 "},
      {"12Ab", "", ""},
      {"A1", "Jmeno porostu nebo porostni skupiny \"A1\" musí obsahovat císlo oddělení.", nullptr},
      {"12", "Jmeno porostu nebo porostni skupiny \"12\" musí obsahovat označení dílce.", nullptr},
      {"12a1", "Jmeno porostu nebo porostni skupiny \"12a1\" musí být označení dílce velkým písmenem.", nullptr},
      {"12A", "V \"12A\" musí být jméno porostu nebo porostni skupiny.", nullptr},
      // The group is named in its own quotes.
      {"12Ab1",
       "V \"12Ab1\" je jméno porostu \"b\" a zaroveň jméno por.skupiny \"1\" "
       "Může být uvedeno buď jedno nebo druhé.",
       nullptr},
      {"12A1A", "", " 1a"},
      {"12A1ab", "V \"12A1ab\" je jméno porostní skupiny  \"1ab\" uvedeno chybně. ", nullptr},
      {"12A123", "V \"12A123\" je jméno porostní skupiny  \"123\" uvedeno chybně. ", nullptr},
  };
  for (const Case& c : cases) {
    JmenoPorostu p;
    std::string error;
    bool ok = KontrolaJmenaPorostu(c.name, p, error);
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.name;
    // Rows that fail have no expected group, so there only the message and the answer are
    // compared.
    if (c.psk) {
      EXPECT_EQ(p.PSK, c.psk) << c.name;
    }
  }
}

// ---- transformation rows -----------------------------------------------------------------------

TEST(TransformationRowTest, ChangeKindByName) {
  ScopedRecordingUi ui;
  TTransforDleMajitele row;
  // A new row starts as unchanged.
  EXPECT_EQ(row.ReadPropertyAsText("Zmena_nazev"), "nezmenilse");
  struct Case {
    const char* written;
    const char* read;
  };
  // One row goes through all the cases, so their order matters: "XYZ" must leave the "BudeSmazan"
  // set just before it.
  const Case cases[] = {{"BYLNOVEZAVEDEN", "bylNoveZaveden"}, {"budesmazan", "BudeSmazan"},
                        {"XYZ", "BudeSmazan"},                  {"NezmenilSe", "nezmenilse"}};
  for (const Case& c : cases) {
    row.WritePropertyAsText("Zmena_nazev", c.written);
    EXPECT_EQ(row.ReadPropertyAsText("Zmena_nazev"), c.read) << c.written;
  }
  // Exactly one message in total, so the known texts were accepted silently in any letter case.
  // The unknown text is quoted in small letters.
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Neznám typZmeny =\"xyz\""});
}

}  // namespace
}  // namespace lhp

namespace lhp {
namespace {

namespace fs = std::filesystem;

// Owners travel in the framework's element files (the code-list files of a
// plan): a saved set loads back with every stored value and every stand list.
TEST(OwnerFileTest, OwnersWithTheirStandListsRoundTrip) {
  RegisterForestClasses();
  ScopedRecordingUi ui;
  // The process number keeps test runs going on at the same time out of each other's directory.
  fs::path dir = fs::temp_directory_path() / ("lhp-owners-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  TmajetkyMN set;
  Tmajetky* owner = addOwner(set, "1", "100", "OLH0");
  owner->SetOLHn_C(2, "OLH2");
  owner->WritePropertyAsText("MAJ_NAZ_C", "Obec Horní Rožínka");
  // Has more decimals than the getter gives: both sides of the comparison below read it rounded,
  // as 12.3457.
  owner->WritePropertyAsText("LesniPoz_C", "12.345678");
  TMajPoPorostech* stand = addStand(*owner, 12, "A", "b", "");
  addStand(*owner, 12, "B", "", "1");
  // The stand now belongs to the main list and to forester list 2, so the file has to carry an
  // element that two lists share.
  owner->ZajistiMajPoPorostechOLHMN(2)->SetNextElement(stand);
  // An owner without any stand list, to cover that case in the file as well.
  addOwner(set, "2", "7", "");

  const std::string file = (dir / "Majetky.GMX").string();
  ASSERT_TRUE(UlozDoBloku(&set, file, 0).ok);
  // root owns everything that was loaded; back and the pointers taken from it are valid only as
  // long as root lives.
  std::unique_ptr<TOwnerEntity> root(NactiPrvekZeSouboru(file, true));
  auto* back = As<TmajetkyMN>(root.get());
  ASSERT_NE(back, nullptr);
  // Fatal, because the loop below takes elements from both sets by the same index.
  ASSERT_EQ(back->Count(), set.Count());
  for (int i = 0; i < set.Count(); ++i) {
    TElement* a = set.GetElement(i);
    TElement* b = back->GetElement(i);
    EXPECT_EQ(b->Name(), a->Name());
    // Runs over the unstored properties too. NamePorostu and the forester texts are rebuilt from
    // the loaded lists, so this compares the lists' contents as well.
    for (int p = 0; p < PropertyCountOf(a); ++p) {
      EXPECT_EQ(ReadPropAsTextByIndex(b, p), ReadPropAsTextByIndex(a, p)) << a->Name() << "." << PropNameAt(a, p);
    }
  }
  Tmajetky* owner2 = back->NajdiMajetek("1", "100");
  ASSERT_NE(owner2, nullptr);
  // Two stands show that the main list was found and not forester list 2, which holds only one.
  EXPECT_EQ(owner2->MajPoPorostechMN()->Count(), 2);
  // Works only if the forester list came back under its own name and with its stand; the stand in
  // the next line is in the main list alone and gets the owner's own forester.
  EXPECT_EQ(back->OLHPorostu(1, 100, 12, "A", "b", ""), "OLH2");
  EXPECT_EQ(back->OLHPorostu(1, 100, 12, "B", "", "1"), "OLH0");
  // Neither saving nor loading may raise a message, as the edit checks would if the forester texts
  // were written on load.
  EXPECT_TRUE(ui.ui.messages.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace lhp
