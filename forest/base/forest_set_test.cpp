// Tests of forest element sets: insertion by key, naming, current element, search, sort and sums.
#include "forest/base/forest_set.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forest/base/forest_lists.h"
#include "forest/base/test_classes_test.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

using forest_test::TCompartmentSetT;
using forest_test::TCompartmentT;
using forest_test::TStandSetT;
using forest_test::TStandT;

// Each test starts with the test classes registered, an empty stand set whose names begin with
// "POR", and a recorder standing in for the user interface, so a refusal can be read from
// ui.ui.messages instead of being shown. Most tests drive a set through its insertion and
// selection calls, then compare the child names in list order, the current key and the remembered
// key (JmenoStarehoPrvku), because nearly every call moves all three together. The recorder is
// declared before the set and so outlives it: a message raised while the set is torn down still
// has somewhere to go.
class ForestSetTest : public ::testing::Test {
 protected:
  void SetUp() override { forest_test::RegisterTestClasses(); }

  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (int i = 0; i < set.Count(); ++i) out.push_back(set.GetElement(i)->Name());
    return out;
  }
  // Uses SetNovyPrvekVzdy so that a key given twice still makes a second element, then reads the
  // new element back as the current one. The cast holds because the set makes only TStandT
  // elements.
  TStandT* add(const std::string& key, std::int32_t value, const std::string& text = "") {
    set.SetNovyPrvekVzdy(key);
    auto* e = static_cast<TStandT*>(set.AktualniPrvek());
    e->Hodnota = value;
    e->Text = text;
    return e;
  }

  ScopedRecordingUi ui;
  TStandSetT set;
};

struct Step {
  const char* command;  // a published property of the set, written by name
  const char* value;
};
struct InsertCase {
  const char* what;
  std::vector<Step> steps;
  std::vector<std::string> names;
  const char* currentKey;  // JmenoAktualnihoPrvku afterwards
};

// Each case runs its steps on a fresh set through the published properties, as a caller addressing
// them by name would. For example NovyPrvek "A" twice: the first creates "POR A" and makes it
// current, the second finds it and clears the current element, so the key reads "PrvekNeni". With
// "b" then "B" the second key matches "POR b", so the key reads back in the stored letters, "b".
TEST_F(ForestSetTest, InsertionAndSelectionByKey) {
  const std::vector<InsertCase> cases = {
      {"new key", {{"NovyPrvek", "A"}}, {"POR A"}, "A"},
      {"existing key leaves no current", {{"NovyPrvek", "A"}, {"NovyPrvek", "A"}}, {"POR A"}, "PrvekNeni"},
      {"existing key selected, not created",
       {{"NovyPrvek", "A"}, {"NovyPrvek", "B"}, {"NovyNeboAktualniPrvek", "A"}},
       {"POR A", "POR B"},
       "A"},
      {"missing key created", {{"NovyNeboAktualniPrvek", "X"}}, {"POR X"}, "X"},
      {"a key created by selection is found by the next search",
       {{"NovyNeboAktualniPrvek", "X"}, {"NovyPrvek", "X"}, {"NovyNeboAktualniPrvek", "X"}},
       {"POR X"},
       "X"},
      {"a missing key is created once in a set of others",
       {{"NovyPrvek", "A"}, {"NovyNeboAktualniPrvek", "b"}, {"NovyNeboAktualniPrvek", "B"}},
       {"POR A", "POR b"},
       "b"},
      {"keys ignore case", {{"NovyPrvek", "A"}, {"NovyPrvek", "B"}, {"JmenoAktualnihoPrvku", "a"}},
       {"POR A", "POR B"}, "A"},
      {"Czech letters fold too", {{"NovyPrvek", "Č1"}, {"NovyPrvek", "B"}, {"JmenoAktualnihoPrvku", "č1"}},
       {"POR Č1", "POR B"}, "Č1"},
      {"unknown key selects nothing", {{"NovyPrvek", "A"}, {"JmenoAktualnihoPrvku", "Z"}}, {"POR A"}, "PrvekNeni"},
      {"always creates", {{"NovyPrvekVzdy", "A"}, {"NovyPrvekVzdy", "A"}}, {"POR A", "POR A"}, "A"},
      {"a key beginning with the prefix letters is prefixed",
       {{"NovyPrvekVzdy", "PORT"}, {"NovyPrvek", "B"}, {"JmenoAktualnihoPrvku", "PORT"}},
       {"POR PORT", "POR B"},
       "PORT"},
      {"a name already prefixed stays", {{"NovyPrvekVzdy", "POR Q"}}, {"POR Q"}, "Q"},
      {"an empty key gets the prefix alone", {{"NovyPrvekVzdy", ""}}, {"POR "}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TStandSetT s;
    // A write that reports failure ends the test here; otherwise a step that did not run could
    // pass for one that rightly changed nothing.
    for (const auto& step : c.steps) ASSERT_TRUE(WritePropByName(&s, step.command, step.value));
    std::vector<std::string> got;
    for (int i = 0; i < s.Count(); ++i) got.push_back(s.GetElement(i)->Name());
    EXPECT_EQ(got, c.names);
    EXPECT_EQ(ReadPropAsText(&s, "JmenoAktualnihoPrvku"), c.currentKey);
  }
}

TEST_F(ForestSetTest, AddingRemembersTheKeyAndRefusesOtherClasses) {
  set.SetNovyPrvek("A");
  set.SetNovyPrvek("B");
  EXPECT_EQ(set.JmenoStarehoPrvku(), "B");  // the add sets the new element current twice
  // Selecting by key remembers the key that was current until then. That is "B", the same value
  // the add left, so the expectation below holds only if neither "A" nor an empty text is stored.
  set.SetJmenoAktualnihoPrvku("A");
  EXPECT_EQ(set.JmenoStarehoPrvku(), "B");

  // A compartment is not of the stand set's element class. The refusal must leave both the
  // children and the current element as they were, and since the set did not take the element, the
  // test still owns it and deletes it at the end.
  auto* other = new TCompartmentT();
  other->SetName("ODD 1");
  set.SetNextElement(other);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"Prvek \"ODD 1\" neni typem pro mnozinu \"PorostMN\""});
  EXPECT_EQ(names(), (std::vector<std::string>{"POR A", "POR B"}));
  EXPECT_EQ(set.JmenoAktualnihoPrvku(), "A");
  delete other;
}

