// Tests of tools and technologies.
#include "framework/tools/tools.h"

#include <gtest/gtest.h>

#include "framework/core/class_registry.h"
#include "framework/tools/message_test_support.h"
#include "framework/core/models.h"
#include "framework/core/typed_values.h"

namespace lhp {
namespace {

using testing_support::MessageRecorder;

// Outputs a new string element: its input's text plus its own letter. The
// output is its child, so it lives as long as the tool.
class TAppendTool : public TTool {
  LHP_CLASS(TAppendTool, TTool)
 public:
  explicit TAppendTool(std::string letter = "") : letter_(std::move(letter)) {}
  void Execute() override {
    TTool::Execute();
    ++runs;
    auto* in = As<TTypeElement>(Input());
    auto* out = new TStringElement((in ? in->AsString() : std::string()) + letter_);
    SetNextElement(out);
    SetOutput(out);
    seenParameter = GetParameter("shared");
  }
  int runs = 0;
  TElement* seenParameter = nullptr;

 private:
  std::string letter_;
};
LHP_DEFINE_CLASS_NOPROPS(TAppendTool)

// Walks the children of its input, reporting progress, until asked to stop.
class TCountingTool : public TTool {
  LHP_CLASS(TCountingTool, TTool)
 public:
  void Execute() override {
    TTool::Execute();
    auto* entity = As<TEntity>(Input());
    int n = entity ? entity->Count() : 0;
    BeginProgress(Name(), 0, n);
    for (int i = 0; i < n && !BreakWork(); ++i) {
      ++visited;
      UpdateProgress(i + 1);
      ProcessPendingMessages();
    }
    EndProgress();
    SetOutput(Input());
  }
  int visited = 0;
};
LHP_DEFINE_CLASS_NOPROPS(TCountingTool)

class Tools : public ::testing::Test {
 protected:
  void SetUp() override { RegisterFrameworkClasses(); }
  MessageRecorder rec;
};

TEST_F(Tools, SequenceIsAPipeline) {
  TSeqTechnology seq;
  auto* a = new TAppendTool("A");
  auto* b = new TAppendTool("B");
  auto* c = new TAppendTool("C");
  seq.AddTool(a);
  seq.AddTool(b);
  seq.AddTool(c);
  auto* shared = new TIntegerElement(1);
  seq.SetParameter("shared", shared);
  TStringElement x("X");
  seq.SetInput(&x);
  seq.Execute();
  ASSERT_NE(As<TStringElement>(seq.Output()), nullptr);
  EXPECT_EQ(As<TStringElement>(seq.Output())->AsString(), "XABC");
  EXPECT_EQ(seq.GetActiveIndex(), 2);
  EXPECT_EQ(seq.Input(), seq.Output());
  EXPECT_EQ(a->seenParameter, shared);
  EXPECT_EQ(b->seenParameter, shared);
  EXPECT_EQ(c->seenParameter, shared);
  EXPECT_TRUE(seq.RunPending());
}

TEST_F(Tools, EmptySequenceLeavesInputAndOutput) {
  TSeqTechnology seq;
  TStringElement x("X"), y("Y");
  seq.SetInput(&x);
  seq.SetOutput(&y);
  seq.Execute();
  EXPECT_EQ(seq.Input(), &x);
  EXPECT_EQ(seq.Output(), &y);
}

TEST_F(Tools, SelectionTable) {
  struct Case {
    int selIndex;
    bool withElse;
    const char* expected;  // output text; "" for the untouched output
  };
  const Case cases[] = {{-1, false, ""}, {-1, true, "XE"}, {0, false, "X0"}, {0, true, "X0"},
                        {2, false, ""},  {2, true, "XE"}};
  for (const auto& c : cases) {
    TSelectTechnology sel;
    sel.AddTool(new TAppendTool("0"));
    sel.AddTool(new TAppendTool("1"));
    if (c.withElse) sel.SetElseTool(new TAppendTool("E"));
    TStringElement x("X"), untouched("untouched");
    sel.SetInput(&x);
    sel.SetOutput(&untouched);
    sel.SelIndex = c.selIndex;
    sel.Execute();
    std::string got = As<TStringElement>(sel.Output())->AsString();
    EXPECT_EQ(got, *c.expected ? c.expected : "untouched") << c.selIndex << " " << c.withElse;
  }
}

TEST_F(Tools, ActiveIndexOutsideTheListIsMinusOne) {
  TSeqTechnology seq;
  for (int i = 0; i < 5; ++i) seq.AddTool(new TAppendTool("x"));
  EXPECT_EQ(seq.ActiveTool(), seq.GetTool(0));
  seq.SetActiveIndex(5);
  EXPECT_EQ(seq.GetActiveIndex(), -1);
  EXPECT_EQ(seq.ActiveTool(), nullptr);
  TAppendTool stranger;
  seq.SetActiveTool(seq.GetTool(3));
  EXPECT_EQ(seq.GetActiveIndex(), 3);
  seq.SetActiveTool(&stranger);
  EXPECT_EQ(seq.GetActiveIndex(), -1);
}

TEST_F(Tools, BuildFromModel) {
  auto* model = new TToolModel();  // the technology owns its model
  model->SetName("seq");
  model->ElementClassName = "TSeqTechnology";
  model->SetNewPropertyName("Error");
  model->LastPropertyModel()->Value = "5";
  const char* classes[][2] = {{"TTool", "a"}, {"TElement", "b"}, {"TNic", "c"}};
  for (auto& [cls, name] : classes) {
    model->SetNewToolName(name);
    model->LastToolModel()->ElementClassName = cls;
  }
  TSeqTechnology seq;
  seq.SetSelfModel(model);
  seq.ApplyModel();
  EXPECT_EQ(seq.Error, 5);
  ASSERT_EQ(seq.ToolCount(), 1);
  EXPECT_EQ(seq.GetTool(0)->Name(), "a");
  EXPECT_EQ(seq.GetTool(0)->SelfModel(), model->ModelTools()->GetElement(0));
  rec.deliver();
  ASSERT_EQ(rec.seen.size(), 2u);
  EXPECT_EQ(rec.seen[0].code, 8);
  EXPECT_EQ(rec.seen[0].text, "Class: TElement is not a Tool");
  EXPECT_EQ(rec.seen[1].text, "Unknown class: TNic");
  EXPECT_EQ(rec.seen[1].sender, &seq);
  seq.FreeBuilt();
  EXPECT_EQ(seq.ToolCount(), 0);
  EXPECT_EQ(model->ModelTools()->Count(), 3);  // the models stay with their model
}

TEST_F(Tools, SelectModelAttachesElseTool) {
  auto* model = new TToolModel();
  model->ElementClassName = "TSelectTechnology";
  model->SetNewToolName("jinak");
  model->LastToolModel()->ElementClassName = "TTool";
  model->LastToolModel()->AttachToPropertyName = "ElseTool";
  TSelectTechnology sel;
  sel.SetSelfModel(model);
  sel.ApplyModel();
  ASSERT_NE(sel.ElseTool(), nullptr);
  EXPECT_EQ(sel.ElseTool(), sel.GetTool(0));
  EXPECT_EQ(sel.ElseTool()->Name(), "jinak");
}

TEST_F(Tools, ApplyAndStoreModel) {
  TTool tool;
  tool.SetName("nastroj");
  tool.Error = 3;
  tool.ApplyModel();
  EXPECT_EQ(tool.Error, 3);
  rec.deliver();
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].text, "Tool: nastroj class: TTool Has no model!");

