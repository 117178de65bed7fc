#pragma once
// What the forest unit knows of the files of an old-records source: each
// file found for the unit with its extension number, and the compartment
// list with the file that first holds each compartment.

#include <cstdint>
#include <map>
#include <string>

namespace lhp::sources {

struct OldRecordFiles {
  struct File {
    std::string name;       // the directory entry's name, as it stands
    std::string extension;  // the extension text less its "V" ("01", "5")
  };
  std::map<std::int32_t, File> files;              // by extension number
  std::map<std::string, std::string> compartments;  // "  7" -> extension text
};

// A compartment number right-aligned to three characters with blanks.
std::string OldRecordKey(std::int32_t number);

}  // namespace lhp::sources
