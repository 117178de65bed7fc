// The text-file device: listings written into a cp1250 text file.
#include "mapping/text_file_device.h"

#include "base/codepage.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"

namespace lhp {

// Everything turns on one C stream, whose null value means closed: only open() and close() change
// it, and the public calls go through them. Text is converted from UTF-8 to cp1250 and reaches the
// stream through put(), which flushes it or throws. The name outlives the stream, so BeginPage can
// recreate the file after EndPage.
LHP_DEFINE_CLASS(TTextFileDevice, [](auto& b) {
  b.prop("FileName", &TTextFileDevice::FileName, &TTextFileDevice::SetFileName);
})

TTextFileDevice::~TTextFileDevice() { close(); }

std::string TTextFileDevice::FileName() const { return file_ ? name_ : std::string(); }

void TTextFileDevice::close() {
  if (file_) std::fclose(file_);
  // Cleared so that a repeated close, as when SetFileName closes and open() closes again, does not
  // fclose twice.
  file_ = nullptr;
}

void TTextFileDevice::open() {
  close();
  if (name_.empty()) throw EInOutError("File not found: the text device has no file name");
  // Binary mode keeps the "\r\n" of WriteLn at exactly two bytes.
  file_ = std::fopen(name_.c_str(), "wb");
  if (!file_) throw EInOutError("Cannot create file \"" + name_ + "\"");
}

void TTextFileDevice::SetFileName(const std::string& name) {
  close();
  name_ = name;
  open();
}

void TTextFileDevice::put(const std::string& bytes) {
  if (!file_) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size() || std::fflush(file_) != 0) {
    throw EInOutError("Cannot write file \"" + name_ + "\"");
  }
}

void TTextFileDevice::Write(const std::string& text) {
  if (file_) put(CodePage::cp1250().fromUtf8(text, UnmappablePolicy::Replace));
}

void TTextFileDevice::WriteLn(const std::string& text) {
  if (file_) put(CodePage::cp1250().fromUtf8(text, UnmappablePolicy::Replace) + "\r\n");
}

void TTextFileDevice::BeginPage() { open(); }
void TTextFileDevice::EndPage() { close(); }

void RegisterTextDeviceClasses() { RegisterElementClass(TTextFileDevice::staticClass()); }

}  // namespace lhp