  auto* model = new TToolModel();
  model->DynamicTool = true;
  model->SetNewPropertyName("Error");
  model->LastPropertyModel()->Value = "4";
  tool.SetSelfModel(model);
  tool.SetSelfModel(model);  // the same model again changes nothing
  EXPECT_EQ(tool.SelfModel(), model);
  tool.ApplyModel();
  EXPECT_EQ(tool.Error, 4);
  EXPECT_TRUE(tool.DynamicTool);
  tool.Error = 7;
  tool.StoreToModel();
  EXPECT_EQ(model->LastPropertyModel()->Value, "7");
}

TEST_F(Tools, SameParameterEntityTwiceIsKept) {
  TTool tool;
  TParameters* p = tool.GetParameters();
  p->SetNextElement(new TIntegerElement(1));
  tool.SetParameters(p);
  EXPECT_EQ(tool.GetParameters(), p);
  EXPECT_EQ(p->Count(), 1);
}

TEST_F(Tools, ProgressProtocol) {
  auto* tool = new TTool();
  tool->UpdateProgress(5);
  tool->ShowProgressText("x");
  tool->EndProgress();
  EXPECT_EQ(rec.queue.PendingCount(), 0u);
  tool->BeginProgress("Load", 0, 100);
  EXPECT_TRUE(tool->InProgress());
  ASSERT_EQ(rec.seen.size(), 1u);  // BeginProgress lets pending messages run once
  EXPECT_EQ(rec.seen[0].code, 10);
  EXPECT_EQ(rec.seen[0].processName, "Load");
  EXPECT_EQ(rec.seen[0].min, 0);
  EXPECT_EQ(rec.seen[0].max, 100);
  EXPECT_EQ(rec.seen[0].sender, tool);
  tool->UpdateProgress(50);
  tool->ShowProgressText("half");
  delete tool;  // in progress: reports the end, without itself as sender
  rec.deliver();
  ASSERT_EQ(rec.codes(), (std::vector<std::int32_t>{10, 12}));
  EXPECT_EQ(rec.seen[1].sender, nullptr);  // 11 and 13 were dropped: their sender died
}

