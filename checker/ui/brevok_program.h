#pragma once
// The objects of the program Brevok04 in their start-up order: the main
// form (which makes the world object), the shared 1998 data form (which
// asks for the plan directory unless zrk.ini says not to), the error list,
// the enterprise-check form (which applies the saved selection to both
// check forms) and the report; showing the main form makes the first forest
// unit. main() and the tests start the program through it.

#include <filesystem>
#include <memory>

#include "checker/ui/error_report.h"

namespace lhp::sources {
class TOvr98;
}

namespace lhp::checker {

class TSPX_Kont;
class TSPXKoVZQ;
class TSpx_Chyby;

class BrevokProgram {
 public:
  // zrk.ini of the program and the directory of its default selection file.
  BrevokProgram(std::filesystem::path zrkIni, std::filesystem::path programDirectory);
  // Frees the forms before the data form they use.
  ~BrevokProgram();
  BrevokProgram(const BrevokProgram&) = delete;
  BrevokProgram& operator=(const BrevokProgram&) = delete;

  // Makes the objects and shows the main form. False when the user left the
  // data-directory question: the data form has said "Neúspěšné otevření
  // souboru s údaji." and the program ends without showing anything.
  bool Start();

  TSPX_Kont* Main() const { return main_.get(); }
  sources::TOvr98* Data() const { return data_.get(); }
  TSpx_Chyby* Errors() const { return errors_.get(); }
  TSPXKoVZQ* Enterprise() const { return vzq_.get(); }
  TQuickReport1& Report() { return report_; }

 private:
  std::filesystem::path zrkIni_;
  std::filesystem::path programDir_;
  std::unique_ptr<TSPX_Kont> main_;
  std::unique_ptr<sources::TOvr98> data_;
  std::unique_ptr<TSpx_Chyby> errors_;
  std::unique_ptr<TSPXKoVZQ> vzq_;
  TQuickReport1 report_;
};

}  // namespace lhp::checker
