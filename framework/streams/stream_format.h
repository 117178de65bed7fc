#pragma once
// The tagged values of the framework stream files (.GMX), shared by the
// model file ("GMX0") and the component stream ("TPF0").
//
// Every multi-byte number is little-endian, whatever the host.
//
//   tag   value            payload
//   0x00  end of list      none
//   0x01  start of list    none
//   0x02  integer          1 byte, signed
//   0x03  integer          2 bytes, signed
//   0x04  integer          4 bytes, signed
//   0x05  float            10 bytes: x87 80-bit extended, little-endian:
//                            bytes 0-7  mantissa, explicit integer bit 63
//                            bytes 8-9  bit 15 sign, bits 0-14 exponent (bias 16383)
//   0x06  string           1 byte length n (0..255), then n bytes
//   0x0C  string           4 bytes length n (256 or more), then n bytes
//
// Writers use the smallest integer tag that holds the value and the short
// string tag up to 255 bytes. Readers accept any integer tag for an integer,
// an integer tag or 0x05 for a float, and both string tags for a string.
// Strings on disk are code page 1250 without terminator; this layer moves
// raw bytes and the callers convert at the file boundary.
//
// Any other tag where a value is expected is "Invalid property value";
// running past the end is "Stream read error". Both carry the byte offset.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/reflection.h"

namespace lhp {

// A file name that cannot name a stream (empty).
class EBadStreamName : public Exception {
 public:
  using Exception::Exception;
};
// A stream file that is missing, of an unknown type or damaged.
class EBadStream : public Exception {
 public:
  using Exception::Exception;
};
// A read past the end or a value of the wrong tag; offset is where the
// failing value starts. what() is the library's plain message.
class EReadError : public Exception {
 public:
  EReadError(const std::string& message, std::size_t offset) : Exception(message), offset_(offset) {}
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

inline constexpr const char* kStreamReadError = "Stream read error";
inline constexpr const char* kInvalidPropertyValue = "Invalid property value";

enum class ValueTag : std::uint8_t {
  Null = 0x00,
  List = 0x01,
  Int8 = 0x02,
  Int16 = 0x03,
  Int32 = 0x04,
  Extended = 0x05,
  String = 0x06,
  LString = 0x0C,
};

// 80-bit extended <-> double, by explicit bit work (no long double). Doubles
// convert exactly, subnormals included; infinities keep their sign; NaNs stay
// NaN with the top payload bits. Extended values round to the nearest double
// (ties to even); too large ones become infinities, too small ones zero.
void DoubleToExtended(double value, std::uint8_t out[10]);
double ExtendedToDouble(const std::uint8_t in[10]);

// Where a writer hands its bytes when its buffer is full.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Appends tagged values to a byte buffer. With a sink, the buffer is handed
// to the sink whenever it holds flushAt bytes or more, and by Flush.
class TaggedWriter {
 public:
  TaggedWriter() = default;
  TaggedWriter(ByteSink& sink, std::size_t flushAt) : sink_(&sink), flushAt_(flushAt) { buf_.reserve(flushAt + 16); }

  void WriteRaw(std::string_view bytes) {
    buf_.append(bytes);
    spill();
  }
  void WriteListBegin() {
    buf_.push_back(static_cast<char>(ValueTag::List));
    spill();
  }
  void WriteListEnd() {
    buf_.push_back(static_cast<char>(ValueTag::Null));
    spill();
  }
  void WriteInteger(std::int32_t v);
  void WriteFloat(double v);
  // Raw bytes (already cp1250).
  void WriteString(std::string_view bytes);
  // An untagged little-endian IEEE double (the coordinates of the component stream).
  void WriteRawDouble(double v);
  // Hands what is buffered to the sink (nothing without one).
  void Flush();

  // All bytes written, those handed to the sink included.
  std::size_t size() const { return handed_ + buf_.size(); }
  // The buffered bytes (all of them without a sink).
  const std::string& bytes() const { return buf_; }
  std::string take() { return std::move(buf_); }

 private:
  void spill() {
    if (sink_ && buf_.size() >= flushAt_) Flush();
  }

  std::string buf_;
  ByteSink* sink_ = nullptr;
  std::size_t flushAt_ = 0;
  std::size_t handed_ = 0;
};

// Reads tagged values from a byte range held by the caller. Every read
// checks the end; nothing is read past it.
class TaggedReader {
 public:
  explicit TaggedReader(std::string_view bytes, std::size_t start = 0) : data_(bytes), pos_(start) {}

  std::size_t position() const { return pos_; }
  std::size_t size() const { return data_.size(); }
  bool atEnd() const { return pos_ >= data_.size(); }

  std::string_view ReadRaw(std::size_t n);
  void ReadListBegin();
  // True (and the marker consumed) at an end-of-list marker.
  bool EndOfList();
  void ReadListEnd();
  std::int32_t ReadInteger();
  double ReadFloat();
  std::string ReadString();
  double ReadRawDouble();
  // Reads and drops one value of any tag (a list with everything inside it).
  void SkipValue(int depthLimit = 64);
  ValueTag PeekTag() const;

 private:
  [[noreturn]] void fail(const char* message, std::size_t at) const { throw EReadError(message, at); }
  std::uint8_t byte();

  std::string_view data_;
  std::size_t pos_;
};

// The file in the directory whose name equals the given one ignoring the
// case of A..Z, when the name as given does not exist; else the name as given.
std::string ResolveFileNameNoCase(const std::string& path);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// The bytes of a whole file in memory of their own. A large file goes into
// a mapping that asks for huge pages, which a fresh process fills with a few
// hundred page faults instead of one for every 4 KiB.
class FileBytes {
 public:
  FileBytes() = default;
  ~FileBytes();
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;

  // False when the file cannot be opened or read.
  bool Read(const std::string& path);
  std::string_view view() const { return mapped_ ? std::string_view(data_, size_) : std::string_view(small_); }

 private:
  void release();

  std::string small_;
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t mapped_ = 0;  // bytes mapped at data_; 0 for a file held in small_
};

// A file that replaces path only when committed: the bytes go to a new file
// beside path, which Commit flushes to disk and renames over path. Dropped
// without Commit (a failure on the way), the new file is removed and the old
// one stays as it was. Every failure raises EBadStream with the file name
// and the system's reason.
class ReplacingFile : public ByteSink {
 public:
  explicit ReplacingFile(const std::string& path);
  ~ReplacingFile() override;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  void Write(std::string_view bytes) override;
  void Commit();

 private:
  [[noreturn]] void fail(const char* what);

  std::string path_;    // as given, for messages
  std::string target_;  // the file replaced
  std::string temp_;
  int fd_ = -1;
};

// Writes bytes to a file that replaces path (ReplacingFile).
void WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace lhp
