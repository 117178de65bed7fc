#pragma once
// The writer of model files ("GMX0"): the self-describing framework stream
// file. The layout, after the magic:
//
//   "GMX0"                 4 bytes, untagged
//   producer               string: "RIDIVE99" ("SORVEL00" in the transfer program)
//   version                string: "2000.01 " (the last character a blank)
//   comment                string: "No comment"
//   0x01                   start of the body
//     item*                class definitions and element records, in walk order
//   0x00                   end of the body
//
//   class definition:  integer -1, class name (string), class ID (integer,
//                      0 for the first class defined, 1 for the next, ...),
//                      0x01, per published property in table order its name
//                      (string) and type kind (integer), 0x00
//   element record:    class index (integer, the ID of its class definition),
//                      element number (integer, the position of the record
//                      among all records, nested ones included), 0x01,
//                      (property index, value)*, 0x00, children flag (integer
//                      0, or 1 followed by 0x01, child number*, 0x00)
//
//   values by kind:    1 integer, 3 enumeration, 6 set: integer (a set as
//                      its bit mask); 2 char: integer code; 4 float: tag 0x05;
//                      5 and 10 strings: string (cp1250); 7 reference: an
//                      element number n >= 0 written earlier, -1 for nil, or
//                      -2, 0x01, the records of the referenced element's
//                      subtree in post-order (it last), 0x00
//
// Invariants of the writer:
//  1. The walk is post-order from the root: children (in child order) before
//     their entity, the root's record last in the top-level list.
//  2. An element is written once; its number is the position of its record
//     among all records, counted when its record starts.
//  3. A class definition comes right before the first record of its class
//     (also inside a nested list).
//  4. Numbers are kept by the save, never in the elements' ID fields (which
//     walks overwrite with visit markers); the IDs are left as they are. A
//     first walk, which runs no code of the elements' classes, lists the
//     tree; the save keeps that list in address order with the state of
//     each element beside it, so that it needs no per-element hash table.
//  5. Every child number and reference number names an earlier record. A
//     reference to an element of the saved tree that is not written yet (a
//     forward reference) is written as nil with a warning; an element outside
//     the tree is written as a nested list, once: later references name it.
//  6. A stored, readable and writable property is written unless its value
//     equals the value a new element of its class has (its constructor
//     default), so a reader that starts from a new element gets every value
//     back. Classes that cannot be created keep the zero rule (0, False, 0.0
//     and empty texts left out). A character is always written.
//  7. Only property kinds 1-7 and 10 get values; the others are listed in the
//     class definition only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/core/element.h"
#include "framework/streams/stream_format.h"
#include "framework/streams/warning_sink.h"

namespace lhp {

inline constexpr const char* kGmxMagic = "GMX0";
inline constexpr const char* kGmxVersion = "2000.01 ";
inline constexpr const char* kGmxComment = "No comment";

// The producer string written into new model files: "RIDIVE99" unless the
// program sets another at start (the transfer program sets "SORVEL00").
const std::string& DefaultStreamProducer();
void SetDefaultStreamProducer(const std::string& producer);

// What a writer buffers before it hands the bytes to its sink.
inline constexpr std::size_t kGmxWriteBuffer = std::size_t{64} << 10;

struct GmxWriteOptions {
  std::string producer = DefaultStreamProducer();
  std::string fileName;            // for the progress texts
  WarningSink* warnings = nullptr; // nullptr: warnings are dropped
  ProgressSink* progress = nullptr;
  std::size_t bufferSize = kGmxWriteBuffer;  // bytes buffered before they go to the sink
};

// The bytes of a model file holding the tree below root.
std::string WriteModelFile(TElement& root, const GmxWriteOptions& options);
// The same bytes handed to sink as they come, options.bufferSize at a time.
void WriteModelFile(TElement& root, const GmxWriteOptions& options, ByteSink& sink);

}  // namespace lhp
