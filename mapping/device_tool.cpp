// The device tool: reads and sets the map scale of its device.
#include "mapping/device_tool.h"

#include "framework/core/class_builder.h"
#include "framework/core/class_registry.h"

namespace lhp {

LHP_DEFINE_CLASS(TDeviceTool, [](auto& b) { b.prop("Scale", &TDeviceTool::Scale, &TDeviceTool::SetScale); })

TPageProjection* TDeviceTool::DeviceProjection() const {
  TEntity* d = Device();
  return d ? static_cast<TPageProjection*>(d->FindElementByClass(TPageProjection::staticClass())) : nullptr;
}

double TDeviceTool::Scale() const {
  try {
    TPageProjection* p = DeviceProjection();
    return p ? p->Scale : 0;
  } catch (...) {
    return 0;
  }
}

void TDeviceTool::SetScale(double scale) {
  try {
    if (TPageProjection* p = DeviceProjection()) p->SetScale(scale);
  } catch (...) {
    // a page without resolution keeps its projection as it was
  }
}

void RegisterDeviceToolClasses() { RegisterElementClass(TDeviceTool::staticClass()); }

}  // namespace lhp
