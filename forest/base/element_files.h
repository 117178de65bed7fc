#pragma once
// Element files: one element tree in a framework stream file (GMX), kept
// with N numbered backups, and the advisory sharing lock of a set's file.
//
// Backups: the digits of n go into the file name before the dot of its
// extension ("HsRsl.Gmx" -> "HsRsl1.Gmx", "HsRsl2.Gmx"; a name without an
// extension gets them appended). Dots in directory names are never touched.
//
// Saving, in this order, so that a failure or a kill at any step leaves the
// file and its backups whole (every step is a rename or a complete file):
//  1. the new tree is written to "<file>.tmp" beside the file and flushed;
//  2. backup N is replaced by a copy of backup N-1, ..., backup 2 by a copy
//     of backup 1 (each copy written beside, flushed and renamed into place);
//  3. backup 1 is replaced by a copy of the file the same way;
//  4. "<file>.tmp" is renamed over the file.
// A failure before step 4 leaves the file as it was; the caller is told.
//
// Lock file: the set's file name with ".UZI" for its extension (appended
// when it has none): an INI file (cp1250, CRLF) with [Sdileni]
// Prave_uziva=<computer name> or "nikdo". A missing file or key reads
// "nikdo". It is advisory: nothing stops a program that ignores it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/core/element.h"

namespace lhp {

class TLesniMnozina;

// The backup name: number inserted into the file-name component.
std::string BackupFileName(const std::string& fileName, int number);
// The lock file name; "" for an empty file name.
std::string LockFileName(const std::string& setFileName);

// Loads an element tree. A missing file (shown "Soubor "<name>" neexistuje."
// when reportMissing), a damaged one ("Soubor "<name>" nejde načíst jako
// Gmx.") and one whose root is no TOwnerEntity ("Soubor "<name>"
// neobsahuje TOwnerEntity.") answer nil. The caller owns the result, and
// the elements outside the tree that it refers to when detached is given
// (free them after the tree); without it they are freed at once.
TOwnerEntity* NactiPrvekZeSouboru(const std::string& fileName, bool reportMissing,
                                  std::vector<WeakRef<TElement>>* detached = nullptr);

struct SaveResult {
  bool ok = false;
  std::string step;   // the last step reached ("1".."10"), for the message
  std::string error;  // the reason of a failure
  explicit operator bool() const { return ok; }
};

// Saves the tree below e into fileName keeping `backups` numbered backups.
// A failure shows "Chyba při ukládání do bloku "<name>"  č.<step>" and is
// answered; the file and its backups are then as they were. A save of a file
// that is being saved already (from events run during a save) is refused.
SaveResult UlozDoBloku(TElement* e, const std::string& fileName, int backups);
// Tests: called with each step marker of a save as it is reached; raising
// from it fails the save there. An empty function removes it.
void SetElementFileFaultForTests(std::function<void(const std::string& step)> hook);

// The computer name written into lock files (GetComputerNameText unless a
// test sets another); an empty override restores it.
std::string LockComputerName();
void SetLockComputerName(const std::string& name);

// The lock protocol of TLesniMnozina::SetPouzeCteni.
void RunSharingProtocol(TLesniMnozina& set, bool readOnly);

}  // namespace lhp
