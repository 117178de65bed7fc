// The questions model code asks the user, with scripted answers for programs without a display.
#include "framework/core/questions.h"

namespace lhp {
namespace {

// Keeps the one question service in force and answers for programs that show no dialogs. A call
// goes through Questions(), which looks up the installed service each time, so a replacement takes
// effect at once. QuestionBatch adds a memory of for-all answers on top.
class ClosedDialogAnswers : public QuestionService {
 public:
  Answer Ask(const Question&) override { return {}; }
  bool AskYesNo(const std::string&) override { return false; }
};

ClosedDialogAnswers& defaultService() {
  static ClosedDialogAnswers s;
  return s;
}

QuestionService* gService = nullptr;

}  // namespace

Answer ScriptedQuestions::Ask(const Question& question) {
  asked.push_back(question);
  if (answers.empty()) return {};
  Answer a = answers.front();
  answers.pop_front();
  if (!question.offerForAll) a.forAll = false;  // the buttons were not there
  return a;
}

bool ScriptedQuestions::AskYesNo(const std::string& message) {
  yesNoAsked.push_back(message);
  if (yesNoAnswers.empty()) return false;
  bool a = yesNoAnswers.front();
  yesNoAnswers.pop_front();
  return a;
}

QuestionService& Questions() { return gService ? *gService : defaultService(); }

// The default is reported as nullptr, so handing the result back to this function restores the
// earlier state in either case. The service isn't owned: it must outlive its installation.
QuestionService* SetQuestions(QuestionService* service) {
  QuestionService* previous = gService ? gService : &defaultService();
  gService = service;
  return previous == &defaultService() ? nullptr : previous;
}

Answer QuestionBatch::Ask(const std::string& kind, Question question) {
  auto it = forAll_.find(kind);
  if (it != forAll_.end()) return Answer{it->second, true};
  question.offerForAll = true;
  Answer a = Questions().Ask(question);
  // Only for-all answers are kept; a single answer leaves the next question of that kind open.
  if (a.forAll) forAll_[kind] = a.yes;
  return a;
}

}  // namespace lhp
