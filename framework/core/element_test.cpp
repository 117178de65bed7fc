// Tests of elements and entities and of their ownership rules.
#include "framework/core/element.h"

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// Counts live probes, so that tests see exactly which elements were destroyed.
std::set<std::string>& liveProbes() {
  static std::set<std::string> s;
  return s;
}

class TProbeEntity : public TOwnerEntity {
  LHP_CLASS(TProbeEntity, TOwnerEntity)
 public:
  explicit TProbeEntity(std::string n = "") {
    if (!n.empty()) SetName(n);
    liveProbes().insert(Name());
  }
  ~TProbeEntity() override { liveProbes().erase(probeName_.empty() ? Name() : probeName_); }
  void SetName(const std::string& n) override {
    TOwnerEntity::SetName(n);
    probeName_ = n;
  }

 private:
  std::string probeName_;
};

class TProbeElement : public TOwnerElement {
  LHP_CLASS(TProbeElement, TOwnerElement)
 public:
  explicit TProbeElement(std::string n = "") {
    if (!n.empty()) TOwnerElement::SetName(n);
    name_ = Name();
    liveProbes().insert(name_);
  }
  ~TProbeElement() override { liveProbes().erase(name_); }

 private:
  std::string name_;
};

// A plain element without an owner list.
class TPlainProbe : public TNameElement {
  LHP_CLASS(TPlainProbe, TNameElement)
 public:
  explicit TPlainProbe(std::string n = "") {
    if (!n.empty()) SetName(n);
    name_ = Name();
    liveProbes().insert(name_);
  }
  ~TPlainProbe() override { liveProbes().erase(name_); }

 private:
  std::string name_;
};

// A plain entity without an owner list.
class TPlainProbeEntity : public TNameEntity {
  LHP_CLASS(TPlainProbeEntity, TNameEntity)
 public:
  explicit TPlainProbeEntity(std::string n = "") {
    if (!n.empty()) SetName(n);
    name_ = Name();
    liveProbes().insert(name_);
  }
  ~TPlainProbeEntity() override { liveProbes().erase(name_); }

 private:
  std::string name_;
};

LHP_DEFINE_CLASS_NOPROPS(TProbeEntity)
LHP_DEFINE_CLASS_NOPROPS(TProbeElement)
LHP_DEFINE_CLASS_NOPROPS(TPlainProbe)
LHP_DEFINE_CLASS_NOPROPS(TPlainProbeEntity)

bool alive(const std::string& n) { return liveProbes().count(n) > 0; }

class ElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkClasses();
    liveProbes().clear();
  }
  void TearDown() override { EXPECT_TRUE(liveProbes().empty()) << "a probe outlived its test"; }
  ScopedRecordingUi ui_;
};

TEST_F(ElementTest, NewElementDefaults) {
  TElement e;
  EXPECT_EQ(e.ID(), -1);
  EXPECT_EQ(e.Name(), "TElement");
  e.SetName("x");
  EXPECT_EQ(e.Name(), "TElement");
  TNameElement n;
  n.SetName("abc");
  EXPECT_EQ(n.Name(), "abc");
  n.SetName("");
  EXPECT_EQ(n.Name(), "TNameElement");
  TEntity ent;
  EXPECT_EQ(ent.GetElement(0), nullptr);  // makes the child list
  EXPECT_EQ(ent.Count(), 0);
  EXPECT_THROW(ent.GetElement(0), EListError);
}

// One table of steps over the ownership rules.
TEST_F(ElementTest, SharedChildLivesUntilLastOwnerFreesIt) {
  auto* a = new TProbeEntity("A");
  auto* b = new TProbeEntity("B");
  auto* e = new TProbeElement("E");
  a->SetNextElement(e);
  b->SetNextElement(e);
  EXPECT_EQ(e->OwnersCount(), 2);
  delete a;
  ASSERT_TRUE(alive("E"));
  EXPECT_EQ(e->OwnersCount(), 1);
  EXPECT_EQ(e->GetOwner(0), b);
  delete b;
  EXPECT_FALSE(alive("E"));
}

TEST_F(ElementTest, FreeElementOfSharedChildOnlyRemovesIt) {
  TProbeEntity a("A"), b("B");
  auto* e = new TProbeElement("E");
  a.SetNextElement(e);
  b.SetNextElement(e);
  a.FreeElement(e);
  EXPECT_TRUE(alive("E"));
  EXPECT_EQ(a.IndexOf(e), -1);
  EXPECT_EQ(e->OwnersCount(), 1);
  b.FreeElement(e);
  EXPECT_FALSE(alive("E"));
}