TEST_F(ForestSetTest, KeepingOneElementFreesTheOthersButNeverTheOneAdded) {
  TCompartmentSetT odd;
  odd.SetNechavatJenJedenPrvek(true);
  odd.SetNovyPrvek("1");
  // A weak link shows that the element died without touching freed memory, which a plain pointer
  // could not do.
  WeakRef<TElement> first = odd.AktualniPrvek();
  odd.SetNovyPrvek("2");
  EXPECT_EQ(first.get(), nullptr);
  ASSERT_EQ(odd.Count(), 1);
  EXPECT_EQ(odd.GetElement(0)->Name(), "ODD 2");
  EXPECT_EQ(odd.JmenoAktualnihoPrvku(), "2");
  EXPECT_EQ(odd.JmenoStarehoPrvku(), "2");

  // Adding the element the set already holds must not free it.
  TElement* kept = odd.GetElement(0);
  // The one-element rule frees all elements of the class but the one passed in. Here that one is
  // already listed, so freeing what was in the list before the call would destroy the very element
  // being added.
  odd.SetNextElement(kept);
  ASSERT_EQ(odd.Count(), 1);
  EXPECT_EQ(odd.GetElement(0), kept);
  EXPECT_EQ(kept->Name(), "ODD 2");
}

// The accessors differ in what they do when nothing is current. On an empty set
// AktualniPrvekKdyzJe gives nil while AktualniPrvekVzdy creates "POR Vzdy". With children "Vzdy"
// and "B", AktualniPrvekKdyzJe takes the last one and AktualniPrvekVzdyN the first.
TEST_F(ForestSetTest, CurrentElementAccessors) {
  EXPECT_EQ(set.AktualniPrvekKdyzJe(), nullptr);
  TElement* vzdy = set.AktualniPrvekVzdy();
  ASSERT_NE(vzdy, nullptr);
  EXPECT_EQ(vzdy->Name(), "POR Vzdy");
  set.SetNovyPrvek("B");
  set.SetAktualniPrvek(nullptr);
  EXPECT_EQ(set.AktualniPrvekKdyzJe()->Name(), "POR B");  // the last child
  set.SetAktualniPrvek(nullptr);
  // "x" is the key of no element here, so it survives the next call only if the first child is
  // made current without going through the step that rewrites the remembered key.
  set.SetJmenoStarehoPrvku("x");
  EXPECT_EQ(set.AktualniPrvekVzdyN()->Name(), "POR Vzdy");  // the first child, stored directly
  EXPECT_EQ(set.JmenoStarehoPrvku(), "x");
  EXPECT_EQ(set.PoradiAktualnihoPrvku(), 0);
  set.AktualniNaDalsi();
  EXPECT_EQ(set.JmenoAktualnihoPrvku(), "B");
  set.AktualniNaDalsi();
  EXPECT_EQ(set.JmenoAktualnihoPrvku(), "B");  // the last stays
  EXPECT_EQ(set.PoradiAktualnihoPrvku(), 1);
  EXPECT_EQ(set.PocetPrvku(), 2);
}

// Crosses the ways of becoming current with the ways of being lost, because the set holds a
// current element either plainly or through a weak link, depending on how it was seen when
// selected. A selection path that recorded the wrong state would leave a dangling pointer after
// only some of the losses.
TEST_F(ForestSetTest, CurrentElementNeverOutlivesItsPlaceInTheSet) {
  struct LossCase {
    const char* what;
    std::function<void(TStandSetT&, TElement*, TStandSetT&)> lose;
  };
  const std::vector<LossCase> cases = {
      {"freed by the set", [](TStandSetT& s, TElement* e, TStandSetT&) { s.FreeElement(e); }},
      {"destroyed directly", [](TStandSetT&, TElement* e, TStandSetT&) { delete e; }},
      {"moved to a set of deleted elements",
       [](TStandSetT& s, TElement* e, TStandSetT& deleted) {
         // The element joins the other set before it leaves this one, so it has an owner
         // throughout the move.
         deleted.SetNextElement(e);
         s.SetElementToRemove(e);
       }},
      {"all freed", [](TStandSetT& s, TElement*, TStandSetT&) { s.FreeAll(); }},
      {"freed by class", [](TStandSetT& s, TElement*, TStandSetT&) { s.UvolniPrvkyTridy(TStandT::staticClass()); }},
      {"all children freed one by one", [](TStandSetT& s, TElement*, TStandSetT&) { UvolniVsechnyPrvky(&s); }},
  };
  // Every way an element becomes current; each leaves "B" current.
  struct SelectCase {
    const char* what;
    std::function<void(TStandSetT&)> select;
  };
  const std::vector<SelectCase> selections = {
      {"added last", [](TStandSetT&) {}},
      {"selected by key",
       [](TStandSetT& s) {
         // The insertion left "B" current already. Clearing it first makes the selection by key do
         // the work that is being tested.
         s.SetAktualniPrvek(nullptr);
         s.SetJmenoAktualnihoPrvku("B");
       }},
      {"selected as an element",
       [](TStandSetT& s) {
         TElement* b = s.GetElement(1);
         // Moves the current element away to "A", so that selecting b next is a real change and
         // not a repeat of what the insertion did.
         s.SetAktualniPrvek(s.GetElement(0));
         s.SetAktualniPrvek(b);
       }},
      {"the last taken when none is current",
       [](TStandSetT& s) {
         s.SetAktualniPrvek(nullptr);
         s.AktualniPrvekKdyzJe();
       }},
      {"the first taken when none is current",
       [](TStandSetT& s) {
         // AktualniPrvekVzdyN takes the first child, so "A" has to go for "B" to be the one
         // picked.
         s.FreeElement(s.GetElement(0));  // B first
         s.SetAktualniPrvek(nullptr);
         s.AktualniPrvekVzdyN();
       }},
  };
  for (const auto& how : selections) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(how.what) + ", " + c.what);
      // Declared before s, and so destroyed after it: an element moved here is still held when s
      // goes away.
      TStandSetT deleted;
      TStandSetT s;
      s.SetNovyPrvek("A");
      s.SetNovyPrvek("B");
      how.select(s);
      // Taken before the loss and used afterwards only as an argument of the losing step. In most
      // cases it points to a destroyed element once that step returns.
      TElement* current = s.AktualniPrvek();
      ASSERT_NE(current, nullptr);
      ASSERT_EQ(s.JmenoAktualnihoPrvku(), "B");
      c.lose(s, current, deleted);
      EXPECT_EQ(s.AktualniPrvek(), nullptr);
      EXPECT_EQ(s.JmenoAktualnihoPrvku(), "PrvekNeni");
      EXPECT_FALSE(s.AktualniJeVMnozine());
      EXPECT_EQ(ReadPropAsText(&s, "AktualniPrvek"), "0");
      // Selecting again works on what is left.
      s.SetNovyNeboAktualniPrvek("A");
      // The same call covers both outcomes: where "A" survived it is selected, and where the loss
      // or the selection step freed it, it is created anew.
      EXPECT_EQ(s.JmenoAktualnihoPrvku(), "A");
    }
  }
}