TEST_F(Tools, BreakWork) {
  TTool tool;
  tool.SetBreakWork(true);
  EXPECT_TRUE(tool.BreakWork());
  tool.SetBreakWork(false);
  EXPECT_FALSE(tool.BreakWork());
}

TEST_F(Tools, CodeTwoEndsWithTheTechnologyFreeingTheTool) {
  TSeqTechnology seq;
  auto* tool = new TAppendTool("A");
  seq.AddTool(tool);
  tool->Execute();
  EXPECT_TRUE(tool->RunPending());
  tool->PostTo(2, tool, nullptr);
  rec.deliver();  // code 2: the tool posts code 1 to its owner (the tool list)
  EXPECT_FALSE(tool->RunPending());
  EXPECT_EQ(rec.queue.PendingCount(), 1u);
  rec.deliver();  // code 1: the technology frees the tool
  EXPECT_EQ(seq.ToolCount(), 0);
}

TEST_F(Tools, TwoToolsReportInOrderAndBreakStops) {
  TOwnerEntity tree;
  for (int i = 0; i < 5; ++i) tree.SetNextElement(new TIntegerElement(i));
  TSeqTechnology seq;
  auto* first = new TCountingTool();
  first->SetName("first");
  auto* second = new TCountingTool();
  second->SetName("second");
  seq.AddTool(first);
  seq.AddTool(second);
  seq.SetInput(&tree);
  seq.Execute();
  rec.deliver();
  std::vector<std::int32_t> expected = {10, 11, 11, 11, 11, 11, 12, 10, 11, 11, 11, 11, 11, 12};
  EXPECT_EQ(rec.codes(), expected);
  EXPECT_EQ(rec.seen[0].processName, "first");
  EXPECT_EQ(rec.seen[7].processName, "second");
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(rec.seen[static_cast<std::size_t>(i)].progress, i);

  // A handler asks the technology to stop at the second position of the first tool.
  rec.seen.clear();
  first->visited = second->visited = 0;
  rec.onMessage = [&](TGremoMessage& m) {
    auto* p = As<TProgressMessage>(&m);
    if (p && p->Message == 11 && p->Progress == 2) seq.SetBreakWork(true);
  };
  seq.Execute();
  rec.deliver();
  EXPECT_EQ(first->visited, 2);
  EXPECT_EQ(second->visited, 0);
  EXPECT_EQ(rec.codes().back(), 12);
  seq.SetBreakWork(false);
  EXPECT_FALSE(first->BreakWork());
}

// Frees the tool after it from the technology while it lets events run.
class TFreeingTool : public TTool {
  LHP_CLASS(TFreeingTool, TTool)
 public:
  void Execute() override {
    TTool::Execute();
    if (auto* seq = As<TTechnology>(victimOwner)) seq->FreeTool(victim);
    SetOutput(Input());
  }
  TElement* victimOwner = nullptr;
  TTool* victim = nullptr;
};
LHP_DEFINE_CLASS_NOPROPS(TFreeingTool)

TEST_F(Tools, SequenceSurvivesAToolFreedDuringTheRun) {
  TSeqTechnology seq;
  auto* freeing = new TFreeingTool();
  auto* victim = new TAppendTool("V");
  auto* last = new TAppendTool("L");
  seq.AddTool(freeing);
  seq.AddTool(victim);
  seq.AddTool(last);
  freeing->victimOwner = &seq;
  freeing->victim = victim;
  TStringElement x("X");
  seq.SetInput(&x);
  seq.Execute();
  EXPECT_EQ(seq.ToolCount(), 2);
  EXPECT_EQ(As<TStringElement>(seq.Output())->AsString(), "XL");
  EXPECT_EQ(seq.GetActiveIndex(), 1);
}

}  // namespace
}  // namespace lhp