TEST_F(ElementTest, ElementToRemoveKeepsChildAlive) {
  TProbeEntity a("A");
  auto* e = new TProbeElement("E");
  a.SetNextElement(e);
  a.SetElementToRemove(e);
  EXPECT_TRUE(alive("E"));
  EXPECT_FALSE(e->HasOwner(&a));
  EXPECT_EQ(a.Count(), 0);
  delete e;
}

TEST_F(ElementTest, FreeElementOfNonChildDoesNothing) {
  TProbeEntity a("A");
  a.SetNextElement(new TProbeElement("other"));  // gives a a child list
  TProbeElement stranger("S");
  a.FreeElement(&stranger);  // must not destroy what a does not own
  EXPECT_TRUE(alive("S"));
  EXPECT_EQ(a.Count(), 1);
}

TEST_F(ElementTest, DestroyingOwnerEntityLeavesOwnersThenFreesChildren) {
  auto* a = new TProbeEntity("A");
  auto* b = new TProbeEntity("B");
  auto* d = new TProbeEntity("D");
  auto* x = new TProbeEntity("X");
  auto* c1 = new TProbeElement("C1");
  auto* c2 = new TProbeElement("C2");
  a->SetNextElement(x);
  b->SetNextElement(x);
  x->SetNextElement(c1);
  x->SetNextElement(c2);
  d->SetNextElement(c2);
  delete x;
  EXPECT_EQ(a->Count(), 0);
  EXPECT_EQ(b->Count(), 0);
  EXPECT_FALSE(alive("C1"));
  ASSERT_TRUE(alive("C2"));
  EXPECT_EQ(c2->OwnersCount(), 1);
  EXPECT_EQ(c2->GetOwner(0), d);
  delete a;
  delete b;
  delete d;
}

TEST_F(ElementTest, ElementsWithoutOwnerListAreFreedByTheirLastHolder) {
  auto* a = new TEntity();
  auto* b = new TEntity();
  auto* p = new TPlainProbe("P");
  a->SetNextElement(p);
  b->SetAddAllFrom(a);  // shares every child
  EXPECT_EQ(p->OwnersCount(), 0);
  delete a;
  EXPECT_TRUE(alive("P"));
  delete b;
  EXPECT_FALSE(alive("P"));
}

TEST_F(ElementTest, SharedTreeFreedOnceWhicheverOwnerGoesFirst) {
  for (int order = 0; order < 2; ++order) {
    auto* r1 = new TProbeEntity("R1");
    auto* r2 = new TProbeEntity("R2");
    auto* shared = new TProbeEntity("S");
    for (int i = 0; i < 300; ++i) shared->SetNextElement(new TProbeElement("s" + std::to_string(i)));
    r1->SetNextElement(shared);
    r2->SetNextElement(shared);
    r1->SetNextElement(shared->GetElement(5));  // a grandchild shared with its parent's owner
    if (order == 0) {
      delete r1;
      delete r2;
    } else {
      delete r2;
      delete r1;
    }
    EXPECT_TRUE(liveProbes().empty());
  }
}

TEST_F(ElementTest, ReplaceElementWithTheSameObjectKeepsIt) {
  TProbeEntity owner("O");
  TProbeElement* field = nullptr;
  auto* e = new TProbeElement("E");
  owner.ReplaceElement(field, e);
  owner.ReplaceElement(field, e);
  EXPECT_TRUE(alive("E"));
  EXPECT_EQ(owner.Count(), 1);
  auto* f = new TProbeElement("F");
  owner.ReplaceElement(field, f);
  EXPECT_FALSE(alive("E"));
  EXPECT_EQ(field, f);
}

TEST_F(ElementTest, PutElementKeepsOwnerBookkeeping) {
  auto* owner = new TProbeEntity("O");
  auto* other = new TProbeEntity("Other");
  auto* oldChild = new TProbeElement("old");
  auto* newChild = new TProbeElement("new");
  owner->SetNextElement(oldChild);
  other->SetNextElement(oldChild);
  owner->PutElement(0, newChild);
  EXPECT_FALSE(oldChild->HasOwner(owner));
  EXPECT_TRUE(newChild->HasOwner(owner));
  delete owner;  // frees the new child, leaves the old one with its other owner
  EXPECT_FALSE(alive("new"));
  EXPECT_TRUE(alive("old"));
  delete other;
}

