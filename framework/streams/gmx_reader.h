#pragma once
// The reader of model files ("GMX0"; the layout is described in gmx_writer.h).
//
// Records are read into a flat list in which an element's number is its
// position. Class definitions are matched to the registered classes by name
// and their properties to the class's properties by name (case of A..Z
// ignored), so a file still loads after classes gained or lost properties:
//
//   class not registered      "<name> - Unknown class !"; its elements become
//                             TOwnerEntity and keep their children and name
//   property no longer there  "<class> lost property: <name>"; values dropped
//   property of another kind  "<class> property "<name>" type error: <kind>";
//                             values dropped (short and long strings are one kind)
//   value the setter refuses  "Property Set Error <class> <property>"
//
// These go to the warning sink; none of them stops the load. A damaged file
// (a bad tag, a class or property index that the file never defined, a list
// that runs past the end) stops the load with EReadError naming the file
// and the byte offset, and frees everything read so far: a half-read tree
// is never handed out as a success. Child numbers and reference numbers
// that name no earlier record are dropped with a warning.

#include <string>
#include <string_view>
#include <vector>

#include "framework/core/element.h"
#include "framework/streams/warning_sink.h"

namespace lhp {

struct GmxReadOptions {
  std::string fileName;             // for messages and progress texts
  WarningSink* warnings = nullptr;  // nullptr: warnings are dropped
  ProgressSink* progress = nullptr;
};

// What a load hands to the caller, who owns all of it.
struct LoadedTree {
  TElement* root = nullptr;  // the element of the last top-level record; nil for an empty body
  // Elements read that nobody owns: the targets of references to elements
  // outside the saved tree (nested lists) and stray records. Properties of
  // the tree may refer to them, so free them after the tree. They read as
  // nil once freed elsewhere.
  std::vector<WeakRef<TElement>> detached;
};

// Frees the root, then the detached elements still alive and unowned, and
// empties the result.
void FreeLoadedTree(LoadedTree& tree);

// For the readers: frees every element of a flat list of elements read (the
// unowned ones, which free the rest by the ownership rule) and empties it.
void FreeElementList(std::vector<TElement*>& flat);
// For the readers: the result of a finished read: root, and every other
// unowned element of the list as detached. Empties the list.
LoadedTree TakeLoadedElements(std::vector<TElement*>& flat, TElement* root);

// Reads a whole model file held in bytes (magic included).
LoadedTree ReadModelFile(std::string_view bytes, const GmxReadOptions& options);

}  // namespace lhp
