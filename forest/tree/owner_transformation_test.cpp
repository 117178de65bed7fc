// Owner transformation of a loaded compartment: stand and stand-group rows, failures, foresters, free letters.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "forest/management/code_list_container.h"
#include "forest/forest_classes.h"
#include "forest/base/forest_messages.h"
#include "forest/management/owners.h"
#include "forest/base/plan_data_sources.h"
#include "forest/management/forest_unit_double.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// A forest unit with compartment 12, sub-compartment A and, when asked, the
// code-list container holding the owner set (as the real container does,
// among its other sets).
class TransformationTest : public ::testing::Test {
 protected:
  // The tree is built top down because each add makes its element the set's current one, which the
  // next call then reads. The classes are registered before the first object is made. lhc, odd and
  // dil point into the tree under unit, and the fixture deletes none of them.
  void SetUp() override {
    RegisterForestClasses();
    lhc = new TLHC();
    unit.SetNextElement(lhc);
    lhc->OddeleniMN()->SetNovyPrvek("12");
    odd = lhc->Oddeleni();
    // The key "12" names the element in its set; the number set here is what the ODD of a row is
    // compared with.
    odd->SetODD(12);
    dil = addDilec("A");
  }

  TDilec* addDilec(const std::string& key) {
    odd->DilecMN()->SetNovyPrvek(key);
    TDilec* d = odd->DilecMN()->Dilec();
    d->SetDIL(key);
    return d;
  }
  // Porost() answers the set's current element, so it has to be read right after the add. The
  // stand starts without groups, and druh with kod together form the owner that the rows are
  // compared with.
  TPorost* addStand(TDilec* d, const std::string& por, std::int32_t druh, std::int32_t kod) {
    d->PorostMN()->SetNovyPrvekVzdy(por);
    TPorost* p = d->PorostMN()->Porost();
    p->SetPOR(por);
    p->SetMAJ_DRUH(druh);
    p->SetMAJ_KOD(kod);
    return p;
  }
  // SetPSK normalises the name, so a group added as "2" reads back as " 2 ". The expectations on
  // groupsOf use that padded form.
  TPorostniSkupina* addGroup(TPorost* p, const std::string& psk) {
    p->PorostniSkupinaMN()->SetNovyPrvekVzdy(psk);
    TPorostniSkupina* g = p->PorostniSkupina();
    g->SetPSK(psk);
    return g;
  }
  // Fetched on first use and then cached. A test that calls neither this nor addOwner leaves the
  // container alone, which WithoutAContainerEachStandIsReported depends on.
  TmajetkyMN* owners() {
    if (!owners_) owners_ = As<TCiselGremo>(unit.CiselGremo())->majetkyMN();
    return owners_;
  }
  // Owner records hold their codes as text while stands hold numbers: "1" and "100" here answer to
  // MAJ_DRUH 1 and MAJ_KOD 100 of a stand. olh is the steward the forester pass takes over.
  void addOwner(const std::string& druh, const std::string& kod, const std::string& olh) {
    owners()->SetNovyPrvekVzdy(druh + "/" + kod);
    auto* m = As<Tmajetky>(owners()->AktualniPrvek());
    m->SetMAJ_DRUH_C(druh);
    m->SetMAJ_KOD_C(kod);
    m->SetOLH_C(olh);
  }
  // A row with por and a blank psk changes the owner of a whole stand. A row with psk and a blank
  // por moves a group, which is looked for in all stands of the sub-compartment. The key is the
  // count before the add, so keys stay distinct as long as no row is removed. The parameter odd
  // hides the fixture's member of that name.
  TTransforDleMajitele* addRow(std::int32_t odd, const std::string& dil, const std::string& por,
                               const std::string& psk, std::int32_t druh, std::int32_t kod) {
    rows.SetNovyPrvekVzdy(std::to_string(rows.Count()));
    auto* r = As<TTransforDleMajitele>(rows.AktualniPrvek());
    r->SetODD(odd);
    r->SetDIL(dil);
    r->SetPOR(por);
    r->SetPSK(psk);
    r->SetMAJ_DRUH(druh);
    r->SetMAJ_KOD(kod);
    return r;
  }
  static std::vector<std::string> groupsOf(TPorost* p) {
    std::vector<std::string> out;
    for (int i = 0; i < p->PorostniSkupinaMN()->Count(); ++i) out.push_back(p->PorostniSkupinaPodlePoradi(i)->PSK());
    return out;
  }
  std::vector<std::string> standsOf(TDilec* d) const {
    std::vector<std::string> out;
    for (int i = 0; i < d->PorostMN()->Count(); ++i) out.push_back(d->PorostPodlePoradi(i)->POR());
    return out;
  }

