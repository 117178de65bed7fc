// Registration of the spatial model's classes in their fixed order.
#include "mapping/mapping_classes.h"

#include "framework/core/class_registry.h"
#include "mapping/border_buffer.h"
#include "mapping/device_tool.h"
#include "mapping/interpret_script.h"
#include "mapping/interpreters.h"
#include "mapping/memory_time_elements.h"
#include "mapping/projections.h"
#include "mapping/registers.h"
#include "mapping/space_entities.h"
#include "mapping/text_file_device.h"

namespace lhp {

void RegisterMappingClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFrameworkClasses();
  RegisterProjectionClasses();    // T_Page, TProjection, TPageProjection
  RegisterBorderBufferClasses();  // TBorderBuffer
  RegisterSpaceEntityClasses();   // TSpaceEntity ... THolesEntity
  RegisterRegisterClasses();      // TBlockRegister, TRegister, TRegisterObjectSelector, TDynamicProperties
  RegisterMemoryTimeClasses();    // TMemoryElement, TTimeElement
  RegisterDeviceToolClasses();    // TDeviceTool
  RegisterTextDeviceClasses();    // TTextFileDevice
  RegisterInterpretScriptClasses();  // TISInstance, TISClass, TInterpretScript
  RegisterInterpreterClasses();   // TInterpret, TInterpretLayer, TInterpretContainer, TUniversalInterpret
}

}  // namespace lhp
