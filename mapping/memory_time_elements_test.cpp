// Tests of the memory and time elements and the device tool.
#include "mapping/memory_time_elements.h"

#include <gtest/gtest.h>

#include "framework/core/property_access.h"
#include "mapping/device_tool.h"
#include "mapping/mapping_classes.h"

namespace lhp {
namespace {

TEST(MemoryElement, DerivedValuesAndClampingAbove4GB) {
  TMemoryElement m;
  EXPECT_EQ(m.Name(), "Memory status");
  MemoryStatus s;
  s.totalPhys = 100000;
  s.totalPageFile = 200000;
  s.availPhys = 50000;
  s.availPageFile = 50000;
  s.memoryLoad = 40;
  m.SetStatus(s);
  EXPECT_EQ(m.AlocatedMemory(), 200000u);
  EXPECT_EQ(m.AvailMemory(), 120000u);
  EXPECT_EQ(ReadPropAsText(&m, "AvailMemory"), "120000");

  s.totalPhys = 16ULL << 30;  // 16 GB
  s.availPhys = 1ULL << 30;
  s.totalPageFile = 20ULL << 30;
  s.availPageFile = 2ULL << 30;
  m.SetStatus(s);
  EXPECT_EQ(m.TotalPhys(), 4294967295u);
  EXPECT_EQ(m.AvailPhys(), 1u << 30);
  EXPECT_EQ(m.AlocatedMemory(), 4294967295u);  // not wrapped
}

TEST(TickElement, AlarmsAfterTheIntervalAndAcrossTheWrap) {
  std::uint32_t now = 1000;
  TTickElement t;
  t.SetClock([&] { return now; });
  t.Interval = 200;
  t.Restart();
  struct Step {
    std::uint32_t at;
    bool alarm;
  } steps[] = {{1150, false}, {1250, true}, {1300, false}, {1451, true}};
  for (const auto& s : steps) {
    now = s.at;
    EXPECT_EQ(t.Alarm(), s.alarm) << s.at;
  }
  now = 0xFFFFFF00u;
  t.Restart();
  now = 0x00000100u;  // 512 ms later, the counter wrapped
  EXPECT_TRUE(t.Alarm());
  t.Pause = true;
  now += 100000;
  EXPECT_FALSE(t.Alarm());
}

TEST(TimeElement, IntervalTextParsedFromTheRight) {
  struct Case {
    const char* text;
    const char* readBack;
  } cases[] = {
      {"1:30", "0:1:30.0"},
      {"2:10:05.5", "2:10:5.5"},  // the digits after the point are milliseconds
      {"45", "0:0:45.0"},
      {"1:2:3:4", "2:3:4.0"},
      {"25:00:00", "0:0:0.0"},
      {"0:0:1", "0:0:1.0"},
      {"x:30", "0:0:0.0"},  // a failed part leaves it and the rest at 0
      {"1:60", "0:0:0.0"},
  };
  TTimeElement t;
  for (const auto& c : cases) {
    t.SetInterval(c.text);
    EXPECT_EQ(t.Interval(), c.readBack) << c.text;
  }
  t.SetInterval("2:10:05.5");
  EXPECT_EQ(t.IntervalMs(), ((2 * 60 + 10) * 60 + 5) * 1000 + 5);
}

TEST(TimeElement, AlarmAndMissedIntervals) {
  std::int64_t now = 10 * 3600 * 1000;
  TTimeElement t;
  t.SetClock([&] { return now; });
  t.SetInterval("0:0:1");
  EXPECT_TRUE(t.Alarm());  // the first reading measures from midnight
  for (int i = 0; i < 6; ++i) {
    now += 500;
    EXPECT_FALSE(t.Alarm());
  }
  now += 2000;
  EXPECT_TRUE(t.Alarm());
  t.MultiAlarm = true;
  const std::int32_t before = t.AlarmCount;
  now += 3400;
  EXPECT_TRUE(t.Alarm());
  EXPECT_EQ(t.AlarmCount, before + 2);
  now = 100;  // after midnight: a negative elapsed time
  EXPECT_FALSE(t.Alarm());
}

// A device as the devices hold it: the page projection among its children.
class TTestDeviceTool : public TDeviceTool {
 public:
  using TDeviceTool::SetDevice;
};

TEST(DeviceTool, ScaleThroughTheDeviceProjection) {
  RegisterMappingClasses();
  TTestDeviceTool tool;
  EXPECT_EQ(tool.Scale(), 0);
  tool.SetScale(1000);  // nothing to write to
  TOwnerEntity device;
  auto* page = new T_Page();
  page->PageRect = {0, 0, 100, 100};
  page->SetResolution(1000, 1000);
  auto* proj = new TPageProjection();
  device.SetNextElement(page);
  device.SetNextElement(proj);
  proj->Recompute(10, 10, page, 5000);
  tool.SetDevice(&device);
  EXPECT_EQ(tool.Scale(), 5000);
  tool.SetScale(2000);
  EXPECT_EQ(proj->Scale, 2000);
  EXPECT_DOUBLE_EQ(proj->XUnitsPerPixel, 2);
  page->HRes = 0;
  EXPECT_NO_THROW(tool.SetScale(3000));
}

}  // namespace
}  // namespace lhp
