#pragma once
// The one exception type of the database engine. Every engine failure is
// reported through it, carrying the engine's message and, where one is
// involved, the name of the table (file name or table name as the caller gave it).

#include <stdexcept>
#include <string>

namespace lhp::engine {

// The message of a write that finds the record it read gone or changed
// (another program changed the table meanwhile): nothing was written.
inline constexpr const char* kRecordChangedByAnotherUser = "record changed by another user";

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message, std::string table = {})
      : std::runtime_error(table.empty() ? message : table + ": " + message),
        message_(message),
        table_(std::move(table)) {}
  const std::string& message() const noexcept { return message_; }
  const std::string& table() const noexcept { return table_; }

 private:
  std::string message_;
  std::string table_;
};

}  // namespace lhp::engine