  ScopedRecordingUi ui;
  // Reports of the forester pass, kept apart from the message boxes.
  ScopedForestMessages reports;
  // Must stay above rows, whose initialiser reads it: members are initialised in the order of
  // their declaration.
  TLesniCelekDouble unit;
  // The plan's list as the forest unit keeps it.
  TLesniMnozina& rows = *unit.TransforDleMajiteleMN();
  TLHC* lhc = nullptr;
  TOddeleni* odd = nullptr;
  TDilec* dil = nullptr;

 private:
  TmajetkyMN* owners_ = nullptr;
};

// The row asks for owner 1/200 and no stand has that owner, so a new stand is made under the first
// free letter, "b", and group 2 moves there. Group 1 stays in "a" with owner 1/100.
TEST_F(TransformationTest, AGroupGoesToANewStandThatTakesOverTheStandValues) {
  TPorost* a = addStand(dil, "a", 1, 100);
  addGroup(a, "1");
  TPorostniSkupina* g2 = addGroup(a, "2");
  g2->EtazMN()->SetNovyPrvek("1");
  a->WritePropertyAsText("PAS_OHR", "P");
  a->WritePropertyAsInteger("KAT_SPEC", 3);
  a->WritePropertyAsText("SDR_POR", "S1");
  a->WritePropertyAsText("DRUH_POZ", "10");
  // This value must not survive: the forester pass replaces it with "11" on "a" and "22" on "b".
  // That is why OLH_98 is missing from the list of properties compared between the two stands
  // below.
  a->WritePropertyAsText("OLH_98", "7");
  a->WritePropertyAsInteger("DRUH_UZIV_ST", 2);
  a->WritePropertyAsText("TER_SK_POR_ST", "T");
  a->WritePropertyAsText("ORG_UROVEN1", "5");
  a->WritePropertyAsText("ORG_UROVEN2", "6");
  a->POR_TEXT() = {"first", "second"};
  a->Kategorie1MN()->SetNovaKategorieVcetnePrekryvu("32a/10");
  a->ZvlStMN()->SetNovaZvlStVcetnePrekryvu("1/5");
  addOwner("1", "100", "11");
  addOwner("1", "200", "22");
  addRow(12, "A", "", "2", 1, 200);
  WeakRef<TPorostniSkupina> moved(g2);

  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_FALSE(odd->TransforDleMajiteleSelhala());
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{});

  ASSERT_EQ(standsOf(dil), (std::vector<std::string>{"a", "b"}));
  TPorost* b = dil->PorostPodlePoradi(1);
  EXPECT_EQ(b->MAJ_DRUH(), 1);
  EXPECT_EQ(b->MAJ_KOD(), 200);
  EXPECT_EQ(groupsOf(a), (std::vector<std::string>{" 1 "}));
  EXPECT_EQ(groupsOf(b), (std::vector<std::string>{" 2 "}));
  // The same group, with its layer, owned by the new stand alone.
  ASSERT_EQ(moved.get(), g2);
  EXPECT_EQ(g2->OwnersCount(), 1);
  EXPECT_EQ(g2->OwnerPorost(), b);
  EXPECT_EQ(g2->EtazMN()->Count(), 1);
  EXPECT_EQ(g2->MAJ_KOD(), 200);

  for (const char* name : {"PAS_OHR", "KAT_SPEC", "SDR_POR", "DRUH_POZ", "DRUH_UZIV_ST", "TER_SK_POR_ST",
                           "ORG_UROVEN1", "ORG_UROVEN2", "POR_TEXT_Vse"}) {
    EXPECT_EQ(b->ReadPropertyAsText(name), a->ReadPropertyAsText(name)) << name;
  }
  EXPECT_EQ(b->Kategorie1MN()->KategorieVcetnePrekryvu(), "32a/10");
  EXPECT_EQ(b->ZvlStMN()->ZvlStVcetnePrekryvu(), "1/5");
  // The forester pass: every stand's steward from its owner.
  EXPECT_EQ(a->ReadPropertyAsText("OLH_98"), "11");
  EXPECT_EQ(b->ReadPropertyAsText("OLH_98"), "22");
  // The first stand is current, the sub-compartment's own list is gone.
  EXPECT_EQ(dil->Porost(), a);
  // During the run the sub-compartment holds a list of its own rows, which a successful run
  // removes. The plan's list is left as it was, still with its one row.
  EXPECT_EQ(dil->FindElementByClass(TTransforDleMajiteleMN::staticClass()), nullptr);
  EXPECT_EQ(rows.Count(), 1);
}

