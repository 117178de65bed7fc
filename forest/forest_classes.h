#pragma once
// Registration of the forest model's classes with the class registry.

namespace lhp {

// Registers the framework's classes (when not yet done), then the forest
// model's in their unit order. Later calls do nothing.
void RegisterForestClasses();

}  // namespace lhp
