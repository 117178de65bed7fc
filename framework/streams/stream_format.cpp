// The tagged values of the framework stream files and their safe replacement on disk.
#include "framework/streams/stream_format.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#include "base/codepage.h"

namespace lhp {

// ---- 80-bit extended <-> double -------------------------------------------------------

namespace {

// memcpy reads the bit pattern without breaking the aliasing rules, as a pointer cast would.
std::uint64_t doubleBits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

double bitsDouble(std::uint64_t b) {
  double v;
  std::memcpy(&v, &b, sizeof v);
  return v;
}

// v must not be 0: no shift would ever show a set bit and n would run below 0. Both callers deal
// with zero first.
int highestBit(std::uint64_t v) {
  int n = 63;
  while (!(v >> n)) --n;
  return n;
}

// v >> shift rounded to nearest, ties to even; any shift >= 0.
std::uint64_t shiftRoundEven(std::uint64_t v, int shift) {
  if (shift <= 0) return v;
  // Beyond 64 even the largest v is less than half a unit, so it rounds to 0. A shift of exactly
  // 64 can still round up to 1, but C++ does not define that shift, hence the separate cases
  // below.
  if (shift > 64) return 0;
  std::uint64_t kept = shift == 64 ? 0 : v >> shift;
  std::uint64_t rest = shift == 64 ? v : v & ((std::uint64_t{1} << shift) - 1);
  std::uint64_t half = std::uint64_t{1} << (shift - 1);
  // With shift 2, v = 6 leaves kept 1 and rest 2, a tie with kept odd, so it becomes 2; v = 2
  // leaves kept 0 and the same tie, so it stays 0.
  if (rest > half || (rest == half && (kept & 1))) ++kept;
  return kept;
}

}  // namespace

// Every finite double fits exactly. Unlike a double, the extended format stores the leading 1 of
// the mantissa, as bit 63, and the bytes go out lowest first. For 1.5 the exponent is 16383 and
// the mantissa C000000000000000 hex, which gives seven 00 bytes, then C0 FF 3F.
void DoubleToExtended(double value, std::uint8_t out[10]) {
  std::uint64_t b = doubleBits(value);
  std::uint16_t sign = (b >> 63) ? 0x8000 : 0;
  int exp = static_cast<int>((b >> 52) & 0x7FF);
  std::uint64_t frac = b & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t mant = 0;
  int e = 0;
  if (exp == 0x7FF) {  // infinity or NaN
    e = 0x7FFF;
    mant = (std::uint64_t{1} << 63) | (frac << 11);
  } else if (exp == 0) {
    // Zero passes with exponent and mantissa 0 and only its sign set, so -0.0 survives a round
    // trip.
    if (frac != 0) {  // subnormal: normalise, extended has the range for it
      int p = highestBit(frac);
      // Bit p of a subnormal is worth 2^(p - 1074). The smallest one has p = 0, so e becomes 15309
      // and the mantissa just bit 63.
      e = p - 1074 + 16383;
      mant = frac << (63 - p);
    }
  } else {
    e = exp - 1023 + 16383;
    mant = (std::uint64_t{1} << 63) | (frac << 11);
  }
  for (int i = 0; i < 8; ++i) out[i] = static_cast<std::uint8_t>(mant >> (8 * i));
  std::uint16_t se = static_cast<std::uint16_t>(sign | e);
  out[8] = static_cast<std::uint8_t>(se & 0xFF);
  out[9] = static_cast<std::uint8_t>(se >> 8);
}

double ExtendedToDouble(const std::uint8_t in[10]) {
  std::uint64_t mant = 0;
  for (int i = 0; i < 8; ++i) mant |= std::uint64_t{in[i]} << (8 * i);
  std::uint16_t se = static_cast<std::uint16_t>(in[8] | (in[9] << 8));
  std::uint64_t sign = (se & 0x8000) ? std::uint64_t{1} << 63 : 0;
  int e = se & 0x7FFF;
  if (e == 0x7FFF) {
    // Bit 63 is set for infinity too, so only the bits below it tell a NaN from an infinity.
    std::uint64_t payload = mant & ~(std::uint64_t{1} << 63);
    if (payload == 0) return bitsDouble(sign | (std::uint64_t{0x7FF} << 52));
    std::uint64_t frac = payload >> 11;
    if (frac == 0) frac = std::uint64_t{1} << 51;  // keep it a NaN
    return bitsDouble(sign | (std::uint64_t{0x7FF} << 52) | frac);
  }
  if (mant == 0) return bitsDouble(sign);
  // Unbiased exponent of bit 63; exponent 0 (denormal) counts as 1 - bias.
  int unbiased = (e == 0 ? 1 : e) - 16383;
  int top = highestBit(mant);  // unnormal and denormal values have top < 63
  unbiased -= 63 - top;
  // From here the value is mant * 2^(unbiased - 63) with bit 63 set, which both branches below
  // rely on.
  mant <<= 63 - top;
  // Too large for a double: the result is infinity, not an error.
  if (unbiased > 1023) return bitsDouble(sign | (std::uint64_t{0x7FF} << 52));
  std::uint64_t bits;
  if (unbiased >= -1022) {
    std::uint64_t sig = shiftRoundEven(mant, 11);  // 2^52 .. 2^53
    // The hidden bit adds one to the exponent field; a rounding carry to
    // 2^53 carries on into it, up to infinity.
    bits = (static_cast<std::uint64_t>(unbiased + 1022) << 52) + sig;
  } else {
    // Each step below -1022 costs one more bit. At -1074 the shift is 63 and a mantissa of just
    // bit 63 gives 1, the least subnormal; at -1075 the shift is 64 and the same mantissa is a tie
    // that goes to 0.
    int shift = 11 + (-1022 - unbiased);
    bits = shiftRoundEven(mant, shift);  // a carry to 2^52 gives the least normal
  }
  return bitsDouble(sign | bits);
}

// ---- writer ---------------------------------------------------------------------------------

void TaggedWriter::Flush() {
  // Without a sink the bytes simply stay in buf_. With one, buf_ is cleared and handed_ raised
  // only after Write returns, so a sink that throws leaves both unchanged.
  if (!sink_ || buf_.empty()) return;
  sink_->Write(buf_);
  handed_ += buf_.size();
  buf_.clear();
}

// Takes the shortest form that holds v, low byte first: 127 needs one byte after the tag, 128 goes
// out as the two bytes 80 00.
void TaggedWriter::WriteInteger(std::int32_t v) {
  if (v >= -128 && v <= 127) {
    buf_.push_back(static_cast<char>(ValueTag::Int8));
    buf_.push_back(static_cast<char>(static_cast<std::uint8_t>(v)));
  } else if (v >= -32768 && v <= 32767) {
    auto u = static_cast<std::uint16_t>(v);
    buf_.push_back(static_cast<char>(ValueTag::Int16));
    buf_.push_back(static_cast<char>(u & 0xFF));
    buf_.push_back(static_cast<char>(u >> 8));
  } else {
    auto u = static_cast<std::uint32_t>(v);
    buf_.push_back(static_cast<char>(ValueTag::Int32));
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
  }
  // Called once the value is complete in buf_, as in the other write methods below.
  spill();
}

void TaggedWriter::WriteFloat(double v) {
  std::uint8_t x[10];
  DoubleToExtended(v, x);
  // Whole numbers get the extended form too; the integer tags are never used for a float here.
  buf_.push_back(static_cast<char>(ValueTag::Extended));
  buf_.append(reinterpret_cast<const char*>(x), 10);
  spill();
}

// The bytes are written as they come, so text must already be in the file's code page. The length
// counts bytes: 255 still fits the short form, 256 takes the long one with the length 00 01 00 00.
void TaggedWriter::WriteString(std::string_view bytes) {
  if (bytes.size() <= 255) {
    buf_.push_back(static_cast<char>(ValueTag::String));
    buf_.push_back(static_cast<char>(static_cast<std::uint8_t>(bytes.size())));
  } else {
    auto n = static_cast<std::uint32_t>(bytes.size());
    buf_.push_back(static_cast<char>(ValueTag::LString));
    for (int i = 0; i < 4; ++i) buf_.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  }
  buf_.append(bytes);
  spill();
}

// Has no tag, so the reader must know that a raw double comes next and call ReadRawDouble.
void TaggedWriter::WriteRawDouble(double v) {
  std::uint64_t b = doubleBits(v);
  for (int i = 0; i < 8; ++i) buf_.push_back(static_cast<char>((b >> (8 * i)) & 0xFF));
  spill();
}

// ---- reader ---------------------------------------------------------------------------------

std::uint8_t TaggedReader::byte() {
  if (pos_ >= data_.size()) fail(kStreamReadError, pos_);
  return static_cast<std::uint8_t>(data_[pos_++]);
}

std::string_view TaggedReader::ReadRaw(std::size_t n) {
  // Comparing n with what is left avoids the overflow pos_ + n could have, and the min keeps the
  // subtraction from wrapping if pos_ is past the end. Nothing is consumed on failure.
  if (n > data_.size() - std::min(pos_, data_.size())) fail(kStreamReadError, pos_);
  // The view points into data_ and lives no longer than those bytes.
  std::string_view s = data_.substr(pos_, n);
  pos_ += n;
  return s;
}

ValueTag TaggedReader::PeekTag() const {
  if (pos_ >= data_.size()) fail(kStreamReadError, pos_);
  // The byte may match no tag at all, so callers need a default case.
  return static_cast<ValueTag>(static_cast<std::uint8_t>(data_[pos_]));
}

void TaggedReader::ReadListBegin() {
  // Kept so that the error names the position of the tag, not of the byte behind it.
  std::size_t at = pos_;
  if (byte() != static_cast<std::uint8_t>(ValueTag::List)) fail(kInvalidPropertyValue, at);
}

bool TaggedReader::EndOfList() {
  // Consumes the end mark only when it is there, which suits a while (!EndOfList()) loop. After it
  // has answered true, ReadListEnd must not be called for the same list.
  if (PeekTag() != ValueTag::Null) return false;
  ++pos_;
  return true;
}

void TaggedReader::ReadListEnd() {
  std::size_t at = pos_;
  if (byte() != static_cast<std::uint8_t>(ValueTag::Null)) fail(kInvalidPropertyValue, at);
}

std::int32_t TaggedReader::ReadInteger() {
  std::size_t at = pos_;
  switch (static_cast<ValueTag>(byte())) {
    case ValueTag::Int8:
      // The signed cast restores negative numbers: FE becomes -2.
      return static_cast<std::int8_t>(byte());
    case ValueTag::Int16: {
      std::string_view b = ReadRaw(2);
      return static_cast<std::int16_t>(static_cast<std::uint8_t>(b[0]) |
                                       (static_cast<std::uint8_t>(b[1]) << 8));
    }
    case ValueTag::Int32: {
      std::string_view b = ReadRaw(4);
      std::uint32_t u = 0;
      for (int i = 0; i < 4; ++i) u |= std::uint32_t{static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)])} << (8 * i);
      return static_cast<std::int32_t>(u);
    }
    default:
      // Relies on fail not returning, as there is no value to give back after it.
      fail(kInvalidPropertyValue, at);
  }
}

