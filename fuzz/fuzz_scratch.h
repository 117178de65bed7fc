#pragma once
// A scratch directory of one fuzzer process, in memory where /dev/shm is
// there, made at start and removed when the fuzzer ends.

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace lhp::fuzz {

class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& prefix) {
    const std::filesystem::path base = std::filesystem::exists("/dev/shm") ? "/dev/shm" : "/tmp";
    path_ = base / (prefix + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~ScratchDirectory() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace lhp::fuzz
