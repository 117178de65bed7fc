// The presentation facade's computations and proposals.
#include "forest/presentation_facade.h"

#include "framework/core/class_builder.h"

namespace lhp {

void PublishFacadeComputations(ClassBuilder<TLHCPrezCele>& /*b*/) {}

}  // namespace lhp
