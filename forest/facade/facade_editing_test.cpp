// The facade's editing commands, run by name on a small plan: the stored
// values and marks after each.

#include <string>
#include <vector>

#include "forest/facade/facade_commands_fixture_test.h"
#include "framework/tools/general_helpers.h"

namespace lhp::forest_test {
namespace {

// Runs the commands by name through the fixture, on one small plan whose dílec, stand, group and
// layer the tests change directly. Messages and questions are captured, so a test can check what
// the user would have seen as well as what was stored.
class FacadeEditingTest : public FacadeCommandsFixture {
 protected:
  // Adds a dílec to the fixture's oddělení and leaves it current. Since the commands act on the
  // current element, a test that adds several must select the intended one again.
  TDilec* addDilec(const char* letter) {
    oddeleni->DilecMN()->SetNovyPrvekVzdy(letter);
    auto* d = As<TDilec>(oddeleni->DilecMN()->AktualniPrvek());
    d->SetDIL(letter);
    return d;
  }
};

TEST_F(FacadeEditingTest, DesignationsAreNormalised) {
  struct Case {
    const char* command;
    TElement* element;
    const char* property;
    const char* before;
    const char* after;
    bool edited;
  };
  // The cases share the same elements, but each sets its own starting value, so none depends on
  // the one before. Pairs such as "b " and "B" show that the mark follows a real change, not the
  // mere run.
  const std::vector<Case> cases = {
      {"UpravDIL", dilec, "DIL", "b ", "B", true},
      {"UpravDIL", dilec, "DIL", "B", "B", false},
      {"UpravPOR", stand, "POR", "A2", "a", true},
      {"UpravLT", group, "LT", "3 b 1", "3B1", true},
      {"UpravLT", group, "LT", "3B1", "3B1", false},
      {"UpravPSK", group, "PSK", "1a", " 1a", false},  // the setter has normalised it
      {"UpravETAZ", layer, "ETAZ", " 2 ", " 2 ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " \"" + c.before + "\"");
    set(c.element, c.property, c.before);
    // Cleared after the value is set and before the command runs, so the mark read below can come
    // only from the command.
    auto* e = As<TObecnyLesniPrvek>(c.element);
    e->SetBylEditovan(false);
    run(c.command);
    EXPECT_EQ(get(c.element, c.property), c.after);
    EXPECT_EQ(e->BylEditovan(), c.edited);
  }
}

TEST_F(FacadeEditingTest, DuplicateSubCompartmentTakesTheNextFreeLetter) {
  // The letters are now A, B, B and C. From "B" the search finds C taken and D free.
  dilec->SetDIL("A");
  addDilec("B");
  TDilec* second = addDilec("B");
  addDilec("C");
  // Adding "C" made that one current; without this line the command would look at C and find no
  // duplicate.
  oddeleni->DilecMN()->SetAktualniPrvek(second);
  run("DuplicitaDIL");
  EXPECT_EQ(messages(),
            std::vector<std::string>{"Dilec \"B\" existuje. Přejmenuji stávající dílec na \"D\""});
  EXPECT_EQ(second->DIL(), "D");
  // The rename changes the letter without marking the element as edited.
  EXPECT_FALSE(second->BylEditovan());
  // A letter that occurs once: nothing.
  ui.ui.messages.clear();
  // "D" now occurs once, the element itself, so the command returns before any message.
  run("DuplicitaDIL");
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(second->DIL(), "D");
}

TEST_F(FacadeEditingTest, DuplicateStandWithEveryLetterTakenBecomesDash) {
  TPorostMN* stands = dilec->PorostMN();
  stand->SetPOR("a");
  // Together with "a" this makes 26 stands, one for each letter.
  for (char c = 'b'; c <= 'z'; ++c) {
    stands->SetNovyPrvekVzdy(std::string(1, c));
    As<TPorost>(stands->AktualniPrvek())->SetPOR(std::string(1, c));
  }
  stands->SetNovyPrvekVzdy("q2");
  auto* duplicate = As<TPorost>(stands->AktualniPrvek());
  // The 27th stand repeats "q" and is current as the last one added. The search passes r to z and
  // a to p, comes back to "q" and gives up.
  duplicate->SetPOR("q");
  run("DuplicitaPOR");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Oddělení už obsahuje celou abecedu porostů. Přejmenovávám porost na \"-\"."});
  EXPECT_EQ(duplicate->POR(), "-");
}