double TaggedReader::ReadFloat() {
  ValueTag t = PeekTag();
  // A float may be stored as an integer. PeekTag has not moved, so ReadInteger still finds its
  // tag, and a double holds any 32-bit integer exactly.
  if (t == ValueTag::Int8 || t == ValueTag::Int16 || t == ValueTag::Int32) return ReadInteger();
  std::size_t at = pos_;
  if (t != ValueTag::Extended) fail(kInvalidPropertyValue, at);
  ++pos_;
  std::string_view b = ReadRaw(10);
  return ExtendedToDouble(reinterpret_cast<const std::uint8_t*>(b.data()));
}

std::string TaggedReader::ReadString() {
  std::size_t at = pos_;
  std::size_t n = 0;
  switch (static_cast<ValueTag>(byte())) {
    case ValueTag::String:
      n = byte();
      break;
    case ValueTag::LString: {
      std::string_view b = ReadRaw(4);
      std::uint32_t u = 0;
      for (int i = 0; i < 4; ++i) u |= std::uint32_t{static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)])} << (8 * i);
      n = u;
      break;
    }
    default:
      fail(kInvalidPropertyValue, at);
  }
  // ReadRaw checks the length against the remaining bytes before the string is built, so a huge
  // length in a short file fails instead of allocating.
  return std::string(ReadRaw(n));
}

