// The presentation facade's editing commands.
#include "forest/presentation_facade.h"

#include "framework/core/class_builder.h"

namespace lhp {

void PublishFacadeEditingCommands(ClassBuilder<TLHCPrezCele>& /*b*/) {}

}  // namespace lhp
