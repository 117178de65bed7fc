// Registration of the forest model's classes, unit by unit in a fixed order,
// so that the class IDs of the registry are the same in every run.

#include "forest/forest_classes.h"

#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/base/column_descriptors.h"
#include "forest/base/field_states.h"
#include "forest/base/forest_lists.h"
#include "forest/facade/forest_unit_list.h"
#include "forest/management/management_records.h"
#include "forest/tree/plan_tree.h"
#include "forest/base/query_columns.h"
#include "framework/core/class_registry.h"

namespace lhp {

void RegisterForestClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFrameworkClasses();
  // The base element and set with their colours and column descriptors.
  RegisterElementClass(TVlastnosti::staticClass());
  RegisterElementClass(TVlastnostiMN::staticClass());
  RegisterElementClass(TVlastnostiSloupcu::staticClass());
  RegisterElementClass(TVlastnostiSloupcuMN::staticClass());
  RegisterElementClass(TObecnyLesniPrvek::staticClass());
  RegisterElementClass(TLesniMnozina::staticClass());
  // String lists, sums and name lists.
  RegisterElementClass(TLesniStringListElement::staticClass());
  RegisterElementClass(TSumaPodleProperty::staticClass());
  // The plan tree with its categories, statuses and organisation levels.
  RegisterPlanTreeClasses();
  // The code-list object and its views.
  RegisterCodeListClasses();
  // The code-list container's unit: owners, management-set definitions,
  // selectable texts and foresters.
  RegisterCodeListContainerClasses();
  // Records, decisions and map blocks; the forest-unit list.
  RegisterRecordClasses();
  RegisterForestUnitListClasses();
  // The facade's unit: the query-column descriptions (the facade itself
  // cannot be created by class name).
  RegisterQueryColumnClasses();
  // The units that follow register theirs here.
}

}  // namespace lhp