double TaggedReader::ReadRawDouble() {
  std::string_view b = ReadRaw(8);
  std::uint64_t u = 0;
  for (int i = 0; i < 8; ++i) u |= std::uint64_t{static_cast<std::uint8_t>(b[static_cast<std::size_t>(i)])} << (8 * i);
  return bitsDouble(u);
}

void TaggedReader::SkipValue(int depthLimit) {
  std::size_t at = pos_;
  switch (PeekTag()) {
    case ValueTag::Int8:
    case ValueTag::Int16:
    case ValueTag::Int32:
      ReadInteger();
      return;
    case ValueTag::Extended:
      ReadFloat();
      return;
    case ValueTag::String:
    case ValueTag::LString:
      ReadString();
      return;
    case ValueTag::List:
      // The limit bounds the recursion on nested lists. With 1, a list of plain values passes and
      // a list inside it fails; with 0 only plain values pass.
      if (depthLimit <= 0) fail(kInvalidPropertyValue, at);
      ++pos_;
      while (!EndOfList()) SkipValue(depthLimit - 1);
      return;
    default:
      // An end mark where a value is due also lands here.
      fail(kInvalidPropertyValue, at);
  }
}

// ---- files ------------------------------------------------------------------------------------

namespace {

bool fileExists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file counts, while a directory does not.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string ResolveFileNameNoCase(const std::string& path) {
  // An exact match wins. Otherwise only the last part of the path is compared without case; the
  // directories must match as written. When nothing is found the path comes back unchanged, so a
  // new file can be created under it.
  if (path.empty() || fileExists(path)) return path;
  std::string dir = ".";
  std::string base = path;
  std::size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) {
    // For a file directly under the root, the part before the slash would be empty.
    dir = slash == 0 ? "/" : path.substr(0, slash);
    base = path.substr(slash + 1);
  }
  DIR* d = ::opendir(dir.c_str());
  if (!d) return path;
  std::string found;
  while (dirent* ent = ::readdir(d)) {
    // If several names differ only in case, the first one the directory lists is taken.
    if (SameTextAscii(ent->d_name, base)) {
      found = slash == std::string::npos ? std::string(ent->d_name) : path.substr(0, slash + 1) + ent->d_name;
      break;
    }
  }
  ::closedir(d);
  return found.empty() ? path : found;
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0) return false;
  in.seekg(0, std::ios::beg);
  bytes.resize(static_cast<std::size_t>(size));
  // Fewer bytes than the measured size count as a failure, and bytes may then be partly filled. An
  // empty file succeeds.
  if (size > 0 && !in.read(bytes.data(), size)) return false;
  return true;
}

