// Loading a framework stream file of either layout, and the load tools.
#include "framework/streams/stream_loader.h"

#include "framework/streams/component_stream.h"
#include "framework/streams/gmx_writer.h"
#include "framework/core/class_registry.h"
#include "framework/streams/stream_format.h"
#include "framework/streams/stream_saver.h"

namespace lhp {

// Turns the bytes of a stream file into a LoadedTree, with the reader chosen by the first four
// bytes. LoadStreamFile finds and reads the file and passes it on to LoadStreamBytes;
// TStreamLoader wraps that path as a tool, while TLoader goes straight to the component stream.
// Both tools drop the detached elements of the last run before loading, then set the new root as
// Output.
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
  // Owns the memory that view() points into, so it has to live until LoadStreamBytes has returned.
  FileBytes bytes;
  if (!bytes.Read(path)) throw EBadStream("Soubor " + fileName + " neexistuje!");
  return LoadStreamBytes(bytes.view(), fileName, warnings, progress);
}

LHP_DEFINE_CLASS(TGremoLoader, [](ClassBuilder<TGremoLoader>& b) { b.field("FileName", &TGremoLoader::FileName); })
LHP_DEFINE_CLASS_NOPROPS(TStreamLoader)
LHP_DEFINE_CLASS_NOPROPS(TLoad)
LHP_DEFINE_CLASS_NOPROPS(TLoader)

void TStreamLoader::Execute() {
  warnings_.items.clear();
  detached_.clear();
  ToolReports reports(*this, warnings_);
  LoadedTree t = LoadStreamFile(FileName, &reports, &reports);
  detached_ = std::move(t.detached);
  SetOutput(t.root);
}

// Nothing is read here; the file is opened by Execute. The caller deletes the tool.
TLoad* TLoad::CreateForFile(const std::string& fileName) {
  auto* l = new TLoad;
  l->afterConstruction();
  l->FileName = fileName;
  return l;
}

void TLoader::Execute() {
  detached_.clear();
  // Cleared before the load, so that a load that throws does not leave the root of an earlier run
  // as Output.
  SetOutput(nullptr);
  LoadedTree t = LoadComponentStreamFile(Name());
  detached_ = std::move(t.detached);
  SetOutput(t.root);
}

void RegisterStreamClasses() {
  RegisterElementClass(TSave::staticClass());
  RegisterElementClass(TSaver::staticClass());
  RegisterElementClass(TLoad::staticClass());
  RegisterElementClass(TLoader::staticClass());
}

}  // namespace lhp
