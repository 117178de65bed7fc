// Registration of the framework's classes, unit by unit in a fixed order, so
// that the class IDs of the registry are the same in every run.

#include "framework/class_registry.h"
#include "framework/command_script.h"
#include "framework/coordinates.h"
#include "framework/database_class.h"
#include "framework/file_elements.h"
#include "framework/ini_tool.h"
#include "framework/messages.h"
#include "framework/models.h"
#include "framework/selectors.h"
#include "framework/stream_loader.h"
#include "framework/recursor.h"
#include "framework/string_list_element.h"
#include "framework/system_register.h"
#include "framework/tools.h"
#include "framework/typed_values.h"
#include "framework/world.h"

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
