#pragma once
// Registration of the spatial model's classes, in a fixed order after the
// framework's, so that class IDs are the same in every run.

namespace lhp {

// Registers the framework's classes first, then the spatial model's; a
// second call does nothing.
void RegisterMappingClasses();

}  // namespace lhp
