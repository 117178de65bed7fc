// The bitmap, tile and printer devices.
#include "mapping/ui/bitmap_devices.h"

#include <QPrinter>
#include <algorithm>

#include "framework/core/class_builder.h"
#include "framework/core/message_queue.h"
#include "framework/core/string_list_element.h"
#include "framework/core/system_register.h"
#include "framework/tools/world.h"
#include "mapping/memory_time_elements.h"

namespace lhp {

// Gives the mapper three surfaces behind one canvas interface: a bitmap, a strip that walks down a
// larger page, and a print job. A tile run starts with PrepareFor, which derives the budget and
// strip layout and places the first strip. The caller then repeats BeginPage, drawing, EndPage and
// NextStrip until Finished is set. EndPage must come before NextStrip, because it copies to
// StripTop and NextStrip moves that on or frees the strip. The painter of a bitmap must end before
// its image is freed or replaced.
LHP_DEFINE_CLASS_NOPROPS(TBitmapDevice)
LHP_DEFINE_CLASS_NOPROPS(TTileDevice)
LHP_DEFINE_CLASS_NOPROPS(TPrintDevice)

// ---- bitmap device ----

TBitmapDevice::~TBitmapDevice() { release(); }

void TBitmapDevice::release() {
  if (painter_.isActive()) painter_.end();
  // The flag is read when the old bitmap goes, so it must describe the bitmap held now, not the
  // one about to be set.
  if (OwnsBitmap) delete bitmap_;
  bitmap_ = nullptr;
}

void TBitmapDevice::SetBitmap(QImage* bitmap) {
  // Setting the bitmap already held must stop here, or an owned image would be deleted and then
  // stored again. Null goes on, so that it still clears the canvas.
  if (bitmap == bitmap_ && bitmap) return;
  SetCanvas(nullptr);
  release();
  bitmap_ = bitmap;
  if (bitmap_ && !bitmap_->isNull()) {
    painter_.begin(bitmap_);
    SetCanvas(&painter_);
  }
}

// ---- tile device ----

TileBudget ComputeTileBudget(std::int64_t registerValue, std::uint64_t availMemory, std::uint64_t availPageFile) {
  TileBudget out;
  out.Budget = registerValue != 0 ? registerValue : kDefaultTileBudget;
  // A negative register value is compared as 0; cast directly it would wrap to a huge number and
  // the budget would become all available memory.
  if (availMemory < static_cast<std::uint64_t>(std::max<std::int64_t>(out.Budget, 0))) {
    out.Budget = static_cast<std::int64_t>(availMemory);
  }
  if (out.Budget < kLowTileBudget) {
    // The text carries the figure before it is replaced below.
    out.Texts.push_back("TILE... kritický stav paměti: " + std::to_string(out.Budget));
    if (availPageFile > static_cast<std::uint64_t>(kLowTileBudget)) {
      out.Budget = kLowTileBudget;
    } else {
      out.Texts.push_back("TILE... Zoufale kritický stav paměti ... uvolněte místo na swapovacím disku!");
      out.Budget = 0;
    }
  }
  return out;
}

// Halving rounds up, so strips times height never falls short of the page. A height of 1001 goes
// 501, 251, 126 with 8 strips, covering 1008 rows; seven would cover only 882, so the last loop
// keeps all eight.
std::optional<TileLayout> ComputeTileLayout(std::int32_t width, std::int32_t height, std::int64_t budget,
                                            const std::function<bool(std::int32_t)>& canCreate) {
  TileLayout l;
  l.StripHeight = std::max(1, height);
  const auto halve = [&] {
    l.TileCount *= 2;
    l.StripHeight = l.StripHeight / 2 + l.StripHeight % 2;
  };
  while (l.TileCount < 5) halve();
  // The strip follows the budget: no more rows than it holds, one at least.
  const std::int64_t rowBytes = std::int64_t{std::max(1, width)} * 3;
  // A page 1000 wide needs 3000 bytes a row, so a budget of 300000 holds 100 rows and a strip of
  // 125 is halved to 63. A zero or negative budget still gives one row.
  const std::int64_t rowsInBudget = std::max<std::int64_t>(1, std::max<std::int64_t>(budget, 0) / rowBytes);
  while (l.StripHeight > 1 && l.StripHeight > rowsInBudget) halve();
  // The last height accepted here is the final one, since later steps change only the count.
  // PrepareFor relies on this to keep the image made by its callback.
  while (!canCreate(l.StripHeight)) {
    if (l.StripHeight <= 1) return std::nullopt;
    halve();
  }
  while (std::int64_t{l.StripHeight} * l.TileCount - l.StripHeight >= height && l.TileCount > 1) --l.TileCount;
  return l;
}

namespace {

std::int64_t registerTileBudget() {
  TWorld* world = World();
  // Zero makes ComputeTileBudget take its default.
  if (!world || !world->SystemRegister()) return 0;
  const auto* raster = As<TStringListElement>(world->SystemRegister()->FindElementByName("RASTER"));
  return raster ? raster->ValueByName("MEMORY_TILE") : 0;
}

}  // namespace

std::int32_t TTileDevice::StripRows() const {
  const TDevice* target = Target();
  if (!target || !target->Page() || Finished) return 0;
  // With 1001 rows and strips of 126, the eighth starts at 882 and has 119 rows.
  return std::clamp(target->Page()->Height() - StripTop, 0, stripHeight_);
}

void TTileDevice::placeStrip() {
  TDevice* target = Target();
  T_Page* page = Page();
  TPageProjection* proj = Projection();
  const TPageProjection* tp = target->Projection();
  page->HRes = target->Page()->HRes;
  page->VRes = target->Page()->VRes;
  // Each strip keeps its full height, even the last; StripRows limits what is copied.
  page->PageRect = {0, 0, target->Page()->Width(), stripHeight_};
  // The strip clips where the target does, moved up by the rows above it,
  // so that a polygon cut by a strip's edge gains no outline there.
  const PixelRect tc = target->Page()->ClipRect;
  page->ClipRect = {tc.Left, tc.Top - StripTop, tc.Right, tc.Bottom - StripTop};
  page->ClipOn = target->Page()->ClipOn;
  proj->Angle = tp->Angle;
  proj->RotateCenter_X = tp->RotateCenter_X;
  proj->RotateCenter_Y = tp->RotateCenter_Y;
  // The centre is the target's world position at the strip's middle row: for the second strip of
  // 126 rows, row 63 + 126 = 189. The horizontal centre stays, as a strip spans the whole width.
  proj->Recompute(tp->Center_X, tp->PixelToWorldY(stripHeight_ / 2 + std::int64_t{CurrentStrip} * stripHeight_),
                  page, tp->Scale);
}

void TTileDevice::PrepareFor(TDevice* target) {
  target_ = target;
  TileCount = 1;
  SetBitmap(nullptr);  // a strip left from an unfinished run
  // Stays set until the strip is ready, so after an early return or a throw EndPage and NextStrip
  // do nothing.
  Finished = true;
  if (!target || !target->Page() || !target->Projection()) return;
  const std::int32_t w = target->Page()->Width();
  const std::int32_t h = target->Page()->Height();

  TMemoryElement memory;
  const TileBudget budget = ComputeTileBudget(registerTileBudget(), memory.AvailMemory(), memory.AvailPageFile());
  for (const auto& text : budget.Texts) PostTextMessage(8, text, nullptr);

  auto make = StripFactory ? StripFactory
                           : [](std::int32_t sw, std::int32_t sh) { return QImage(sw, sh, QImage::Format_RGB888); };
  QImage strip;
  const auto layout = ComputeTileLayout(w, h, budget.Budget, [&](std::int32_t rows) {
    // A width of 0 is raised to 1, because an image without columns is null and would look like a
    // lack of memory.
    strip = make(std::max(1, w), rows);
    return !strip.isNull();
  });
  if (!layout) {
    const std::string text = "TILE... nelze vytvořit ani jeden řádek dlaždice";
    PostTextMessage(8, text, nullptr);
    Messages().ProcessPending();
    throw ETileError(text);
  }
  TileCount = layout->TileCount;
  stripHeight_ = layout->StripHeight;
  PostTextMessage(44, "TILE... Počet dlaždic " + std::to_string(TileCount), nullptr);
  Messages().ProcessPending();

  strip.setDotsPerMeterX(static_cast<int>(target->Page()->HRes));
  strip.setDotsPerMeterY(static_cast<int>(target->Page()->VRes));
  // Set only after the earlier bitmap was released, and before the new one, which this device must
  // delete.
  OwnsBitmap = true;
  SetBitmap(new QImage(std::move(strip)));
  Page()->Color = target->Page()->Color;
  CurrentStrip = 0;
  StripTop = 0;
  Finished = false;
  placeStrip();
}

void TTileDevice::EndPage() {
  TDevice* target = Target();
  if (!Bitmap() || !target || Finished) return;
  const std::int32_t rows = StripRows();
  // Tested first because a printer device is also a canvas device and would match the other
  // branch.
  if (auto* printer = dynamic_cast<TPrintDevice*>(target)) {
    // The strip's own rows, read in place: a copy would double what the run keeps resident.
    const QImage& strip = *Bitmap();
    TImageGraphic part(QImage(strip.constBits(), strip.width(), rows, strip.bytesPerLine(), strip.format()));
    printer->StretchDrawPixel(0, StripTop, part.Width(), rows, 0, 0, part.Width(), rows, &part);
  } else if (auto* canvas = dynamic_cast<TCanvasDevice*>(target)) {
    if (canvas->Canvas()) canvas->Canvas()->drawImage(QPoint(0, StripTop), *Bitmap(), QRect(0, 0, Bitmap()->width(), rows));
  }
}

void TTileDevice::NextStrip() {
  if (Finished) return;
  ++CurrentStrip;
  StripTop += stripHeight_;
  Finished = CurrentStrip >= TileCount;
  if (Finished) {
    // Frees the strip as soon as the run ends, not when the device is destroyed.
    SetBitmap(nullptr);
    return;
  }
  placeStrip();
}

// ---- printer device ----

TPrintDevice::TPrintDevice(QPrinter* printer) : printer_(printer) {
  SetName("PRINTER");
  if (!printer_) return;
  printer_->setDocName(QString::fromUtf8(kJobTitle));
  // If painting cannot begin, the device stays without a canvas.
  if (!painter_.begin(printer_)) return;
  Page()->Color = 0xFFFFFF;
  SetCanvas(&painter_);
}

TPrintDevice::~TPrintDevice() {
  // The canvas is detached before the painter ends, and ending the painter completes the print
  // job.
  SetCanvas(nullptr);
  if (painter_.isActive()) painter_.end();
}

void TPrintDevice::SetTitle(const std::string& text) {
  if (printer_) printer_->setDocName(QString::fromStdString(text));
}

void TPrintDevice::LineToPixel(std::int32_t x, std::int32_t y) {
  TCanvasDevice::LineToPixel(x, y);
  CurrentX = x;
  CurrentY = y;
}

void TPrintDevice::MoveToPixel(std::int32_t x, std::int32_t y) {
  TCanvasDevice::MoveToPixel(x, y);
  CurrentX = x;
  CurrentY = y;
}

}  // namespace lhp