TEST_F(ElementTest, InsertIntoNewEntity) {
  TEntity a;
  TElement e;
  a.Insert(3, &e);
  EXPECT_TRUE(a.IsEmpty());
  a.Insert(0, &e);
  EXPECT_EQ(a.Count(), 1);
  EXPECT_THROW(a.Insert(5, &e), EListError);
  EXPECT_THROW(a.GetElement(1), EListError);
  a.Clear();
}

TEST_F(ElementTest, ReadingALeafAllocatesNoChildListButKeepsTheListRules) {
  // What the list operations did once the list was read stays as it was;
  // only the allocation waits for the first child.
  struct Case {
    const char* what;
    std::function<void(TEntity&)> read;
    bool listed;  // whether a later Insert(1) is refused rather than ignored
  };
  const Case cases[] = {
      {"nothing", [](TEntity&) {}, false},
      {"Count", [](TEntity& a) { EXPECT_EQ(a.Count(), 0); }, true},
      {"LastIndex", [](TEntity& a) { EXPECT_EQ(a.LastIndex(), -1); }, true},
      {"Count by name", [](TEntity& a) { EXPECT_EQ(a.ReadPropertyAsInteger("Count"), 0); }, true},
      {"first GetElement", [](TEntity& a) { EXPECT_EQ(a.GetElement(3), nullptr); }, true},
      {"IsEmpty", [](TEntity& a) { EXPECT_TRUE(a.IsEmpty()); }, false},
      {"PutElement of nil", [](TEntity& a) { a.PutElement(0, nullptr); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TEntity a;
    c.read(a);
    EXPECT_EQ(a.Children(), nullptr);
    TElement e;
    if (c.listed) {
      EXPECT_THROW(a.GetElement(0), EListError);
      EXPECT_THROW(a.Insert(1, &e), EListError);
    } else {
      a.Insert(1, &e);
    }
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Children(), nullptr);
    a.Insert(0, &e);
    ASSERT_NE(a.Children(), nullptr);
    EXPECT_EQ(a.GetElement(0), &e);
    a.Clear();
  }
}

TEST_F(ElementTest, ListOperationsGoByTheChildListWhateverCountAnswers) {
  // Entities over tables count rows they do not hold.
  struct TRowsEntity : TEntity {
    std::int32_t Count() const override { return 10; }
  } a;
  EXPECT_EQ(a.GetElement(3), nullptr);  // never listed
  EXPECT_THROW(a.GetElement(3), EListError);
  TElement e;
  EXPECT_THROW(a.PutElement(3, &e), EListError);
  EXPECT_THROW(a.Insert(3, &e), EListError);
  a.PutElement(0, &e);
  EXPECT_EQ(a.GetElement(0), &e);
  EXPECT_THROW(a.GetElement(1), EListError);
  a.Clear();
}

TEST_F(ElementTest, RemovingAnElementThatIsNoChildLeavesItsHoldersAlone) {
  // A plain element counts its holders: a removal by an entity that does
  // not hold it must not count one off, or the next holder to go frees it
  // while another still lists it.
  auto* a = new TPlainProbeEntity("A");
  TPlainProbeEntity b("B");
  TPlainProbeEntity c("C");
  auto* e = new TPlainProbe("E");
  a->SetNextElement(e);
  b.SetNextElement(e);
  c.SetNextElement(new TPlainProbe("other"));
  c.SetElementToRemove(e);
  TPlainProbeEntity never("N");
  never.SetElementToRemove(e);
  EXPECT_EQ(e->HolderCount(), 2);
  delete a;
  EXPECT_TRUE(alive("E"));
  ASSERT_EQ(b.Count(), 1);
  EXPECT_EQ(b.GetElement(0), e);
}

TEST_F(ElementTest, OwnerListKeepsOrderFromOneOwnerToMany) {
  TEntity a, b, c, d;
  OwnerList list;
  EXPECT_TRUE(list.empty());
  list.add(&a);
  EXPECT_EQ(list.count(), 1);
  EXPECT_TRUE(list.has(&a));
  EXPECT_FALSE(list.has(nullptr));
  list.insert(0, &b);
  list.add(&c);
  EXPECT_EQ((std::vector<TEntity*>{list.at(0), list.at(1), list.at(2)}), (std::vector<TEntity*>{&b, &a, &c}));
  list.remove(&a);
  list.remove(&d);
  list.insert(2, &d);
  EXPECT_EQ((std::vector<TEntity*>{list.at(0), list.at(1), list.at(2)}), (std::vector<TEntity*>{&b, &c, &d}));
  EXPECT_THROW(list.insert(4, &a), EListError);
  EXPECT_THROW(list.insert(-1, &a), EListError);
  list.release();
  EXPECT_EQ(list.count(), 0);

  // A nil owner is kept as such.
  list.insert(0, nullptr);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(0), nullptr);
  EXPECT_TRUE(list.has(nullptr));
  list.add(&a);
  list.remove(nullptr);
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.at(0), &a);
  list.remove(&a);
  EXPECT_TRUE(list.empty());
  EXPECT_THROW(list.insert(1, &a), EListError);
}

