#pragma once
// tHarvoNacti: the reader of the GIS area tables P0110 (plots) and P0135
// (hatched fellings). It finds a table (file name in any letter case),
// opens the rows of one compartment ordered by DILEC, POROST, SKUPINA,
// validates them, asks for another table when an attempt fails and
// remembers the last plot table in zrk.ini [DATABASE] HARVO (the felling
// map is looked for in the same directory).
//
// The rows are handed out as an engine cursor over an in-memory copy, so
// columns are found by name ignoring case (hasField) and asString gives the
// engine's field-as-text: N fields as numbers without blanks (a decimal
// comma for fractions), C fields trimmed on both sides and converted from
// the table's code page. Rows are sorted stably by the bytes of those
// trimmed texts; ODDELENI is compared as a number.
//
// The chooser and the question go through the chooser and question
// services (sources/chooser.h, framework/core/questions.h), so a run
// without a display is answered by scripts.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lhp::engine {
class Table;
}

namespace lhp::checker {

enum class GisTableKind { P0110, P0135 };

// The result of one attempt to open a table (tested 2, 5, 4, then 3: the
// last that applies wins).
inline constexpr int kGisOk = 0;
inline constexpr int kGisCannotOpen = 1;     // missing, unreadable or damaged file
inline constexpr int kGisNoArea = 2;         // P0110: neither PLOCHA nor VYMERA; P0135: no PLOCHA
inline constexpr int kGisNoCompartment = 3;  // no row of the compartment
inline constexpr int kGisNoCislo = 4;        // no CISLO column
inline constexpr int kGisNoHatchCode = 5;    // P0135 without KOD_SRF (its rows cannot be sorted into slots)

// The settings key of the last table opened (its full path).
inline constexpr std::string_view kHarvoKey = "HARVO";

// The rows a check records when the user gave up a table (number 72 or
// 103, depth 0), instead of reporting every element as missing from it.
inline constexpr const char* kP0110NotRead = "Tabulka P0110 nebyla načtena, kontroly proti P0110 vynechány.";
inline constexpr const char* kP0135NotRead = "Tabulka P0135 nebyla načtena, kontrola těžeb proti P0135 vynechána.";

// "P0110.dbf" / "P0135.dbf": the name the reader asks for (found in any case).
std::string GisFileName(GisTableKind kind);
// The chooser's caption for a compartment.
std::string GisChooserCaption(GisTableKind kind, int odd);
// The first line of the question after a failed attempt (codes 1..5).
std::string GisQuestionLine(int code, const std::string& candidatePath, int odd);
inline constexpr const char* kGisQuestionLine2 = "Vyhledat jinou tabulku výměr?";

// Where each compartment's records lie in the GIS tables read so far, so
// that a run reads a table's compartment column once and then only the
// records of each compartment. An entry holds while the file keeps its
// size and modification time. One per check run (CheckEngine).
class GisRowIndex {
 public:
  GisRowIndex();
  ~GisRowIndex();
  GisRowIndex(const GisRowIndex&) = delete;
  GisRowIndex& operator=(const GisRowIndex&) = delete;
  struct Entry;
  Entry* find(const std::filesystem::path& file);
  Entry& put(const std::filesystem::path& file);

 private:
  std::vector<std::unique_ptr<Entry>> entries_;
};

// One attempt without dialogs and settings: opens the table file (`file`
// exactly, or the file of that name in its directory whatever the letter
// case), validates it and, on code 0, puts the compartment's rows into
// `rows` positioned on the first one. On any other code `rows` is reset.
// Never throws for a missing or damaged file (code 1).
// With an index, the table's compartment column is read only the first time.
int OpenGisRows(const std::filesystem::path& file, GisTableKind kind, int odd, std::unique_ptr<engine::Table>& rows,
                GisRowIndex* index = nullptr);

// The directory a search starts from: the directory part of HARVO's path
// (backslashes and a drive letter as the Windows programs wrote them),
// else the home directory when that does not exist.
std::string GisStartDirectory(std::string_view harvo);

// What the user answered for each table in one check run, so that a plan
// without GIS tables is asked about once per run, not once per compartment:
// after the chooser was left or the question answered "Ne" for a table that
// cannot be used, later searches of the run give up at once; after "Ne" for
// a table that lacks a compartment, later searches still read that table
// but ask nothing when it fails them.
struct GisRunAnswers {
  struct Answer {
    bool noTable = false;  // give up without trying
    bool quiet = false;    // try the table HARVO names, ask nothing
  };
  Answer p0110, p0135;
  Answer& of(GisTableKind kind) { return kind == GisTableKind::P0110 ? p0110 : p0135; }
};

class tHarvoNacti {
 public:
  // zrkIni: the settings file holding HARVO; empty: the file in force for
  // the program (sources::ZrkSettings::ForProgram). index: the run's
  // record index of the tables (none: every search reads the whole table).
  // answers: the run's answers (none: every search may ask).
  explicit tHarvoNacti(std::filesystem::path zrkIni = {}, std::shared_ptr<GisRowIndex> index = nullptr,
                       std::shared_ptr<GisRunAnswers> answers = nullptr);
  ~tHarvoNacti();
  tHarvoNacti(const tHarvoNacti&) = delete;
  tHarvoNacti& operator=(const tHarvoNacti&) = delete;

  // Finds the table and opens Q_P0110 (Q_P0135) on the compartment's rows,
  // positioned on the first; false when the user gave up (left the chooser
  // or answered the question with anything but "Ano"). ask: show the
  // chooser on the first attempt (the run's first-lookup flag) unless the
  // table in HARVO's directory serves the compartment; a repeated attempt
  // always shows it.
  bool VyhledejP0110(int odd, bool ask);
  bool VyhledejP0135(int odd, bool ask);

  // The open rows; nullptr before a successful search or after Uvolni*.
  engine::Table* Q_P0110() const { return q0110_.get(); }
  engine::Table* Q_P0135() const { return q0135_.get(); }
  void UvolniP0110();
  void UvolniP0135();

  // The last attempt's result code, the table path it tried and whether
  // the user gave up.
  int Vysledek() const { return vysledek_; }
  const std::string& Kandidat() const { return kandidat_; }
  bool Zruseno() const { return zruseno_; }

 private:
  bool vyhledej(GisTableKind kind, int odd, bool ask);
  void pokus(GisTableKind kind, int odd, bool ask);

  std::filesystem::path zrkIni_;
  std::shared_ptr<GisRowIndex> index_;
  std::shared_ptr<GisRunAnswers> answers_;
  std::unique_ptr<engine::Table> q0110_;
  std::unique_ptr<engine::Table> q0135_;
  int vysledek_ = kGisOk;
  std::string kandidat_;
  bool zruseno_ = false;
};

}  // namespace lhp::checker
