#pragma once
// TransferEngine: copies plan units from a source 1998 data set into a
// target one, each held by its own data form (TOvr98) on its own session:
// a compartment, sub-compartment, stand, stand group or land row, always
// with everything below it and with the ancestors the target lacks created
// as bare rows. Every copied row draws a new ID from the target's ID.DB and
// links to its new parent through VAZBA. A unit that already exists in the
// target asks the conflict dialog: keep the old one (N), replace it (P),
// load the new one under another designation (D) or merge the two (S).

#include <functional>
#include <memory>
#include <string>

#include "base/exceptions.h"
#include "framework/data/data_cursor.h"

namespace lhp::sources {
class TOvr98;
}  // namespace lhp::sources

namespace lhp::transfer {

// What the engine puts into the conflict dialog before showing it.
struct ConflictQuestion {
  std::string Label1, Label2, Label3;
  // "Sehrát oba  dohromady" is offered for compartments, sub-compartments
  // and stands only.
  bool ShowMerge = false;
};

// The conflict dialog as the engine uses it: TFNahraj in the program, a
// scripted double in tests. It lives for the program's life and keeps its
// answer and its designation box between conflicts.
class ConflictDialog {
 public:
  virtual ~ConflictDialog() = default;
  // Shows the question modally and returns when the dialog closes. False
  // when the user closed it with nothing to act on (the window closed while
  // the answer is still "Z"): the engine then cancels the whole transfer.
  virtual bool Ask(const ConflictQuestion& question) = 0;
  // The text of the designation box ("Označení přihrávaného").
  virtual std::string Designation() const = 0;
  // The answer, read and written by the engine as well: "Z" undecided, "ZD"
  // designation rejected, "N", "P", "D", "S".
  std::string Odpoved = "Z";
};

// The user closed the conflict dialog: the transfer stops, and the unit it
// was copying is left in the target as it was before.
class ETransferCancelled : public Exception {
 public:
  using Exception::Exception;
};

// A transfer refused before anything was written: a table of either side
// is missing, damaged, locked or read-only. The message says which, in Czech.
class ETransferRefused : public Exception {
 public:
  using Exception::Exception;
};

class TransferEngine {
 public:
  TransferEngine(sources::TOvr98& source, sources::TOvr98& target, ConflictDialog& dialog);
  ~TransferEngine();
  TransferEngine(const TransferEngine&) = delete;
  TransferEngine& operator=(const TransferEngine&) = delete;

  // Copies the unit that the current row of `row` names by its columns ODD,
  // DIL, POR and PSK (only the columns that exist count). Result: 0 done or
  // declined, 1 no ODD column, 2 compartment, 3 sub-compartment, 4 stand,
  // 5 stand group or land row not in the source.
  int NactiRadek(DataCursor& row, bool check = true);
  // Copies every compartment of the source (existing ones merged silently;
  // inside them existing sub-compartments still ask).
  void KopirujVse();
  // Deletes from the target the unit that the current row of `row` names,
  // after asking; true when something was deleted.
  bool SmazRadek(DataCursor& row);

  // Finishes what a transfer killed part way left in the target: a unit
  // not yet whole is taken back, one already whole loses the old unit it
  // replaces. Runs when the engine is made and before every command;
  // true when there was something to finish.
  bool DokonciPrerusenyPrenos();

  // Called after every row the engine writes or deletes (tests stop the
  // process there); empty for none.
  static void SetWriteHook(std::function<void()> hook);

 private:
  struct Impl;
  sources::TOvr98& source_;
  sources::TOvr98& target_;
  ConflictDialog& dialog_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lhp::transfer