TEST_F(ElementTest, WalksCountSharedElementsOnce) {
  TEntity a;
  auto* b = new TEntity();
  b->SetNextElement(new TElement());
  b->SetNextElement(new TElement());
  a.SetNextElement(b);
  a.SetNextElement(new TElement());
  EXPECT_EQ(a.WholeCount(), 4);

  TEntity r;
  auto* q = new TEntity();
  auto* s = new TOwnerElement();
  r.SetNextElement(q);
  q->SetNextElement(s);
  r.SetNextElement(s);
  EXPECT_EQ(r.WholeSize(), r.Size() + q->Size() + s->Size());
  std::int32_t m = r.ID();
  EXPECT_LE(m, -2);
  EXPECT_GE(m, -31999);
  EXPECT_EQ(q->ID(), m);
  EXPECT_EQ(s->ID(), m);
  r.WholeSize();
  EXPECT_NE(r.ID(), m);
}

TEST_F(ElementTest, MarkersStayInRangeAndDiffer) {
  std::int32_t previous = NewVisitMarker();
  for (int i = 0; i < 70000; ++i) {
    std::int32_t m = NewVisitMarker();
    ASSERT_NE(m, previous);
    ASSERT_LE(m, -2);
    ASSERT_GE(m, -31999);
    previous = m;
  }
}

TEST_F(ElementTest, ElementMarkedLongAgoIsStillWalked) {
  // After the marker range wraps, an element that kept an old marker equal to
  // the new one must still be reached.
  TEntity root;
  auto* mid = new TEntity();
  auto* leaf = new TElement();
  root.SetNextElement(mid);
  mid->SetNextElement(leaf);
  root.ResetVisit();
  std::int32_t m = root.ID();
  int walks = 0;
  do {
    NewVisitMarker();
  } while (CurrentVisitMarker() != m && ++walks < 40000);
  ASSERT_EQ(CurrentVisitMarker(), m);
  // mid and leaf hold the same marker number from the old walk.
  EXPECT_EQ(root.WholeCount(), 2);
}

TEST_F(ElementTest, CreationByClassName) {
  std::unique_ptr<TElement> e(CreateElementByClassName("Element"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ClassName(), "TElement");
  EXPECT_EQ(e->ID(), -1);
  EXPECT_EQ(CreateElementByClassName("Nic"), nullptr);
  ASSERT_EQ(ui_.ui.messages.size(), 1u);
  EXPECT_EQ(ui_.ui.messages[0], "Neregistrovaný element: TNic");
  TEntity a;
  EXPECT_EQ(a.NewElement("Nic", "x"), nullptr);
  EXPECT_EQ(ui_.ui.messages.size(), 1u);
  TElement* n = a.NewElement("TOwnerEntity", "x");
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->Name(), "x");
  EXPECT_EQ(n->GetOwner(0), &a);
}