// A letter outside a-z whose successors are all taken used to search for
// ever; now the search ends after the letters there are.
TEST_F(FacadeEditingTest, DuplicateOfAnOddLetterEndsItsSearch) {
  TPorostMN* stands = dilec->PorostMN();
  stand->SetPOR("-");
  stands->SetNovyPrvekVzdy("x");
  auto* twin = As<TPorost>(stands->AktualniPrvek());
  twin->SetPOR("-");
  // The characters after "-" up to well past 26 tries are all taken.
  for (char c = '.'; c <= 'H'; ++c) {
    stands->SetNovyPrvekVzdy(std::string("k") + c);
    As<TPorost>(stands->AktualniPrvek())->SetPOR(std::string(1, c));
  }
  // The loop left its last stand current; the command has to start from the twin.
  stands->SetAktualniPrvek(twin);
  run("DuplicitaPOR");
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Oddělení už obsahuje celou abecedu porostů. Přejmenovávám porost na \"-\"."});
  // The twin had "-" before as well, so this value alone proves little; the message above shows
  // that the search came to its end.
  EXPECT_EQ(twin->POR(), "-");
}

TEST_F(FacadeEditingTest, TerrainGroupByEdition) {
  struct Case {
    const char* terTyp;
    bool malvin;
    const char* before;
    const char* after;
  };
  // The same type can differ by edition: "22" gives S in Malvin and D in the standard one, while
  // "14" in Malvin keeps the old "X". An empty type clears the group in both.
  const std::vector<Case> cases = {
      {"14", false, "X", "B"}, {"14", true, "X", "X"}, {"22", true, "X", "S"}, {"22", false, "X", "D"},
      {"", false, "X", ""},    {"", true, "X", ""},    {"99", false, "X", ""}, {"46", true, "", "L"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.terTyp) + (c.malvin ? " Malvin" : " standard"));
    // Set on the plan itself, which is where the command reads the edition.
    unit.WritePropertyAsBoolean("VerzeProSLPMalvin", c.malvin);
    set(group, "TER_TYP", c.terTyp);
    set(group, "Terenni_skupina", c.before);
    group->SetBylEditovan(false);
    run("DoplnTerenniSkupinu");
    EXPECT_EQ(get(group, "Terenni_skupina"), c.after);
    // The mark is expected exactly when the value changes. The std::string makes this a comparison
    // of text; two bare pointers would be compared by address.
    EXPECT_EQ(group->BylEditovan(), std::string(c.before) != c.after);
  }
}

TEST_F(FacadeEditingTest, FillsFromOtherValues) {
  group->SetLT("3B1");
  run("DoplnSLT");
  // The first two characters of "3B1".
  EXPECT_EQ(get(group, "SLT"), "3B");
  EXPECT_TRUE(group->BylEditovan());

  group->SetPSK(" 2 ");
  layer->SetETAZ(" 1 ");
  // " 2 " is a single code, so it replaces the layer's " 1 ".
  run("DoplnEtazZPSK");
  EXPECT_EQ(layer->ETAZ(), " 2 ");
  group->SetPSK(" 1 / 2 ");
  run("DoplnEtazZPSK");  // not a single code: nothing
  EXPECT_EQ(layer->ETAZ(), " 2 ");

  run("DoplnOznPSKdleEtazi");
  // Checked against the group's own derivation instead of a fixed text, so the test does not
  // repeat the rule for building the code.
  EXPECT_EQ(group->PSK(), group->PSKzEtazi3());

  group->SetPlocha(3.5);
  // A value different from the area of 3.5, so that the command has something to change and to
  // mark.
  layer->SetETAZ_PS(1.0);
  layer->SetBylEditovan(false);
  run("DoplnEtaz_PS");
  EXPECT_DOUBLE_EQ(layer->ETAZ_PS(), 3.5);
  EXPECT_TRUE(layer->BylEditovan());
}

TEST_F(FacadeEditingTest, AddingSpeciesRows) {
  run("PridejDrevinu");
  ASSERT_EQ(layer->DrevinaMN()->Count(), 1);
  auto* row = As<TDrevina>(layer->DrevinaMN()->GetElement(0));
  EXPECT_EQ(row->DR_ZKR(), "   ");
  EXPECT_TRUE(messages().empty());
  // The second run finds the blank row of the first: the count stays at 1, the same object is
  // current, and the user gets a message instead of a second row.
  run("PridejDrevinu");
  EXPECT_EQ(layer->DrevinaMN()->Count(), 1);
  EXPECT_EQ(layer->DrevinaMN()->AktualniPrvek(), row);
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Prázdný dřevinný řádek existuje. Zobrazuji existujicí dřevinný řádek."});
}

