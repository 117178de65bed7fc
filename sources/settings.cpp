// The settings files zrk.ini and rsl.ini and the Paradox table password file.
#include "sources/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include "base/codepage.h"
#include "base/ini_file.h"
#include "base/string_helpers.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp::sources {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as missing, so callers can test the result with empty()
// alone.
std::string envOr(const char* name, std::string_view fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string(fallback);
}

std::string homeDirectory() { return envOr("HOME", "/"); }

// The error_code overload makes a missing or unreachable directory answer false instead of
// throwing.
bool writableDirectory(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK) == 0;
}

}  // namespace

// ---- paths ----------------------------------------------------------------------

std::string LocalPathFromStored(std::string_view stored) {
  std::string s(stored);
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  // The drive letter goes after the slashes are turned: "C:\data" becomes "C:/data", then "/data".
  // A bare "C:" would be left empty and so becomes the root, while "C:data" becomes the relative
  // "data".
  if (s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'))) {
    s.erase(0, 2);
    if (s.empty()) s = "/";
  }
  return s;
}

std::string DirectoryOfPathValue(std::string_view value) {
  // Only the first "=" separates, so "PATH=C:\a=b" gives "/a=b".
  std::size_t eq = value.find('=');
  return LocalPathFromStored(eq == std::string_view::npos ? value : value.substr(eq + 1));
}

std::string ManagementSetDirectory(std::string_view planDirectory) {
  // Both separators are searched because the argument may still be in its stored Windows form.
  std::size_t sep = planDirectory.find_last_of("/\\");
  if (sep == std::string_view::npos) return "RSL";
  return std::string(planDirectory.substr(0, sep + 1)) + "RSL";
}

fs::path UserConfigDirectory() {
  std::string xdg = envOr("XDG_CONFIG_HOME", "");
  if (!xdg.empty()) return fs::path(xdg) / "lhp";
  return fs::path(homeDirectory()) / ".config" / "lhp";
}

// ---- zrk.ini ----------------------------------------------------------------------

ZrkSettings ZrkSettings::ForProgram(const fs::path& programDirectory) {
  // A file named by the variable gets no fallback: keys it lacks take the caller's default, even
  // if a zrk.ini lies beside the program.
  std::string named = envOr("LHP_ZRK_INI", "");
  if (!named.empty()) return ZrkSettings(named);
  fs::path beside = programDirectory / "zrk.ini";
  if (writableDirectory(programDirectory)) return ZrkSettings(beside);
  // An installed program: the user's file, with the installed one beneath it.
  return ZrkSettings(UserConfigDirectory() / "zrk.ini", beside);
}

// The initialisers run in the order the members are declared, so file_ is already filled when ini_
// is built from it; the parameter has been moved from by then.
ZrkSettings::ZrkSettings(fs::path file, fs::path fallback)
    : file_(std::move(file)), fallback_(std::move(fallback)), ini_(std::make_unique<IniFile>(file_)) {
  std::error_code ec;
  // A null fallbackIni_ is how Read and Files know that there is no second file.
  if (!fallback_.empty() && fs::is_regular_file(fallback_, ec)) fallbackIni_ = std::make_unique<IniFile>(fallback_);
}

// These are defaulted here, not in the header, because unique_ptr needs the complete IniFile to
// destroy it and the header only declares that class.
ZrkSettings::ZrkSettings(ZrkSettings&&) noexcept = default;
ZrkSettings& ZrkSettings::operator=(ZrkSettings&&) noexcept = default;
ZrkSettings::~ZrkSettings() = default;

// The test is whether the key exists, not whether it has text: an empty value in the first file
// hides the one in the fallback.
std::string ZrkSettings::Read(std::string_view key, std::string_view defaultValue) const {
  if (ini_->KeyExists(kZrkSection, key)) return ini_->ReadString(kZrkSection, key, defaultValue);
  if (fallbackIni_) return fallbackIni_->ReadString(kZrkSection, key, defaultValue);
  return std::string(defaultValue);
}

// The pointers stay owned by this object and must not be used after it is destroyed or assigned
// to.
std::vector<const IniFile*> ZrkSettings::Files() const {
  std::vector<const IniFile*> files{ini_.get()};
  if (fallbackIni_) files.push_back(fallbackIni_.get());
  return files;
}

// Only the file in force is written, never the fallback. A value written here therefore wins over
// the installed one in later reads.
void ZrkSettings::Write(std::string_view key, std::string_view value) {
  std::error_code ec;
  // The directory has to exist before Save. A bare file name has no parent and needs none.
  if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ec);
  ini_->WriteString(kZrkSection, key, value);
  ini_->Save();
}

std::string ZrkSettings::HomeDirectory() { return homeDirectory(); }

std::string ZrkSettings::DefaultPlanPathValue() { return "PATH=" + homeDirectory() + "/vkr/data/zdroj"; }

std::string ZrkSettings::PlanPathValue(bool sourceForm) const {
  return Read(sourceForm ? "DataNacist" : "DATA", DefaultPlanPathValue());
}

void ZrkSettings::SetPlanPathValue(bool sourceForm, std::string_view value) {
  Write(sourceForm ? "DataNacist" : "DATA", value);
}

