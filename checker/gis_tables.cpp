// The reader of the GIS area tables: one attempt, the search loop and HARVO.
#include "checker/gis_tables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <map>
#include <numeric>

#include "engine/dbase_table.h"
#include "engine/engine_error.h"
#include "engine/memory_table.h"
#include "engine/shared_table.h"
#include "engine/table.h"
#include "engine/table_files.h"
#include "engine/value_util.h"
#include "framework/core/questions.h"
#include "framework/tools/general_helpers.h"
#include "sources/chooser.h"
#include "sources/settings.h"

namespace lhp::checker {

namespace fs = std::filesystem;
using engine::FieldType;
using engine::Value;

namespace {

// An unset or empty HOME gives "/", so callers get a directory to start from in either case.
std::string homeDirectory() {
  const char* home = std::getenv("HOME");
  return home && *home ? std::string(home) : std::string("/");
}

// The stem used for the file name, the chooser's caption and its file mask, so that the three
// agree on the table.
std::string tableTag(GisTableKind kind) { return kind == GisTableKind::P0110 ? "P0110" : "P0135"; }

// The compartment number of a row; false when ODDELENI holds no number.
bool compartmentOf(const Value& v, std::int64_t& odd) {
  if (const auto* i = std::get_if<std::int64_t>(&v)) {
    odd = *i;
    return true;
  }
  // A fraction is no compartment: 7.0 gives 7, 7.5 gives false. The finite test is needed because
  // an infinity equals its own nearbyint and would otherwise reach the cast.
  if (const auto* d = std::get_if<double>(&v)) {
    if (!std::isfinite(*d) || *d != std::nearbyint(*d)) return false;
    odd = static_cast<std::int64_t>(*d);
    return true;
  }
  // The text must be a number from end to end: " 7 " is trimmed and gives 7, while "7a" stops
  // strtoll at the letter and gives false. A blank text is refused first, because strtoll would
  // return 0 with end on the terminator and the row would pass as compartment 0.
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::string t = engine::trimBlanks(*s);
    if (t.empty()) return false;
    char* end = nullptr;
    long long n = std::strtoll(t.c_str(), &end, 10);
    if (!end || *end != '\0') return false;
    odd = n;
    return true;
  }
  return false;
}

// Numeric keys become text as well, so they sort by their characters: 10 comes before 2.
std::string sortText(const Value& v, FieldType type) { return engine::trimBlanks(engine::valueToText(v, type)); }

// An exact name wins over one that differs in letter case. When neither exists the path comes back
// unchanged, and opening it then fails, which the caller reports as kGisCannotOpen. The error_code
// overload keeps an unreachable path from throwing here.
fs::path resolveFile(const fs::path& file) {
  std::error_code ec;
  if (fs::is_regular_file(file, ec)) return file;
  if (auto found = engine::findEntryNoCase(file.parent_path(), file.filename().string())) return *found;
  return file;
}

}  // namespace

std::string GisFileName(GisTableKind kind) { return tableTag(kind) + ".dbf"; }

std::string GisChooserCaption(GisTableKind kind, int odd) {
  return "Vyhledej " + tableTag(kind) + ".DBF ve které je oddělení " + std::to_string(odd) + " .";
}

// Codes 1 to 5 have a text; kGisOk and unknown codes give an empty string. The compartment number
// appears in the text of kGisNoCompartment alone.
std::string GisQuestionLine(int code, const std::string& candidatePath, int odd) {
  const std::string table = "tabulce výměr z harvu \"" + candidatePath + "\"";
  switch (code) {
    case kGisCannotOpen: return "Z tabulku výměr z harvu \"" + candidatePath + "\" nelze otevřít.";
    case kGisNoArea: return "V " + table + " chybí plocha.";
    case kGisNoCompartment: return "V " + table + " není oddělení " + std::to_string(odd) + " .";
    case kGisNoCislo: return "V " + table + " chybí kolonka číslo plochy. ";
    case kGisNoHatchCode: return "V " + table + " chybí kolonka kódu šrafy KOD_SRF.";
    default: return {};
  }
}