TEST_F(FacadeEditingTest, AddingSpeciesOffersTheMissingShare) {
  addSpecies("SM", 40);
  addSpecies("BK", 30);
  // Switches on the offer of the remaining share; with 40 and 30 present the new row gets 30 and
  // the aqua mark.
  TLHCPrezCele::Settings().NabizetZast100 = 1;
  run("PridejDrevinu");
  auto* row = As<TDrevina>(layer->DrevinaMN()->AktualniPrvek());
  EXPECT_EQ(row->DR_ZKR(), "   ");
  EXPECT_EQ(row->ZAST(), 30);
  EXPECT_EQ(BarvaProperty(row, "ZAST"), clAqua);
}

TEST_F(FacadeEditingTest, AddingRowsNeedsTheirOwner) {
  // A plan without elements and a facade of its own, so the commands are run by writing their
  // properties, not through the fixture's helper.
  TLHC empty;
  TLHCPrezCele f(empty);
  f.WritePropertyAsBoolean("PridejDrevinu", true);
  f.WritePropertyAsBoolean("PridejZalesneni", true);
  f.WritePropertyAsBoolean("PridejPoskozeni", true);
  EXPECT_EQ(messages(), (std::vector<std::string>{"Napřed přidej etáž", "Napřed přidej etáž",
                                                  "Napřed přidej dřevinu"}));
  // The refused commands must not have built an oddělení on the way to the missing owner.
  EXPECT_EQ(empty.OddeleniMN()->Count(), 0);
}

TEST_F(FacadeEditingTest, AddingAfforestationAndDamageRows) {
  // Set before the row is added, because the row copies the kind that the layer has at that
  // moment.
  layer->SetZAL_DRUHPravidlo("3");
  run("PridejZalesneni");
  ASSERT_EQ(layer->ZalesneniMN()->Count(), 1);
  auto* z = As<TZalesneni>(layer->ZalesneniMN()->GetElement(0));
  EXPECT_EQ(z->ZAL_DRUH(), "3");
  run("PridejZalesneni");
  // Just one message after two runs, so the first one added its row silently.
  EXPECT_EQ(messages(), std::vector<std::string>{
                            "Prázdný řádek dřeviny zalesnění existuje. Zobrazuji existujicí dřevinný řádek."});

  TDrevina* d = addSpecies("SM", 100);
  // A recognisable row id, which the new damage row must carry as its link.
  d->SetRId(77);
  run("PridejPoskozeni");
  ASSERT_EQ(d->PoskozeniMN()->Count(), 1);
  EXPECT_EQ(As<TPoskozeni>(d->PoskozeniMN()->GetElement(0))->Vazba(), 77);
  // The existing blank damage row is reused, so the count stays at 1.
  run("PridejPoskozeni");
  EXPECT_EQ(d->PoskozeniMN()->Count(), 1);
}

TEST_F(FacadeEditingTest, AskingBeforeAddingASpeciesRow) {
  // The first field of the answer is the yes; here the user declines and no row may appear.
  questions.script.answers.push_back(Answer{false, false});
  run("ZeptejSeAPridejDrevinu");
  EXPECT_EQ(layer->DrevinaMN()->Count(), 0);
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].caption, "Dotaz");
  EXPECT_EQ(questions.script.asked[0].line1, "Mám přidat další dřevinu ?");
  questions.script.answers.push_back(Answer{true, false});
  run("ZeptejSeAPridejDrevinu");
  EXPECT_EQ(layer->DrevinaMN()->Count(), 1);
}

TEST_F(FacadeEditingTest, CancellingTheAfforestationOnly) {
  // A thinning value that must survive, since this command cancels the afforestation alone.
  layer->SetTV_P(1.0);
  addAfforestation("BK", 100, 0.5);
  layer->SetZAL_P_TAX(0.5);
  run("ZrusZalesneni");
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 0);
  EXPECT_DOUBLE_EQ(layer->ZAL_P_TAX(), 0);
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "-");
  EXPECT_DOUBLE_EQ(layer->TV_P(), 1.0);
  // No question may come up, unlike in ZeptejZrusZasahy.
  EXPECT_TRUE(questions.script.asked.empty());
}

