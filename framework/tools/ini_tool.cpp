// TIniFileTool: one INI file through published properties.
#include "framework/tools/ini_tool.h"

#include <system_error>

#include "framework/core/class_registry.h"
#include "framework/tools/general_helpers.h"
#include "base/ini_file.h"

namespace lhp {
namespace {

// Gives scripts one INI file as a set of properties. SetFileName stores the name, and reads and
// writes turn it into a path with ResolvedPath and open their own IniFile, so no file content is
// kept between calls. The settings directory is one process-wide value that is consulted only
// while a name is assigned, so it must be set before SetFileName. The element reads fill the
// preset element or a new one.
std::filesystem::path& settingsDir() {
  static std::filesystem::path d;
  return d;
}

// The error_code overload makes an unreachable path count as missing instead of throwing. A
// directory of that name does not count as a file.
bool fileExists(const std::filesystem::path& p) {
  std::error_code ec;
  return !p.empty() && std::filesystem::is_regular_file(p, ec);
}

}  // namespace

std::filesystem::path SystemSettingsDirectory() { return settingsDir(); }
void SetSystemSettingsDirectory(std::filesystem::path dir) { settingsDir() = std::move(dir); }

LHP_DEFINE_CLASS(TIniFileTool, [](ClassBuilder<TIniFileTool>& b) {
  b.prop("FileName", &TIniFileTool::FileName, &TIniFileTool::SetFileName);
  b.field("Section", &TIniFileTool::Section);
  b.field("Ident", &TIniFileTool::Ident);
  b.field("DefaultValue", &TIniFileTool::DefaultValue);
  b.prop("Value", &TIniFileTool::Value, &TIniFileTool::SetValue).neverStored();
  b.readOnly("IdentsElement", &TIniFileTool::IdentsElement).neverStored();
  b.prop("ValuesElement", &TIniFileTool::ValuesElement, &TIniFileTool::SetValuesElement).neverStored();
  b.prop("PreSetStringListElement", &TIniFileTool::PreSetStringListElement,
         &TIniFileTool::SetPreSetStringListElement)
      .neverStored();
})

void TIniFileTool::SetFileName(std::string name) {
  fileName_ = std::move(name);
  std::filesystem::path p(fileName_);
  if (fileName_.empty() || p.has_parent_path() || settingsDir().empty()) return;
  // A match in the current directory wins over the settings directory. ResolvedPath reads
  // fileName_, so the name has to be stored before this test.
  if (fileExists(ResolvedPath())) return;
  // With UnivExp.ini in the settings directory, "univexp.ini" is stored as the full path of
  // UnivExp.ini. Without a match the bare name stays.
  std::filesystem::path there = FindEntryIgnoringCase(settingsDir(), fileName_);
  if (fileExists(there)) fileName_ = there.string();
}

std::filesystem::path TIniFileTool::ResolvedPath() const {
  std::filesystem::path p(fileName_);
  if (p.empty() || fileExists(p)) return p;
  std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
  std::filesystem::path found = FindEntryIgnoringCase(dir, p.filename().string());
  // The unmatched name is returned as given, so a write can create the file under it.
  if (found.empty()) return p;
  // A bare name was searched in ".", and that directory is dropped again so the result stays bare.
  return p.has_parent_path() ? found : std::filesystem::path(found.filename());
}

std::string TIniFileTool::Value() const {
  std::filesystem::path p = ResolvedPath();
  if (!fileExists(p)) return {};
  return IniFile(p).ReadString(Section, Ident, DefaultValue);
}

void TIniFileTool::SetValue(std::string value) {
  // Resolving first sends a write to an existing file whose name differs only in case, instead of
  // starting a second one.
  IniFile ini(ResolvedPath());
  ini.WriteString(Section, Ident, value);
  ini.Save();
}

// The preset is held weakly, so once it is destroyed a new element is made. Callers must free only
// an element that is not the preset.
TStringListElement* TIniFileTool::target() const {
  if (TStringListElement* preset = preset_.get()) return preset;
  return new TStringListElement();
}

TStringListElement* TIniFileTool::IdentsElement() const {
  std::filesystem::path p = ResolvedPath();
  if (!fileExists(p)) return nullptr;
  IniFile ini(p);
  std::vector<std::string> keys = ini.ReadSectionKeys(Section);
  // Leaving before target() means no element is allocated for nothing.
  if (keys.empty()) return nullptr;
  TStringListElement* list = target();
  list->AddLines(keys);
  // Starts at 0 and not at the first added item, which is what refreshes the items a preset
  // already had.
  for (int i = 0; i < list->Count(); ++i) {
    list->SetValue(i, ini.ReadString(Section, list->GetItemName(i), ""));
  }
  return list;
}

TStringListElement* TIniFileTool::ValuesElement() const {
  std::filesystem::path p = ResolvedPath();
  if (!fileExists(p)) return nullptr;
  IniFile ini(p);
  std::vector<std::string> lines = ini.ReadSectionKeys(Section);
  if (lines.empty()) return nullptr;
  // Each key is overwritten in place by its value, so the order of the section is kept.
  for (std::string& line : lines) line = ini.ReadString(Section, line, "");
  TStringListElement* list = target();
  list->AddLines(lines);
  return list;
}

void TIniFileTool::SetValuesElement(TStringListElement* list) {
  // A null or empty list leaves the file untouched and does not create it.
  if (!list || list->Count() == 0) return;
  IniFile ini(ResolvedPath());
  // Keys of the section that are not in the list are not removed here.
  for (int i = 0; i < list->Count(); ++i) ini.WriteString(Section, list->GetItemName(i), list->GetValue(i));
  ini.Save();
}

void RegisterIniToolClasses() { RegisterElementClass(TIniFileTool::staticClass()); }

}  // namespace lhp