// Stand "c" already has owner 1/200, so no new letter is used and the group is appended after " 3
// ". Stand "a" is left empty and is freed, so the pointer a must not be used after the run. The
// row's " 2" still finds the group, whose stored name is " 2 ".
TEST_F(TransformationTest, TheLastGroupMovesIntoAnExistingStandOfTheOwnerAndItsStandGoes) {
  TPorost* a = addStand(dil, "a", 1, 100);
  TPorostniSkupina* g2 = addGroup(a, "2");
  a->WritePropertyAsText("PAS_OHR", "P");
  TPorost* c = addStand(dil, "c", 1, 200);
  addGroup(c, "3");
  c->WritePropertyAsText("PAS_OHR", "Q");
  WeakRef<TPorost> old(a);
  addRow(12, "A", "", " 2", 1, 200);

  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_FALSE(old);
  EXPECT_EQ(standsOf(dil), (std::vector<std::string>{"c"}));
  EXPECT_EQ(groupsOf(c), (std::vector<std::string>{" 3 ", " 2 "}));
  EXPECT_EQ(g2->OwnerPorost(), c);
  // A stand that had groups keeps its own values.
  EXPECT_EQ(c->ReadPropertyAsText("PAS_OHR"), "Q");
}

// The row's owner 1/100 is the one stand "a" already has, so the run succeeds without making a
// stand or moving the group.
TEST_F(TransformationTest, AGroupWhoseStandHasTheOwnerAlreadyStaysWhereItIs) {
  TPorost* a = addStand(dil, "a", 1, 100);
  addGroup(a, "1");
  TPorostniSkupina* g2 = addGroup(a, "2");
  addRow(12, "A", "", "2", 1, 100);
  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(standsOf(dil), (std::vector<std::string>{"a"}));
  EXPECT_EQ(groupsOf(a), (std::vector<std::string>{" 1 ", " 2 "}));
  EXPECT_EQ(g2->OwnerPorost(), a);
}

// A missing stand gives a message but does not stop the run: the answer is true and the second row
// still applies. The third row names compartment 13 and is passed over; had it been applied, "a"
// would end with 4/400 instead of 2/300.
TEST_F(TransformationTest, StandRowsChangeTheOwnerAndAMissingStandIsReported) {
  TPorost* a = addStand(dil, "a", 1, 100);
  addRow(12, "A", "x", "", 2, 300);
  addRow(12, "A", "a", "", 2, 300);
  addRow(13, "A", "a", "", 4, 400);
  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"V dílci ODD 12A chybí porost \"x\""});
  EXPECT_EQ(a->MAJ_DRUH(), 2);
  EXPECT_EQ(a->MAJ_KOD(), 300);
}

// The target stand is made even though no group is found to put in it. Both "a" and "b" belong to
// 1/100, so neither serves as the target, and the new stand for 1/200 takes the letter "c".
TEST_F(TransformationTest, AMissingGroupStillGetsItsTargetStand) {
  TPorost* a = addStand(dil, "a", 1, 100);
  addGroup(a, "1");
  addStand(dil, "b", 1, 100);
  addRow(12, "A", "", "9", 1, 200);
  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"V dílci ODD 12A není skupina: \"9\""});
  EXPECT_EQ(standsOf(dil), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(dil->PorostPodlePoradi(2)->MAJ_KOD(), 200);
}