TEST_F(FacadeEditingTest, ZeroDamageRowsAreFreedNotRecorded) {
  TDrevina* d = addSpecies("SM", 100);
  // Zeros on both sides of the 5 check that removing one row does not make the loop skip or free
  // the wrong one.
  for (int code : {0, 5, 0}) {
    d->PoskozeniMN()->SetNovyPrvekVzdy(std::to_string(code));
    As<TPoskozeni>(d->PoskozeniMN()->AktualniPrvek())->SetPOSKOZ_D(code);
  }
  run("SmazPoskozeni0");
  ASSERT_EQ(d->PoskozeniMN()->Count(), 1);
  EXPECT_EQ(As<TPoskozeni>(d->PoskozeniMN()->GetElement(0))->POSKOZ_D(), 5);
  // Freed rows leave no trace in the set of deleted rows.
  EXPECT_EQ(d->SmazanyPoskozeniMN()->Count(), 0);
}

// Three runs in turn: declined, confirmed, and with nothing left to cancel. The first must change
// nothing, the second clears the layer's values, the species' DR_TV and the afforestation rows.
TEST_F(FacadeEditingTest, CancellingInterventionsAsksWhenThereAreAny) {
  TDrevina* d = addSpecies("SM", 100);
  layer->SetTV_P(1.0);
  layer->SetTO_P(0.5);
  d->SetDR_TV(30);
  addAfforestation("BK", 100, 0.5);
  questions.script.answers.push_back(Answer{false, false});
  run("ZeptejZrusZasahy");
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].caption, "Dotaz");
  EXPECT_EQ(questions.script.asked[0].line1, "V etáži už je hospodářský zásah.");
  EXPECT_EQ(questions.script.asked[0].line2, "Mám jej zrušit a navrhnout dle RSL?");
  // Yes is not the preselected answer, so a hasty confirmation does not cancel the interventions.
  EXPECT_FALSE(questions.script.asked[0].yesFocused);
  EXPECT_DOUBLE_EQ(layer->TV_P(), 1.0);

  questions.script.answers.push_back(Answer{true, false});
  run("ZeptejZrusZasahy");
  EXPECT_DOUBLE_EQ(layer->TV_P(), 0);
  EXPECT_DOUBLE_EQ(layer->TO_P(), 0);
  EXPECT_EQ(d->DR_TV(), 0);
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 0);
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "-");

  // Nothing left to cancel: no question, the same result.
  run("ZeptejZrusZasahy");
  // Still the two questions of the earlier runs; the third had no answer prepared and needed none.
  EXPECT_EQ(questions.script.asked.size(), 2u);
  EXPECT_EQ(get(layer, "ZAL_DRUH"), "-");
}

TEST_F(FacadeEditingTest, RowCodesArePadded) {
  TDrevina* d = addSpecies("BK", 100);
  d->SetBylEditovan(false);
  run("UpravDR_ZKR");
  // Codes are stored padded to three characters, "BK" as "BK ".
  EXPECT_EQ(d->DR_ZKR(), "BK ");
  EXPECT_TRUE(d->BylEditovan());
  TZalesneni* z = addAfforestation("DB", 100, 1.0);
  z->SetBylEditovan(false);
  run("UpravZAL_DR");
  EXPECT_EQ(z->ZAL_DR(), "DB ");
  EXPECT_TRUE(z->BylEditovan());
  // UpravDR_ZKR has marked this same row, so the mark is cleared before the next command is
  // checked.
  d->SetBylEditovan(false);
  run("UpravGEN_KLAS");  // GEN_KLAS reads upper case: nothing changes
  EXPECT_FALSE(d->BylEditovan());
}

TEST_F(FacadeEditingTest, SmallDefaults) {
  layer->SetM_Z_ZASOBY(0);
  run("M_Z_ZASOBYVypln4");
  EXPECT_EQ(layer->M_Z_ZASOBY(), 4);
  layer->SetM_Z_ZASOBY(0);
  // The value is zero again, but now marked as entered by hand, so the default 4 must not replace
  // it.
  mark(layer, {{"M_Z_ZASOBY", clAqua}});
  run("M_Z_ZASOBYVypln4");
  EXPECT_EQ(layer->M_Z_ZASOBY(), 0);

  set(layer, "HOSP_TV", " ");
  run("HOSP_TVnaV");
  EXPECT_EQ(get(layer, "HOSP_TV"), "V");
  set(layer, "HOSP_TV", "P");
  run("HOSP_TVnaV");
  EXPECT_EQ(get(layer, "HOSP_TV"), "P");

  unit.WritePropertyAsBoolean("VypMzdDleMirtek", false);
  run("PocitatMzdDleMirtek");
  EXPECT_TRUE(unit.ReadPropertyAsBoolean("VypMzdDleMirtek"));

  // A fixed year makes the result independent of the day on which the test runs.
  SetFacadeYearSource([] { return std::int32_t{2031}; });
  run("DoplnRok_zjisteni_zasoby");
  // Reset before the check, so that the fixed year does not reach other tests even if the
  // expectation fails.
  SetFacadeYearSource(nullptr);
  EXPECT_EQ(layer->ReadPropertyAsInteger("Rok_zjisteni_zasoby"), 2031);
}

