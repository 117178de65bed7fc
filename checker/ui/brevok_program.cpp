// The start-up of Brevok04: its objects in the order they depend on each other.
#include "checker/ui/brevok_program.h"

#include "checker/checker_profile.h"
#include "checker/ui/check_forms.h"
#include "checker/ui/error_list_form.h"
#include "sources/ovr98.h"

namespace lhp::checker {

// Builds, connects and frees the checker's objects. The constructor only stores the two paths;
// Start() makes the objects, and the destructor also copes with a Start() that stopped early or
// never ran.
BrevokProgram::BrevokProgram(std::filesystem::path zrkIni, std::filesystem::path programDirectory)
    : zrkIni_(std::move(zrkIni)), programDir_(std::move(programDirectory)) {}

BrevokProgram::~BrevokProgram() {
  vzq_.reset();
  errors_.reset();
  if (main_) main_->SetOvr98(nullptr);
  main_.reset();
  data_.reset();
}

bool BrevokProgram::Start() {
  UseCheckerProfile();
  main_ = std::make_unique<TSPX_Kont>(CheckFormsOptions{zrkIni_, programDir_});
  sources::Ovr98Options options;
  options.zrkIni = zrkIni_;
  options.programDirectory = programDir_;
  options.program = sources::Ovr98Program::CheckerOrTransfer;
  data_ = std::make_unique<sources::TOvr98>(options);
  // errors_ and vzq_ are still null here; main_ and data_ stay until the destructor.
  if (data_->Status() == sources::Ovr98Status::Cancelled) return false;
  main_->SetOvr98(data_.get());
  errors_ = std::make_unique<TSpx_Chyby>(main_.get());
  main_->SetChybyForm(errors_.get());
  // Its constructor registers itself with main_ and applies the saved selection there, so main_
  // must exist first.
  vzq_ = std::make_unique<TSPXKoVZQ>(*main_);
  main_->SetReport(&report_);
  main_->show();
  return true;
}

}  // namespace lhp::checker
