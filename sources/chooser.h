#pragma once
// The directory and file chooser as the data sources ask for it. A program
// with a display installs the dialog (ui/chooser_dialog.h); without one the
// default chooser answers every request as left without a choice.
//
// Answers: the chosen directory, or one of the two fixed words below.

#include <string>
#include <string_view>
#include <vector>

namespace lhp::sources {

class ZrkSettings;

inline constexpr std::string_view kNicSeNavybralo = "NicSeNavybralo";
inline constexpr std::string_view kAliasAnswer = "ALIAS";
// The enterprise database chosen with its own button: a fixed word, never
// read out of a directory name.
inline constexpr std::string_view kEnterpriseAnswer = "VZQ";

struct ChooserRequest {
  std::string startDirectory;  // an existing directory (already checked)
  std::string caption;
  std::string fileMask = "*.db";
  bool aliasButton = false;
  // The button "VZQ" that answers kEnterpriseAnswer (the general source search).
  bool enterpriseButton = false;
};

class DirectoryChooser {
 public:
  virtual ~DirectoryChooser() = default;
  virtual std::string Choose(const ChooserRequest& request) = 0;
};

// Answers from a script, in order, and records the requests; once the
// script is used up every request is answered "NicSeNavybralo".
class ScriptedChooser : public DirectoryChooser {
 public:
  std::string Choose(const ChooserRequest& request) override;
  std::vector<std::string> answers;
  std::vector<ChooserRequest> asked;
};

// The chooser in force; never null.
DirectoryChooser& Chooser();
// Installs one (nullptr restores the default); answers the previous one.
DirectoryChooser* SetChooser(DirectoryChooser* chooser);

// The root directory when the start directory does not exist.
std::string ChooserStartDirectory(std::string_view startDirectory);

// The chooser with a caption, a file mask and the alias button shown or
// not, opened on the start directory (the root when it does not exist).
std::string VyhledejAdresar(std::string_view startDirectory, std::string_view caption, std::string_view fileMask,
                            bool aliasButton);
// The general source search "Obecné hledání": mask "*.*", the alias button
// and the enterprise button shown.
std::string VyhledejZdroj(std::string_view startDirectory);
// The same with the mask "*.DB" and no alias button (the data forms).
std::string VyhledejAdresarDB(std::string_view startDirectory, std::string_view caption);
// The directory of the exchange-standard files: opens on IS_HUL, and writes
// the directory chosen with "Vybrat" back to IS_HUL; "NicSeNavybralo"
// otherwise, writing nothing.
std::string VyberAdresarIsHul(ZrkSettings& settings);

}  // namespace lhp::sources
