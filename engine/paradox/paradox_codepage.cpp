// Paradox code pages by header number over base's converter, with the driver's errors.
#include "engine/paradox/paradox_codepage.h"

#include <map>
#include <memory>
#include <mutex>

#include "base/codepage.h"
#include "engine/engine_error.h"

namespace lhp::engine::paradox {

CodePage::CodePage(int number, const lhp::CodePage& page) : number_(number), page_(&page) {
  std::string ascii;
  // NUL is left out of the probe, so asciiSame() vouches for bytes 01 to 7F only.
  for (int b = 1; b < 0x80; ++b) ascii += static_cast<char>(b);
  // doubleByte() reads number_, which the initializer list has already set; for 932 it ends the
  // test at false before any conversion.
  asciiSame_ = !doubleByte() && page_->toUtf8(ascii) == ascii;
}

const CodePage& CodePage::get(int number) {
  static std::mutex mutex;
  // Never deleted, so returned references stay valid even during static destruction; unique_ptr
  // keeps each page's address fixed.
  static auto* pages = new std::map<int, std::unique_ptr<CodePage>>();
  // Held through construction, so threads first asking for the same number share one object.
  std::lock_guard lock(mutex);
  auto& slot = (*pages)[number];
  if (!slot) {
    const lhp::CodePage* page = lhp::CodePage::find(number);
    if (!page) {
      // operator[] has already inserted an empty slot; erasing it leaves slot dangling, so only
      // the throw may follow.
      pages->erase(number);
      throw EngineError("unknown code page " + std::to_string(number));
    }
    slot.reset(new CodePage(number, *page));
  }
  return *slot;
}

void CodePage::appendUtf8(std::string& out, std::string_view bytes) const { page_->appendUtf8(out, bytes); }

std::string CodePage::toUtf8(std::string_view bytes) const { return page_->toUtf8(bytes); }

bool CodePage::fromUtf8(std::string_view utf8, std::string& out, UnmappableChar* failure) const {
  return page_->tryFromUtf8(utf8, out, failure);
}

bool CodePage::doubleByte() const {
  return number_ == 932 || number_ == 936 || number_ == 949 || number_ == 950 || number_ == 1361;
}

std::string CodePage::fieldBytes(std::string_view utf8, const std::string& field, const std::string& table) const {
  // Checked before converting, so even empty or plain ASCII text is refused here, while fromUtf8
  // makes no such check.
  if (doubleByte())
    throw EngineError("cannot write text for field " + field + ": the table's code page " + std::to_string(number_) +
                          " is a double-byte one",
                      table);
  std::string out;
  UnmappableChar failure;
  if (!page_->tryFromUtf8(utf8, out, &failure)) {
    throw EngineError("text for field " + field + " has characters outside code page " + std::to_string(number_) + ": " +
                          failure.describe(),
                      table);
  }
  return out;
}

}  // namespace lhp::engine::paradox
