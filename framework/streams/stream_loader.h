#pragma once
// Loading a framework stream file of either layout, told apart by its first
// four bytes: "GMX0" is a model file (gmx_reader.h), "TPF0" a component
// stream (component_stream.h).
//
// File-level errors:
//   empty file name              EBadStreamName "Chybné jméno souboru :  !"
//   no such file                 EBadStream "Soubor <file> neexistuje!"
//   fewer than 4 bytes           EReadError "Stream read error"
//   other first four bytes       EBadStream "<file> ... neznámý typ souboru"
//   damaged model file           EReadError naming the file and the byte offset
// A damaged component stream shows its message box and gives an empty result.
//
// The file name is looked up ignoring the case of A..Z when the name as
// given does not exist (data directories from Windows mix letter cases).

#include <string>
#include <string_view>

#include "framework/streams/gmx_reader.h"
#include "framework/tools/tools.h"
#include "framework/streams/warning_sink.h"

namespace lhp {

// The caller owns the result (FreeLoadedTree). Warnings of a model file go
// to warnings; show them before the user can save over the file.
LoadedTree LoadStreamFile(const std::string& fileName, WarningSink* warnings = nullptr,
                          ProgressSink* progress = nullptr);

// The same for a file already in memory; fileName only names it in messages.
LoadedTree LoadStreamBytes(std::string_view bytes, const std::string& fileName, WarningSink* warnings = nullptr,
                           ProgressSink* progress = nullptr);

// The loader tool: set FileName, Execute, take Output (the root, now the
// caller's) and the detached elements (TakeDetached).
class TGremoLoader : public TTool {
  LHP_CLASS(TGremoLoader, TTool)
 public:
  std::string GetParamName(int) const override { return "FileName"; }
  // The warnings of the last Execute: show them before the user can save
  // over the file.
  const WarningList& Warnings() const { return warnings_; }
  // The elements read that nobody owns (targets of references to elements
  // outside the saved tree); the caller owns them from now on.
  std::vector<WeakRef<TElement>> TakeDetached() { return std::move(detached_); }

  std::string FileName;

 protected:
  WarningList warnings_;
  std::vector<WeakRef<TElement>> detached_;
};

class TStreamLoader : public TGremoLoader {
  LHP_CLASS(TStreamLoader, TGremoLoader)
 public:
  void Execute() override;
};

// The class that callers create.
class TLoad : public TStreamLoader {
  LHP_CLASS(TLoad, TStreamLoader)
 public:
  static TLoad* CreateForFile(const std::string& fileName);
};

// The component-stream loader: its name is the file name ("GREMO.GMX" at first).
class TLoader : public TTool {
  LHP_CLASS(TLoader, TTool)
 public:
  TLoader() { SetName("GREMO.GMX"); }
  void Execute() override;
  std::vector<WeakRef<TElement>> TakeDetached() { return std::move(detached_); }

 private:
  std::vector<WeakRef<TElement>> detached_;
};

// Registers TSave, TSaver, TLoad and TLoader.
void RegisterStreamClasses();

}  // namespace lhp
