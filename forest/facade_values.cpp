// The presentation facade's element value families: compartment to
// unstocked land, and the colour codes.
#include "forest/presentation_facade.h"

#include "base/assert.h"
#include "forest/plan_tree.h"
#include "framework/core/class_builder.h"

namespace lhp {

const PropInfo* FindFacadeTarget(FacadeLevelKind, std::string_view) {
  LHP_ASSERT(false, "not yet");
  return nullptr;
}

void PublishFacadeValue(ClassBuilder<TLHCPrezCele>&, std::string, FacadeLevelKind, const PropInfo&,
                        std::string_view) {}

void PublishFacadeValueOf(ClassBuilder<TLHCPrezCele>&, std::string, FacadeElementFinder, const PropInfo&,
                          std::string_view) {}

void PublishFacadeElementValues(ClassBuilder<TLHCPrezCele>& /*b*/) {}

}  // namespace lhp