// A directory named by the key is returned without a check that it exists; the searched places
// count only when an entry is found, whatever its case.
fs::path ZrkSettings::CodeListDirectory(const fs::path& programDirectory) const {
  std::string named = Read("CISELNIK", "");
  if (!named.empty()) return LocalPathFromStored(named);
  fs::path beside = FindEntryIgnoringCase(programDirectory, "CISELNIK");
  if (!beside.empty()) return beside;
  std::string dataHome = envOr("XDG_DATA_HOME", homeDirectory() + "/.local/share");
  for (const fs::path& base : {fs::path(dataHome) / "lhp", fs::path("/usr/share/lhp")}) {
    fs::path dir = FindEntryIgnoringCase(base, "CISELNIK");
    if (!dir.empty()) return dir;
  }
  // Nothing was found, so this path need not exist.
  return programDirectory / "CISELNIK";
}

fs::path ZrkSettings::PasswordFile() const {
  std::string named = Read("PARADOX_HESLO_SOUBOR", "");
  if (!named.empty()) return LocalPathFromStored(named);
  // The default lies beside the file in force, so an installed program looks in the user's
  // configuration directory even when other keys come from the fallback.
  return file_.parent_path() / "paradox.pwd";
}

// ---- the table password ------------------------------------------------------------

namespace {

// The first line of a secret file that only its owner may read or write.
std::optional<std::string> readSecretFile(const fs::path& file, const std::string& what) {
  struct stat st {};
  // A missing file gives no message, since having no password file is an ordinary state; wrong
  // permissions are reported below.
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  // Any permission bit for group or others rejects the file: mode 0600 passes, 0640 does not. stat
  // follows links, so the target's mode counts.
  if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    ShowMessage("Soubor s heslem " + what + " \"" + file.string() +
                "\" smí číst a měnit jen jeho vlastník (chmod 600); heslo nebylo použito.");
    return std::nullopt;
  }
  std::ifstream in(file, std::ios::binary);
  std::string line;
  std::getline(in, line);
  // getline removes only "\n", so a file with Windows line ends would otherwise leave "\r" in the
  // password.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) return std::nullopt;
  // The file's bytes are taken as cp1250. Plain ASCII passwords are the same either way, but
  // accented letters saved as UTF-8 would come out different.
  return Cp1250ToUtf8(line);
}

}  // namespace

std::optional<std::string> ReadTablePassword(const fs::path& file) { return readSecretFile(file, "tabulek"); }

std::optional<std::string> ReadEnterprisePassword(const fs::path& file) {
  return readSecretFile(file, "podnikové databáze");
}

fs::path ZrkSettings::EnterprisePasswordFile() const {
  std::string named = Read("VZQ_HESLO_SOUBOR", "");
  if (!named.empty()) return LocalPathFromStored(named);
  return file_.parent_path() / "vzq.pwd";
}

EnterpriseAccount ZrkSettings::EnterpriseLogin() const {
  EnterpriseAccount account;
  account.user = Read("VZQ_UZIVATEL", "LHP");
  // A missing or refused file becomes an empty password, so the caller cannot tell the two from
  // the account.
  account.password = ReadEnterprisePassword(EnterprisePasswordFile()).value_or(std::string());
  return account;
}

// ---- rsl.ini --------------------------------------------------------------------------

bool EditionOn(std::string_view value) {
  std::string s;
  for (char c : value) {
    // Blanks inside the word go too, so " a n o " also switches the edition on.
    if (c != ' ' && c != '\t') s += c;
  }
  return UpperCaseAscii(s) == "ANO";
}

RslSettings ReadRslSettings(const fs::path& managementSetDirectory) {
  RslSettings r;
  fs::path file = FindEntryIgnoringCase(managementSetDirectory, "rsl.ini");
  if (file.empty()) return r;
  try {
    IniFile ini(file);
    // The default "CHYB" is not "ANO", so a missing key leaves the edition off.
    r.verzeProNarodniPark = EditionOn(ini.ReadString(kRslSection, "VerzeProNarodniPark", "CHYB"));
    r.verzeProSLPMalvin = EditionOn(ini.ReadString(kRslSection, "VerzeProSLPMalvin", "CHYB"));
    r.verzeProPalvo = EditionOn(ini.ReadString(kRslSection, "VerzeProPalvo", "CHYB"));
    r.katastr6mist9Mist = ini.ReadString(kRslSection, "Katastr6mist9Mist", "dleDat");
  } catch (const EIniFileError&) {
    // A fresh struct is returned so that values read before the error are not mixed with defaults.
    return RslSettings{};
  }
  return r;
}

std::int32_t DistrictCodeToStore(std::string_view mode, std::int32_t value, std::int32_t storedCode) {
  if (value >= 200000) return value;
  std::string m;
  for (char c : mode) {
    if (c != ' ' && c != '\t') m += c;
  }
  m = UpperCaseAscii(m);
  // The stored code decides the form: value 1234 stays 1234 over a stored 5678, but becomes 201234
  // over a stored 205678.
  if (m == "DLEDAT") return storedCode < 200000 ? value : value + 200000;
  if (m == "KU6MIST") return value + 200000;
  return value;
}

// Both stored forms read back alike: 201234 and 1234 each give 1234.
std::int32_t DistrictCodeRead(std::int32_t storedCode) {
  return storedCode > 199999 ? storedCode - 200000 : storedCode;
}

}  // namespace lhp::sources
