#pragma once
// Where the stream savers and loaders report what they could not keep (lost
// properties, unknown classes, type errors, damaged references) and how far
// they are. A caller that loads a file collects the warnings and shows them
// before the user can save over that file; a load without a sink keeps them
// in the loader (see the loaders' Warnings()).

#include <cstdint>
#include <string>
#include <vector>

namespace lhp {

// The warning code of the stream tools (the tools' warning message code).
inline constexpr int kStreamWarningCode = 8;

struct StreamWarning {
  int code = kStreamWarningCode;
  std::string text;
};

class WarningSink {
 public:
  virtual ~WarningSink() = default;
  virtual void Warn(int code, const std::string& text) = 0;
};

// Keeps every warning in order.
class WarningList : public WarningSink {
 public:
  void Warn(int code, const std::string& text) override { items.push_back({code, text}); }
  bool empty() const { return items.empty(); }
  // The texts only, in order.
  std::vector<std::string> texts() const;

  std::vector<StreamWarning> items;
};

// The progress protocol of a long save or load: Begin, any number of Update
// and Text, End. The default does nothing.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Begin(const std::string& processName, std::int64_t min, std::int64_t max) {
    (void)processName;
    (void)min;
    (void)max;
  }
  virtual void Update(std::int64_t position) { (void)position; }
  virtual void Text(const std::string& text) { (void)text; }
  virtual void End() {}
};

// Keeps the progress calls for tests.
class ProgressLog : public ProgressSink {
 public:
  void Begin(const std::string& processName, std::int64_t min, std::int64_t max) override;
  void Update(std::int64_t position) override { updates.push_back(position); }
  void Text(const std::string& text) override { texts.push_back(text); }
  void End() override { ++ends; }

  std::vector<std::string> begins;
  std::int64_t max = 0;
  std::vector<std::int64_t> updates;
  std::vector<std::string> texts;
  int ends = 0;
};

}  // namespace lhp