TEST_F(ElementTest, Lookups) {
  TOwnerEntity a;
  a.SetName("A");
  auto* c = new TOwnerEntity();
  c->SetName("ŠUMAVA");
  a.SetNextElement(c);
  EXPECT_EQ(a.FindElementByName("šumava"), c);
  EXPECT_EQ(a.FindElementByName("sumava"), nullptr);
  // ASCII names by ASCII letter case; a name with other letters only by
  // Czech capitals, so that no ASCII name finds it.
  TOwnerEntity other;
  auto* e = new TOwnerEntity();
  e->SetName("ŠUMAVA");
  other.SetNextElement(e);
  auto* b = new TOwnerEntity();
  b->SetName("Sm2");
  other.SetNextElement(b);
  auto* d = new TOwnerEntity();
  d->SetName("ČSm");
  other.SetNextElement(d);
  struct Case {
    const char* name;
    TElement* found;
  };
  for (Case k : {Case{"sm2", b}, Case{"SM2", b}, Case{"sm", nullptr}, Case{"sm2 ", nullptr}, Case{"čsm", d},
                 Case{"CSM", nullptr}, Case{"ŠUMAVa", e}, Case{"SUMAVA", nullptr}})
    EXPECT_EQ(other.FindElementByName(k.name), k.found) << k.name;
  // A name is what the child's class answers for it: the stored one, the
  // class name without one, or a name of the class's own.
  struct OwnName : TOwnerEntity {
    std::string Name() const override { return "Vlastní " + TOwnerEntity::Name(); }
  };
  TOwnerEntity mixed;
  auto* stored = new TOwnerEntity();
  stored->SetName("Uložené");
  auto* unnamed = new TNameEntity();
  auto* own = new OwnName();
  own->SetName("x");
  auto* ownUnnamed = new OwnName();
  for (TElement* child : std::initializer_list<TElement*>{stored, unnamed, own, ownUnnamed}) mixed.SetNextElement(child);
  for (Case k : {Case{"uložené", stored}, Case{"TNameEntity", unnamed}, Case{"Vlastní x", own}, Case{"x", nullptr},
                 Case{"VLASTNÍ TOWNERENTITY", ownUnnamed}, Case{"TOwnerEntity", nullptr}})
    EXPECT_EQ(mixed.FindElementByName(k.name), k.found) << k.name;
  EXPECT_EQ(c->FindOwnerByName("a"), nullptr);
  EXPECT_EQ(c->FindOwnerByName("A"), &a);
  EXPECT_EQ(c->FindOwnerByClass(TEntity::staticClass()), &a);
  EXPECT_EQ(c->FindSelfOrOwnerOfClass(TOwnerEntity::staticClass()), c);
  EXPECT_EQ(a.FindElementByClass(TEntity::staticClass()), c);
  EXPECT_EQ(a.CountOfClass(TNameEntity::staticClass()), 1);
}

TEST_F(ElementTest, EnvelopeWrapsWhatItIsAddedTo) {
  TOwnerEntity x;
  auto* env = new TEnvelopeEntity();
  x.SetNextElement(env);
  EXPECT_EQ(env->Wrapped(), &x);
  EXPECT_EQ(env->FindOwnerByClass(TOwnerEntity::staticClass()), &x);
  EXPECT_EQ(env->FindOwnerByClass(TEnvelopeEntity::staticClass()), env);
  // An owner-keeping element owned by the envelope looks through it.
  auto* child = new TOwnerEntity();
  env->SetNextElement(child);
  EXPECT_EQ(child->FindOwnerByClass(TOwnerEntity::staticClass()), &x);
}

TEST_F(ElementTest, CreateEnvelopeCopiesFreeChildrenAndSharesOwnedOnes) {
  TNameEntity src;
  src.SetName("Src");
  auto* owned = new TOwnerElement();
  auto* plain = new TNameElement();
  plain->SetName("p");
  src.SetNextElement(owned);
  src.SetNextElement(plain);
  std::unique_ptr<TElement> copy(src.CreateEnvelope());
  auto* e = As<TEntity>(copy.get());
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->ID(), 0);
  EXPECT_EQ(e->Name(), "Obálka: Src");
  ASSERT_EQ(e->Count(), 2);
  EXPECT_EQ(e->GetElement(0), owned);
  EXPECT_NE(e->GetElement(1), plain);
  EXPECT_EQ(e->GetElement(1)->Name(), "Obálka: p");
}

TEST_F(ElementTest, AliasRebindFreesTheOldTarget) {
  TOwnerEntity x;
  auto* e1 = new TProbeElement("e1");
  auto* e2 = new TProbeElement("e2");
  x.SetAlias("x", e1);
  x.SetAlias("x", e2);
  EXPECT_FALSE(alive("e1"));
  EXPECT_EQ(x.FindByAliasOrName("X"), e2);
  // A target freed elsewhere is not answered through the alias.
  x.FreeElement(e2);
  EXPECT_EQ(x.FindByAliasOrName("x"), nullptr);
}

TEST_F(ElementTest, ChildListedTwiceByOneEntityIsFreedOnce) {
  auto* a = new TProbeEntity("A");
  auto* e = new TProbeEntity("E");
  a->SetNextElement(e);
  a->SetNextElement(e);
  ASSERT_EQ(e->OwnersCount(), 2);
  delete a;
  EXPECT_FALSE(alive("E"));
}

