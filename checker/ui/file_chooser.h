#pragma once
// VyhledejSoubor: the modal file chooser of the checker's selection
// commands, over the data sources' directory and file chooser without its
// alias button. The answer is the path in the chooser's edit line (a file
// chosen in the list or a name typed there), or "NicSeNavybralo".

#include <string>

namespace lhp::checker {

// Opens on the start path's file (selected) when it names an existing file,
// on the start path when it is a directory, else on the home directory.
std::string VyhledejSoubor(const std::string& startPath, const std::string& caption, const std::string& mask);

}  // namespace lhp::checker