TEST_F(FacadeEditingTest, TargetShareProposal) {
  layer->SetMZDs("25");
  // The aqua mark makes the value count as entered by hand, which is what brings up the question.
  mark(layer, {{"MZDs", clAqua}});
  questions.script.answers.push_back(Answer{false, false});
  run("DoplnMZD");
  // After a no, both the value and its mark stay.
  EXPECT_EQ(layer->MZDs(), "25");
  EXPECT_EQ(BarvaProperty(layer, "MZDs"), clAqua);
  ASSERT_EQ(questions.script.asked.size(), 1u);
  EXPECT_EQ(questions.script.asked[0].line1, "V etáži už je MZD zadáno ručně.");

  // Yes: the mark turns white; a layer that need not carry MZD loses it.
  questions.script.answers.push_back(Answer{true, false});
  // Guards the premise: at this point the layer must not need MZD, or the clearing branch would
  // not be reached.
  ASSERT_FALSE(layer->MusiBytMZD());
  run("DoplnMZD");
  EXPECT_EQ(BarvaProperty(layer, "MZDs"), clWhite);
  EXPECT_EQ(layer->MZDs(), "");

  // A layer that must carry MZD takes the management set's.
  layer->SetVEK(90);
  layer->SetMZDs("25");
  // The mark is white since the previous step, so the next run asks nothing and goes straight to
  // the proposal.
  layer->SetBylEditovan(false);
  ASSERT_TRUE(layer->MusiBytMZD());
  // With a proposal of 25 the command would have nothing to change, and the edited mark below
  // could not be expected.
  ASSERT_NE(layer->MZDDleHS(), 25);
  run("DoplnMZD");
  EXPECT_EQ(layer->ReadPropertyAsInteger("MZDi"), layer->MZDDleHS());
  EXPECT_TRUE(layer->BylEditovan());
}

TEST_F(FacadeEditingTest, CategoriesAreRebuiltFromTheStandTable) {
  stand->Kategorie1MN()->SetNovaKategorieVcetnePrekryvu("10/20");
  // The expected text is read before the run; the command must bring the set from "10/20" to
  // exactly this.
  const std::string table = get(stand, "KategorieVcetnePrekryvu_zTabulkyPorostu");
  run("DoplnKategorii");
  EXPECT_EQ(stand->Kategorie1MN()->KategorieVcetnePrekryvu(), table);
}

// The status being entered survives the rebuild also on a new stand, whose
// removed statuses are freed.
TEST_F(FacadeEditingTest, StatusBeingEnteredSurvivesTheRebuild) {
  // On a new stand removed statuses are freed, so a row left in the set would be destroyed and the
  // pointer compared below would dangle.
  ASSERT_TRUE(stand->BylNoveVytvoren());
  TZvlStMN* set = stand->ZvlStMN();
  set->SetNovyPrvek("12");
  As<TZvlSt>(set->AktualniPrvek())->SetZVL_STATUT("12");
  // The blank row is added last and is therefore current, which is how the command recognises the
  // row being entered.
  set->SetNovyPrvek("   ");
  auto* entering = As<TZvlSt>(set->AktualniPrvek());
  ASSERT_NE(entering, nullptr);
  run("DoplnZvlSt");
  // The same object, not an equal copy, must be current again and also back in the set.
  EXPECT_EQ(set->AktualniPrvek(), entering);
  EXPECT_GE(set->IndexOf(entering), 0);
  // Compared without blanks, as the command does, so the blank row put back does not spoil the
  // match with the table.
  EXPECT_EQ(RemoveSpaces(set->ZvlStVcetnePrekryvu()),
            RemoveSpaces(get(stand, "ZvlStVcetnePrekryvu_zTabulkyPorostu")));
}

}  // namespace
}  // namespace lhp::forest_test