namespace {

// Files from this size on are read into a mapping of their own.
constexpr std::size_t kMappedFileBytes = std::size_t{2} << 20;

// Reads up to n bytes; answers how many, or -1 on an error.
ssize_t readFully(int fd, char* to, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    // read may return less than asked for, so the loop goes on until n bytes, the end of the file
    // or a real error. An interrupted call is repeated.
    ssize_t got = ::read(fd, to + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

FileBytes::~FileBytes() { release(); }

void FileBytes::release() {
  // munmap needs the mapped length, which can exceed size_ if the file came out shorter. data_ is
  // set only for mapped files; the others live in small_.
  if (mapped_) ::munmap(data_, mapped_);
  data_ = nullptr;
  size_ = 0;
  mapped_ = 0;
  small_.clear();
}

bool FileBytes::Read(const std::string& path) {
  // Drops the previous contents first, so pointers into them end here, even if the new file cannot
  // be opened.
  release();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // Asking the open descriptor, not the path, makes sure the size belongs to the file that is
  // read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  auto size = static_cast<std::size_t>(st.st_size);
  // The mapping is anonymous memory that the file is copied into, so later changes to the file do
  // not show in it. If mmap fails, a large file takes the small_ way below.
  void* p = size >= kMappedFileBytes
                ? ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                : MAP_FAILED;
  ssize_t got = -1;
  if (p != MAP_FAILED) {
    ::madvise(p, size, MADV_HUGEPAGE);  // a hint; without huge pages the bytes come all the same
    data_ = static_cast<char*>(p);
    mapped_ = size;
    got = readFully(fd, data_, size);
    // A file that shrank since fstat gives the bytes that were there, not an error.
    if (got >= 0) size_ = static_cast<std::size_t>(got);
  } else {
    small_.resize(size);
    got = readFully(fd, small_.data(), size);
    if (got >= 0) small_.resize(static_cast<std::size_t>(got));
  }
  ::close(fd);
  if (got < 0) {
    release();
    return false;
  }
  return true;
}

ReplacingFile::ReplacingFile(const std::string& path) : path_(path), target_(ResolveFileNameNoCase(path)) {
  std::random_device rd;
  // The temporary file stands beside the target because rename works only within one file system.
  temp_ = target_ + ".tmp" + std::to_string(rd() % 1000000);
  // O_EXCL refuses a name that already exists, so no other file is overwritten.
  fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    std::string reason = std::strerror(errno);
    throw EBadStream("Soubor " + path_ + " nelze uložit: " + reason);
  }
}

ReplacingFile::~ReplacingFile() {
  // An open descriptor means Commit did not get through: the temporary file goes and the target
  // keeps its old contents.
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temp_.c_str());
  }
}

