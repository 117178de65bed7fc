// Element files: loading, saving with numbered backups, and the .UZI sharing lock of a set's file.

#include "forest/base/element_files.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <filesystem>
#include <set>
#include <system_error>

#include <unistd.h>

#include "forest/base/forest_set.h"
#include "framework/core/questions.h"
#include "framework/core/ui_services.h"
#include "framework/streams/stream_format.h"
#include "framework/streams/stream_loader.h"
#include "framework/streams/stream_saver.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLockSection = "Sdileni";
constexpr const char* kLockKey = "Prave_uziva";
constexpr const char* kNobody = "nikdo";

// Where the file-name component of a path begins (both separators count).
std::size_t nameStart(const std::string& path) {
  std::size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

// The dot that begins the extension of the file-name component; npos without one.
std::size_t extensionDot(const std::string& path) {
  std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || dot < nameStart(path)) return std::string::npos;
  return dot;
}

bool exists(const std::string& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

[[noreturn]] void failSystem(const std::string& what) {
  throw Exception(what + ": " + std::strerror(errno));
}

void renameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) failSystem("rename " + from + " -> " + to);
}

// A whole copy put in place by a rename (never a second name of the same
// file: a program that writes the file in place would change its backup too).
void copyWhole(const std::string& from, const std::string& to) {
  std::string bytes;
  if (!ReadWholeFile(from, bytes)) throw Exception("cannot read " + from);
  WriteFileReplacing(to, bytes);
}

std::function<void(const std::string&)>& faultHook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

std::string& computerNameOverride() {
  static std::string name;
  return name;
}

std::set<std::string>& filesBeingSaved() {
  static std::set<std::string> files;
  return files;
}

std::string readHolder(const std::string& lockFile) {
  std::string holder = IniReadString(ResolveFileNameNoCase(lockFile), kLockSection, kLockKey, kNobody);
  return holder.empty() ? kNobody : holder;
}

void writeHolder(const std::string& lockFile, const std::string& holder) {
  IniWriteString(ResolveFileNameNoCase(lockFile), kLockSection, kLockKey, holder);
}

}  // namespace

std::string BackupFileName(const std::string& fileName, int number) {
  std::string digits = std::to_string(number);
  std::size_t dot = extensionDot(fileName);
  if (dot == std::string::npos) return fileName + digits;
  return fileName.substr(0, dot) + digits + fileName.substr(dot);
}

std::string LockFileName(const std::string& setFileName) {
  if (setFileName.empty()) return {};
  std::size_t dot = extensionDot(setFileName);
  return (dot == std::string::npos ? setFileName : setFileName.substr(0, dot)) + ".UZI";
}

TOwnerEntity* NactiPrvekZeSouboru(const std::string& fileName, bool reportMissing,
                                  std::vector<WeakRef<TElement>>* detached) {
  if (fileName.empty() || !exists(ResolveFileNameNoCase(fileName))) {
    if (reportMissing) ShowMessage("Soubor \"" + fileName + "\" neexistuje.");
    return nullptr;
  }
  std::unique_ptr<TLoad> load(TLoad::CreateForFile(fileName));
  try {
    load->Execute();
  } catch (const std::exception&) {
    ShowMessage("Soubor \"" + fileName + "\" nejde načíst jako Gmx.");
    return nullptr;
  }
  LoadedTree tree;
  tree.root = load->Output();
  tree.detached = load->TakeDetached();
  load->SetOutput(nullptr);
  auto* root = As<TOwnerEntity>(tree.root);
  if (!root) {
    FreeLoadedTree(tree);
    ShowMessage("Soubor \"" + fileName + "\" neobsahuje TOwnerEntity.");
    return nullptr;
  }
  if (detached) {
    *detached = std::move(tree.detached);
  } else {
    // Elements outside the tree that it referred to: nobody asked for them.
    tree.root = nullptr;
    FreeLoadedTree(tree);
  }
  return root;
}