TEST_F(ElementTest, FreeingATreeShowsTheBusyCursorOnce) {
  struct CountingBusyUi : RecordingUi {
    int shown = 0;
    void SetBusyCursor(bool busy) override {
      RecordingUi::SetBusyCursor(busy);
      if (busy) ++shown;
    }
  } counting;
  UiServices* before = SetUi(&counting);
  auto* top = new TProbeEntity("Top");
  auto* mid = new TProbeEntity("Mid");
  top->SetNextElement(mid);
  mid->SetNextElement(new TProbeElement("Leaf"));
  delete top;
  SetUi(before);
  EXPECT_FALSE(alive("Mid"));
  EXPECT_FALSE(alive("Leaf"));
  EXPECT_EQ(counting.shown, 1);
  EXPECT_EQ(counting.busyDepth, 0);
}

TEST_F(ElementTest, FreeAllOfLargeEntityLetsEventsRunOnce) {
  auto* a = new TEntity();
  for (int i = 0; i < 201; ++i) a->SetNextElement(new TElement());
  delete a;
  EXPECT_EQ(ui_.ui.eventRounds, 1);
  EXPECT_EQ(ui_.ui.busyDepth, 0);
}

// An entity that holds itself, directly or through its children, would be
// freed twice (its children free it as their last holder on their way); the
// three ways of adding a child refuse it, from code and from scripts alike.
TEST_F(ElementTest, EntityNeverHoldsItselfOrAnEntityAboveIt) {
  using Make = std::function<TEntity*(const std::string&)>;
  const Make plain = [](const std::string& n) { return new TPlainProbeEntity(n); };
  const Make owning = [](const std::string& n) { return new TProbeEntity(n); };
  using Add = std::function<void(TEntity&, TElement*)>;
  const Add next = [](TEntity& to, TElement* e) { to.SetNextElement(e); };
  const Add insert = [](TEntity& to, TElement* e) { to.Insert(0, e); };
  const Add put = [](TEntity& to, TElement* e) { to.PutElement(0, e); };
  const Add byScript = [](TEntity& to, TElement* e) {
    to.WritePropertyAsInteger("NextElement", static_cast<std::int32_t>(ObjectHandles::handleOf(e)));
  };
  struct Case {
    const char* what;
    Make make;
    int length;  // entities on the cycle: e0 holds e1 ... holds e(length-1), which is offered e0
    Add add;
    const char* error;  // "" where the way of adding shows a box instead of raising
  };
  const Case cases[] = {
      {"plain, itself, SetNextElement", plain, 1, next, "List cannot contain itself (E0)"},
      {"plain, itself, Insert", plain, 1, insert, "List cannot contain itself (E0)"},
      {"plain, itself, PutElement", plain, 1, put, "List cannot contain itself (E0)"},
      {"plain, itself, NextElement by name", plain, 1, byScript, ""},
      {"plain, two, SetNextElement", plain, 2, next, "List cannot contain its own owner (E0)"},
      {"plain, two, Insert", plain, 2, insert, "List cannot contain its own owner (E0)"},
      {"plain, two, PutElement", plain, 2, put, "List cannot contain its own owner (E0)"},
      {"plain, two, NextElement by name", plain, 2, byScript, ""},
      {"plain, four, SetNextElement", plain, 4, next, "List cannot contain its own owner (E0)"},
      {"owner list, itself, SetNextElement", owning, 1, next, "List cannot contain itself (E0)"},
      {"owner list, two, Insert", owning, 2, insert, "List cannot contain its own owner (E0)"},
      {"owner list, four, PutElement", owning, 4, put, "List cannot contain its own owner (E0)"},
      // Longer than the short look down from the offered entity: found on the way up.
      {"plain, forty, SetNextElement", plain, 40, next, "List cannot contain its own owner (E0)"},
      {"owner list, forty, Insert", owning, 40, insert, "List cannot contain its own owner (E0)"},
      // Longer than the way up is walked: found looking down again.
      {"owner list, hundred, SetNextElement", owning, 100, next, "List cannot contain its own owner (E0)"},
  };
  for (const auto& c : cases) {
    ui_.ui.messages.clear();
    std::vector<TEntity*> chain;
    for (int i = 0; i < c.length; ++i) {
      chain.push_back(c.make("E" + std::to_string(i)));
      if (i > 0) chain[static_cast<std::size_t>(i - 1)]->SetNextElement(chain.back());
    }
    TEntity& last = *chain.back();
    TEntity* first = chain.front();
    int owners = first->OwnersCount();
    int holders = first->HolderCount();
    if (*c.error) {
      try {
        c.add(last, first);
        ADD_FAILURE() << c.what << ": accepted";
      } catch (const EListError& e) {
        EXPECT_STREQ(e.what(), c.error) << c.what;
      }
    } else {
      c.add(last, first);
      ASSERT_EQ(ui_.ui.messages.size(), 1u) << c.what;
      EXPECT_EQ(ui_.ui.messages[0].rfind("Error filling property NextElement by string ", 0), 0u)
          << c.what;
    }
    EXPECT_EQ(last.Count(), 0) << c.what;
    EXPECT_EQ(first->OwnersCount(), owners) << c.what;
    EXPECT_EQ(first->HolderCount(), holders) << c.what;
    delete first;  // frees the chain once
    EXPECT_TRUE(liveProbes().empty()) << c.what;
  }
}

