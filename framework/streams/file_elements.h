#pragma once
// Files, directories, mounted file systems and the computer as elements, so
// that walkers, selectors and path expressions can search a directory tree
// and read file facts (size, time, attributes) as published properties.
//
// Naming a directory element (writing its FileName) lists that directory,
// recursively, into child elements. Listing does not descend into a
// directory already being listed higher up the same branch (symbolic-link
// loops) and stops kMaxListingDepth levels down.
//
// Published property writes never change the disk: the element name, the
// attributes and the time are kept in the element only. Renaming a file and
// setting its attributes or time are the explicit operations Rename,
// ApplyAttributes and ApplyFileTime. A rename never replaces an existing file.
//
// Attribute bits as the directory search reports them:
//   0 read-only (no owner write permission)   1 hidden (name begins with ".")
//   2 system   3 volume label   (never set on Linux)
//   4 directory   5 archive (never set on Linux)
// Paths use "/"; FilePath always ends with "/".

#include <cstdint>
#include <string>
#include <string_view>

#include "framework/core/element.h"

namespace lhp {

inline constexpr int kMaxListingDepth = 64;

enum class TDriveType : std::uint8_t { dtUnknown, dtNoDrive, dtFloppy, dtFixed, dtNetwork, dtCDROM, dtRAM };

// The directory-search facts of one file.
struct FileSearchRecord {
  double time = 0;          // TDateTime, local time, whole seconds rounded down to even ones
  std::int64_t size = 0;
  std::uint8_t attr = 0;
  std::string name;
};

class TFileElement : public TOwnerEntity {
  LHP_CLASS(TFileElement, TOwnerEntity)
 public:
  // The file-name part of FileName, unless a name was given to the element.
  std::string Name() const override;
  // Names the element only; the file on disk keeps its name (see Rename).
  void SetName(const std::string& name) override;
  bool IsNameStored() const override { return !matchName_.empty(); }

  bool Exists() const;
  const std::string& FileName() const { return fileName_; }
  virtual void SetFileName(const std::string& name);
  std::string FilePath() const;
  std::string FileExt() const;
  void SetFileExt(const std::string&) {}  // the extension is read-only
  std::int32_t FileSize() const;
  TDateTime FileTime() const { return TDateTime{record_.time}; }
  void SetFileTime(TDateTime t) { record_.time = t.value; }
  std::string FileTimeString() const;
  void SetFileTimeString(const std::string& text);
  std::uint8_t Attributes() const { return record_.attr; }
  void SetAttributes(std::uint8_t a) { record_.attr = a; }
  bool Attr(int bit) const { return (record_.attr >> bit) & 1; }
  void SetAttr(int bit, bool on);
  // True: fill the search record from the file named by FileName.
  void SetReadInfo(bool read);

  const FileSearchRecord& Record() const { return record_; }
  void SetRecord(const FileSearchRecord& r) { record_ = r; }

  // ---- disk operations (not published) ----
  // Renames the file (or directory) within its directory. Fails, changing
  // nothing, when the target exists or the rename fails. A renamed directory
  // moves the FileName of everything listed below it.
  bool Rename(const std::string& newName, std::string* error = nullptr);
  // Sets the read-only bit on disk (owner write permission); the other bits
  // have no equivalent and are only stored.
  bool ApplyAttributes(std::uint8_t attr);
  bool ApplyFileTime(TDateTime t);

 protected:
  friend class DirectoryLister;
  // Moves FileName from one directory prefix to another in this subtree.
  void movePrefix(const std::string& from, const std::string& to);
  std::string fileName_;

 private:
  FileSearchRecord record_;
  std::string matchName_;
};

class TDirectoryElement : public TFileElement {
  LHP_CLASS(TDirectoryElement, TFileElement)
 public:
  bool DirOnly = false;
  void SetFileName(const std::string& name) override;

 private:
  friend class DirectoryLister;
  int depth_ = 0;  // levels below the directory that started the listing
};

class TLogicalDriveElement : public TDirectoryElement {
  LHP_CLASS(TLogicalDriveElement, TDirectoryElement)
 public:
  // The element name is a plain stored text.
  std::string Name() const override { return driveName_.empty() ? ClassName() : driveName_; }
  void SetName(const std::string& name) override { driveName_ = name; }
  bool IsNameStored() const override { return !driveName_.empty(); }

  bool Active() const { return active_; }
  void SetActive(bool on);
  TDriveType DriveType() const;
  std::string DriveTypeString() const;

  char RootName = 'C';
  // The mount point the drive stands for.
  std::string RootPath;
  // The file-system type from the mount table (ext4, nfs, iso9660, ...).
  std::string FsType;

 private:
  std::string driveName_;
  bool active_ = false;
};

const char* DriveTypeText(TDriveType t);

// The computer: one drive element per mounted file system, named by its
// letter and type ("C HD"); drives are listed only when made Active.
class TLocalComputerElement : public TOwnerEntity {
  LHP_CLASS(TLocalComputerElement, TOwnerEntity)
 public:
  void afterConstruction() override;
  // Adds the drives of a mount table in the /proc/self/mounts form.
  void AddDrivesFromMountTable(std::string_view mounts);
};

class TFileModel : public TOwnerEntity {
  LHP_CLASS(TFileModel, TOwnerEntity)
 public:
  virtual std::string GetFileName() const { return fileName_; }
  virtual std::string GetPath() const;
  virtual void SetFileName(const std::string& name) { fileName_ = name; }
  virtual void SetPath(const std::string& path);

 private:
  std::string fileName_;
};

class TFilePathModel : public TFileModel {
  LHP_CLASS(TFilePathModel, TFileModel)
 public:
  std::string Path1;
};

// An entity loaded from one file. Error: 0 fine, 11 empty name, 12 missing
// file, 13 the load failed.
class TFileBasedEntity : public TOwnerEntity {
  LHP_CLASS(TFileBasedEntity, TOwnerEntity)
 public:
  virtual std::string GetFileName() const { return fileName_; }
  virtual void SetFileName(const std::string& name);
  virtual void LoadFile(const std::string& fileName) {}
  virtual void AfterLoad() {}
  std::int32_t Error = 0;

 private:
  std::string fileName_;
};

class TTextFileElement : public TFileElement {
  LHP_CLASS(TTextFileElement, TFileElement)
};

// A source unit whose description is an INI section inside the file.
class TPascalUnitElement : public TFileElement {
  LHP_CLASS(TPascalUnitElement, TFileElement)
 public:
  std::string ReadKey(const char* key) const;
};

class TPascalUnits : public TOwnerEntity {
  LHP_CLASS(TPascalUnits, TOwnerEntity)
 public:
  TOwnerEntity* Group(const char* name);
  void SetNextUnit(TFileElement*) {}
};

// The directory part of a file name with "/" at its end ("/" when there is none).
std::string FilePathOf(std::string_view fileName);
std::string FileNamePartOf(std::string_view fileName);

void RegisterFileElementClasses();

}  // namespace lhp

LHP_ENUM(lhp::TDriveType, "dtUnknown", "dtNoDrive", "dtFloppy", "dtFixed", "dtNetwork", "dtCDROM", "dtRAM")
