#pragma once
// Shared pieces of the device tests: the application object, a white image
// with a canvas device at one world unit per pixel, and entity builders.

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <vector>

#include "framework/geometry/coordinates.h"
#include "mapping/mapping_classes.h"
#include "mapping/space_entities.h"
#include "mapping/ui/canvas_device.h"

namespace lhp::testsupport {

inline void ensureApp() {
  static int argc = 1;
  static char name[] = "mapping_ui_tests";
  static char* argv[] = {name, nullptr};
  // Kept to the end of the process: tearing Qt down in the exit handlers crashes.
  // A widget application: the listing window's tests share the program.
  if (!QGuiApplication::instance()) new QApplication(argc, argv);  // NOLINT: lives to the end
}

inline constexpr QRgb kWhite = 0xFFFFFFFF;
inline constexpr QRgb kBlack = 0xFF000000;

// Points the projection at world (cx, cy) with one world unit per pixel.
inline void oneUnitPerPixel(TCanvasDevice& d, double cx, double cy) {
  d.Projection()->Recompute(cx, cy, d.Page(), d.Page()->HRes);
}

template <class E>
E* polyOf(const std::vector<WorldPoint>& pts) {
  auto* e = new E();
  for (const auto& p : pts) e->AddAndExtend(new T2DCoordinate(p.x, p.y));
  return e;
}

// A white image of w x h with a canvas device whose world point (w/2, h/2)
// sits at the centre, one world unit per pixel, so that world (x, y) is
// pixel (x, h - y).
struct Canvas {
  Canvas(int w, int h) : image(w, h, QImage::Format_RGB32), height(h) {
    ensureApp();
    RegisterMappingClasses();
    image.fill(kWhite);
    image.setDotsPerMeterX(3780);  // 96 dots per inch
    image.setDotsPerMeterY(3780);
    painter.begin(&image);
    device.SetCanvas(&painter);
    oneUnitPerPixel(device, w / 2.0, h / 2.0);
    device.SetPen(DevicePen{0, 1, PenStyle::Solid});
    device.SetBrush(DeviceBrush{0x0000FF, BrushStyle::Solid});
  }
  ~Canvas() {
    if (painter.isActive()) painter.end();
  }
  // Ends painting and answers the image.
  const QImage& done() {
    if (painter.isActive()) painter.end();
    return image;
  }
  double wy(int row) const { return height - row; }
  QImage image;
  int height;
  QPainter painter;
  TCanvasDevice device;
};

}  // namespace lhp::testsupport
