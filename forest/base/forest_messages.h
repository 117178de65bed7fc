#pragma once
// Where the forest computations and code-list lookups report what the user
// should hear about (a code list that cannot be read, a wrong species
// abbreviation, a value over its cap). Getters run over thousands of rows in
// grids and checks, so a report must never be one modal box per call: the
// default sink shows each distinct text once per run through the user
// interface (ui_services.h); a program may clear that memory when it starts a
// new run, and tests install a sink that records everything.

#include <set>
#include <string>
#include <vector>

namespace lhp {

class ForestMessageSink {
 public:
  virtual ~ForestMessageSink() = default;
  virtual void Report(const std::string& text) = 0;
};

// Shows each distinct text once through Ui().ShowMessage.
class ShowOnceSink : public ForestMessageSink {
 public:
  void Report(const std::string& text) override;
  void Clear() { shown_.clear(); }

 private:
  std::set<std::string> shown_;
};

// Keeps every report in order.
class ForestMessageList : public ForestMessageSink {
 public:
  void Report(const std::string& text) override { texts.push_back(text); }
  std::vector<std::string> texts;
};

// Sends a text to the installed sink.
void ReportForestMessage(const std::string& text);
// Installs a sink (nullptr: the default show-once sink); answers the previous one.
ForestMessageSink* SetForestMessageSink(ForestMessageSink* sink);
// Forgets which texts the default sink has shown (a new run of checks).
void ClearShownForestMessages();

// Installs a ForestMessageList for the lifetime of the guard (tests).
class ScopedForestMessages {
 public:
  ScopedForestMessages() : previous_(SetForestMessageSink(&list)) {}
  ~ScopedForestMessages() { SetForestMessageSink(previous_); }
  ScopedForestMessages(const ScopedForestMessages&) = delete;
  ScopedForestMessages& operator=(const ScopedForestMessages&) = delete;
  const std::vector<std::string>& texts() const { return list.texts; }
  ForestMessageList list;

 private:
  ForestMessageSink* previous_;
};

}  // namespace lhp
