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

// What a caller may do about an engine failure.
enum class EngineErrorKind {
  Failure,       // the operation failed
  ReadableOnly,  // the table can be read but not kept whole when written: open it read-only
};

class EngineError : public std::runtime_error {
 public:
  explicit EngineError(const std::string& message, std::string table = {},
                       EngineErrorKind kind = EngineErrorKind::Failure)
      : std::runtime_error(table.empty() ? message : table + ": " + message),
        message_(message),
        table_(std::move(table)),
        kind_(kind) {}
  const std::string& message() const noexcept { return message_; }
  const std::string& table() const noexcept { return table_; }
  EngineErrorKind kind() const noexcept { return kind_; }

 private:
  std::string message_;
  std::string table_;
  EngineErrorKind kind_;
};

}  // namespace lhp::engine
