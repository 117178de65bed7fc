#pragma once
// Canvas devices for three kinds of surface: an off-screen bitmap, a large
// target page rendered in horizontal strips within a memory budget, and a
// printer page inside one print job.

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/exceptions.h"
#include "mapping/interpreters.h"
#include "mapping/ui/canvas_device.h"

class QPrinter;

namespace lhp {

// A tile run that cannot make even a one-row strip.
class ETileError : public Exception {
 public:
  using Exception::Exception;
};

class TBitmapDevice : public TCanvasDevice {
  LHP_CLASS(TBitmapDevice, TCanvasDevice)
 public:
  ~TBitmapDevice() override;

  bool OwnsBitmap = false;
  QImage* Bitmap() const { return bitmap_; }
  // Frees the previous bitmap when owned, stores the new one and sets the
  // page up from it (nil: no canvas).
  void SetBitmap(QImage* bitmap);

 private:
  void release();
  QImage* bitmap_ = nullptr;
  QPainter painter_;
};

// The memory budget of a tile run and the low-memory texts it posts (code 8).
struct TileBudget {
  std::int64_t Budget = 0;
  std::vector<std::string> Texts;
};
inline constexpr std::int64_t kDefaultTileBudget = 20000000;
inline constexpr std::int64_t kLowTileBudget = 2000000;
// registerValue is "MEMORY_TILE" of the "RASTER" register (0: not set).
TileBudget ComputeTileBudget(std::int64_t registerValue, std::uint64_t availMemory, std::uint64_t availPageFile);

struct TileLayout {
  std::int32_t TileCount = 1;
  std::int32_t StripHeight = 0;
};
// Strips for a W x H page: eight in advance, then halved until a strip of
// 3 bytes a pixel fits the budget (at least one row) and until canCreate
// accepts its height, then the fewest strips of that height that cover the
// page. Nothing when not even one row can be made.
std::optional<TileLayout> ComputeTileLayout(std::int32_t width, std::int32_t height, std::int64_t budget,
                                            const std::function<bool(std::int32_t)>& canCreate);

class TTileDevice : public TBitmapDevice, public TileStrips {
  LHP_CLASS(TTileDevice, TBitmapDevice)
 public:
  TDevice* Target() const { return target_.get(); }
  bool Finished = true;
  std::int32_t TileCount = 0;
  std::int32_t CurrentStrip = 0;
  std::int32_t StripTop = 0;
  // The rows of the current strip that belong to the target (the last strip is shorter).
  std::int32_t StripRows() const;
  // Makes the strip images; a null image means the memory is not there.
  // Tests replace it to see the device give up.
  std::function<QImage(std::int32_t width, std::int32_t height)> StripFactory;

  // Sizes the strips for the target's page and prepares the first. Raises
  // ETileError (after posting its text) when not even one row can be made.
  void PrepareFor(TDevice* target) override;
  void BeginPage() override { Clear(); }
  // Copies the strip into the target at StripTop.
  void EndPage() override;
  void NextStrip() override;
  bool StripsFinished() const override { return Finished; }
  std::int32_t StripCount() const override { return TileCount; }

 private:
  void placeStrip();
  WeakRef<TDevice> target_;
  std::int32_t stripHeight_ = 0;
};

// Draws on a printer page inside one print job, begun on creation and ended
// on destruction; everything drawn in between goes onto one page.
class TPrintDevice : public TCanvasDevice {
  LHP_CLASS(TPrintDevice, TCanvasDevice)
 public:
  static constexpr const char* kJobTitle = "GREMO MAPPER";
  // The printer is not owned; it must outlive the device.
  explicit TPrintDevice(QPrinter* printer);
  TPrintDevice() : TPrintDevice(nullptr) {}
  ~TPrintDevice() override;

  QPrinter* Printer() const { return printer_; }
  void SetTitle(const std::string& text) override;
  void BeginPage() override {}
  void EndPage() override {}
  void LineToPixel(std::int32_t x, std::int32_t y) override;
  void MoveToPixel(std::int32_t x, std::int32_t y) override;

 private:
  QPrinter* printer_ = nullptr;
  QPainter painter_;
};

}  // namespace lhp