TEST_F(ElementTest, SharingWithoutACycleIsStillAllowed) {
  // Held plain entities hide their holders, so these go through the search below the new child.
  auto* root = new TPlainProbeEntity("R");
  auto* x = new TPlainProbeEntity("X");
  auto* y = new TPlainProbeEntity("Y");
  root->SetNextElement(x);
  root->SetNextElement(y);
  y->SetNextElement(new TPlainProbe("Z"));
  x->SetNextElement(y);  // y below root twice: shared, not a cycle
  EXPECT_EQ(x->Count(), 1);
  auto* owner = new TProbeEntity("O");
  auto* child = new TProbeEntity("C");
  owner->SetNextElement(child);
  child->SetNextElement(x);   // x is not above child
  owner->Insert(0, y);        // y is below owner already, through x
  EXPECT_EQ(owner->Count(), 2);
  delete owner;
  delete root;
  EXPECT_TRUE(liveProbes().empty());
}

TEST_F(ElementTest, ALargeSubtreeWithoutACycleIsAccepted) {
  // More entities with children below the new child than the short look
  // down takes: the answer comes from the way up (owner lists) or, past a
  // plain entity that hides its holders, from the whole look down.
  for (bool plainAbove : {false, true}) {
    auto* root = new TProbeEntity("R");
    TEntity* under = root;
    for (int i = 0; i < 5; ++i) {
      const std::string name = "U" + std::to_string(i);
      TEntity* next = plainAbove && i == 1 ? static_cast<TEntity*>(new TPlainProbeEntity(name)) : new TProbeEntity(name);
      under->SetNextElement(next);
      under = next;
    }
    auto* wide = new TProbeEntity("W");
    for (int i = 0; i < 20; ++i) {
      auto* branch = new TProbeEntity("B" + std::to_string(i));
      branch->SetNextElement(new TProbeElement("L" + std::to_string(i)));
      wide->SetNextElement(branch);
    }
    under->SetNextElement(wide);
    EXPECT_EQ(under->Count(), 1) << plainAbove;
    EXPECT_THROW(static_cast<TEntity*>(wide->GetElement(19))->SetNextElement(root), EListError) << plainAbove;
    delete root;
    EXPECT_TRUE(liveProbes().empty()) << plainAbove;
  }
}

TEST_F(ElementTest, QuickEntityRefusesItself) {
  TQuickEntity q;
  EXPECT_THROW(q.SetNextElement(&q), EListError);
  EXPECT_THROW(q.Insert(0, &q), EListError);
  EXPECT_TRUE(q.IsEmpty());
}

TEST_F(ElementTest, ReplaceElementKeepsNoRefusedElement) {
  auto* owner = new TPlainProbeEntity("O");
  auto* holder = new TPlainProbeEntity("H");
  holder->SetNextElement(owner);
  TEntity* field = nullptr;
  EXPECT_THROW(owner->ReplaceElement(field, static_cast<TEntity*>(holder)), EListError);
  EXPECT_EQ(field, nullptr);
  delete holder;
  EXPECT_TRUE(liveProbes().empty());
}

