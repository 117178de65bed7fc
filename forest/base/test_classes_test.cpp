// The forest classes the tests build trees from.

#include "forest/base/test_classes_test.h"

#include "forest/forest_classes.h"
#include "framework/core/class_registry.h"

namespace lhp::forest_test {

// Publishes the test classes' fields under the names that property access uses, and registers the
// classes by name. The classes without published fields still need a definition here, since
// registration asks each for its staticClass().
LHP_DEFINE_CLASS(TStandT, [](ClassBuilder<TStandT>& b) {
  b.field("Hodnota", &TStandT::Hodnota);
  b.field("Text", &TStandT::Text);
  b.field("Objem", &TStandT::Objem);
})
LHP_DEFINE_CLASS_NOPROPS(TStandSetT)
LHP_DEFINE_CLASS_NOPROPS(TCompartmentT)
LHP_DEFINE_CLASS_NOPROPS(TCompartmentSetT)
LHP_DEFINE_CLASS(TLayerT, [](ClassBuilder<TLayerT>& b) { b.field("Etaz_ZAS_CELK", &TLayerT::Etaz_ZAS_CELK); })
LHP_DEFINE_CLASS(TUnitRecordT, [](ClassBuilder<TUnitRecordT>& b) { b.field("LHC_KOD", &TUnitRecordT::LHC_KOD); })

void RegisterTestClasses() {
  // The real forest classes are registered here too, so a test needs just this one call before
  // building trees.
  RegisterForestClasses();
  RegisterElementClass(TStandT::staticClass());
  RegisterElementClass(TStandSetT::staticClass());
  RegisterElementClass(TCompartmentT::staticClass());
  RegisterElementClass(TCompartmentSetT::staticClass());
  RegisterElementClass(TLayerT::staticClass());
  RegisterElementClass(TUnitRecordT::staticClass());
}

}  // namespace lhp::forest_test
