// The import of tables 2 and 3 of an RSL.POM and of the interventions of tab_HS.
#include "seteditor/rsl_files.h"

#include <cstdint>
#include <exception>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "engine/table.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "seteditor/rsl_layout.h"
#include "seteditor/whole_file.h"
#include "sources/forest_unit.h"

namespace lhp::seteditor {

// The members are unique_ptr to the set types, and destroying one needs the complete type. These
// functions are therefore defined here, where the includes supply those types. A moved-from
// RslPomTables holds null pointers.
RslPomTables::RslPomTables() = default;
RslPomTables::~RslPomTables() = default;
RslPomTables::RslPomTables(RslPomTables&&) noexcept = default;
RslPomTables& RslPomTables::operator=(RslPomTables&&) noexcept = default;

namespace {

using namespace rsl;

// The lines of the file without their CR LF (a lone LF ends a line too; a
// CR elsewhere stays in its line, which then belongs to no table).
std::vector<std::string_view> splitLines(std::string_view bytes) {
  // The views point into the caller's bytes, which must outlive them. Empty input gives no lines,
  // and a final line end adds no empty line: "a\r\nb\r\n" gives "a" and "b".
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

// The cells of a cells line: the texts between its bars (the one before the
// first bar and the one after the last are not cells).
std::vector<std::string_view> cellsOf(std::string_view line) {
  std::vector<std::string_view> cells;
  // The first byte is skipped unchecked, so callers test it for a bar beforehand. On a line
  // holding just that bar the search finds nothing and the result is empty.
  std::size_t start = 1;  // past the opening bar
  while (true) {
    std::size_t bar = line.find(kBar, start);
    if (bar == std::string_view::npos) break;
    cells.push_back(line.substr(start, bar - start));
    start = bar + 1;
  }
  return cells;
}

std::string withoutBlanksUpper(std::string_view cell) {
  std::string out;
  // Works on cp1250 bytes, before any conversion to UTF-8: ASCII letters are raised, while
  // accented bytes pass through as they are.
  for (char c : cell)
    if (c != ' ') out += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

std::string digitsOnly(std::string_view cell) {
  std::string out;
  // Everything but digits is dropped, signs and letters too, so " 12a" gives "12" and a blank cell
  // gives an empty string.
  for (char c : cell)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

std::string withoutBlanks(std::string_view cell) {
  std::string out;
  for (char c : cell)
    if (c != ' ') out += c;
  return out;
}

void appendPart(std::string& list, const std::string& part) {
  // An empty part adds no comma. When one list of a row ends before the other, its blank
  // continuation cells therefore leave it unchanged.
  if (part.empty()) return;
  if (!list.empty()) list += ',';
  list += part;
}

// An empty line yields a zero byte, which equals no frame byte, so callers can compare the result
// without testing for emptiness.
char firstByte(std::string_view line) { return line.empty() ? '\0' : line.front(); }

// A forward-only cursor over the lines. Each table method starts where the previous step left the
// cursor, so the order in run() is part of the parsing: table 2 header, forest types, management
// sets, then table 3. Table 1 and the titles are passed over by skipTo.
class Parser {
 public:
  explicit Parser(std::string_view bytes) : lines_(splitLines(bytes)) {}

  RslPomTables run() {
    RslPomTables out;
    out.lesTypy = std::make_unique<TLesTypRslMN>();
    out.hospSoubory = std::make_unique<THospSoubRslMN>();
    out.drevinyKategorie = std::make_unique<TDrKtgRslMN>();
    // The whole line must match, byte for byte. This separator, unlike the top of table 2, has the
    // two header lines already behind it, so the cursor lands on the first row of data.
    if (!skipTo(Table2HeaderSeparator()))
      fail("V souboru RSL.POM chybí přehled hospodářských souborů (tabulka 2).");
    forestTypes(*out.lesTypy);
    managementSetRows(*out.hospSoubory);
    if (!skipTo(Table3Top())) fail("V souboru RSL.POM chybí tabulka dřevin a kategorií (tabulka 3).");
    speciesRows(*out.drevinyKategorie);
    return out;
  }

 private:
  [[noreturn]] static void fail(const std::string& message) { throw ERslPomError(message); }
  [[noreturn]] void damaged(const char* table) const {
    // The cursor must still stand on the offending line when this is called, since the message
    // takes its number from at_, counted from 1. A cursor past the end means the file was cut
    // short.
    if (at_ >= lines_.size()) fail(std::string("Soubor RSL.POM končí uprostřed ") + table + ".");
    fail("Soubor RSL.POM je poškozen: řádek " + std::to_string(at_ + 1) + " nepatří do " + table + ".");
  }
  bool more() const { return at_ < lines_.size(); }
  // Valid only while more() is true; the index is not checked.
  std::string_view line() const { return lines_[at_]; }
  // Moves past the line equal to the frame; false when there is none.
  bool skipTo(const std::string& frame) {
    while (more() && line() != frame) ++at_;
    if (!more()) return false;
    ++at_;
    return true;
  }

  void forestTypes(TLesTypRslMN& set) {
    int key = 0;
    // Forest-type rows have no separators between them, so the first line without an opening bar
    // ends them. It is left unconsumed for managementSetRows, and no rows at all is accepted.
    while (more() && firstByte(line()) == kBar) {
      const auto cells = cellsOf(line());
      auto* e = new TLesTypRsl();
      e->SetName(std::to_string(++key));
      // cells[0] is the blank first column
      for (std::size_t k = 0; k < e->SlLesTyp.size() && k + 1 < cells.size(); ++k)
        e->SlLesTyp[k] = Cp1250ToUtf8(withoutBlanksUpper(cells[k + 1]));
      set.SetNextElement(e);
      ++at_;
    }
  }

  void managementSetRows(THospSoubRslMN& set) {
    static const char* kTable = "přehledu hospodářských souborů";
    int key = 0;
    // Rows come in pairs, a separator and then a cells line, until the bottom frame. Frames are
    // recognised here by their first byte alone, so their length does not matter.
    while (true) {
      if (!more()) damaged(kTable);
      const char first = firstByte(line());
      if (first == kBottomLeft) {
        ++at_;
        return;
      }
      if (first != kLeftTee) damaged(kTable);
      // The cursor moves before the next check, so an error names the line after the separator.
      ++at_;
      if (!more() || firstByte(line()) != kBar) damaged(kTable);
      const auto cells = cellsOf(line());
      if (cells.empty()) damaged(kTable);
      auto* e = new THospSoubRsl();
      e->SetName(std::to_string(++key));
      // The writer pads this cell on both sides; "    12     " becomes 12.
      e->CisRad1 = DigitsToInt(digitsOnly(cells[0]));
      for (std::size_t k = 0; k < e->SlHospSoub.size() && k + 1 < cells.size(); ++k)
        e->SlHospSoub[k] = digitsOnly(cells[k + 1]);
      set.SetNextElement(e);
      ++at_;
    }
  }

  void speciesRows(TDrKtgRslMN& set) {
    static const char* kTable = "tabulky dřevin a kategorií";
    // The row that continuation lines add to. Separators do not reset it, so a line with a blank
    // number extends the last numbered row even after a separator.
    TDrKtgRsl* current = nullptr;
    int key = 0;
    while (true) {
      if (!more()) damaged(kTable);
      const char first = firstByte(line());
      // The cursor stays on the bottom frame, as nothing is read after table 3.
      if (first == kBottomLeft) return;
      if (first == kLeftTee) {
        ++at_;
        continue;
      }
      if (first != kBar) damaged(kTable);
      const auto cells = cellsOf(line());
      // Number, categories and species are required; further cells are ignored.
      if (cells.size() < 3) damaged(kTable);
      const std::string number = withoutBlanksUpper(cells[0]);
      // The length is checked before the text is converted to a number or a row is created.
      if (number.size() > kMaxRowNumber)
        fail("Soubor RSL.POM je poškozen: na řádku " + std::to_string(at_ + 1) + " je číslo řádku delší než " +
             std::to_string(kMaxRowNumber) + " znaků.");
      if (!number.empty()) {
        current = new TDrKtgRsl();
        current->SetName(std::to_string(++key));
        current->CisRadku = DigitsToInt(number);
        set.SetNextElement(current);
      } else if (!current) {
        fail("Soubor RSL.POM je poškozen: řádek " + std::to_string(at_ + 1) +
             " pokračuje řádek tabulky dřevin a kategorií, který nezačal.");
      }
      // The writer splits a list only at a comma, which it drops.
      appendPart(current->Ktg_ZvlSt, Cp1250ToUtf8(withoutBlanks(cells[1])));
      // Both lists grow line by line: species parts "SM,BO" and "BK" on two lines give "SM,BO,BK".
      // Blanks inside the parts go as well as the padding.
      appendPart(current->ZkrDrev, Cp1250ToUtf8(withoutBlanks(cells[2])));
      ++at_;
    }
  }

  // Views into the bytes given to the constructor, so a Parser must not outlive them.
  std::vector<std::string_view> lines_;
  std::size_t at_ = 0;
};

std::int32_t integer(engine::Table& t, std::string_view field) {
  // Null reads as 0. Where null needs another default, the caller tests isNull itself.
  return t.isNull(field) ? 0 : static_cast<std::int32_t>(t.asInteger(field));
}

// Opens a table for one pass when it is closed, and closes it again after.
class Pass {
 public:
  // The open state is noted before opening, so a table that was already open stays open
  // afterwards. Its record position is not restored.
  explicit Pass(engine::Table& t) : t_(t), opened_(!t.active()) {
    if (opened_) t_.open();
    t_.first();
  }
  ~Pass() {
    // Being in the destructor, this also closes the table when reading a record throws.
    if (opened_) t_.close();
  }
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

 private:
  engine::Table& t_;
  bool opened_;
};

// The target's rows replaced by those of the fresh set; the target stays the
// same object, so that what holds it (grids, file bindings) keeps it.
template <class Set>
void takeRows(TCiselGremo& gremo, Set* (TCiselGremo::*get)() const, void (TCiselGremo::*set)(Set*),
              std::unique_ptr<Set> fresh) {
  Set* target = (gremo.*get)();
  if (!target) {
    (gremo.*set)(fresh.release());
    return;
  }
  // Pointers to the old rows must not be used after this, so anything to be carried over has to be
  // copied beforehand.
  target->FreeAll();
  // Index 0 is taken each time because removal shortens the fresh set. Each row is detached before
  // the target receives it, so the two sets never hold it together.
  while (fresh->Count() > 0) {
    TElement* e = fresh->GetElement(0);
    fresh->SetElementToRemove(e);
    target->SetNextElement(e);
  }
}

std::string readWhole(const std::string& path) {
  // Binary mode keeps the CR LF and the cp1250 bytes as they are. An empty file gives an empty
  // string, which the parser then rejects for having no table 2.
  std::ifstream in(path, std::ios::binary);
  if (!in) throw ERslPomError("Soubor " + path + " nelze otevřít.");
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) throw ERslPomError("Soubor " + path + " nelze přečíst.");
  return s.str();
}

constexpr const char* kUnchanged = " Definice hospodářských souborů zůstaly beze změny.";

}  // namespace

RslPomTables ParseRslPom(std::string_view bytes) { return Parser(bytes).run(); }

std::unique_ptr<TCisHsMN> ZasahyZTabHS(engine::Table& t, const TCisHsMN* previous) {
  // Earlier interventions by CISLO_HS; emplace keeps the first of duplicate numbers. The map
  // borrows the rows, so previous must stay unchanged until this function returns.
  std::map<std::int32_t, const TCisHs*> kept;
  if (previous)
    for (int i = 0; i < previous->Count(); ++i)
      if (auto* hs = As<TCisHs>(previous->GetElement(i))) kept.emplace(hs->CISLO_HS, hs);
  auto out = std::make_unique<TCisHsMN>();
  Pass pass(t);
  const char* mzd = t.hasField("POD_MEL_DR") ? "POD_MEL_DR" : "MZD";
  // Optional columns are looked up once, before the loop, and a missing one is never read.
  const bool hasMzd = t.hasField(mzd), hasHospZp = t.hasField("HOSP_ZP"), hasPocProb = t.hasField("POC_PROB");
  for (; !t.eof(); t.next()) {
    auto* e = new TCisHs();
    e->CISLO_HS = integer(t, "CISLO_HS");
    e->NAZEV_HS = t.asString("NAZEV_HS");
    e->OBMYTI = integer(t, "OBMYTI");
    e->OBN_DOBA = integer(t, "OBN_DOBA");
    e->MZD = hasMzd ? integer(t, mzd) : 0;
    e->POC_PROR = integer(t, "POC_PROR");
    e->POC_MYTKLID = integer(t, "POC_MYTKLID");
    e->ODVOZ_TEZ = t.asString("ODVOZ_TEZ");
    // For a number already known, HOSP_ZP and POC_PROB come from the earlier row, even when the
    // table has these columns.
    if (auto it = kept.find(e->CISLO_HS); it != kept.end()) {
      e->HOSP_ZP = it->second->HOSP_ZP;
      e->POC_PROB = it->second->POC_PROB;
    } else {
      e->HOSP_ZP = hasHospZp && !t.isNull("HOSP_ZP") ? integer(t, "HOSP_ZP") : 2;
      // POC_PROR must be set before this line: without a usable POC_PROB, a POC_PROR of 10 gives
      // 25.
      e->POC_PROB = hasPocProb && !t.isNull("POC_PROB") ? integer(t, "POC_PROB") : e->POC_PROR + 15;
    }
    e->SetName(std::to_string(e->CISLO_HS));
    out->SetNextElement(e);
  }
  return out;
}

bool NactiRslPom(TCiselGremo& gremo, const std::string& directory, engine::Table& tabHs) {
  RslPomTables tables;
  std::unique_ptr<TCisHsMN> zasahy;
  try {
    // Everything that can fail on bad input is built aside first. If the file or the table throws,
    // gremo still has its old rows, as the message says.
    tables = ParseRslPom(readWhole(EntryInDirectory(directory, kRslPomFile).string()));
    zasahy = ZasahyZTabHS(tabHs, gremo.CisHsMN());
  } catch (const std::exception& e) {
    ShowMessage(e.what() + std::string(kUnchanged));
    return false;
  }
  // RSL.POM has no column of the supporting species: a row of a number
  // already known keeps them, so that importing the file the save wrote
  // gives back the rows it was written from.
  if (const TDrKtgRslMN* previous = gremo.DrKtgRslMN(); previous && tables.drevinyKategorie) {
    // The texts are copied, not referenced, because takeRows later empties the set they come from.
    std::map<std::int32_t, std::string> podpur;
    for (int i = 0; i < previous->Count(); ++i)
      if (auto* row = As<TDrKtgRsl>(previous->GetElement(i))) podpur.emplace(row->CisRadku, row->DrevPodpur);
    for (int i = 0; i < tables.drevinyKategorie->Count(); ++i)
      if (auto* row = As<TDrKtgRsl>(tables.drevinyKategorie->GetElement(i)))
        if (auto it = podpur.find(row->CisRadku); it != podpur.end()) row->DrevPodpur = it->second;
  }
  // Replacement starts only here, after both sources were read and the supporting species carried
  // over.
  takeRows(gremo, &TCiselGremo::LesTypRslMN, &TCiselGremo::SetLesTypRslMN, std::move(tables.lesTypy));
  takeRows(gremo, &TCiselGremo::HospSoubRslMN, &TCiselGremo::SetHospSoubRslMN, std::move(tables.hospSoubory));
  takeRows(gremo, &TCiselGremo::DrKtgRslMN, &TCiselGremo::SetDrKtgRslMN, std::move(tables.drevinyKategorie));
  takeRows(gremo, &TCiselGremo::CisHsMN, &TCiselGremo::SetCisHsMN, std::move(zasahy));
  return true;
}

bool NactiRslPomDoGridu(sources::TLesniCelek& unit, const std::function<void()>& rebindGrids) {
  TCiselGremo* gremo = CiselGremoOf(&unit);
  sources::TOvr98* form = nullptr;
  try {
    // Getting the form may throw; that is reported like a failed import and nothing is changed.
    form = unit.Ovr98();
  } catch (const std::exception& e) {
    ShowMessage(e.what() + std::string(kUnchanged));
    return false;
  }
  if (!gremo || !form) {
    ShowMessage(std::string("Lesní celek nemá data ve formátu Morvik98.") + kUnchanged);
    return false;
  }
  if (!NactiRslPom(*gremo, unit.RSLNazev(), form->TB_HS)) return false;
  // Runs only after a successful import, once the new rows are in place; an empty function is
  // allowed.
  if (rebindGrids) rebindGrids();
  return true;
}

}  // namespace lhp::seteditor
