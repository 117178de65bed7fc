// Registration of the framework's classes, unit by unit in a fixed order, so
// that the class IDs of the registry are the same in every run.

#include "framework/core/class_registry.h"
#include "framework/tools/command_script.h"
#include "framework/geometry/coordinates.h"
#include "framework/data/database_class.h"
#include "framework/streams/file_elements.h"
#include "framework/tools/ini_tool.h"
#include "framework/core/messages.h"
#include "framework/core/models.h"
#include "framework/conditions/selectors.h"
#include "framework/streams/stream_loader.h"
#include "framework/conditions/recursor.h"
#include "framework/core/string_list_element.h"
#include "framework/core/system_register.h"
#include "framework/tools/tools.h"
#include "framework/core/typed_values.h"
#include "framework/tools/world.h"

namespace lhp {

void RegisterFrameworkClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClassRegistryClasses();  // TGremoClass, TGremoClassProperty
  RegisterElementClasses();        // TElement ... TEnvelopeEntity
  RegisterMessageClasses();        // TGremoMessage
  RegisterTypedValueClasses();     // TTypeElement ... TPathElement
  RegisterStringListClasses();     // TStringListElement, TPropertyList, TIntegerListElement
  RegisterModelClasses();          // TElementModel, TPropertyModel, TToolModel
  RegisterSystemRegisterClasses(); // TSystemRegister ... TRegisterPropertyModel
  RegisterToolClasses();           // TTool ... TSelectTechnology
  RegisterWorldClasses();          // TObjectModel, TWorld
  RegisterGeometryClasses();       // T2DCoordinate ... TSelectedElement
  RegisterRecursorClasses();       // TRecursorWithTools, TGroupper, TPropsAndClass
  RegisterFileElementClasses();    // TFileElement ... TPascalUnits
  RegisterConditionClasses();      // TExpression, TCondition, the creators and selectors
  RegisterStreamClasses();         // TSave, TSaver, TLoad, TLoader
  RegisterCommandScriptClasses();  // TVar, TCommandLine
  RegisterDatabaseClassClasses();  // TDatabaseClass
  RegisterIniToolClasses();        // TIniFileTool
  // The units that follow register theirs here, in this order: messages,
  // typed values, models and the system register, tools, the object model and
  // the world, then the remaining framework units.
}

}  // namespace lhp
