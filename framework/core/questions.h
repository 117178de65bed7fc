#pragma once
// The questions that model code asks the user: the question dialog with
// "Ano", "Ne" and, when offered, "Ano všem" and "Ne všem", and the yes/no
// dialog. A program with a display installs a service that shows the
// dialogs (framework/ui/question_dialogs.h); tests and programs without a
// display install ScriptedQuestions, and the default answers every question
// as a dialog closed without a choice: no, not for all.
//
// An answer for all holds for one operation only: the operation keeps a
// QuestionBatch for its duration and asks through it, so a later operation
// of the same session asks afresh.

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace lhp {

struct Question {
  std::string caption;                  // the dialog's title
  std::string line1, line2, line3;      // up to three lines of text
  bool offerForAll = false;             // show "Ano všem" and "Ne všem"
  bool yesFocused = false;              // "Ano" has the focus instead of "Ne"
};

struct Answer {
  bool yes = false;     // Odpoved
  bool forAll = false;  // ProVsechny
  friend bool operator==(const Answer&, const Answer&) = default;
};

class QuestionService {
 public:
  virtual ~QuestionService() = default;
  virtual Answer Ask(const Question& question) = 0;
  // The yes/no dialog with the message; true for "Ano".
  virtual bool AskYesNo(const std::string& message) = 0;
};

// Answers from a script, in order, and records what was asked. Once the
// script is used up, every question is answered no, not for all.
class ScriptedQuestions : public QuestionService {
 public:
  Answer Ask(const Question& question) override;
  bool AskYesNo(const std::string& message) override;

  std::deque<Answer> answers;
  std::deque<bool> yesNoAnswers;
  std::vector<Question> asked;
  std::vector<std::string> yesNoAsked;
};

// The service in force; never null.
QuestionService& Questions();
// Installs a service (nullptr restores the default); answers the previous one.
QuestionService* SetQuestions(QuestionService* service);

inline Answer AskQuestion(const Question& q) { return Questions().Ask(q); }
inline bool AskYesNo(const std::string& message) { return Questions().AskYesNo(message); }

// Installs a ScriptedQuestions for the lifetime of the guard (tests).
class ScopedScriptedQuestions {
 public:
  ScopedScriptedQuestions() : previous_(SetQuestions(&script)) {}
  ~ScopedScriptedQuestions() { SetQuestions(previous_); }
  ScopedScriptedQuestions(const ScopedScriptedQuestions&) = delete;
  ScopedScriptedQuestions& operator=(const ScopedScriptedQuestions&) = delete;
  ScriptedQuestions script;

 private:
  QuestionService* previous_;
};

// The questions of one operation (one copy, one import, one check run).
// Questions of one kind offer "Ano všem"/"Ne všem"; once one of them was
// chosen, later questions of that kind are answered with it without asking,
// until the batch ends.
class QuestionBatch {
 public:
  Answer Ask(const std::string& kind, Question question);
  // Whether a for-all answer of that kind is in force, and which.
  bool HasAnswerForAll(const std::string& kind) const { return forAll_.count(kind) > 0; }
  void Reset() { forAll_.clear(); }

 private:
  std::map<std::string, bool> forAll_;
};

}  // namespace lhp