// The counterpart of the losses above. A change in the child list makes the set check whether its
// current element is still listed, and that check must follow the element and not its index:
// inserting "C" in front moves "B" from index 1 to 2, and it stays current.
TEST_F(ForestSetTest, CurrentElementStaysWhileOnlyOthersComeAndGo) {
  struct KeepCase {
    const char* what;
    std::function<void(TStandSetT&, TElement* other, TStandSetT& elsewhere)> change;
  };
  const std::vector<KeepCase> cases = {
      {"another child freed", [](TStandSetT& s, TElement* other, TStandSetT&) { s.FreeElement(other); }},
      {"another child destroyed directly", [](TStandSetT&, TElement* other, TStandSetT&) { delete other; }},
      {"another child inserted in front",
       [](TStandSetT& s, TElement*, TStandSetT&) {
         auto* e = new TStandT();
         e->SetName("POR C");
         s.Insert(0, e);
       }},
      {"another child replaced in place",
       [](TStandSetT& s, TElement* other, TStandSetT&) {
         auto* e = new TStandT();
         e->SetName("POR D");
         s.PutElement(s.IndexOf(other), e);
       }},
      {"the current one also added elsewhere",
       [](TStandSetT& s, TElement*, TStandSetT& elsewhere) { elsewhere.SetNextElement(s.AktualniPrvek()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TStandSetT elsewhere;
    TStandSetT s;
    s.SetNovyPrvek("A");
    TElement* other = s.AktualniPrvek();
    s.SetNovyPrvek("B");
    TElement* current = s.AktualniPrvek();
    c.change(s, other, elsewhere);
    EXPECT_EQ(s.AktualniPrvek(), current);
    EXPECT_EQ(s.JmenoAktualnihoPrvku(), "B");
  }
}

TEST_F(ForestSetTest, ANewChildWhereTheCurrentOneDiedIsNotCurrent) {
  // An element of the same class freed and another made at once often takes
  // the same memory; only the set's own adding makes an element current.
  TStandSetT s;
  s.SetNovyPrvek("A");
  s.SetNovyPrvek("B");
  s.FreeElement(s.AktualniPrvek());
  auto* e = new TStandT();
  e->SetName("POR C");
  // The new element takes the index "B" had and perhaps its address too, so a set that recognised
  // its current element by either one alone would wrongly report "C".
  s.Insert(1, e);
  EXPECT_EQ(s.AktualniPrvek(), nullptr);
  EXPECT_EQ(s.JmenoAktualnihoPrvku(), "PrvekNeni");
}

TEST_F(ForestSetTest, ClearedListLeavesNoCurrentElement) {
  TStandSetT s;
  s.SetNovyPrvek("A");
  TElement* a = s.AktualniPrvek();
  // Clear empties the list without destroying the elements, so "A" is still alive here and the
  // test has to delete it. The set must forget its current element at this point, since the later
  // delete concerns a child it no longer lists.
  s.Clear();
  EXPECT_EQ(s.AktualniPrvek(), nullptr);
  delete a;  // still recorded with the set, which no longer lists it
  EXPECT_EQ(s.Count(), 0);
}

TEST_F(ForestSetTest, FirstElementsBecomeCurrentInEverySetBelow) {
  set.SetNovyPrvek("A");
  set.SetNovyPrvek("B");
  auto* inner = new TStandSetT();  // a set inside a stand
  inner->SetNovyPrvek("X");
  inner->SetNovyPrvek("Y");
  // A stand can itself hold sets as children. The walk has to go down through the second stand to
  // reach this one, although that stand is not the element made current.
  static_cast<TEntity*>(set.GetElement(1))->SetNextElement(inner);
  set.NastavPrvniAktualniRekurz();
  EXPECT_EQ(set.JmenoAktualnihoPrvku(), "A");
  EXPECT_EQ(inner->JmenoAktualnihoPrvku(), "X");
}


TEST_F(ForestSetTest, FirstElementWalkAsksAnEmptySetForItsList) {
  // As Count does: a list asked for reads as one, so an index into it is refused.
  set.SetNovyPrvek("A");
  auto* empty = new TStandSetT();
  static_cast<TEntity*>(set.GetElement(0))->SetNextElement(empty);
  set.NastavPrvniAktualniRekurz();
  // Count must not be asked before this line: it would bring the list into being by itself, and
  // the check would pass even if the walk had not asked for it.
  EXPECT_THROW(empty->GetElement(0), EListError);
  EXPECT_EQ(empty->AktualniPrvek(), nullptr);
}

TEST_F(ForestSetTest, SelectingTheFirstRemembersTheKeyCurrentBefore) {
  set.SetNovyPrvek("A");
  set.SetNovyPrvek("B");
  set.SetAktualniPrvek(set.GetElement(1));
  set.SetAktualniPrvek(set.GetElement(0));  // A current, B remembered
  auto* single = new TStandSetT();
  single->SetNovyPrvek("X");  // X current and remembered
  static_cast<TEntity*>(set.GetElement(1))->SetNextElement(single);
  // In the outer set "A" is current but "B" is remembered, so the walk selects "A" once more and
  // the key current before, again "A", becomes the remembered one. In the inner set "X" is both
  // current and remembered, so there is nothing to change.
  set.NastavPrvniAktualniRekurz();
  EXPECT_EQ(set.JmenoAktualnihoPrvku(), "A");
  EXPECT_EQ(set.JmenoStarehoPrvku(), "A");
  EXPECT_EQ(single->JmenoAktualnihoPrvku(), "X");
  EXPECT_EQ(single->JmenoStarehoPrvku(), "X");
}

// The table covers how a key is read from a name. "POR  X" loses the prefix and one blank and
// leaves " X"; "POR " leaves an empty key; "PORT" and "POR" lack the blank after the prefix and
// are their own keys; "XOR A" has the blank in the right place but other letters. The remembered
// key is compared letter by letter, so "a" is replaced by "A".
TEST_F(ForestSetTest, FirstCurrentAloneEndsWithItsOwnKeyRemembered) {
  // The first element is current already: whatever was remembered, its own
  // key is afterwards, for names with and without the prefix.
  struct Case {
    const char* name;        // the element's stored name
    const char* remembered;  // JmenoStarehoPrvku before the walk
    const char* key;         // its key, remembered after
  };
  const Case cases[] = {
      {"POR A", "A", "A"},         {"POR A", "B", "A"},       {"POR A", "POR A", "A"},
      {"POR A", "a", "A"},         {"POR A", "", "A"},        {"PORT", "PORT", "PORT"},
      {"PORT", "T", "PORT"},       {"POR AB", "A", "AB"},     {"POR", "POR", "POR"},
      {"POR ", "", ""},            {"POR  X", " X", " X"},    {"XOR A", "A", "XOR A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + c.remembered);
    TStandSetT outer;
    outer.SetNovyPrvek("A");
    auto* single = new TStandSetT();
    auto* e = new TStandT();
    e->SetName(c.name);
    single->SetNextElement(e);
    // Adding the element gave it the prefix where it was missing, turning "PORT" into "POR PORT".
    // Writing the name again restores the form under test.
    e->SetName(c.name);  // as stored, even where the set would prefix it
    single->SetAktualniPrvek(e);
    // Must come after SetAktualniPrvek, which writes the remembered key itself and would overwrite
    // the value of the case.
    single->SetJmenoStarehoPrvku(c.remembered);
    static_cast<TEntity*>(outer.GetElement(0))->SetNextElement(single);
    outer.NastavPrvniAktualniRekurz();
    EXPECT_EQ(single->AktualniPrvek(), e);
    EXPECT_EQ(single->JmenoStarehoPrvku(), c.key);
  }
}

TEST_F(ForestSetTest, SetSharedByTwoElementsIsSelectedOnce) {
  // Selected a second time, the shared set would remember its first key as the old one.
  set.SetNovyPrvek("A");
  set.SetNovyPrvek("B");
  auto* inner = new TStandSetT();
  inner->SetNovyPrvek("X");
  inner->SetNovyPrvek("Y");
  static_cast<TEntity*>(set.GetElement(0))->SetNextElement(inner);
  static_cast<TEntity*>(set.GetElement(1))->SetNextElement(inner);
  set.NastavPrvniAktualniRekurz();
  EXPECT_EQ(inner->JmenoAktualnihoPrvku(), "X");
  // The first visit makes "X" current and remembers "Y". A second visit would find "X" current
  // with another key remembered, select it again and leave "X" here, so "Y" proves that the shared
  // set was passed once.
  EXPECT_EQ(inner->JmenoStarehoPrvku(), "Y");
  EXPECT_EQ(set.JmenoAktualnihoPrvku(), "A");
  EXPECT_EQ(set.JmenoStarehoPrvku(), "B");
}
TEST_F(ForestSetTest, OldNamesThatBeginWithThePrefixStayReachable) {
  auto* old = new TStandT();
  old->SetName("PORT");  // as files written before the blank was tested hold it
  // The qualified call adds the element through the base class and so skips the prefixing of the
  // set's own SetNextElement, which would store "POR PORT".
  set.TEntity::SetNextElement(old);
  set.SetJmenoAktualnihoPrvku("PORT");
  EXPECT_EQ(set.AktualniPrvek(), old);
  EXPECT_EQ(set.JmenoAktualnihoPrvku(), "PORT");
  set.SetAktualniPrvek(nullptr);
  set.SetNovyNeboAktualniPrvek("PORT");  // selected by the old name, not made again
  EXPECT_EQ(set.Count(), 1);
  EXPECT_EQ(set.AktualniPrvek(), old);
}

// The values are a=3, b=1, c=3, d=2. Descending gives a, c, d, b with the equal a and c in their
// old order; ascending gives b, d, c, a with that pair turned round. Callers can see this order of
// equal values, so replacing the sort with a stable one in both directions would change results.
TEST_F(ForestSetTest, SortByIntegerProperty) {
  struct SortCase {
    bool ascending;
    std::vector<std::string> order;
  };
  for (const SortCase& c : {SortCase{false, {"POR a", "POR c", "POR d", "POR b"}},
                            SortCase{true, {"POR b", "POR d", "POR c", "POR a"}}}) {
    SCOPED_TRACE(c.ascending ? "ascending" : "descending");
    TStandSetT s;
    for (auto [key, v] : std::vector<std::pair<const char*, int>>{{"a", 3}, {"b", 1}, {"c", 3}, {"d", 2}}) {
      s.SetNovyPrvek(key);
      static_cast<TStandT*>(s.AktualniPrvek())->Hodnota = v;
    }
    s.SetridPodleProperty("Hodnota", c.ascending);
    std::vector<std::string> got;
    for (int i = 0; i < s.Count(); ++i) {
      got.push_back(s.GetElement(i)->Name());
      // Sorting takes the children out and puts them back. An owner count other than 1 would mean
      // the set was recorded twice or lost on the way.
      EXPECT_EQ(s.GetElement(i)->OwnersCount(), 1);
    }
    EXPECT_EQ(got, c.order);
    EXPECT_EQ(s.AktualniPrvek()->Name(), c.order.back());
  }
  add("x", 1);
  set.SetridPodleProperty("Neni", true);
  EXPECT_EQ(ui.ui.messages, std::vector<std::string>{"V prvcích množiny PorostMN není properta \"Neni\""});
}

TEST_F(ForestSetTest, SearchesByPropertyValue) {
  EXPECT_EQ(set.HodnotaPodleHodnoty("Text", "x", "Hodnota"), "*0");
  EXPECT_EQ(set.PrvekSNejvetsiHodnotou("Hodnota"), nullptr);
  EXPECT_EQ(set.IndexPodleTextuBinarne("Text", "x"), -1);
  TStandT* a = add("a", 5, "Jedle");
  // Differs from "Jedle" in case and in the blanks around it, yet counts as equal because both
  // sides are trimmed and upper-cased before they are compared.
  TStandT* b = add("b", 9, " jedle ");
  TStandT* c = add("c", 9, "Buk");
  EXPECT_EQ(set.HodnotaPodleHodnoty("Text", "nic", "Hodnota"), "*");
  EXPECT_EQ(set.HodnotaPodleHodnoty("Text", "JEDLE", "Hodnota"), "9");  // the last equal one
  EXPECT_EQ(set.PrvekSNejvetsiHodnotou("Hodnota"), b);                 // the first of equal maxima
  EXPECT_EQ(set.PocetPrvkuSHodnotou("Text", "jedle"), 2);
  // Both a and b match "jedle". With a current it is returned although b comes later; once c is
  // current, which does not match, the last equal child b is the answer.
  set.SetAktualniPrvek(a);
  EXPECT_EQ(set.PrvekPodleHodnotyProperty("Text", "jedle"), a);  // the current one first
  set.SetAktualniPrvek(c);
  EXPECT_EQ(set.PrvekPodleHodnotyProperty("Text", "jedle"), b);
  EXPECT_TRUE(set.ExistujePrvekSHodnotou("Text", "BUK"));
  EXPECT_FALSE(set.ExistujePrvekSHodnotou("Text", "Dub"));
  EXPECT_DOUBLE_EQ(set.SoucetProperty("Hodnota"), 23);
  EXPECT_EQ(set.SpojHodnotyProperty("Hodnota", "/"), "5/9/9");
}

TEST_F(ForestSetTest, SearchesByValueFoldCzechLetters) {
  add("a", 1, " Šípek ");
  add("b", 2, "Sipek");
  struct Case {
    const char* value;
    int count;
  };
  // Upper-casing folds "š" into "Š" but keeps the diacritics, so the two elements stay apart.
  // "Šipek" has the first accent without the second and matches neither, and "ŠÍPE" shows that the
  // beginning of a text is not enough.
  for (const Case& c : {Case{"ŠÍPEK", 1}, Case{"šípek", 1}, Case{" sipek", 1}, Case{"SIPEK", 1}, Case{"Šipek", 0},
                        Case{"ŠÍPE", 0}}) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(set.PocetPrvkuSHodnotou("Text", c.value), c.count);
    EXPECT_EQ(set.ExistujePrvekSHodnotou("Text", c.value), c.count > 0);
  }
}

// A sum adds the values as their texts give them: floats to 15 significant
// digits, texts that read as numbers, and nothing for other texts.
TEST_F(ForestSetTest, SumsTakeTheValuesOfTheTexts) {
  for (const char* key : {"a", "b", "c"}) add(key, -4, "x")->Objem = 1.0 / 3.0;
  // A decimal comma is accepted, so this reads as 1.5, and the blanks around " 2 " are ignored.
  // The first element keeps "x", which adds nothing, so the sum over Text is 3.5.
  static_cast<TStandT*>(set.GetElement(1))->Text = "1,5";
  static_cast<TStandT*>(set.GetElement(2))->Text = " 2 ";
  // Compared exactly on purpose: each value is first cut to the 15 digits of its text and then
  // added. Summing the stored thirds directly would give 1 and not 0.999999999999999.
  EXPECT_EQ(set.SoucetProperty("Objem"), 0.333333333333333 + 0.333333333333333 + 0.333333333333333);
  EXPECT_EQ(set.SoucetProperty("objem"), set.SoucetProperty("Objem"));  // names in any case
  EXPECT_EQ(set.SoucetProperty("Hodnota"), -12);
  EXPECT_EQ(set.SoucetProperty("Text"), 3.5);
  EXPECT_EQ(set.SoucetProperty("Nic"), 0);
}

TEST_F(ForestSetTest, JoinSplitAndSetAll) {
  EXPECT_EQ(set.SpojHodnotyProperty("Text", "/"), "");
  // The empty piece after the last separator is not written, so two children are made and not
  // three.
  set.RozlozDoJmen("A/B/", "/");
  EXPECT_EQ(names(), (std::vector<std::string>{"POR A", "POR B"}));
  set.RozlozDoProperty("Text", "10::21a", "::");  // a separator of two characters
  EXPECT_EQ(set.SpojHodnotyProperty("Text", "/"), "10/21a");
  set.NastavPropertuVsem("Hodnota", "7");
  EXPECT_DOUBLE_EQ(set.SoucetProperty("Hodnota"), 14);
  EXPECT_EQ(SeznamRuznychHodnot(&set), "A,B");
}

// The split makes its missing elements without the checks of adding a
// foreign one: the sets must end as adding fresh elements one by one leaves
// them, also where the one-element rule frees the others on the way.
TEST_F(ForestSetTest, SplitMakesElementsAsAddingFreshOnesDoes) {
  struct Case {
    const char* what;
    bool onlyOne;
    std::vector<const char*> before;  // keys already in the set
  };
  const std::vector<Case> cases = {
      {"empty set", false, {}},
      {"one there", false, {"x"}},
      {"more there than pieces", false, {"x", "y", "z", "w"}},
      {"one-element rule, empty", true, {}},
      {"one-element rule, one there", true, {"x"}},
  };
  // The snapshot holds the owner counts and the current, remembered and positional state besides
  // names and texts, so an element registered twice or a skipped selection shows up even when the
  // names agree.
  auto state = [](const TStandSetT& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) {
      const TElement* e = s.GetElement(i);
      out.push_back(e->Name() + "=" + e->ReadPropertyAsText("Text") + "/" + std::to_string(e->OwnersCount()));
    }
    out.push_back("current " + s.JmenoAktualnihoPrvku() + ", old " + s.JmenoStarehoPrvku() + ", at " +
                  std::to_string(s.PoradiAktualnihoPrvku()));
    return out;
  };
  for (const Case& c : cases) {
    // "NAME" and "name" must both rename the children with the prefix, while "Text" goes to the
    // ordinary property and leaves the names as they were.
    for (const char* property : {"Text", "NAME", "name"}) {
      const bool names = std::string(property) != "Text";
      TStandSetT split, added;
      for (TStandSetT* s : {&split, &added}) {
        s->SetNechavatJenJedenPrvek(c.onlyOne);
        for (const char* key : c.before) s->SetNovyPrvekVzdy(key);
      }
      split.RozlozDoProperty(property, "10/20/30", "/");
      const std::vector<std::string> pieces = {"10", "20", "30"};
      for (std::size_t i = 0; i < pieces.size(); ++i) {
        bool refused = false;
        while (added.Count() <= static_cast<int>(i)) {
          auto* e = new TStandT();
          const int count = added.Count();
          added.SetNextElement(e);
          // Under the one-element rule a new element replaces the old one and the count stays at
          // 1, so index 1 is never reached. Without this exit the loop would go on for ever. The
          // element just made is deleted and the remaining pieces are dropped, and the split has
          // to end in the same state.
          if (added.Count() == count) {
            delete e;
            refused = true;
            break;
          }
        }
        if (refused) break;
        TElement* at = added.GetElement(static_cast<int>(i));
        if (names) {
          at->SetName(added.NameForKey(pieces[i]));
        } else {
          WritePropByName(at, "Text", pieces[i]);
        }
      }
      EXPECT_EQ(state(split), state(added)) << c.what << ", " << property;
    }
  }
}

// The elements a set makes are named in place; they must end named as an
// element added with that name is (SetNextElement gives it the prefix).
TEST_F(ForestSetTest, MadeElementsAreNamedAsAddedOnesAre) {
  // The keys probe the edges of naming: one already prefixed, an empty one, a lone blank, one that
  // begins with the prefix letters but has no blank after them, and one long enough to need memory
  // outside the string object.
  for (const char* key : {"A", "POR A", "", " ", "PORT", "a key longer than a short string holds"}) {
    TStandSetT made, added, picked, selected;
    made.SetNovyPrvekVzdy(key);
    picked.SetNovyPrvek(key);
    selected.SetNovyNeboAktualniPrvek(key);
    auto* e = new TStandT();
    if (*key) e->SetName(key);
    added.SetNextElement(e);
    ASSERT_EQ(added.Count(), 1) << key;
    for (const TStandSetT* s : {&made, &picked, &selected}) {
      ASSERT_EQ(s->Count(), 1) << key;
      EXPECT_EQ(s->JmenoStarehoPrvku(), s->JmenoAktualnihoPrvku()) << key;
      EXPECT_TRUE(s->GetElement(0)->IsNameStored()) << key;
    }
    EXPECT_EQ(made.GetElement(0)->Name(), added.GetElement(0)->Name()) << key;
    // A key that looks prefixed is still prefixed by these two.
    for (const TStandSetT* s : {&picked, &selected}) EXPECT_EQ(s->GetElement(0)->Name(), s->NameForKey(key)) << key;
  }
}

// The comparison minds letter case, unlike the search by name. "PORA" with an empty key has the
// right length, 3 + 1 + 0, and fails only on the missing blank; "POR  A" is the name of " A",
// since 3 + 1 + 2 gives its 6 characters.
TEST_F(ForestSetTest, NameOfKeyTestAgreesWithTheBuiltName) {
  for (const char* name : {"POR A", "POR", "POR ", "POR AB", "POR B", "PORA", "PORT A", "por A", "POR  A", "X A"}) {
    for (const char* key : {"A", "", "AB", " A", "B", "a"}) {
      EXPECT_EQ(set.isNameOfKey(name, key), name == set.NameForKey(key)) << name << " / " << key;
    }
  }
}

// A selection by key compares the names in place; it must find what a
// search by the whole name (NameForKey) finds, letter case and Czech
// letters included, and the old names that are their own key.
TEST_F(ForestSetTest, SelectionByKeyFindsWhatTheSearchByNameFinds) {
  for (const char* name : {"POR A", "por b", "POR \xC4\x8C", "PORT", "POR  C", "POR", "XPOR D", "POR E"}) {
    auto* e = new TStandT();
    e->SetName(name);
    set.TEntity::SetNextElement(e);
  }
  struct Case {
    const char* key;
    const char* found;  // the name of the element selected; nullptr for none
  };
  // Prefixed names match in any letter case, but an old name without the prefix matches only
  // letter by letter, so "PORT" is found and "port" is not. "POR E" finds nothing: its full name
  // would be "POR POR E", and a stored name that has the prefix is not its own key. Blanks count,
  // as "E " shows.
  const std::vector<Case> cases = {
      {"A", "POR A"},           {"a", "POR A"},       {"B", "por b"},
      {"\xC4\x8D", "POR \xC4\x8C"},  // č finds Č
      {" C", "POR  C"},         {"C", nullptr},       {"", nullptr},
      {"PORT", "PORT"},         {"port", nullptr},    {"D", nullptr},
      {"E ", nullptr},          {"POR E", nullptr},
  };
  for (const Case& c : cases) {
    set.SetAktualniPrvek(nullptr);
    set.SetJmenoAktualnihoPrvku(c.key);
    const TElement* current = set.AktualniPrvek();
    if (c.found) {
      ASSERT_NE(current, nullptr) << "key \"" << c.key << "\"";
      EXPECT_EQ(current->Name(), c.found) << "key \"" << c.key << "\"";
    } else {
      EXPECT_EQ(current, nullptr) << "key \"" << c.key << "\"";
    }
    const TElement* byName = set.FindElementByName(set.NameForKey(c.key));
    // The agreement is asked for in one direction only: "PORT" is selected by its own name
    // although no child is called "POR PORT".
    if (byName) {
      EXPECT_EQ(current, byName) << "key \"" << c.key << "\"";
    }
  }
}

// The sets that normalise their keys select through a one-pass path; it
// must end as the general selection does, key by key.
class TPickingStandSetT : public TStandSetT {
 public:
  using TLesniMnozina::vyberKroky;
  using TLesniMnozina::vyberNeboVytvor;
};

TEST_F(ForestSetTest, OnePassSelectionAgreesWithTheGeneralOne) {
  struct Case {
    const char* what;
    bool onlyOne;
    std::vector<const char*> keys;
  };
  const std::vector<Case> cases = {
      {"new, again, another, back", false, {"A", "A", "B", "A"}},
      {"letter case and blanks", false, {"a", "A", " A", "A "}},
      {"an old unprefixed name found by its key", false, {"PORT", "PORT", "X"}},
      {"a key that looks prefixed", false, {"POR A", "A", "POR A"}},
      {"one-element rule", true, {"A", "B", "B", "A"}},
      {"empty key", false, {"", "", "A"}},
  };
  auto state = [](const TLesniMnozina& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) out.push_back(s.GetElement(i)->Name());
    out.push_back("current " + s.JmenoAktualnihoPrvku() + ", old " + s.JmenoStarehoPrvku() + ", at " +
                  std::to_string(s.PoradiAktualnihoPrvku()));
    return out;
  };
  for (const Case& c : cases) {
    // The shortcut is taken for exactly the class named to InitForestSet. The derived class used
    // here is a different one, so it can call both routes by hand but cannot show which route the
    // public call picks; the plain set does that.
    TPickingStandSetT onePass, general;
    // A set class of its own steps selects in one pass on its own.
    TStandSetT plain;
    for (TStandSetT* s : {static_cast<TStandSetT*>(&onePass), static_cast<TStandSetT*>(&general), &plain}) {
      s->SetNechavatJenJedenPrvek(c.onlyOne);
      // A child read from an old file: named by its key alone.
      auto* old = new TStandT();
      old->SetName("PORT");
      s->TEntity::SetNextElement(old);
    }
    // The states are compared after each key, because the remembered key depends on the one before
    // and a difference could be hidden by later selections. Under the one-element rule "A", "B",
    // "B", "A" creates, replaces, selects and replaces again.
    for (const char* key : c.keys) {
      onePass.vyberNeboVytvor(key);
      general.vyberKroky(key);
      plain.SetNovyNeboAktualniPrvek(key);
      EXPECT_EQ(state(onePass), state(general)) << c.what << ", key \"" << key << "\"";
      EXPECT_EQ(state(plain), state(general)) << c.what << ", key \"" << key << "\"";
    }
  }
}

// A set replacing a step keeps it in SetNovyNeboAktualniPrvek, whether its
// class names itself to InitForestSet or derives from one that does.
class TCreatingStandSetT : public TLesniMnozina {
 public:
  // Because this class declares SetNovyPrvek itself, the address of that member has this class in
  // its type and not TLesniMnozina. InitForestSet sees the difference at compile time and leaves
  // the one-pass mark empty.
  TCreatingStandSetT() { InitForestSet<TStandT>(*this, "POR"); }
  void SetNovyPrvek(std::string key) override {
    ++asked;
    TLesniMnozina::SetNovyPrvek(std::move(key));
  }
  int asked = 0;
};
// Here the mark was set by the base constructor and names TStandSetT. The object's real class is
// another one, so the comparison at run time fails and the override is still called.
class TSelectingStandSetT : public TStandSetT {
 public:
  void SetJmenoAktualnihoPrvku(std::string key) override {
    ++asked;
    TStandSetT::SetJmenoAktualnihoPrvku(std::move(key));
  }
  int asked = 0;
};

TEST_F(ForestSetTest, SelectionKeepsTheStepsASetReplaces) {
  TCreatingStandSetT creating;
  creating.SetNovyNeboAktualniPrvek("A");
  creating.SetNovyNeboAktualniPrvek("A");
  EXPECT_EQ(creating.asked, 1);  // only for the missing key
  EXPECT_EQ(creating.Count(), 1);
  TSelectingStandSetT selecting;
  selecting.SetNovyNeboAktualniPrvek("A");
  selecting.SetNovyNeboAktualniPrvek("A");
  // Selection is the first step whether or not the key exists, so it counts both calls, while
  // creation above counts only the first.
  EXPECT_EQ(selecting.asked, 2);
  EXPECT_EQ(selecting.Count(), 1);
}

// InitForestSet knows what its element class is when it is compiled;
// SetElementClass asks the class. Both make, name and hold elements alike.
TEST_F(ForestSetTest, ElementClassGivenLaterMakesElementsAlike) {
  auto state = [](const TLesniMnozina& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i) {
      TElement* e = s.GetElement(i);
      out.push_back(e->Name() + (e == s.AktualniPrvek() ? " *" : "") + " owners " +
                    std::to_string(e->OwnersCount()));
    }
    out.push_back(s.JmenoAktualnihoPrvku() + " / " + s.JmenoStarehoPrvku());
    return out;
  };
  // Four elements are made by key through the different insertion calls. The five pieces then
  // rename those four to 5 up to 8 and create the fifth, so both naming an existing element and
  // making a new one are covered.
  auto fill = [](TLesniMnozina& s) {
    s.SetNovyPrvekVzdy("1");
    s.SetNovyPrvekVzdy("POR 2");
    s.SetNovyNeboAktualniPrvek("3");
    s.SetNovyPrvek("4");
    s.RozlozDoJmen("5,6,7,8,9", ",");
  };
  TStandSetT made;
  fill(made);
  TLesniMnozina given;
  given.SetElementClass(TStandT::staticClass());
  given.SetPredponaName("POR");
  fill(given);
  EXPECT_EQ(state(given), state(made));
  ASSERT_EQ(made.Count(), 5);

  // Element classes that are no forest elements, keeping owners or not.
  struct Case {
    const ClassInfo* cls;
    int owners;
  };
  // These classes take the general naming path, as they are not forest elements. TNameEntity keeps
  // no owners, so as the current element it is held through the weak link, while a listed
  // TOwnerEntity can be held plainly.
  for (const Case& c : {Case{&TNameEntity::staticClass(), 0}, Case{&TOwnerEntity::staticClass(), 1}}) {
    SCOPED_TRACE(c.cls->name());
    TLesniMnozina s;
    s.SetElementClass(*c.cls);
    s.SetPredponaName("POR");
    fill(s);
    // The pieces rename the four made by key and make the fifth.
    const std::string owners = " owners " + std::to_string(c.owners);
    // The last piece is current and its key reads "9", but the remembered key stays empty for
    // these classes.
    EXPECT_EQ(state(s), (std::vector<std::string>{"POR 5" + owners, "POR 6" + owners, "POR 7" + owners,
                                                  "POR 8" + owners, "POR 9 *" + owners, "9 / "}));
  }
}