// Backslashes are turned first, so one search for the last slash serves both path styles. "C:\vkr"
// becomes "C:/vkr" and leaves "C:", a bare drive, hence the home directory. "/P0110.dbf" leaves an
// empty directory part and is caught before the empty test, so it gives "/" and not home.
std::string GisStartDirectory(std::string_view harvo) {
  std::string text(harvo);
  std::replace(text.begin(), text.end(), '\\', '/');
  std::string dir = TextBeforeLastChar(text, '/');
  if (dir.empty() && !text.empty() && text.front() == '/') return "/";
  // A bare drive ("C:\", "C:\vkr") meant the user's own drive.
  const bool bareDrive = dir.size() == 2 && dir[1] == ':';
  if (dir.empty() || bareDrive) return homeDirectory();
  std::string local = sources::LocalPathFromStored(dir);
  std::error_code ec;
  if (!local.empty() && fs::is_directory(local, ec)) return local;
  return homeDirectory();
}

// What is remembered of one table file. Size and modification time are the stamp that find()
// compares with the file on disk; the record positions and the open table may be used only while
// that stamp matches.
struct GisRowIndex::Entry {
  fs::path file;
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  std::map<std::int64_t, std::vector<std::int64_t>> records;  // compartment -> record positions
  std::unique_ptr<engine::DbaseTable> table;                  // kept open: opening reads every record
};

// Constructor and destructor are defined here, after Entry, because destroying a unique_ptr to it
// needs the complete type, which the header only declares.
GisRowIndex::GisRowIndex() = default;
GisRowIndex::~GisRowIndex() = default;

namespace {

bool stamp(const fs::path& file, std::uintmax_t& size, fs::file_time_type& modified) {
  std::error_code ec;
  size = fs::file_size(file, ec);
  if (ec) return false;
  modified = fs::last_write_time(file, ec);
  return !ec;
}

}  // namespace

// Gives nullptr both for an unknown file and for one whose size or time has changed; either way
// the caller reads the table afresh and replaces the entry through put().
GisRowIndex::Entry* GisRowIndex::find(const fs::path& file) {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  if (!stamp(file, size, modified)) return nullptr;
  for (auto& e : entries_)
    if (e->file == file) return e->size == size && e->modified == modified ? e.get() : nullptr;
  return nullptr;
}

// Replaces an entry of the same path, so a file has one entry at most. The replaced Entry is
// destroyed together with its open table, so pointers to it must not be used afterwards. Other
// entries stay where they are when the vector grows, since it holds pointers.
GisRowIndex::Entry& GisRowIndex::put(const fs::path& file) {
  auto fresh = std::make_unique<Entry>();
  fresh->file = file;
  stamp(file, fresh->size, fresh->modified);
  for (auto& e : entries_)
    if (e->file == file) return *(e = std::move(fresh));
  entries_.push_back(std::move(fresh));
  return *entries_.back();
}

