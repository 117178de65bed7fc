#pragma once
// The component stream ("TPF0"): each element writes and reads its own record.
//
//   "TPF0"        4 bytes, untagged
//   0x01          start of list
//   record*       one per element, post-order (children first, the root last)
//   0x00          end of list
//
// Records (tagged values, see stream_format.h), each class appending to its base:
//
//   TElement      class name (string), element number (integer)
//   TNameElement  TElement fields, name (string, empty when none stored)
//   TEntity       TElement fields, 0x01, number of each child (integer), 0x00
//   TNameEntity   TEntity fields, name (string); so also TOwnerEntity
//
// Further classes append their fields after their base class's the same way
// (the coordinates add untagged IEEE doubles through WriteRawDouble).
//
// Numbers are record positions from 0. The stream carries no lengths and no
// property names: a reader can read a file only when every class in it is
// registered with the same record layout, and one unknown class ends the load.
//
// Invariants of the writer:
//  1. Every element of the tree is written once, after its children.
//  2. Numbers come from a map owned by the save (never from the ID fields),
//     so every child number names an earlier record.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "framework/core/element.h"
#include "framework/streams/gmx_reader.h"
#include "framework/streams/stream_format.h"

namespace lhp {

inline constexpr const char* kComponentMagic = "TPF0";

class ComponentWriter : public TaggedWriter {
 public:
  // The number given to e in this save; -1 when it has none (yet).
  std::int32_t NumberOf(const TElement* e) const;
  void SetNumber(const TElement* e, std::int32_t n) { numbers_[e] = n; }
  bool Has(const TElement* e) const { return numbers_.count(e) != 0; }

 private:
  std::unordered_map<const TElement*, std::int32_t> numbers_;
};

class ComponentReader : public TaggedReader {
 public:
  ComponentReader(std::string_view bytes, std::size_t start, const std::vector<TElement*>& flat)
      : TaggedReader(bytes, start), flat_(flat) {}
  // The element of record n read so far; EReadError for any other n.
  TElement* ElementAt(std::int32_t n) const;

 private:
  const std::vector<TElement*>& flat_;
};

// The bytes of a component stream holding the tree below root.
std::string WriteComponentStream(TElement& root);

// Reads a component stream held in bytes (signature included). A signature
// other than "TPF0" raises EReadError. An unregistered class shows
// "Neregistrovaný element: <name>", a damaged record "Chyba při čtení
// elementu: <class>"; both free what was read and answer an empty result.
LoadedTree ReadComponentStream(std::string_view bytes);

// The component-stream saver and loader on files. An empty name raises
// EBadStreamName "Chybné jméno streamu : <name> !" (the loader) ; the saver
// writes a new file and renames it over the old one.
void SaveComponentStreamFile(TElement& root, const std::string& fileName);
LoadedTree LoadComponentStreamFile(const std::string& fileName);

}  // namespace lhp