// A dying entity frees its children on a path of its own; FreeAll on the
// live entity must leave the same survivors, holders and lists behind.
TEST_F(ElementTest, DestroyingAnEntityFreesAsFreeAllDoes) {
  struct Shape {
    const char* what;
    // Fills root; other is an entity outside it that may share children.
    std::function<void(TEntity& root, TEntity& other)> build;
  };
  const std::vector<Shape> shapes = {
      {"a child shared with another entity",
       [](TEntity& root, TEntity& other) {
         auto* s = new TProbeElement("S");
         root.SetNextElement(new TProbeElement("C"));
         root.SetNextElement(s);
         other.SetNextElement(s);
       }},
      {"a child without owner list held twice",
       [](TEntity& root, TEntity& other) {
         auto* p = new TPlainProbe("P");
         root.SetNextElement(p);
         other.SetNextElement(p);
         root.SetNextElement(new TPlainProbe("Q"));
       }},
      {"a grandchild that the root holds too",
       [](TEntity& root, TEntity&) {
         auto* c = new TProbeEntity("C");
         auto* g = new TProbeElement("G");
         c->SetNextElement(g);
         root.SetNextElement(g);
         root.SetNextElement(c);
       }},
      {"a quick entity whose child leaves the root's list as it dies",
       [](TEntity& root, TEntity&) {
         auto* g = new TProbeElement("G");
         auto* q = new TQuickEntity();
         root.SetNextElement(new TProbeElement("A"));
         root.SetNextElement(g);
         q->SetNextElement(g);
         root.SetNextElement(q);
       }},
      {"a quick entity dying below a child shared with another entity",
       [](TEntity& root, TEntity& other) {
         // The shared child is let go first; the quick entity's death then
         // shortens the list below it, which must not bring it round again.
         auto* g = new TProbeElement("G");
         auto* q = new TQuickEntity();
         auto* k = new TProbeElement("K");
         root.SetNextElement(new TProbeElement("A"));
         root.SetNextElement(g);
         q->SetNextElement(g);
         root.SetNextElement(q);
         root.SetNextElement(k);
         other.SetNextElement(k);
       }},
      {"a child listed twice and one shared above",
       [](TEntity& root, TEntity& other) {
         auto* e = new TProbeEntity("E");
         auto* s = new TProbeEntity("S");
         s->SetNextElement(new TProbeElement("L"));
         root.SetNextElement(e);
         root.SetNextElement(s);
         root.SetNextElement(e);
         other.SetNextElement(s);
       }},
  };
  struct After {
    std::set<std::string> alive;
    std::vector<std::pair<int, int>> othersChildren;  // owners and hidden holders of each
    bool operator==(const After&) const = default;
  };
  const auto run = [](const Shape& shape, bool freeAllFirst) {
    auto* other = new TProbeEntity("Other");
    auto* root = new TProbeEntity("Root");
    shape.build(*root, *other);
    if (freeAllFirst) root->FreeAll();
    delete root;
    After after{liveProbes(), {}};
    for (int i = 0; i < other->Count(); ++i) {
      TElement* c = other->GetElement(i);
      after.othersChildren.emplace_back(c->OwnersCount(), c->HolderCount());
    }
    delete other;
    return after;
  };
  for (const Shape& shape : shapes) {
    const After viaFreeAll = run(shape, true);
    EXPECT_TRUE(liveProbes().empty()) << shape.what;
    const After dying = run(shape, false);
    EXPECT_TRUE(liveProbes().empty()) << shape.what;
    EXPECT_TRUE(dying == viaFreeAll) << shape.what;
    EXPECT_FALSE(dying.alive.count("Root")) << shape.what;
    // What another entity holds outlives the root, whichever way it goes.
    for (const std::string kept : {"K", "S", "P"}) {
      bool shared = false;
      auto* other = new TProbeEntity("Probe");
      auto* root = new TProbeEntity("Root");
      shape.build(*root, *other);
      for (int i = 0; i < other->Count(); ++i) shared = shared || other->GetElement(i)->Name() == kept;
      delete root;
      if (shared) {
        EXPECT_TRUE(liveProbes().count(kept)) << shape.what << ": " << kept;
      }
      delete other;
    }
  }
}

TEST(OwnerListDeathTest, UncheckedIndexStopsTheProgram) {
  OwnerList list;
  EXPECT_DEATH(list.at(0), "owner-list index out of range");
  TEntity owner;
  list.add(&owner);
  EXPECT_EQ(list.at(0), &owner);
  EXPECT_DEATH(list.at(1), "owner-list index out of range");
  EXPECT_DEATH(list.at(-1), "owner-list index out of range");
}

}  // namespace
}  // namespace lhp