// Works in four steps: open the table or take it from the index, judge its columns, collect the
// compartment's records, then sort them into a read-only memory table. `rows` is reset at the
// start and filled at the very end, so it is non-null exactly when the result is kGisOk.
int OpenGisRows(const fs::path& file, GisTableKind kind, int odd, std::unique_ptr<engine::Table>& rows,
                GisRowIndex* index) {
  rows.reset();
  const fs::path resolved = resolveFile(file);
  GisRowIndex::Entry* entry = index ? index->find(resolved) : nullptr;
  std::unique_ptr<engine::DbaseTable> opened;
  if (!entry) {
    try {
      opened = engine::DbaseTable::open(resolved, true);
    } catch (const std::exception&) {
      return kGisCannotOpen;
    }
  }
  engine::DbaseTable* dbf = entry ? entry->table.get() : opened.get();
  const std::vector<engine::FieldDef>& fields = dbf->fields();
  auto column = [&](std::string_view name) -> int {
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (engine::equalsIgnoreCase(fields[i].name, name)) return static_cast<int>(i);
    return -1;
  };

  // A missing column does not end the attempt, because a later test may overrule it: a P0110
  // without areas and without CISLO gets 2, then 4, and ends as 3 if the compartment has no rows
  // either.
  int code = kGisOk;
  const bool hasArea =
      kind == GisTableKind::P0110 ? column("PLOCHA") >= 0 || column("VYMERA") >= 0 : column("PLOCHA") >= 0;
  if (!hasArea) code = kGisNoArea;
  if (kind == GisTableKind::P0135 && column("KOD_SRF") < 0) code = kGisNoHatchCode;
  if (column("CISLO") < 0) code = kGisNoCislo;

  // One compartment's rows of a table of the whole unit: only their
  // records are read whole.
  const int oddCol = column("ODDELENI");
  std::vector<std::vector<Value>> mine;
  try {
    if (oddCol >= 0) {
      if (entry) {
        // A compartment missing from a complete index has no rows in the table, so the answer
        // comes without reading a record.
        auto it = entry->records.find(odd);
        if (it != entry->records.end())
          for (std::int64_t r : it->second) mine.push_back(dbf->readRecord(r));
      } else {
        // The first reading goes through the whole compartment column and notes the position of
        // every numbered row, not just those of `odd`, so later compartments need no second pass.
        GisRowIndex::Entry* filling = index ? &index->put(resolved) : nullptr;
        for (std::int64_t r = 0; r < dbf->recordCount(); ++r) {
          std::int64_t n = 0;
          if (!compartmentOf(dbf->readField(r, oddCol), n)) continue;
          if (filling) filling->records[n].push_back(r);
          if (n == odd) mine.push_back(dbf->readRecord(r));
        }
        // Ownership moves to the entry once the scan is complete. The DbaseTable itself does not
        // move, so `dbf` and `fields` stay valid below.
        if (filling) filling->table = std::move(opened);
      }
    }
  } catch (const std::exception&) {
    // A scan that broke off leaves partial positions and no table. The entry is replaced by one
    // with an impossible size, so find() rejects it and the next attempt opens the file again.
    if (index) index->put(resolved).size = static_cast<std::uintmax_t>(-1);  // never trusted
    return kGisCannotOpen;
  }
  if (mine.empty()) code = kGisNoCompartment;
  if (code != kGisOk) return code;

  // Text columns trimmed on both sides: the GIS pads them, the plan's keys are not.
  for (auto& rec : mine)
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (auto* s = std::get_if<std::string>(&rec[i])) *s = engine::trimBlanks(*s);

  // A missing key column leaves its part of the key empty in every row, so it has no influence on
  // the order.
  const int keyCols[3] = {column("DILEC"), column("POROST"), column("SKUPINA")};
  std::vector<std::array<std::string, 3>> keys(mine.size());
  for (std::size_t r = 0; r < mine.size(); ++r)
    for (int k = 0; k < 3; ++k)
      if (keyCols[k] >= 0)
        keys[r][static_cast<std::size_t>(k)] =
            sortText(mine[r][static_cast<std::size_t>(keyCols[k])], fields[static_cast<std::size_t>(keyCols[k])].type);
  // Row numbers are sorted instead of the records. Arrays compare element by element, so DILEC
  // decides first, then POROST, then SKUPINA, and the stable sort keeps the file's order for equal
  // keys.
  std::vector<std::size_t> order(mine.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  auto mem = std::make_unique<engine::MemoryTable>(GisFileName(kind), fields);
  // Each row number occurs once in `order`, so every record is moved out once.
  for (std::size_t r : order) mem->appendRaw(std::move(mine[r]));
  mem->setReadOnly(true);
  auto cursor = std::make_unique<engine::Table>();
  cursor->setReadOnly(true);
  cursor->open(std::make_shared<engine::SharedTable>(std::move(mem)));
  cursor->first();
  rows = std::move(cursor);
  return kGisOk;
}

tHarvoNacti::tHarvoNacti(fs::path zrkIni, std::shared_ptr<GisRowIndex> index, std::shared_ptr<GisRunAnswers> answers)
    : zrkIni_(std::move(zrkIni)), index_(std::move(index)), answers_(std::move(answers)) {}

// Defined here because the header only forward-declares engine::Table, which the unique_ptr
// members need complete to be destroyed.
tHarvoNacti::~tHarvoNacti() = default;

void tHarvoNacti::UvolniP0110() { q0110_.reset(); }
void tHarvoNacti::UvolniP0135() { q0135_.reset(); }

bool tHarvoNacti::VyhledejP0110(int odd, bool ask) { return vyhledej(GisTableKind::P0110, odd, ask); }
bool tHarvoNacti::VyhledejP0135(int odd, bool ask) { return vyhledej(GisTableKind::P0135, odd, ask); }

// Makes one attempt and leaves its outcome in vysledek_, kandidat_, zruseno_ and the query.
// Leaving the chooser keeps vysledek_ at kGisOk, so vyhledej() has to test zruseno_ as well. The
// flag is only set here; the caller clears it before each attempt.
void tHarvoNacti::pokus(GisTableKind kind, int odd, bool ask) {
  vysledek_ = kGisOk;
  std::unique_ptr<engine::Table>& query = kind == GisTableKind::P0110 ? q0110_ : q0135_;
  query.reset();
  sources::ZrkSettings settings =
      zrkIni_.empty() ? sources::ZrkSettings::ForProgram(ProgramDirectory()) : sources::ZrkSettings(zrkIni_);
  // Both Windows defaults ("C:\", "C:\vkr") meant "somewhere on the user's drive".
  kandidat_ = settings.Read(kHarvoKey, "");
  std::string directory = GisStartDirectory(kandidat_);
  if (ask && !kandidat_.empty()) {
    // The table HARVO points at is taken without the chooser when it
    // serves the compartment; the chooser opens when it does not.
    const std::string named = (fs::path(directory) / GisFileName(kind)).string();
    std::error_code ec;
    if (fs::is_regular_file(resolveFile(named), ec)) {
      const int code = OpenGisRows(named, kind, odd, query, index_.get());
      // Any other code falls through to the chooser without a question. For the felling map a
      // missing compartment counts as an answer, since it means no mapped felling there.
      if (code == kGisOk || (kind == GisTableKind::P0135 && code == kGisNoCompartment)) {
        kandidat_ = named;
        vysledek_ = code;
        if (kind == GisTableKind::P0110) settings.Write(kHarvoKey, kandidat_);
        return;
      }
    }
  }
  if (ask) {
    sources::ChooserRequest request;
    request.startDirectory = directory;
    request.caption = GisChooserCaption(kind, odd);
    request.fileMask = tableTag(kind) + ".DBF";
    std::string answer = sources::Chooser().Choose(request);
    if (answer == sources::kNicSeNavybralo || answer == sources::kAliasAnswer || answer.empty()) {
      zruseno_ = true;
      return;
    }
    directory = answer;
  }
  kandidat_ = (fs::path(directory) / GisFileName(kind)).string();
  vysledek_ = OpenGisRows(kandidat_, kind, odd, query, index_.get());
  // HARVO names the plot table; the felling map is looked for beside it and
  // never takes its place there.
  if (kind == GisTableKind::P0110 && vysledek_ != kGisCannotOpen) settings.Write(kHarvoKey, kandidat_);
}

// Repeats pokus() until a table serves, the user gives up or nothing may be asked. On false,
// zruseno_ tells the cases apart: it is true when the table was given up and stays false when a
// felling map was read but has no rows for the compartment.
bool tHarvoNacti::vyhledej(GisTableKind kind, int odd, bool ask) {
  GisRunAnswers::Answer* answer = answers_ ? &answers_->of(kind) : nullptr;
  if (answer && answer->noTable) {
    std::unique_ptr<engine::Table>& query = kind == GisTableKind::P0110 ? q0110_ : q0135_;
    query.reset();
    vysledek_ = kGisOk;
    kandidat_.clear();
    zruseno_ = true;
    return false;
  }
  // After an earlier "Ne" about a missing compartment the chooser stays closed: HARVO's directory
  // is tried once, and a failure counts as giving up.
  const bool quiet = answer && answer->quiet;
  if (quiet) ask = false;
  for (;;) {
    zruseno_ = false;
    pokus(kind, odd, ask);
    if (!zruseno_ && vysledek_ == kGisOk) return true;
    // A felling map that was read and has no hatch in the compartment means
    // no mapped felling there: nothing to ask about.
    if (!zruseno_ && kind == GisTableKind::P0135 && vysledek_ == kGisNoCompartment) return false;
    if (zruseno_) {
      if (answer) answer->noTable = true;
      return false;
    }
    if (quiet) {
      zruseno_ = true;
      return false;
    }
    Question q;
    q.line1 = GisQuestionLine(vysledek_, kandidat_, odd);
    q.line2 = kGisQuestionLine2;
    q.yesFocused = true;
    if (!AskQuestion(q).yes) {
      zruseno_ = true;
      // A table that lacks just this compartment may serve the next one, so only the questions are
      // silenced. Any other failure concerns the table itself, and later searches skip it.
      if (answer) (vysledek_ == kGisNoCompartment ? answer->quiet : answer->noTable) = true;
      return false;
    }
    ask = true;
  }
}

}  // namespace lhp::checker