TEST_F(ForestSetTest, BinarySearchesOverSortedSets) {
  for (auto [key, text] : std::vector<std::pair<const char*, const char*>>{
           {"1", "Buk"}, {"2", "Jedle"}, {"3", "Jedle"}, {"4", "Jedle"}, {"5", "Smrk"}}) {
    // The texts go in already sorted. The binary searches rely on that order and the set does not
    // sort itself.
    add(key, 0, text);
  }
  EXPECT_EQ(set.IndexPodleTextuBinarne("Text", "Jedle"), 3);
  // Compared without diacritics, "Anis" comes before "Buk". The result 0 is also what a match with
  // the first element gives, so a caller must look at the element to tell the two apart.
  EXPECT_EQ(set.IndexPodleTextuBinarne("Text", "Ánis"), 0);  // before all
  EXPECT_EQ(set.IndexPodleTextuBinarne("Text", "Žito"), 4);
  TStandSetT run;
  set.PrvkySTextemDoMnoziny("Text", "Jedle", run);
  ASSERT_EQ(run.Count(), 3);
  // The search by text ends on the last equal element, index 3, so the copy has to go back to
  // index 1 before adding; otherwise only "POR 4" would arrive.
  EXPECT_EQ(run.GetElement(0)->Name(), "POR 2");  // the run from its start
  EXPECT_EQ(run.GetElement(0)->OwnersCount(), 2);  // in both sets
  EXPECT_EQ(set.Count(), 5);

  TStandSetT numbers;
  for (int v : {2, 4, 4, 4, 7}) {
    // The value 4 comes three times and serves as the key too, so the call that permits repeated
    // keys is needed.
    numbers.SetNovyPrvekVzdy(std::to_string(v));
    static_cast<TStandT*>(numbers.AktualniPrvek())->Hodnota = v;
  }
  struct RangeCase {
    int value, first, count;
  };
  // With 2, 4, 4, 4, 7 the value 4 gives first 1 and count 3, and the missing 3 gives first 1 and
  // count 0, the place to insert it. For 9 first is 5, one past the last child, so count has to be
  // tested before first is used as an index.
  for (const RangeCase& c : {RangeCase{4, 1, 3}, RangeCase{1, 0, 0}, RangeCase{3, 1, 0}, RangeCase{7, 4, 1},
                             RangeCase{9, 5, 0}}) {
    SCOPED_TRACE(c.value);
    auto r = numbers.RozsahPodleCislaBinarne("Hodnota", c.value);
    EXPECT_EQ(r.first, c.first);
    EXPECT_EQ(r.count, c.count);
  }
  TStandSetT empty;
  auto r = empty.RozsahPodleCislaBinarne("Hodnota", 1);
  EXPECT_EQ(r.first, 0);
  EXPECT_EQ(r.count, 0);
}

}  // namespace
}  // namespace lhp
