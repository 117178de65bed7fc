// Memory status, tick and time-of-day alarm elements.
#include "mapping/memory_time_elements.h"

#include <sys/sysinfo.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "base/string_helpers.h"
#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"

namespace lhp {

// Reads the memory status from the system and serves it as 32-bit properties, and implements two
// alarms that compare readings of a replaceable clock. The memory values are a snapshot held in 64
// bits and are narrowed only when a property is read. The tick alarm measures from its last alarm,
// while the time-of-day alarm measures from its previous reading, whether that one alarmed or not.
// Asking either for its alarm can change its state, so even a look through the property has an
// effect.
LHP_DEFINE_CLASS(TMemoryElement, [](auto& b) {
  b.readOnly("AlocatedMemory", &TMemoryElement::AlocatedMemory);
  b.readOnly("AvailMemory", &TMemoryElement::AvailMemory);
  b.readOnly("MemoryLoad", &TMemoryElement::MemoryLoad);
  b.readOnly("TotalPhys", &TMemoryElement::TotalPhys);
  b.readOnly("AvailPhys", &TMemoryElement::AvailPhys);
  b.readOnly("TotalPageFile", &TMemoryElement::TotalPageFile);
  b.readOnly("AvailPageFile", &TMemoryElement::AvailPageFile);
  b.readOnly("TotalVirtual", &TMemoryElement::TotalVirtual);
  b.readOnly("AvailVirtual", &TMemoryElement::AvailVirtual);
})

LHP_DEFINE_CLASS(TTickElement, [](auto& b) {
  b.field("Interval", &TTickElement::Interval);
  // Reading the alarm moves its clock on, as a read of the property does.
  b.template computed<bool>(
       "Alarm", [](const TTickElement& t) { return const_cast<TTickElement&>(t).Alarm(); }, nullptr)
      .neverStored();
  b.field("Pause", &TTickElement::Pause);
})

LHP_DEFINE_CLASS(TTimeElement, [](auto& b) {
  b.prop("Interval", &TTimeElement::Interval, &TTimeElement::SetInterval);
  // Reading the alarm moves its clock on, as a read of the property does.
  b.template computed<bool>(
       "Alarm", [](const TTimeElement& t) { return const_cast<TTimeElement&>(t).Alarm(); }, nullptr)
      .neverStored();
  b.readOnlyField("AlarmCount", &TTimeElement::AlarmCount);
  b.field("MultiAlarm", &TTimeElement::MultiAlarm);
})

namespace {
constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
// Saturates instead of cutting off high bits: 5368709120 bytes (5 GB) read as 4294967295, not as 1
// GB.
std::uint32_t clamp32(std::uint64_t v) { return static_cast<std::uint32_t>(std::min(v, kMax32)); }
// Negative values become 0 before the cast; cast directly, -1 would turn into a huge number and
// read as the maximum.
std::uint32_t clamp32s(std::int64_t v) { return v < 0 ? 0 : clamp32(static_cast<std::uint64_t>(v)); }
}  // namespace

// ---- TMemoryElement ----

MemoryStatus ReadMemoryStatus() {
  MemoryStatus s;
  struct sysinfo info {};
  // On failure every value stays 0.
  if (sysinfo(&info) != 0) return s;
  // sysinfo counts memory in blocks of mem_unit bytes; a unit of 0 is taken as 1 so that the sizes
  // are not all multiplied away.
  const std::uint64_t unit = info.mem_unit ? info.mem_unit : 1;
  s.totalPhys = std::uint64_t{info.totalram} * unit;
  s.availPhys = (std::uint64_t{info.freeram} + info.bufferram) * unit;
  s.totalPageFile = s.totalPhys + std::uint64_t{info.totalswap} * unit;
  s.availPageFile = s.availPhys + std::uint64_t{info.freeswap} * unit;
  // sysinfo has no separate figures for virtual memory, so physical memory plus swap stands in for
  // it.
  s.totalVirtual = s.totalPageFile;
  s.availVirtual = s.availPageFile;
  // The inner minimum keeps the unsigned subtraction from wrapping, and a total of 0 gives load 0
  // instead of a division by zero. With 8 GB in total and 2 GB available the load is 75.
  s.memoryLoad = s.totalPhys ? (s.totalPhys - std::min(s.availPhys, s.totalPhys)) * 100 / s.totalPhys : 0;
  return s;
}

TMemoryElement::TMemoryElement() : status_(ReadMemoryStatus()) { SetName("Memory status"); }

std::uint32_t TMemoryElement::AlocatedMemory() const {
  // From the 32-bit values, as they read, so the sum agrees with them.
  const std::int64_t v = std::int64_t{TotalPhys()} + TotalPageFile() - AvailPhys() - AvailPageFile();
  return clamp32s(v);
}

std::uint32_t TMemoryElement::AvailMemory() const {
  // Capped at 100 so that 100 - load cannot wrap. The division by 100 comes first and drops the
  // remainder: 1250 allocated at load 75 gives 12 * 25 = 300.
  const std::uint64_t load = std::min<std::uint64_t>(MemoryLoad(), 100);
  return clamp32(std::uint64_t{AlocatedMemory() / 100} * (100 - load));
}

std::uint32_t TMemoryElement::MemoryLoad() const { return clamp32(status_.memoryLoad); }
std::uint32_t TMemoryElement::TotalPhys() const { return clamp32(status_.totalPhys); }
std::uint32_t TMemoryElement::AvailPhys() const { return clamp32(status_.availPhys); }
std::uint32_t TMemoryElement::TotalPageFile() const { return clamp32(status_.totalPageFile); }
std::uint32_t TMemoryElement::AvailPageFile() const { return clamp32(status_.availPageFile); }
std::uint32_t TMemoryElement::TotalVirtual() const { return clamp32(status_.totalVirtual); }
std::uint32_t TMemoryElement::AvailVirtual() const { return clamp32(status_.availVirtual); }

// ---- TTickElement ----

std::uint32_t SystemTickCount() {
  using namespace std::chrono;
  // The cast keeps the low 32 bits, which makes the count wrap.
  return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The last alarm starts at tick 0, so without a Restart the first look alarms as soon as the clock
// itself is past Interval.
TTickElement::TTickElement() : clock_(&SystemTickCount) {}

void TTickElement::Restart() {
  lastAlarm_ = lastRestart_ = clock_();
  Pause = false;
}

bool TTickElement::Alarm() {
  // Returns before the clock is read and leaves the last alarm alone, so time spent paused still
  // counts once Pause is cleared by hand; Restart discards it.
  if (Pause) return false;
  const std::uint32_t now = clock_();
  // For example, a last alarm at 4294967290 and a present count of 10 give 16.
  const std::uint32_t elapsed = now - lastAlarm_;  // modulo 2^32: right across the wrap
  // A negative Interval counts as 0. The comparison is strict: with Interval 200, 200 ms do not
  // alarm and 201 do.
  if (elapsed <= static_cast<std::uint32_t>(std::max(Interval, 0))) return false;
  // Set to the present count, not to the last alarm plus Interval, so a late look gives one alarm
  // and missed ones are not made up.
  lastAlarm_ = now;
  return true;
}

// ---- TTimeElement ----

std::int64_t SystemTimeOfDay() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  // 1:02:03 and 4 ms give 3723004.
  return ((local.tm_hour * 60LL + local.tm_min) * 60 + local.tm_sec) * 1000 + ms;
}

TTimeElement::TTimeElement() : clock_(&SystemTimeOfDay) {}

std::string TTimeElement::Interval() const {
  // 90500 ms split into 500 ms, 30 s, 1 min and 0 h, which reads "0:1:30.500".
  const std::int64_t ms = interval_ % 1000;
  const std::int64_t s = interval_ / 1000 % 60;
  const std::int64_t m = interval_ / 60000 % 60;
  const std::int64_t h = interval_ / 3600000;
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + "." + std::to_string(ms);
}

void TTimeElement::SetInterval(std::string text) {
  std::string parts[4] = {"0", "0", "0", "0"};  // hours, minutes, seconds, milliseconds
  std::string rest = std::move(text);
  // Each colon shifts the earlier pieces one place left, so only the last two before the final
  // piece count. For "1:2:3.4" the loop leaves "1" and "2" in the last two places and "3.4" in
  // rest.
  for (std::size_t colon = rest.find(':'); colon != std::string::npos; colon = rest.find(':')) {
    std::string head = TrimBlanks(rest.substr(0, colon));
    rest = TrimBlanks(rest.substr(colon + 1));
    parts[0] = parts[1];
    parts[1] = parts[2];
    parts[2] = parts[3];
    parts[3] = head;
  }
  // Hours and minutes are copied out first, because the seconds and milliseconds then overwrite
  // the places they were in.
  parts[0] = parts[2];
  parts[1] = parts[3];
  const std::size_t dot = rest.find('.');
  if (dot == std::string::npos) {
    parts[2] = rest;
    parts[3] = "0";
  } else {
    parts[2] = rest.substr(0, dot);
    parts[3] = rest.substr(dot + 1);
  }
  std::int64_t v[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    const std::string t = TrimBlanks(parts[i]);
    std::int64_t n = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    // Parsing ends at the first field that is empty or not wholly a number; it and the fields
    // after it stay 0, so "5." still gives 5 s.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) break;
    v[i] = n;
  }
  // Fields are not carried over: "0:90:0" gives 0, not an hour and a half. The largest interval is
  // 23:59:59.999, or 86399999 ms.
  const bool valid = v[0] >= 0 && v[0] <= 23 && v[1] >= 0 && v[1] <= 59 && v[2] >= 0 && v[2] <= 59 && v[3] >= 0 &&
                     v[3] <= 999;
  interval_ = valid ? ((v[0] * 60 + v[1]) * 60 + v[2]) * 1000 + v[3] : 0;
}

bool TTimeElement::Alarm() {
  const std::int64_t now = clock_();
  // Negative when midnight lies between two readings; that reading does not alarm, and the next
  // one measures from the new day's time.
  const std::int64_t elapsed = now - lastReading_;
  lastReading_ = now;
  if (elapsed <= interval_) return false;
  if (MultiAlarm && interval_ > 0) {
    // Rounds to the nearest whole number of intervals: 3400 ms at an interval of 1000 adds 3, and
    // the decrement below leaves 2 missed. The check for an interval above 0 keeps this from
    // dividing by zero.
    const auto missed = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(elapsed) / interval_));
    // The sum is formed in 64 bits, and an addition that would overflow the 32-bit counter is left
    // out.
    if (std::int64_t{AlarmCount} + missed <= std::numeric_limits<std::int32_t>::max()) {
      AlarmCount += static_cast<std::int32_t>(missed);
    }
    if (AlarmCount > std::numeric_limits<std::int32_t>::min()) AlarmCount -= 1;
  }
  return true;
}

void RegisterMemoryTimeClasses() {
  // Class IDs depend on the order of registration, so these two lines keep their order.
  RegisterElementClass(TMemoryElement::staticClass());
  RegisterElementClass(TTimeElement::staticClass());
}

}  // namespace lhp