// The equal names sit in different stands, since SetPSK refuses a sibling's name. The group row
// gives no stand, so it cannot tell them apart and the run stops before a stand for 1/200 is made.
TEST_F(TransformationTest, TwoGroupsOfOneNameStopBeforeTheForesterPass) {
  TPorost* a = addStand(dil, "a", 1, 100);
  addGroup(a, "2");
  TPorost* c = addStand(dil, "c", 1, 300);
  addGroup(c, "2");
  a->WritePropertyAsText("OLH_98", "7");
  addOwner("1", "100", "11");
  addRow(12, "A", "a", "", 1, 100);
  addRow(12, "A", "", "2", 1, 200);
  EXPECT_FALSE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_TRUE(odd->TransforDleMajiteleSelhala());
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{" V dilci \"ODD 12A\" je více porostních skupin \"2\". Nelze "
                                                     "provést změnu majitele č.200"});
  EXPECT_EQ(standsOf(dil), (std::vector<std::string>{"a", "c"}));
  // The forester pass wrote nothing; a read still names the owner's steward.
  EXPECT_EQ(a->OLH_98Ulozeny(), "7");
  EXPECT_EQ(a->ReadPropertyAsText("OLH_98"), "11");
  // The sub-compartment keeps its rows; a later run starts from the plan's list alone.
  EXPECT_NE(dil->FindElementByClass(TTransforDleMajiteleMN::staticClass()), nullptr);
  c->PorostniSkupinaPodlePoradi(0)->SetPSK("4");
  ui.ui.messages.clear();
  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_FALSE(odd->TransforDleMajiteleSelhala());
  EXPECT_TRUE(ui.ui.messages.empty());
  // With the name now unique, group 2 leaves "a" for a new stand. The letter is chosen while "a"
  // still exists, so it is "b"; the emptied "a" goes afterwards, which leaves "c" and then "b".
  EXPECT_EQ(standsOf(dil), (std::vector<std::string>{"c", "b"}));
  EXPECT_EQ(rows.Count(), 2);
}

TEST_F(TransformationTest, AMissingSubCompartmentStopsEverything) {
  TPorost* a = addStand(dil, "a", 1, 100);
  addOwner("1", "100", "11");
  addRow(12, "A", "a", "", 1, 100);
  addRow(12, "C", "a", "", 1, 200);
  EXPECT_FALSE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"V oddělení 12neexistuje dílec \"C\""});
  // Reads the stored code, because OLH_98 would answer "11" from the owner record even though the
  // forester pass never ran.
  EXPECT_EQ(a->OLH_98Ulozeny(), "");
}

// Both a null list and an empty one succeed and still run the forester pass. Three sources are
// covered: the owner's own steward ("11"), a blank steward that keeps the stored "5", and a listed
// stand whose steward "OLH2" wins over "11".
TEST_F(TransformationTest, WithoutRowsTheStewardsStillComeFromTheOwners) {
  TPorost* a = addStand(dil, "a", 1, 100);
  TPorost* b = addStand(dil, "b", 1, 200);
  TDilec* bdil = addDilec("B");
  TPorost* ba = addStand(bdil, "a", 1, 100);
  b->WritePropertyAsText("OLH_98", "5");
  addOwner("1", "100", "11");
  addOwner("1", "200", " ");
  // The stand's forester list overrides the owner's steward.
  auto* owner = As<Tmajetky>(owners()->GetElement(0));
  owner->SetOLHn_C(2, "OLH2");
  owner->MajPoPorostechMN()->SetNovyPrvekVzdy("12Ba");
  auto* listed = As<TMajPoPorostech>(owner->MajPoPorostechMN()->AktualniPrvek());
  listed->SetODD(12);
  listed->SetDIL("B");
  listed->SetPOR("a");
  // The same record now stands in the owner's general stand list and in the list for steward 2.
  // The number has to match the one given to SetOLHn_C, as it links stand 12Ba to "OLH2".
  owner->ZajistiMajPoPorostechOLHMN(2)->SetNextElement(listed);

  EXPECT_TRUE(odd->ProvedTransforDleMajitele(nullptr));
  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(a->ReadPropertyAsText("OLH_98"), "11");
  EXPECT_EQ(b->ReadPropertyAsText("OLH_98"), "5");  // a blank answer leaves it
  EXPECT_EQ(ba->ReadPropertyAsText("OLH_98"), "OLH2");
  EXPECT_TRUE(ui.ui.messages.empty());
}

