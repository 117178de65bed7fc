#pragma once
// The settings files of the plan data sources: zrk.ini (section DATABASE:
// the directories last used and whether the data forms ask for the plan
// directory), rsl.ini beside the management-set tables (the editions and how
// district codes are stored), and the table password of the Paradox data
// sets, which lives in a file of its own that only its owner may read.
//
// zrk.ini is the file beside the program while that directory can be
// written; an installed program keeps it in the user's configuration
// directory ($XDG_CONFIG_HOME/lhp, else ~/.config/lhp) and reads the copy
// beside the program for keys the user's file does not have. LHP_ZRK_INI
// names the file outright. Values are read as the Windows programs wrote
// them: "PATH=" followed by a directory, backslashes or slashes alike.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forest/code_lists/enterprise_lookups.h"

namespace lhp {
class IniFile;
}

namespace lhp::sources {

inline constexpr std::string_view kZrkSection = "DATABASE";
inline constexpr std::string_view kRslSection = "ObecneParametry";

// ---- paths as the settings hold them -----------------------------------------

// A stored directory as a path of this system: "\" becomes "/", a leading
// drive letter ("C:") is dropped (so "C:\" is the root).
std::string LocalPathFromStored(std::string_view stored);
// The directory of a "PATH=dir" value (the text after the first "="; a
// value without "=" is taken whole), as a local path.
std::string DirectoryOfPathValue(std::string_view value);
// The management-set directory of a plan directory: the path up to and
// including its last separator, followed by "RSL" ("/f/A/DATA" ->
// "/f/A/RSL", "/f/A/DATA/" -> "/f/A/DATA/RSL", "/" -> "/RSL").
std::string ManagementSetDirectory(std::string_view planDirectory);

// $XDG_CONFIG_HOME/lhp, else $HOME/.config/lhp.
std::filesystem::path UserConfigDirectory();

// ---- zrk.ini -------------------------------------------------------------------

class ZrkSettings {
 public:
  // The file in force for a program in programDirectory (see the top).
  static ZrkSettings ForProgram(const std::filesystem::path& programDirectory);
  // One given file (tests, tools); reading never creates it.
  explicit ZrkSettings(std::filesystem::path file, std::filesystem::path fallback = {});
  ZrkSettings(ZrkSettings&&) noexcept;
  ZrkSettings& operator=(ZrkSettings&&) noexcept;
  ~ZrkSettings();

  const std::filesystem::path& file() const { return file_; }

  // The stored value or the default; keys and sections ignore case.
  std::string Read(std::string_view key, std::string_view defaultValue) const;
  // The files read, the one in force first, then the installed one beneath
  // it when there is one (for sections other than DATABASE).
  std::vector<const IniFile*> Files() const;
  // Writes the key and saves the file (creating it and its directory).
  void Write(std::string_view key, std::string_view value);

  // "PATH=" + the plan directory: DATA, or DataNacist for the transfer's
  // source form; the default "PATH=" + $HOME/vkr/data/zdroj.
  std::string PlanPathValue(bool sourceForm) const;
  void SetPlanPathValue(bool sourceForm, std::string_view value);
  static std::string DefaultPlanPathValue();
  // SORVEL: only "NE", exactly so, suppresses the directory question.
  std::string Sorvel() const { return Read("SORVEL", "ANO"); }
  bool SuppressesQuestion() const { return Sorvel() == "NE"; }
  std::string DataObecne() const { return Read("DATA_OBECNE", "C:"); }
  // Where the general source search starts when DATA_OBECNE is missing: the
  // user's home directory.
  static std::string HomeDirectory();
  std::string IsHul() const { return Read("IS_HUL", "C:\\"); }

  // The code-list directory: the key CISELNIK when set, else "CISELNIK"
  // beside the program, else the per-user and the installed data
  // directories that hold one ($XDG_DATA_HOME/lhp/CISELNIK,
  // /usr/share/lhp/CISELNIK), else the one beside the program.
  std::filesystem::path CodeListDirectory(const std::filesystem::path& programDirectory) const;

  // The file that holds the Paradox table password: the key
  // PARADOX_HESLO_SOUBOR when set (the file, never the password, is named
  // in zrk.ini), else "paradox.pwd" beside zrk.ini.
  std::filesystem::path PasswordFile() const;

  // The account of the enterprise database: the user name under the key
  // VZQ_UZIVATEL ("LHP" when missing), the password from the file that the
  // key VZQ_HESLO_SOUBOR names, else "vzq.pwd" beside zrk.ini (read as the
  // table password file: owner-only, never shown). zrk.ini never holds it.
  std::filesystem::path EnterprisePasswordFile() const;
  EnterpriseAccount EnterpriseLogin() const;

 private:
  std::filesystem::path file_;
  std::filesystem::path fallback_;
  std::unique_ptr<IniFile> ini_;
  std::unique_ptr<IniFile> fallbackIni_;
};

// ---- the Paradox table password -------------------------------------------------

// The first line of the password file. Nothing when the file is missing or
// empty; nothing, with a message naming the file, when group or others may
// read or write it, or it is not a regular file. The password itself is
// never put into a message.
std::optional<std::string> ReadTablePassword(const std::filesystem::path& file);
// The same for the password of the enterprise database.
std::optional<std::string> ReadEnterprisePassword(const std::filesystem::path& file);

// ---- rsl.ini -------------------------------------------------------------------

struct RslSettings {
  bool verzeProNarodniPark = false;
  bool verzeProSLPMalvin = false;
  bool verzeProPalvo = false;
  std::string katastr6mist9Mist = "dleDat";
};

// An edition value switches its edition on when, upper-cased and without
// any blank, it is "ANO".
bool EditionOn(std::string_view value);
// rsl.ini of a management-set directory (the name found whatever its case);
// a missing or unreadable file gives the defaults.
RslSettings ReadRslSettings(const std::filesystem::path& managementSetDirectory);

// How a district code LES_URAD below 200000 is stored, by the mode text
// (compared upper-cased without blanks): "DLEDAT" keeps it while the stored
// code is below 200000 and adds 200000 otherwise, "KU6MIST" adds 200000,
// "KU9MIST" keeps it; an unknown mode keeps it. Codes of 200000 and more
// are stored as given.
std::int32_t DistrictCodeToStore(std::string_view mode, std::int32_t value, std::int32_t storedCode);
// The code read back: the stored value less 200000 when above 199999.
std::int32_t DistrictCodeRead(std::int32_t storedCode);

}  // namespace lhp::sources
