// The presentation facade's validity tests and warnings.
#include "forest/presentation_facade.h"

#include "framework/core/class_builder.h"

namespace lhp {

void PublishFacadeTests(ClassBuilder<TLHCPrezCele>& /*b*/) {}

}  // namespace lhp
