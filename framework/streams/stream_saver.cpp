// Saving element trees into framework stream files, and the save tools.
#include "framework/streams/stream_saver.h"

#include "framework/streams/component_stream.h"
#include "framework/streams/stream_format.h"

namespace lhp {

// Writes an element tree to a model file and passes the writer's warnings and progress on to a
// tool. TStreamSaver::Execute wires one ToolReports in as both sinks, then SaveModelFile writes
// into a ReplacingFile whose Commit comes last, after the writer has returned. TSaver takes a
// shorter way and hands its input and its own name to SaveComponentStreamFile.
void SaveModelFile(TElement* input, const std::string& fileName, GmxWriteOptions options) {
  if (!input) return;
  if (fileName.empty()) throw EBadStreamName("Chybné jméno souboru : " + fileName + " !");
  // options is a copy, so the caller's own stays unchanged.
  if (options.fileName.empty()) options.fileName = fileName;
  ReplacingFile file(fileName);
  WriteModelFile(*input, options, file);
  file.Commit();
}

void ToolReports::Warn(int code, const std::string& text) {
  list_.Warn(code, text);
  tool_.PostWarning(text);
}

void ToolReports::Begin(const std::string& processName, std::int64_t min, std::int64_t max) {
  tool_.BeginProgress(processName, static_cast<std::int32_t>(min), static_cast<std::int32_t>(max));
}

void ToolReports::Update(std::int64_t position) { tool_.UpdateProgress(static_cast<std::int32_t>(position)); }
void ToolReports::Text(const std::string& text) { tool_.ShowProgressText(text); }
void ToolReports::End() { tool_.EndProgress(); }

LHP_DEFINE_CLASS(TGremoSaver, [](ClassBuilder<TGremoSaver>& b) { b.field("FileName", &TGremoSaver::FileName); })
LHP_DEFINE_CLASS_NOPROPS(TStreamSaver)
LHP_DEFINE_CLASS_NOPROPS(TSave)
LHP_DEFINE_CLASS_NOPROPS(TSaver)

void TStreamSaver::Execute() {
  // Emptied first so that Warnings() covers this save alone; after a failed save it still holds
  // what was gathered.
  warnings_.items.clear();
  ToolReports reports(*this, warnings_);
  GmxWriteOptions options;
  options.producer = Producer;
  options.warnings = &reports;
  options.progress = &reports;
  SaveModelFile(Input(), FileName, options);
}

TSave* TSave::CreateForFile(const std::string& fileName) {
  auto* s = new TSave;
  s->afterConstruction();
  s->FileName = fileName;
  return s;
}

void TSaver::Execute() {
  if (TElement* input = Input()) SaveComponentStreamFile(*input, Name());
}

}  // namespace lhp
