// Tests of the condition creators and the selectors.
#include "framework/conditions/selectors.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "framework/core/class_registry.h"
#include "framework/streams/file_elements.h"
#include "framework/core/message_queue.h"
#include "framework/core/ui_services.h"

namespace lhp {
namespace {

// A minimal tree node whose published field V gives the conditions a number to test.
class TSelNode : public TOwnerEntity {
  LHP_CLASS(TSelNode, TOwnerEntity)
 public:
  std::int32_t V = 0;
};
LHP_DEFINE_CLASS(TSelNode, [](auto& b) { b.field("V", &TSelNode::V); })

TSelNode* node(const std::string& name, int v, TEntity* parent = nullptr) {
  auto* n = new TSelNode();
  n->SetName(name);
  n->V = v;
  // The parent becomes the owner of the node. A node made without a parent has no owner, and the
  // caller must free it.
  if (parent) parent->SetNextElement(n);
  return n;
}

// Names in output order, so the tests check the order of the walk too. A null entity gives an
// empty list.
std::vector<std::string> names(TOwnerEntity* out) {
  std::vector<std::string> r;
  for (int i = 0; out && i < out->Count(); ++i) r.push_back(out->GetElement(i)->Name());
  return r;
}

using Names = std::vector<std::string>;

class SelectorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkClasses();
    // R(1) - A(1) - A1(1)
    //            - A2(0)
    //      - B(0) - B1(1) - B11(1)
    root_.reset(node("R", 1));
    TSelNode* a = node("A", 1, root_.get());
    node("A1", 1, a);
    node("A2", 0, a);
    TSelNode* b = node("B", 0, root_.get());
    TSelNode* b1 = node("B1", 1, b);
    node("B11", 1, b1);
  }
  // Copies the names out, then frees the entity and resets Output, so one selector can run several
  // times without the results piling up.
  Names run(TSelector& s, const std::string& condition) {
    s.Condition = condition;
    s.SetInput(root_.get());
    s.Execute();
    Names r = names(As<TOwnerEntity>(s.Output()));
    FreeSelection(As<TOwnerEntity>(s.Output()));
    s.SetOutput(nullptr);
    return r;
  }
  ScopedRecordingUi ui_;
  std::unique_ptr<TSelNode> root_;
};

TEST_F(SelectorsTest, WhatEachSelectorKeeps) {
  TAllSelector all;
  EXPECT_EQ(run(all, "V = 1"), (Names{"R", "A", "A1", "B1", "B11"}));
  TFirstSelector first;
  // R matches but has no owner, so the walk goes on below it. A matches and hides A1; B does not
  // match, so B1 is reached and hides B11.
  EXPECT_EQ(run(first, "V = 1"), (Names{"A", "B1"}));  // the root has no owner
  TAbsFirstSelector absFirst;
  EXPECT_EQ(run(absFirst, "V = 1"), (Names{"A"}));
  TLevelSelector level;
  level.Maxlevel = 2;
  // The condition holds on every node, so depth and ownership alone decide: R drops out for want
  // of an owner, and A1, A2 and B1 lie too deep.
  EXPECT_EQ(run(level, "V = 1 OR V = 0"), (Names{"A", "B"}));
  level.Maxlevel = 1;
  EXPECT_EQ(run(level, "V = 1"), Names{});
  level.Maxlevel = 3;
  // The lower-case v shows that field names ignore case. B11 matches as well but lies on level 4.
  EXPECT_EQ(run(level, "v = 1"), (Names{"A", "A1", "B1"}));
}

TEST_F(SelectorsTest, RunsAppendAndConditionsAreCheckedFirst) {
  TAllSelector s;
  s.Condition = "(name='A')or(name='B11')";
  s.SetInput(root_.get());
  s.Execute();
  s.Execute();
  auto* out = As<TOwnerEntity>(s.Output());
  // The second run adds the same elements again: the output keeps duplicates.
  EXPECT_EQ(names(out), (Names{"A", "B11", "A", "B11"}));
  EXPECT_EQ(out->Name(), "Selected elements");
  FreeSelection(out);
  s.SetOutput(nullptr);

  TAllSelector blank;
  blank.SetInput(root_.get());
  blank.Condition = "  ";
  try {
    blank.Execute();
    // Reached only if the blank condition did not throw. The try block is used because the message
    // and the position are checked as well.
    ADD_FAILURE();
  } catch (const SyntaxExcept& e) {
    EXPECT_STREQ(e.what(), "Ocekavam indentifikator");
    EXPECT_EQ(e.Position, 1);
  }
  // Init made the entity before it threw, so there is one to free even after a failed run.
  FreeSelection(As<TOwnerEntity>(blank.Output()));
  blank.SetOutput(nullptr);
  blank.Condition = "V = ";
  // Not blank, so it gets past the check in Init and fails in the parser.
  EXPECT_THROW(blank.Execute(), SyntaxExcept);
  FreeSelection(As<TOwnerEntity>(blank.Output()));
  blank.SetOutput(nullptr);

  TAllSelector none;
  none.Condition = "";
  none.Execute();  // no input: nothing parsed, no output
  EXPECT_EQ(none.Output(), nullptr);
}

