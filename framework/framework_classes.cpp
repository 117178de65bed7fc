// Registration of the framework's classes, unit by unit in a fixed order, so
// that the class IDs of the registry are the same in every run.

#include "framework/class_registry.h"

namespace lhp {

void RegisterFrameworkClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClassRegistryClasses();  // TGremoClass, TGremoClassProperty
  RegisterElementClasses();        // TElement ... TEnvelopeEntity
  // The units that follow register theirs here, in this order: messages,
  // typed values, models and the system register, tools, the object model and
  // the world, then the remaining framework units.
}

}  // namespace lhp
