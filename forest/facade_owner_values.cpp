// The presentation facade's owner values and bark-beetle balance.
#include "forest/presentation_facade.h"

#include "framework/core/class_builder.h"

namespace lhp {

void PublishFacadeOwnerValues(ClassBuilder<TLHCPrezCele>& /*b*/) {}

}  // namespace lhp
