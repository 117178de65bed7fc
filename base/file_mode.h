#pragma once
// Permissions of files written in place of others: a plan shared by a group
// keeps its group write, an owner-only table stays owner-only.

#include <filesystem>

namespace lhp {

// Gives the open file fd the permission bits of `model` and, where the
// owner may give it that group, its group. False when `model` cannot be
// read (it does not exist: the file keeps what the umask gave it) or the
// bits could not be set.
bool keepFileModeOf(int fd, const std::filesystem::path& model);
// The same for a file by its name.
bool keepFileModeOf(const std::filesystem::path& file, const std::filesystem::path& model);
// The permission bits of a new file under the process's umask (0666 less it).
unsigned newFileMode();

}  // namespace lhp
