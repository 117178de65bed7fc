#pragma once
// Saving an element tree as a model file ("GMX0", see gmx_writer.h).
//
// The file is written to a new file in the same directory as the writer's
// buffer fills, flushed to disk and renamed over the old one, so that a
// failure leaves the old file as it was and the save holds no copy of the
// whole file in memory.

#include <string>

#include "framework/core/element.h"
#include "framework/streams/gmx_writer.h"
#include "framework/tools/tools.h"
#include "framework/streams/warning_sink.h"

namespace lhp {

// Saves the tree below input into fileName; without an input nothing is
// written. An empty name raises EBadStreamName "Chybné jméno souboru :  !";
// a file that cannot be written raises EBadStream. Warnings (unknown
// classes, references saved as nil) go to options.warnings.
void SaveModelFile(TElement* input, const std::string& fileName, GmxWriteOptions options = {});

// Reports of a stream tool: every warning is kept in the tool's list and
// posted as code 8; progress goes through the tool's progress protocol.
class ToolReports : public WarningSink, public ProgressSink {
 public:
  ToolReports(TTool& tool, WarningList& list) : tool_(tool), list_(list) {}
  void Warn(int code, const std::string& text) override;
  void Begin(const std::string& processName, std::int64_t min, std::int64_t max) override;
  void Update(std::int64_t position) override;
  void Text(const std::string& text) override;
  void End() override;

 private:
  TTool& tool_;
  WarningList& list_;
};

// The model-file saver tool: set FileName and Input, Execute.
class TGremoSaver : public TTool {
  LHP_CLASS(TGremoSaver, TTool)
 public:
  std::string GetParamName(int) const override { return "FileName"; }
  // The warnings of the last Execute, for the caller to show.
  const WarningList& Warnings() const { return warnings_; }

  std::string FileName;
  std::string Producer = DefaultStreamProducer();

 protected:
  WarningList warnings_;
};

class TStreamSaver : public TGremoSaver {
  LHP_CLASS(TStreamSaver, TGremoSaver)
 public:
  void Execute() override;
};

// The class that callers create.
class TSave : public TStreamSaver {
  LHP_CLASS(TSave, TStreamSaver)
 public:
  static TSave* CreateForFile(const std::string& fileName);
};

// The component-stream saver: its name is the file name ("GREMO.GMX" at first).
class TSaver : public TTool {
  LHP_CLASS(TSaver, TTool)
 public:
  TSaver() { SetName("GREMO.GMX"); }
  void Execute() override;
};

}  // namespace lhp
