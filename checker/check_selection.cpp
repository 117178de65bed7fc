// The check selection of the forms: box states, the set they give, the file.
#include "checker/check_selection.h"

#include <algorithm>
#include <cctype>

#include "base/ini_file.h"
#include "checker/check_catalog.h"
#include "sources/settings.h"
#include "engine/table_files.h"

namespace lhp::checker {

namespace fs = std::filesystem;

// Keeps one on/off state per catalogue box, all on at first, and turns the states into the set of
// checks to run and back. Loading or saving a file also makes the resulting set the new baseline,
// clears the mark and remembers the file; changing boxes touches none of these. The free functions
// choose the path to save to and keep the path of the selection file in the settings.
CheckSelection::CheckSelection() {
  for (const auto& b : checkBoxes()) boxes_[b.number] = true;
  baseline_ = VytvorMnozinuKontrol();
}

bool CheckSelection::checked(int number) const {
  auto it = boxes_.find(number);
  return it != boxes_.end() && it->second;
}

void CheckSelection::setChecked(int number, bool on) {
  auto it = boxes_.find(number);
  if (it != boxes_.end()) it->second = on;
}

void CheckSelection::setAll(bool on) {
  for (auto& [n, v] : boxes_) v = on;
}

TMnozinaKontrol CheckSelection::VytvorMnozinuKontrol() const {
  static constexpr int kUsingP0110[] = {68, 69, 70, 71, 73, 74, 75, 76, 77, 78, 79, 80, 81, 115};
  TMnozinaKontrol set;
  for (const auto& [n, on] : boxes_)
    if (on) set.include(n);
  // Any of these checks brings in 72, even if its own box is off: with only 68 checked the set is
  // {68, 72}.
  if (std::any_of(std::begin(kUsingP0110), std::end(kUsingP0110), [&](int n) { return checked(n); }))
    set.include(72);
  return set;
}

void CheckSelection::apply(const TMnozinaKontrol& set) {
  for (auto& [n, v] : boxes_) v = set.contains(CisloKontroly(n));
}

bool CheckSelection::PouzijNastaveni(const fs::path& file) {
  std::error_code ec;
  if (!fs::exists(file, ec)) return false;
  const TMnozinaKontrol set = readSelectionFile(file);
  apply(set);
  // Built from the boxes, not copied from the file's set, which may hold numbers without a box or
  // lack the added 72.
  baseline_ = VytvorMnozinuKontrol();
  marked_ = false;
  file_ = file;
  return true;
}

void CheckSelection::UlozNastaveni(const fs::path& file) {
  const TMnozinaKontrol set = VytvorMnozinuKontrol();
  writeSelectionFile(file, set);
  // Reached only once the file is written, so a write that throws leaves the old baseline and
  // mark.
  baseline_ = set;
  marked_ = false;
  file_ = file;
}

fs::path selectionSavePath(const fs::path& chosen) {
  std::string name = chosen.string();
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  // The ending is compared without regard to case, so "my.vbk" is kept, while "plans" is taken as
  // a directory and gives "plans/Brevok.VBK".
  if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, ".VBK") == 0) return chosen;
  return chosen / "Brevok.VBK";
}

fs::path storedSelectionFile(const fs::path& zrkIni, const fs::path& programDirectory) {
  IniFile ini(zrkIni);
  std::string stored = ini.ReadString("DATABASE", kSelectionKey, "");
  if (!stored.empty()) return fs::path(sources::LocalPathFromStored(stored));
  if (auto found = engine::findEntryNoCase(programDirectory, kDefaultSelectionFile)) return *found;
  // This path may not exist; PouzijNastaveni then returns false and changes nothing.
  return programDirectory / kDefaultSelectionFile;
}

void storeSelectionFile(const fs::path& zrkIni, const fs::path& file) {
  IniFile ini(zrkIni);
  ini.WriteString("DATABASE", kSelectionKey, file.string());
  ini.Save();
}

}  // namespace lhp::checker
