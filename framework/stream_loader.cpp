#include "framework/stream_loader.h"

#include "framework/component_stream.h"
#include "framework/gmx_writer.h"
#include "framework/stream_format.h"

namespace lhp {

LoadedTree LoadStreamBytes(std::string_view bytes, const std::string& fileName, WarningSink* warnings,
                           ProgressSink* progress) {
  if (bytes.size() < 4) throw EReadError(kStreamReadError, bytes.size());
  std::string_view magic = bytes.substr(0, 4);
  if (magic == kComponentMagic) return ReadComponentStream(bytes);
  if (magic == kGmxMagic) {
    GmxReadOptions options;
    options.fileName = fileName;
    options.warnings = warnings;
    options.progress = progress;
    return ReadModelFile(bytes, options);
  }
  throw EBadStream(fileName + " ... neznámý typ souboru");
}

LoadedTree LoadStreamFile(const std::string& fileName, WarningSink* warnings, ProgressSink* progress) {
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  std::string path = ResolveFileNameNoCase(fileName);
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) throw EBadStream("Soubor " + fileName + " neexistuje!");
  return LoadStreamBytes(bytes, fileName, warnings, progress);
}

}  // namespace lhp
