#include "framework/stream_saver.h"

#include "framework/stream_format.h"

namespace lhp {

void SaveModelFile(TElement* input, const std::string& fileName, GmxWriteOptions options) {
  if (!input) return;
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  if (options.fileName.empty()) options.fileName = fileName;
  std::string bytes = WriteModelFile(*input, options);
  WriteFileReplacing(fileName, bytes);
}

}  // namespace lhp