void ReplacingFile::fail(const char* what) {
  // Copied first, since close and unlink may change errno. Setting fd_ to -1 then keeps the
  // destructor from closing and unlinking again.
  std::string reason = std::strerror(errno);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ::unlink(temp_.c_str());
  throw EBadStream("Soubor " + path_ + " nelze uložit: " + what + " (" + reason + ")");
}

void ReplacingFile::Write(std::string_view bytes) {
  if (fd_ < 0) throw EBadStream("Soubor " + path_ + " nelze uložit: už uzavřen");
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("write");
    }
    // write may take only part of the bytes; the loop sends the rest.
    done += static_cast<std::size_t>(n);
  }
}

void ReplacingFile::Commit() {
  if (fd_ < 0) throw EBadStream("Soubor " + path_ + " nelze uložit: už uzavřen");
  // The data must be on disk before the rename; otherwise a crash could leave the target's name on
  // an incomplete file.
  if (::fsync(fd_) != 0) fail("fsync");
  int fd = fd_;
  // Cleared before the close, because the descriptor must not be closed a second time even when
  // close reports an error.
  fd_ = -1;
  if (::close(fd) != 0) {
    std::string reason = std::strerror(errno);
    ::unlink(temp_.c_str());
    throw EBadStream("Soubor " + path_ + " nelze uložit: close (" + reason + ")");
  }
  // rename swaps the file in one step, so others see either the old contents or the complete new
  // ones.
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    std::string reason = std::strerror(errno);
    ::unlink(temp_.c_str());
    throw EBadStream("Soubor " + path_ + " nelze uložit: rename (" + reason + ")");
  }
}

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
  // If Write or Commit throws, the file at path stays as it was.
  ReplacingFile file(path);
  file.Write(bytes);
  file.Commit();
}

}  // namespace lhp
