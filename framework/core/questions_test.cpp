// Tests of the question service and of answers that hold for all.
#include "framework/core/questions.h"

#include <gtest/gtest.h>

#include "framework/core/progress_window.h"

namespace lhp {
namespace {

TEST(Questions, WithoutAServiceEveryQuestionIsAnsweredNo) {
  EXPECT_EQ(AskQuestion(Question{"Přepsat?", "a", "b", "", true, true}), (Answer{false, false}));
  EXPECT_FALSE(AskYesNo("X"));
}

TEST(Questions, ScriptAnswersInOrderAndRecords) {
  ScopedScriptedQuestions q;
  q.script.answers = {{true, false}, {false, true}};
  q.script.yesNoAnswers = {true};
  Question plain{"T", "l1", "", "", false, false};
  EXPECT_EQ(AskQuestion(plain), (Answer{true, false}));
  EXPECT_EQ(AskQuestion(plain), (Answer{false, false}));  // no for-all buttons offered
  EXPECT_EQ(AskQuestion(plain), (Answer{false, false}));  // script used up
  EXPECT_TRUE(AskYesNo("Uložit?"));
  EXPECT_FALSE(AskYesNo("Uložit?"));
  ASSERT_EQ(q.script.asked.size(), 3u);
  EXPECT_EQ(q.script.asked[0].line1, "l1");
  EXPECT_EQ(q.script.yesNoAsked.size(), 2u);
}

TEST(Questions, AnAnswerForAllHoldsForOneOperationOnly) {
  ScopedScriptedQuestions q;
  q.script.answers = {{true, true}, {false, false}, {false, false}};
  {
    QuestionBatch copy;  // one copy operation
    EXPECT_EQ(copy.Ask("prepsat", {"Porost existuje", "1a", "", "", false, false}), (Answer{true, true}));
    EXPECT_TRUE(q.script.asked[0].offerForAll);
    EXPECT_EQ(copy.Ask("prepsat", {}), (Answer{true, true}));  // not asked again
    EXPECT_EQ(q.script.asked.size(), 1u);
    EXPECT_EQ(copy.Ask("smazat", {}), (Answer{false, false}));  // another kind asks
    EXPECT_EQ(q.script.asked.size(), 2u);
  }
  QuestionBatch next;  // a later operation asks afresh
  EXPECT_FALSE(next.HasAnswerForAll("prepsat"));
  EXPECT_EQ(next.Ask("prepsat", {}), (Answer{false, false}));
  EXPECT_EQ(q.script.asked.size(), 3u);
}

TEST(ProgressWindowModel, ClosingOnlyAsksTheWorkToStop) {
  auto w = NewProgressWindow();
  w->SetMaxValue(500);
  w->Show();
  w->SetProgress(50);
  w->RequestClose();
  EXPECT_TRUE(w->DoCloseQuery());
  EXPECT_FALSE(w->IsShown());
  w->SetProgress(100);  // the loader may still write
  EXPECT_EQ(w->Progress(), 100);
  EXPECT_EQ(w->MaxValue(), 500);
}

}  // namespace
}  // namespace lhp
