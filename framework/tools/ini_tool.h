#pragma once
// TIniFileTool: one INI file (ini_file.h) through published properties, so
// that scripts and the forest model can read one value, the keys of a
// section with their values, or the values of a section as string-list
// elements, and write them back. Running the tool does nothing beyond the
// base tool.

#include <filesystem>
#include <string>

#include "framework/core/string_list_element.h"
#include "framework/tools/tools.h"

namespace lhp {

class TIniFileTool : public TTool {
  LHP_CLASS(TIniFileTool, TTool)
 public:
  std::string FileName() const { return fileName_; }
  // Stores the name. A bare file name of a file that does not exist, but
  // does exist in the system settings directory, stores that file's path.
  void SetFileName(std::string name);

  std::string Section;
  std::string Ident;
  std::string DefaultValue;

  // "" when the file does not exist; else the value of Ident in Section, or
  // DefaultValue when the key is absent.
  std::string Value() const;
  // Writes the value of Ident in Section; a missing file is created.
  void SetValue(std::string value);

  // The keys of Section as items with their values, added to
  // PreSetStringListElement when it is set (whose earlier items get their
  // values from the section too), else to a new element the caller owns.
  // Nil when the file does not exist or the section has no key.
  TStringListElement* IdentsElement() const;
  // The values of Section as items (a value "a=b" is an item a with the
  // value b), into PreSetStringListElement or a new element the caller owns.
  // Nil when the file does not exist or the section has no key.
  TStringListElement* ValuesElement() const;
  // Writes every item as a key with its value into Section (creating the file).
  void SetValuesElement(TStringListElement* list);

  TStringListElement* PreSetStringListElement() const { return preset_.get(); }
  void SetPreSetStringListElement(TStringListElement* e) { preset_ = e; }

  // The file read or written: FileName, or the entry of its directory whose
  // name equals it ignoring case when there is no exact match.
  std::filesystem::path ResolvedPath() const;

 private:
  TStringListElement* target() const;
  std::string fileName_;
  WeakRef<TStringListElement> preset_;
};

// Where a bare INI file name is also looked for (the system settings
// directory, as the Windows directory is on Windows); empty (the default)
// looks nowhere else.
std::filesystem::path SystemSettingsDirectory();
void SetSystemSettingsDirectory(std::filesystem::path dir);

// Registers TIniFileTool.
void RegisterIniToolClasses();

}  // namespace lhp
