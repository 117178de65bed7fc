#pragma once
// Writing a file whole: the bytes go to a new file beside the target, are
// synced, and the new file is renamed over the target, so that the target
// is at every moment either the old file or the new one.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace lhp::seteditor {

// The target's directory entry whatever the letter case of its name (an
// existing "rsl.pom" is replaced as such); the name as given otherwise.
std::filesystem::path EntryInDirectory(const std::filesystem::path& directory, std::string_view name);

// Writes bytes to path whole; throws std::runtime_error (the step and the
// system's reason) with the old file untouched and no leftovers. The new
// files of the target that killed writers left (path~*.new) are removed
// after a successful write once they are ten minutes old.
void WriteFileWhole(const std::filesystem::path& path, std::string_view bytes);

// Called before each step ("create", "write", "sync", "rename"); a test
// throws from it to fail that step, or ends the process to be killed there.
void SetWholeFileStepHookForTests(std::function<void(std::string_view step)> hook);

}  // namespace lhp::seteditor
