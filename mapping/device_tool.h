#pragma once
// The device tool: a technology bound to an output device, whose map scale
// it reads and sets through the device's page projection.

#include "framework/tools/tools.h"
#include "mapping/projections.h"

namespace lhp {

class TDeviceTool : public TTechnology {
  LHP_CLASS(TDeviceTool, TTechnology)
 public:
  // The device (an entity holding its page projection); set by descendants.
  TEntity* Device() const { return device_.get(); }

  // The device projection's scale; 0 without a device or projection.
  double Scale() const;
  // Writes the projection's scale (which recomputes it); a failure is ignored.
  void SetScale(double scale);

 protected:
  void SetDevice(TEntity* device) { device_ = device; }
  // The device's page projection (its first child of that class); nil when none.
  TPageProjection* DeviceProjection() const;

 private:
  WeakRef<TEntity> device_;
};

// Registers TDeviceTool.
void RegisterDeviceToolClasses();

}  // namespace lhp
