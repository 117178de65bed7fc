#pragma once
// What a user reads when a table or a directory fails: one table of the
// database engine's kinds of failure, each with its Czech text that names
// the table, the directory and what to do, and the engine's own detail
// (block, offset, the system's reason) kept on a second line. The checker,
// the editor and the transfer show engine failures through it.

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lhp::sources {

enum class EngineFailure {
  TableMissing,      // "Table does not exist"
  Damaged,           // "damaged table: ...", an unreadable header
  Busy,              // another component or program holds the table
  ReadOnly,          // the table or its file cannot be written
  Password,          // password-protected, no or a wrong password
  ChangedByOther,    // another program changed the table meanwhile
  CannotCreate,      // a table cannot be created
  KeyViolation,      // a second record with one key
  DirectoryMissing,  // the directory does not exist
  NotPermitted,      // the system refused access to a file or directory
  Other,             // anything else the engine or the system says
};

struct EngineFailureText {
  EngineFailure kind;
  // Texts of the engine's messages that mark the kind (any of them, ignoring case).
  std::vector<std::string_view> marks;
  // The Czech text: "{table}" and "{dir}" stand for the table and the directory.
  std::string_view text;
};

// The table, in the order it is matched (the first kind whose mark the
// message holds wins; Other matches what no other does).
const std::vector<EngineFailureText>& engineFailureTexts();

// The kind of a failure's message.
EngineFailure classifyEngineFailure(std::string_view message);

// The Czech text of a failure: the kind's text with the table (the engine's
// table name, else the file the system names) and the directory (`directory`
// when given, else the file's directory), then on a second line the
// engine's or the system's own message. A text that is Czech already
// (the program's own messages) is returned as it is.
std::string CzechErrorText(const std::exception& e, const std::filesystem::path& directory = {});

}  // namespace lhp::sources
