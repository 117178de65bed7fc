#pragma once
// Memory and time elements: the platform's memory status as properties, a
// millisecond alarm and a time-of-day interval alarm. Their clocks and the
// memory status can be replaced, so that tests run without waiting.

#include <cstdint>
#include <functional>
#include <string>

#include "framework/core/element.h"

namespace lhp {

// The memory status in bytes (and the load in percent), as the platform gives it.
struct MemoryStatus {
  std::uint64_t memoryLoad = 0;
  std::uint64_t totalPhys = 0;
  std::uint64_t availPhys = 0;
  std::uint64_t totalPageFile = 0;  // physical memory plus swap
  std::uint64_t availPageFile = 0;
  std::uint64_t totalVirtual = 0;
  std::uint64_t availVirtual = 0;
};

// The present status of this machine.
MemoryStatus ReadMemoryStatus();

// The status as nine unsigned 32-bit properties. Values above 4 GB read as
// 4294967295 instead of wrapping, and the derived two are computed in 64
// bits and clamped the same way.
class TMemoryElement : public TOwnerElement {
  LHP_CLASS(TMemoryElement, TOwnerElement)
 public:
  // Named "Memory status"; the status is read once, here.
  TMemoryElement();
  void SetStatus(const MemoryStatus& s) { status_ = s; }

  // TotalPhys + TotalPageFile - AvailPhys - AvailPageFile.
  std::uint32_t AlocatedMemory() const;
  // (AlocatedMemory div 100) * (100 - MemoryLoad).
  std::uint32_t AvailMemory() const;
  std::uint32_t MemoryLoad() const;
  std::uint32_t TotalPhys() const;
  std::uint32_t AvailPhys() const;
  std::uint32_t TotalPageFile() const;
  std::uint32_t AvailPageFile() const;
  std::uint32_t TotalVirtual() const;
  std::uint32_t AvailVirtual() const;

 private:
  MemoryStatus status_;
};

// Milliseconds since some start, wrapping after about 49.7 days.
using TickClock = std::function<std::uint32_t()>;
// The tick count of this machine's monotonic clock.
std::uint32_t SystemTickCount();

// An alarm every Interval milliseconds. The elapsed time is the difference
// of two tick counts taken modulo 2^32, so the alarm keeps working when the
// counter wraps.
class TTickElement : public TOwnerElement {
  LHP_CLASS(TTickElement, TOwnerElement)
 public:
  TTickElement();
  void SetClock(TickClock clock) { clock_ = std::move(clock); }

  std::int32_t Interval = 0;  // milliseconds
  bool Pause = false;

  // The last alarm and the restart are now; Pause is cleared.
  void Restart();
  // False while paused or until more than Interval has passed since the
  // last alarm; then true, and the last alarm is now.
  bool Alarm();

 private:
  TickClock clock_;
  std::uint32_t lastAlarm_ = 0;
  std::uint32_t lastRestart_ = 0;
};

// Milliseconds since midnight, local time.
using TimeOfDayClock = std::function<std::int64_t()>;
std::int64_t SystemTimeOfDay();

// An alarm when more than the interval has passed since the previous
// reading; the first reading measures from midnight.
//
// The interval text is "h:m:s.ms", read from the right; the digits after
// the point are milliseconds as a number ("5.5" is 5 s and 5 ms, not
// 500 ms), which stored settings rely on.
class TTimeElement : public TOwnerElement {
  LHP_CLASS(TTimeElement, TOwnerElement)
 public:
  TTimeElement();
  void SetClock(TimeOfDayClock clock) { clock_ = std::move(clock); }

  std::int32_t AlarmCount = 0;
  bool MultiAlarm = false;

  // "h:m:s.ms" without leading zeros (90 s read 0:1:30.0).
  std::string Interval() const;
  // Parsed from the right; a text that is no valid time of day gives 0.
  void SetInterval(std::string text);
  std::int64_t IntervalMs() const { return interval_; }
  // With MultiAlarm set, AlarmCount counts the intervals missed beyond the
  // one reported. An interval of 0 alarms at every reading after any time
  // and counts nothing.
  bool Alarm();

 private:
  TimeOfDayClock clock_;
  std::int64_t lastReading_ = 0;  // milliseconds since midnight
  std::int64_t interval_ = 0;     // milliseconds
};

// Registers TMemoryElement and TTimeElement (the tick element is made by its users).
void RegisterMemoryTimeClasses();

}  // namespace lhp