SaveResult UlozDoBloku(TElement* e, const std::string& fileName, int backups) {
  SaveResult result;
  auto reached = [&](const char* step) {
    result.step = step;
    if (faultHook()) faultHook()(result.step);
  };
  const std::string target = ResolveFileNameNoCase(fileName);
  // Pending events run during a save; one of them may ask to save the same file.
  if (!filesBeingSaved().insert(target).second) {
    result.step = "1";
    result.error = "the file is being saved already";
    ShowMessage("Chyba při ukládání do bloku \"" + fileName + "\"  č." + result.step);
    return result;
  }
  const std::string temp = target + ".tmp";
  ::unlink(temp.c_str());  // left by a save that was killed
  try {
    Ui().ProcessEvents();
    reached("1");
    std::size_t start = nameStart(target);
    if (start > 1) {
      std::error_code ec;
      fs::create_directories(target.substr(0, start - 1), ec);
      if (ec) throw Exception("directory: " + ec.message());
    }
    reached("2");
    {
      std::unique_ptr<TSave> save(TSave::CreateForFile(temp));
      reached("3");
      save->SetInput(e);
      reached("4");
      Ui().ProcessEvents();
      reached("5");
      save->Execute();
      if (!exists(temp)) throw Exception("nothing was written");
      reached("6");
      Ui().ProcessEvents();
      reached("7");
    }
    reached("8");
    // The new file is whole on disk; only renames follow.
    // Each backup is replaced whole by its predecessor, which keeps its name
    // until its own replacement arrives: no name is ever missing.
    for (int n = backups - 1; n >= 1; --n) {
      std::string from = ResolveFileNameNoCase(BackupFileName(target, n));
      if (exists(from)) copyWhole(from, ResolveFileNameNoCase(BackupFileName(target, n + 1)));
    }
    reached("9");
    if (backups > 0 && exists(target)) copyWhole(target, ResolveFileNameNoCase(BackupFileName(target, 1)));
    reached("10");
    renameFile(temp, target);
    result.ok = true;
  } catch (const std::exception& ex) {
    result.error = ex.what();
    ::unlink(temp.c_str());
    Ui().ProcessEvents();
    ShowMessage("Chyba při ukládání do bloku \"" + fileName + "\"  č." + result.step);
  }
  filesBeingSaved().erase(target);
  Ui().ProcessEvents();
  return result;
}

void SetElementFileFaultForTests(std::function<void(const std::string& step)> hook) {
  faultHook() = std::move(hook);
}

std::string LockComputerName() {
  return computerNameOverride().empty() ? GetComputerNameText() : computerNameOverride();
}

void SetLockComputerName(const std::string& name) { computerNameOverride() = name; }

void RunSharingProtocol(TLesniMnozina& set, bool readOnly) {
  std::string step = "0";
  std::string fileAtStart;
  try {
    const std::string me = LockComputerName();
    if (readOnly) {
      step = "1";
      if (!set.PouzeCteni() && set.KontrolovatSdileni()) {
        step = "2";
        std::string lock = LockFileName(set.AdresaGremu());
        // Only our own lock is released; another computer's stays.
        if (!lock.empty() && readHolder(lock) == me) {
          step = "3";
          writeHolder(lock, kNobody);
        }
      }
      set.StorePouzeCteni(true);
      return;
    }
    step = "4";
    if (!set.KontrolovatSdileni()) {
      set.StorePouzeCteni(false);
      return;
    }
    step = "5";
    fileAtStart = set.AdresaGremu();
    step = "5a";
    std::string lock = LockFileName(fileAtStart);
    if (lock.empty()) throw Exception("the set names no file");
    std::string holder = readHolder(lock);
    step = "6";
    Ui().ProcessEvents();
    step = "7";
    // The holder's name compares exactly: another letter case is another computer.
    if (holder == kNobody || holder == me) {
      step = "8";
      writeHolder(lock, me);
      step = "9";
      Ui().ProcessEvents();
      set.StorePouzeCteni(false);
      return;
    }
    step = "10";
    Question q;
    q.line1 = "Soubor \"" + fileAtStart + "\"";
    q.line2 = "je uživatelem \"" + holder + "\" již otevřen pro zápis.";
    q.line3 = "Pokud jej přepišete, nemusí se zapsat některé změny. Chcete přesto zapsat?";
    Answer a = AskQuestion(q);
    step = "11";
    if (a.yes) {
      step = "12";
      writeHolder(lock, me);
      set.StorePouzeCteni(false);
    } else {
      set.StorePouzeCteni(true);
    }
  } catch (const std::exception&) {
    ShowMessage(" chyba v TLesniMnozina.SetPouzeCteni chy=" + step);
    ShowMessage("AO=" + fileAtStart);
    ShowMessage("historie=" + set.Historie());
  }
}

}  // namespace lhp
