// The presentation facade's unit values, position and option items and
// management-record values.
#include "forest/presentation_facade.h"

#include "framework/core/class_builder.h"

namespace lhp {

void PublishFacadeUnitValues(ClassBuilder<TLHCPrezCele>& /*b*/) {}

}  // namespace lhp
