// The error table TB_CHyby.DB: re-creation, the row writer and reading back.
#include "checker/error_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>


#include "base/codepage.h"
#include "base/file_mode.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/table_files.h"
#include "forest/tree/plan_tree.h"

namespace lhp::checker {

namespace fs = std::filesystem;
using engine::FieldDef;
using engine::FieldType;

namespace {

// Widths in cp1250 bytes. The field definitions and the label cutting in fillRow both use them, so
// a fitted label always matches its column.
constexpr int kDilWidth = 1, kPorWidth = 1, kSkupWidth = 12, kEtazWidth = 3;

// The text cut to what a field of `width` cp1250 bytes holds.
std::string fitField(std::string_view text, std::size_t width) {
  // ASCII is one byte a character in both encodings: no conversion needed.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return std::string(text.substr(0, width));
  std::string bytes = Utf8ToCp1250(text);
  // The length is measured in cp1250, not UTF-8: "1š" is three bytes in UTF-8 but two here. Text
  // that fits is returned unchanged, which is how PendingRow::label knows that nothing was cut.
  if (bytes.size() <= width) return std::string(text);
  // cp1250 has one byte per character, so a cut at any position leaves whole characters.
  bytes.resize(width);
  return Cp1250ToUtf8(bytes);
}

// The first `count` characters of a UTF-8 text.
std::string firstChars(std::string_view text, std::size_t count) {
  std::size_t i = 0, n = 0;
  while (i < text.size() && n < count) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length of the sequence: 0xC3, the start of "á", shifted right by 5
    // is 6, so two bytes. A byte that starts no sequence counts as one character, so the loop
    // always advances.
    std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    i = std::min(text.size(), i + len);
    ++n;
  }
  return std::string(text.substr(0, i));
}

// An exclusive flock of a file or directory for as long as it lives (none
// when it cannot be opened).
class FileFlock {
 public:
  // Waits until the lock is free, unlike ErrorTableClaim, which gives up at once. A signal only
  // restarts the wait.
  FileFlock(const fs::path& path, int flags) {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  // Closing the descriptor releases the lock. O_CLOEXEC keeps a program started meanwhile from
  // inheriting the descriptor and holding the lock longer.
  ~FileFlock() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileFlock(const FileFlock&) = delete;
  FileFlock& operator=(const FileFlock&) = delete;

 private:
  int fd_ = -1;
};

// A rename is durable only once the directory itself is synced. This is best effort: a failure is
// not reported.
void fsyncDirectory(const fs::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// One row being filled, in the table's field order: the designation so far
// and the labels that did not fit.
enum Field { kOdd, kDil, kPor, kSkup, kEtaz, kCisKont, kPoznamka, kFieldCount };

// Labels must be entered before post(), which puts the collected cut labels in front of the
// message. Fields that are never reached stay null.
struct PendingRow {
  std::vector<engine::Value> values = std::vector<engine::Value>(kFieldCount);
  std::string cutLabels;

  // For example, "AB" in the one-character Dil field is stored as "A", and Dil="AB" is kept for
  // the message.
  void label(Field field, const char* name, const std::string& value, std::size_t width) {
    std::string fitted = fitField(value, width);
    if (fitted != value) cutLabels += std::string(cutLabels.empty() ? "" : " ") + name + "=\"" + value + "\"";
    values[field] = engine::Value{std::move(fitted)};
  }

  // The order is cut labels, marker, message. A cut sub-compartment "AB" without a stand gives:
  // Dil="AB": Porost=NIL and then the message. Since the text is shortened at its end, the
  // designation is the last part to suffer.
  void post(int number, std::string_view marker, std::string_view message) {
    std::string text;
    if (!cutLabels.empty()) text = cutLabels + ": ";
    if (!marker.empty()) {
      text += marker;
      if (!message.empty()) text += " ";
    }
    text += message;
    values[kCisKont] = engine::Value{std::int64_t{number}};
    // A text of no more bytes than the field has characters fits whole.
    if (text.size() > static_cast<std::size_t>(kMessageWidth)) text = firstChars(text, kMessageWidth);
    values[kPoznamka] = engine::Value{std::move(text)};
  }
};

std::optional<std::string> optionalText(engine::Table& t, int field) {
  engine::Value v = t.value(field);
  if (engine::isNull(v)) return std::nullopt;
  return std::get<std::string>(v);
}

std::optional<std::int32_t> optionalInt(engine::Table& t, int field) {
  engine::Value v = t.value(field);
  if (engine::isNull(v)) return std::nullopt;
  return static_cast<std::int32_t>(std::get<std::int64_t>(v));
}

}  // namespace

// The order must match enum Field, because rows are filled and written by position.
const std::vector<FieldDef>& errorTableFields() {
  static const std::vector<FieldDef> fields = {
      {"Odd", FieldType::Long, 0},           {"Dil", FieldType::Alpha, kDilWidth},
      {"Por", FieldType::Alpha, kPorWidth},  {"Skup", FieldType::Alpha, kSkupWidth},
      {"Etaz", FieldType::Alpha, kEtazWidth}, {"CisKont", FieldType::Long, 0},
      {"Poznamka", FieldType::Alpha, kMessageWidth},
  };
  return fields;
}

ErrorTableClaim::ErrorTableClaim(const fs::path& directory) : directory_(directory) {
  fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) return;
  int rc = 0;
  while ((rc = ::flock(fd_, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (rc != 0) {
    // errno is saved first because close() may change it. The descriptor is closed here because
    // the destructor does not run when a constructor throws.
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    if (err == EWOULDBLOCK) throw engine::EngineError("Table is busy", kErrorTableName);
  }
}

ErrorTableClaim::~ErrorTableClaim() {
  if (fd_ >= 0) ::close(fd_);
}

namespace {

// Closes the component, builds an empty table in a working directory, renames it over the old one
// and opens the component on it. The component's own table is closed first so that the isOpen test
// below finds only other users in the session.
void recreateErrorTable(engine::Table& table, engine::Session& session, const ErrorTableClaim* claim) {
  table.close();
  table.setSession(&session);
  table.setTableName(kErrorTableName);
  table.setExclusive(false);
  table.setReadOnly(false);
  engine::Database& db = session.database(table.databaseName());
  const fs::path dir = db.directory();
  const fs::path target = engine::newTableFilePath(dir, kErrorTableName);
  if (session.isOpen(target)) throw engine::EngineError("Table is busy", kErrorTableName);

  // Two runs on one plan make the table one after the other: the clean-up of
  // leftovers never removes the other run's work in progress. A run's claim
  // holds the directory's lock already.
  std::error_code same;
  // Compares the directories themselves, not their spelling, so two paths to one directory match.
  // If the comparison fails, the claim is refused as well.
  if (claim && !fs::equivalent(claim->directory(), dir, same))
    throw engine::EngineError("the run's claim is of another directory than its error table", kErrorTableName);
  std::optional<FileFlock> dirLock;
  // Under a claim no second lock may be taken: flock treats another descriptor of the same
  // directory as a rival even within one process, so the run would wait for itself forever.
  if (!claim) dirLock.emplace(dir, O_RDONLY | O_DIRECTORY);
  // Leftovers of a run killed while it made its table.
  const std::string prefix = std::string(".") + kErrorTableName + ".";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().filename().string().rfind(prefix, 0) == 0) fs::remove_all(e.path(), ec);

  // Inside the plan directory, so the rename stays on one file system and is atomic. The name
  // carries the prefix, so a later run clears it away if this one is killed.
  const fs::path work = dir / (prefix + std::to_string(::getpid()));
  fs::create_directory(work);
  try {
    const fs::path fresh = work / kErrorTableName;
    engine::createTableFile(fresh, errorTableFields(), 0);
    keepFileModeOf(fresh, target);
    // Not in the middle of another run's write to the old table: that run
    // finds the table replaced at its next write and is refused it.
    FileFlock tableLock(target, O_RDONLY);
    fs::rename(fresh, target);
  } catch (...) {
    // Removes the unfinished work and passes the error on. If the failure came before the rename,
    // the old table is still in place.
    fs::remove_all(work, ec);
    throw;
  }
  fs::remove_all(work, ec);
  fsyncDirectory(dir);
  table.setTableName(target.filename().string());
  table.open();
}

}  // namespace

// Without a claim the directory is locked only during the re-creation; the lock is gone when this
// returns, though the table stays open.
void VytvorTabulkuChyb(engine::Table& table, engine::Session& session) { recreateErrorTable(table, session, nullptr); }

void VytvorTabulkuChyb(engine::Table& table, engine::Session& session, const ErrorTableClaim& claim) {
  recreateErrorTable(table, session, &claim);
}

namespace {

// Each way out posts the row exactly once, and the fields filled before it stay. At depth 3 with
// no stand group, Odd, Dil and Por are set and the message starts with porostniSkupina=NIL. A
// depth above 4 acts as 4.
void fillRow(PendingRow& row, const TOddeleni* compartment, int number, std::string_view message, int depth) {
  if (!compartment) {
    row.post(number, kNoCompartment, message);
    return;
  }
  row.values[kOdd] = engine::Value{std::int64_t{compartment->ODD()}};
  if (depth < 1) return row.post(number, {}, message);
  TDilecMN* dilMn = compartment->DilecMN();
  TDilec* dilec = dilMn ? dilMn->Dilec() : nullptr;
  if (!dilec) return row.post(number, kNoSubCompartment, message);
  row.label(kDil, "Dil", dilec->DIL(), kDilWidth);
  if (depth < 2) return row.post(number, {}, message);
  TPorost* porost = dilec->Porost();
  if (!porost) return row.post(number, kNoStand, message);
  row.label(kPor, "Por", porost->POR(), kPorWidth);
  if (depth < 3) return row.post(number, {}, message);
  TPorostniSkupina* skupina = porost->PorostniSkupina();
  if (!skupina) return row.post(number, kNoStandGroup, message);
  row.label(kSkup, "Skup", skupina->PSK(), kSkupWidth);
  if (depth < 4) return row.post(number, {}, message);
  TEtaz* etaz = skupina->Etaz();
  if (!etaz) return row.post(number, kNoLayer, message);
  row.label(kEtaz, "Etaz", etaz->ETAZ(), kEtazWidth);
  row.post(number, {}, message);
}

}  // namespace

std::vector<engine::Value> RadekChyby(const TOddeleni* compartment, int number, std::string_view message, int depth) {
  PendingRow row;
  fillRow(row, compartment, number, message, depth);
  // A member of a local is not moved implicitly on return; without std::move the vector would be
  // copied.
  return std::move(row.values);
}

void ZapisChybu(const TOddeleni* compartment, engine::Table& table, int number, std::string_view message,
                int depth) {
  // The row is built before append(), so an error while reading the plan leaves the table
  // untouched.
  const std::vector<engine::Value> values = RadekChyby(compartment, number, message, depth);
  table.append();
  try {
    for (int f = 0; f < kFieldCount; ++f) {
      if (!engine::isNull(values[static_cast<std::size_t>(f)])) table.setValue(f, values[static_cast<std::size_t>(f)]);
    }
    table.post();
  } catch (...) {
    // No half-filled row stays in the buffer for the next move to post.
    table.cancel();
    throw;
  }
}

void ZapisChyby(engine::Table& table, const std::vector<std::vector<engine::Value>>& rows) {
  if (!rows.empty()) table.appendRows(rows);
}

std::vector<ErrorRow> readErrorRows(engine::Table& table) {
  // Columns are looked up by name, so reading does not depend on their order.
  const int odd = table.fieldNo("Odd"), dil = table.fieldNo("Dil"), por = table.fieldNo("Por"),
            skup = table.fieldNo("Skup"), etaz = table.fieldNo("Etaz"), cis = table.fieldNo("CisKont"),
            pozn = table.fieldNo("Poznamka");
  std::vector<ErrorRow> rows;
  for (table.first(); !table.eof(); table.next()) {
    ErrorRow r;
    r.Odd = optionalInt(table, odd);
    r.Dil = optionalText(table, dil);
    r.Por = optionalText(table, por);
    r.Skup = optionalText(table, skup);
    r.Etaz = optionalText(table, etaz);
    r.CisKont = optionalInt(table, cis);
    // The message is the one text that is not optional in ErrorRow: null is read as empty, while
    // null labels stay unset.
    r.Poznamka = optionalText(table, pozn).value_or(std::string());
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<ErrorRow> readErrorTable(const fs::path& planDirectory) {
  auto file = engine::findTableFile(planDirectory, kErrorTableName);
  if (!file) return {};
  // A session of its own, declared before the table so that it outlives it.
  engine::Session session;
  engine::Table table(&session);
  table.setDatabaseName(planDirectory.string());
  table.setTableName(file->filename().string());
  table.setReadOnly(true);
  table.open();
  return readErrorRows(table);
}

}  // namespace lhp::checker
