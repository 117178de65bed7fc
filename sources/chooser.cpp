// The chooser service and the three ways the data sources ask for a directory.
#include "sources/chooser.h"

#include <filesystem>

#include "sources/settings.h"

namespace lhp::sources {

namespace {

class LeftChooser : public DirectoryChooser {
 public:
  std::string Choose(const ChooserRequest&) override { return std::string(kNicSeNavybralo); }
};

LeftChooser defaultChooser;
// Not owned: whoever installs a chooser keeps it alive until another one takes its place.
DirectoryChooser* current = &defaultChooser;

}  // namespace

std::string ScriptedChooser::Choose(const ChooserRequest& request) {
  // Recorded before the script is consulted, so requests beyond the last answer are counted too.
  asked.push_back(request);
  if (answers.empty()) return std::string(kNicSeNavybralo);
  std::string a = answers.front();
  answers.erase(answers.begin());
  return a;
}

DirectoryChooser& Chooser() { return *current; }

DirectoryChooser* SetChooser(DirectoryChooser* chooser) {
  // The default is reported as null, which passed back in restores it, so callers can save and
  // restore without a special case.
  DirectoryChooser* previous = current == &defaultChooser ? nullptr : current;
  current = chooser ? chooser : &defaultChooser;
  return previous;
}

std::string ChooserStartDirectory(std::string_view startDirectory) {
  std::error_code ec;
  std::string dir = LocalPathFromStored(startDirectory);
  // The error code form does not throw, so an unreadable path falls back to the root just like an
  // empty or missing one.
  if (!dir.empty() && std::filesystem::is_directory(dir, ec)) return dir;
  return "/";
}

std::string VyhledejAdresar(std::string_view startDirectory, std::string_view caption, std::string_view fileMask,
                            bool aliasButton) {
  ChooserRequest r;
  r.startDirectory = ChooserStartDirectory(startDirectory);
  r.caption = std::string(caption);
  r.fileMask = std::string(fileMask);
  r.aliasButton = aliasButton;
  return Chooser().Choose(r);
}

// Does not go through VyhledejAdresar because that has no way to ask for the enterprise button,
// whose fixed word can come back here in place of a directory.
std::string VyhledejZdroj(std::string_view startDirectory) {
  ChooserRequest r;
  r.startDirectory = ChooserStartDirectory(startDirectory);
  r.caption = "Obecné hledání";
  r.fileMask = "*.*";
  r.aliasButton = true;
  r.enterpriseButton = true;
  return Chooser().Choose(r);
}

std::string VyhledejAdresarDB(std::string_view startDirectory, std::string_view caption) {
  return VyhledejAdresar(startDirectory, caption, "*.DB", false);
}

std::string VyberAdresarIsHul(ZrkSettings& settings) {
  std::string answer = VyhledejAdresar(settings.IsHul(), "Vyhledej adresář IS HÚL .", "*.FST", false);
  // Neither fixed word is a directory, so both end as no choice before anything is written to the
  // settings.
  if (answer == kNicSeNavybralo || answer == kAliasAnswer) return std::string(kNicSeNavybralo);
  settings.Write("IS_HUL", answer);
  return answer;
}

}  // namespace lhp::sources
