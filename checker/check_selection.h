#pragma once
// The check selection of the checker's forms without their widgets: the
// checked state of every box, the set a run performs, the selection file it
// was read from or saved to, and whether it changed since then.
//
// "Changed" compares the set the boxes give with the set last loaded or
// saved, so that clearing every box with one button counts and tabbing
// through the boxes does not. A failed save keeps the change.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "checker/check_set.h"

namespace lhp::checker {

// The key of zrk.ini (section DATABASE) that names the current selection file.
inline constexpr std::string_view kSelectionKey = "Soubor_Nastaveni_Kontrol";
inline constexpr const char* kDefaultSelectionFile = "brevok.vbk";

class CheckSelection {
 public:
  // Every box checked, no file, nothing changed.
  CheckSelection();

  bool checked(int number) const;
  // Numbers without a box are ignored.
  void setChecked(int number, bool on);
  void setAll(bool on);

  // VytvorMnozinuKontrol: the numbers of the checked boxes, plus 72 when any
  // of 68..71, 73..81 or 115 is checked (they use 72's P0110 lookups).
  TMnozinaKontrol VytvorMnozinuKontrol() const;
  // Checks box n when CisloKontroly(n) is in the set.
  void apply(const TMnozinaKontrol& set);

  // NastaveniZmeneno: the boxes give another set than the one last loaded or
  // saved, or a load by the user's command marked the selection changed.
  bool NastaveniZmeneno() const { return marked_ || VytvorMnozinuKontrol() != baseline_; }
  // "Načti nastavení kontrol" marks the loaded selection changed, so that
  // the close (or the next run) offers to save it, as the user may have
  // meant to keep it under the program's own selection file.
  void markChanged() { marked_ = true; }

  // The question to save was answered no: the boxes' set counts as unchanged
  // until the next change (so the next run or the close does not ask again).
  void acceptWithoutSaving() {
    baseline_ = VytvorMnozinuKontrol();
    marked_ = false;
  }

  const std::filesystem::path& SouborNastaveni() const { return file_; }
  void NastavSouborNastaveni(std::filesystem::path file) { file_ = std::move(file); }

  // PouzijNastaveni: reads the file and applies it; it becomes the current
  // file and the unchanged state. A missing file changes nothing and answers
  // false (the first start has none); a file that exists but cannot be read
  // or is not one record throws ESelectionFile and changes nothing either.
  bool PouzijNastaveni(const std::filesystem::path& file);
  // Writes the boxes' set to the file (atomically) and makes it the current
  // file and the unchanged state; ESelectionFile on failure, nothing changed.
  void UlozNastaveni(const std::filesystem::path& file);

 private:
  std::map<int, bool> boxes_;
  TMnozinaKontrol baseline_;
  bool marked_ = false;
  std::filesystem::path file_;
};

// The file a save writes for the name the chooser answered: the name itself
// when it ends in ".VBK" (any case), else "Brevok.VBK" inside it.
std::filesystem::path selectionSavePath(const std::filesystem::path& chosen);

// The selection file named in zrk.ini, else brevok.vbk in programDirectory
// (found whatever its letter case).
std::filesystem::path storedSelectionFile(const std::filesystem::path& zrkIni,
                                          const std::filesystem::path& programDirectory);
// Writes the path to zrk.ini as Soubor_Nastaveni_Kontrol.
void storeSelectionFile(const std::filesystem::path& zrkIni, const std::filesystem::path& file);

}  // namespace lhp::checker
