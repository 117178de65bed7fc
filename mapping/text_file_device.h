#pragma once
// The text-file device: interpreters write listings into a text file in
// cp1250 with CR LF line ends, as the other listing files of a plan are.
// Setting FileName creates the file empty, BeginPage empties it again,
// EndPage closes it; writes while it is closed are ignored. Each Write is
// flushed, so a listing cut short still holds what was written.

#include <cstdio>
#include <string>

#include "base/exceptions.h"
#include "mapping/device.h"

namespace lhp {

// A text file that cannot be created or written.
class EInOutError : public Exception {
 public:
  using Exception::Exception;
};

class TTextFileDevice : public TDevice {
  LHP_CLASS(TTextFileDevice, TDevice)
 public:
  ~TTextFileDevice() override;

  // The name while the file is open for writing, else empty.
  std::string FileName() const;
  // Closes the open file, takes the name and creates the file empty;
  // EInOutError when it cannot be created (or the name is empty).
  void SetFileName(const std::string& name);

  void* GetHandle() override { return nullptr; }
  void SetVisible(bool) override {}
  void Clear() override {}
  void Write(const std::string& text) override;
  void WriteLn(const std::string& text) override;
  void BeginPage() override;
  void EndPage() override;
  void Reserved() override {}
  void SetupPage() override {}

 private:
  void open();
  void close();
  void put(const std::string& bytes);
  std::string name_;
  std::FILE* file_ = nullptr;
};

// Registers TTextFileDevice.
void RegisterTextDeviceClasses();

}  // namespace lhp
