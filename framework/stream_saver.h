#pragma once
// Saving an element tree as a model file ("GMX0", see gmx_writer.h).
//
// The file is written whole to a new file in the same directory, flushed to
// disk and renamed over the old one, so that a failure leaves the old file
// as it was.

#include <string>

#include "framework/element.h"
#include "framework/gmx_writer.h"

namespace lhp {

// Saves the tree below input into fileName; without an input nothing is
// written. An empty name raises EBadStreamName "Chybné jméno souboru :  !";
// a file that cannot be written raises EBadStream. Warnings (unknown
// classes, references saved as nil) go to options.warnings.
void SaveModelFile(TElement* input, const std::string& fileName, GmxWriteOptions options = {});

}  // namespace lhp