TEST_F(SelectorsTest, FaultsOfTheConditionAreReportedOnce) {
  PlainMessageQueue queue;
  // A local queue takes the place of the current one so that its messages can be counted. It must
  // be swapped back before it goes out of scope.
  MessageQueue* previous = SetMessageQueue(&queue);
  TAllSelector s;
  s.Condition = "1 / (V - 1) > 0";  // divides by zero on every node with V = 1
  s.SetInput(root_.get());
  s.Execute();
  // Nodes with V = 1 fault and do not match; for A2 and B the value is 1 / (0 - 1) = -1, which is
  // not above 0.
  EXPECT_EQ(names(As<TOwnerEntity>(s.Output())), Names{});
  FreeSelection(As<TOwnerEntity>(s.Output()));
  s.SetOutput(nullptr);
  EXPECT_EQ(queue.PendingCount(), 1u);
  // One fault each for R, A, A1, B1 and B11, yet a single message in the queue.
  EXPECT_EQ(s.ConditionTree()->FaultCount(), 5);
  EXPECT_EQ(s.ConditionTree()->LastFault(), "Deleni nulou");
  queue.DiscardAll();
  SetMessageQueue(previous);
}

TEST_F(SelectorsTest, LargeTreeMatchesAHandWrittenWalk) {
  // 10 + 100 + ... + 100000 nodes below the root.
  std::unique_ptr<TSelNode> big(node("root", 0));
  std::vector<TSelNode*> levelNodes{big.get()};
  int counter = 0;
  for (int depth = 0; depth < 5; ++depth) {
    std::vector<TSelNode*> next;
    for (TSelNode* p : levelNodes) {
      for (int i = 0; i < 10; ++i) {
        // V runs through 0 to 6, of which 1 and 4 leave remainder 1 when divided by 3. V > 2 rules
        // out 1, so the nodes with V = 4 are expected.
        next.push_back(node("n" + std::to_string(counter), counter % 7, p));
        ++counter;
      }
    }
    levelNodes = std::move(next);
  }
  ASSERT_EQ(counter, 111110);
  std::vector<TElement*> expected;
  // Takes a node before its children and the children in index order, as the selector does, so the
  // two lists can be compared position by position.
  std::function<void(TSelNode*)> walk = [&](TSelNode* n) {
    if (n->V % 3 == 1 && n->V > 2) expected.push_back(n);
    for (int i = 0; i < n->Count(); ++i) walk(static_cast<TSelNode*>(n->GetElement(i)));
  };
  walk(big.get());
  TAllSelector s;
  s.Condition = "V MOD 3 = 1 AND V > 2";
  s.SetInput(big.get());
  s.Execute();
  auto* out = As<TOwnerEntity>(s.Output());
  // An ASSERT, because the loop below indexes the output by the size of expected.
  ASSERT_EQ(out->Count(), static_cast<int>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Compares pointers: the output must hold the very nodes of the tree.
    ASSERT_EQ(out->GetElement(static_cast<int>(i)), expected[i]);
  }
  FreeSelection(out);
  s.SetOutput(nullptr);
}

TEST_F(SelectorsTest, FindsMapTablesAmongFileElements) {
  namespace fs = std::filesystem;
  std::string pattern = (fs::temp_directory_path() / "lhp_sel_XXXXXX").string();
  // mkdtemp overwrites the X characters in place, so it needs the writable buffer of pattern.
  std::string dir = ::mkdtemp(pattern.data());
  // Two names differ from the wanted ones on purpose, one in mixed case and one with a further
  // suffix. The first two files differ only in case, so the file system must tell case apart.
  for (const char* f : {"a/P0110.DBF", "a/p0110.DBF", "b/c/p0110.dbf", "b/P0135.DBF", "P0110.DBF.bak"}) {
    fs::create_directories((fs::path(dir) / f).parent_path());
    std::ofstream(fs::path(dir) / f) << "x";
  }
  TDirectoryElement tree;
  tree.SetFileName(dir);
  TAllSelector s;
  s.Condition = "(Name='P0110.DBF')or(Name='p0110.dbf')";
  s.SetInput(&tree);
  s.Execute();
  auto* out = As<TOwnerEntity>(s.Output());
  std::vector<std::string> files;
  for (int i = 0; i < out->Count(); ++i) files.push_back(As<TFileElement>(out->GetElement(i))->FileName());
  // a/p0110.DBF is absent, so string values are compared with case, unlike field names.
  EXPECT_EQ(files, (std::vector<std::string>{dir + "/a/P0110.DBF", dir + "/b/c/p0110.dbf"}));
  FreeSelection(out);
  s.SetOutput(nullptr);
  fs::remove_all(dir);
}

TEST_F(SelectorsTest, CreatorsMakeTreesTheCallerOwns) {
  TCondCreator cc;
  cc.Command = "V = 1";
  cc.Execute();
  // The test takes ownership here, and the next Execute puts another condition into Output while c
  // keeps this one.
  std::unique_ptr<TCondition> c(As<TCondition>(cc.Output()));
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Name(), "Condition");
  EXPECT_TRUE(EvaluateCondition(root_.get(), c.get()));
  cc.Command = "";
  cc.Execute();
  std::unique_ptr<TCondition> empty(As<TCondition>(cc.Output()));
  // No tree means no match, even on an existing element.
  EXPECT_FALSE(EvaluateCondition(root_.get(), empty.get()));

  TExpressionCreator ec;
  ec.Command = "V + 1";
  ec.Execute();
  std::unique_ptr<TExpression> x(As<TExpression>(ec.Output()));
  EXPECT_EQ(x->EvaluateOn(root_.get()).i, 2);
  ec.Command = "";
  ec.Execute();
  // Unlike TCondCreator, this creator leaves nil for an empty Command. The earlier expression
  // stays with x.
  EXPECT_EQ(ec.Output(), nullptr);
  EXPECT_NE(FindElementClass("TLevelSelector"), nullptr);
}

}  // namespace
}  // namespace lhp