// Two stands give two reports, so the pass goes on after the first, and the answer stays true. The
// texts arrive in reports, not among the message boxes.
TEST_F(TransformationTest, WithoutAContainerEachStandIsReported) {
  addStand(dil, "a", 1, 100);
  addStand(dil, "b", 1, 100);
  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(reports.texts(), (std::vector<std::string>{"číselník chybí", "číselník chybí"}));
}

// The row of compartment 3 lies between the two of compartment 12, so a search that stopped at the
// first foreign row would miss the last one. Group 2 moves to "b" first; then "a" changes from 100
// to 300.
TEST_F(TransformationTest, RowsOfAnUnsortedListAreAllFound) {
  TPorost* a = addStand(dil, "a", 1, 100);
  addGroup(a, "1");
  addGroup(a, "2");
  addRow(12, "A", "", "2", 1, 200);
  addRow(3, "A", "a", "", 9, 900);
  addRow(12, "A", "a", "", 2, 300);
  EXPECT_TRUE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(a->MAJ_KOD(), 300);
  EXPECT_EQ(standsOf(dil), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(groupsOf(dil->PorostPodlePoradi(1)), (std::vector<std::string>{" 2 "}));
}

// All 26 letters are taken and all stands belong to 1/100, so there is neither an existing target
// nor a letter for a new one. The run fails before the group is touched.
TEST_F(TransformationTest, ASubCompartmentWithoutAFreeLetterRefusesTheNewStand) {
  for (char c = 'a'; c <= 'z'; ++c) addStand(dil, std::string(1, c), 1, 100);
  addGroup(dil->PorostPodlePoradi(0), "2");
  addRow(12, "A", "", "2", 1, 200);
  EXPECT_FALSE(odd->ProvedTransforDleMajitele(&rows));
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"V dílci ODD 12A není volné písmeno pro nový porost. Nelze "
                                                     "provést změnu majitele č.200"});
  EXPECT_EQ(dil->PorostMN()->Count(), 26);
  EXPECT_EQ(groupsOf(dil->PorostPodlePoradi(0)), (std::vector<std::string>{" 2 "}));
}

// Each case runs against a stand set and a sub-compartment set, which must agree. In the last case
// "ab" does not block "b", and in the third "-" blocks no letter. With all of a to z in use the
// answer is an empty string, which callers must handle as no free letter.
TEST(FreeLetterTest, PrvniVolnePismenoDilce) {
  struct Case {
    std::vector<std::string> used;
    const char* free;
  };
  const Case cases[] = {
      {{}, "a"},
      {{"a", "b", "d"}, "c"},
      {{"b", "-"}, "a"},
      {{"A", "c"}, "b"},  // keys ignore letter case: "a" would meet "A"
      {{"ab", "a "}, "b"},
  };
  for (const Case& c : cases) {
    TPorostMN stands;
    TDilecMN dilce;
    for (const std::string& key : c.used) {
      stands.SetNovyPrvekVzdy(key);
      stands.Porost()->SetPOR(key);
      dilce.SetNovyPrvekVzdy(key);
      dilce.Dilec()->SetDIL(key);
    }
    EXPECT_EQ(PrvniVolnePismenoDilce(stands), c.free);
    EXPECT_EQ(PrvniVolnePismenoDilce(dilce), c.free);
  }
  TPorostMN full;
  for (char c = 'a'; c <= 'z'; ++c) {
    full.SetNovyPrvekVzdy(std::string(1, c));
    full.Porost()->SetPOR(std::string(1, c));
  }
  EXPECT_EQ(PrvniVolnePismenoDilce(full), "");
}

}  // namespace
}  // namespace lhp
