// The writers of RSL.POM and RSL.TXT.
//
// Both files are cp1250 text, every line ended by CR LF, no end-of-file
// mark; the fixed texts are ASCII. Widths count bytes of cp1250 (values are
// converted before they are padded); a value longer than its column is
// written whole and pushes the rest of its line to the right.
//
// Frame bytes of RSL.POM (the single-line box drawing of the DOS pages):
//   B3 vertical bar, the column separator   C4 horizontal line
//   DA top-left corner    BF top-right corner    C2 top tee     C1 bottom tee
//   C3 left tee           B4 right tee           C5 cross
//   C0 bottom-left corner D9 bottom-right corner
// A cells line is B3, then each cell followed by B3; n*C4 is n line bytes.
//
// Table 1, interventions by age (TCisHsMN), every frame and cells line 225 bytes:
//   11 blanks "Pestebni a tezebni zasahy na jednotlivych hospodarskych souborech"; an empty line
//   top      DA 5*C4 C2 7*C4 [C2 9*C4]x21 BF
//   cells    "hosp." " forma " and the 21 decade cells "    1    " .. "   21    "
//   cells    "soub." "hosp.zp" and 42 cells of 4 blanks
//   per set  C3 5*C4 C5 7*C4 [C5 4*C4]x42 B4, then B3 CISLO_HS right in 5 B3 HOSP_ZP
//            right in 4 and 3 blanks, then for j = 1..42 B3 and the intervention code
//            at age 5j - 2 right in 4 (ages 3, 8 .. 208: two per decade), B3
//   bottom   C0 5*C4 C1 7*C4 [C1 4*C4]x42 D9; an empty line
// Table 2, overview of the management sets, every line but the title 118 bytes:
//   28 blanks "Prehled hospodarskych souboru"
//   top      DA 11*C4 C2 9*C4 C2 19*C4 C2 19*C4 C2 19*C4 C2 14*C4 C2 9*C4 C2 9*C4 BF
//   cells    the site series and, below them, their forest-type groups
//   head sep C3 11*C4 C5, the 2/4/4/4/3/2/2 sub-columns of the seven series as 4*C4
//            joined by C2, the series joined by C5, B4
//   per forest-type row (TLesTypRslMN), no separators: B3 11 blanks [B3 SlLesTyp<k> right in 4]x21 B3
//   per management-set row (THospSoubRslMN): C3 11*C4 [C5 4*C4]x21 B4, then
//            B3 CisRad1 right in 6 and 5 blanks [B3 SlHospSoub<k> right in 4]x21 B3
//   bottom   C0 11*C4 [C1 4*C4]x21 D9; an empty line
// Table 3, species and categories per overview row (TDrKtgRslMN), 169 bytes:
//   7 blanks "Dreviny  a  kategorie  pro jednotlive kolonky  prehledu hosp. souboru"
//   top      DA 2*C4 C2 29*C4 C2 134*C4 BF (no header row)
//   per row  lines B3 CisRadku right in 2 (2 blanks on continuation lines) B3
//            categories right in 29 B3 species left in 134 B3, until Ktg_ZvlSt and
//            ZkrDrev are used up; between rows C3 2*C4 C5 29*C4 C5 134*C4 B4
//   bottom   C0 2*C4 C1 29*C4 C1 134*C4 D9, the last line of the file
// A category list of 30 bytes or more continues on the next line after its
// last comma at or before byte 29, the comma dropped; a species list of 135
// or more after its last comma at or before byte 134. A list with no comma
// that early continues after its first comma (its line overflows), and one
// with no comma at all stays whole: a list is never cut inside an item, so
// that the import joins the parts again at their commas.
//
// RSL.TXT carries the same lines with TAB for every B3 of a cells line (so
// every row begins with a TAB and ends with TAB CR LF); of the frame lines
// the row separators of tables 1 and 3 are left out and every other one
// (tops, the header separator of table 2, the separators before its
// management-set rows, the bottoms) is an empty line.
//
// Not written, so an import cannot bring them back: the supporting species
// (DrevPodpur), the special conditions, and of the interventions all but
// CISLO_HS, HOSP_ZP and the age codes (the import takes the interventions
// from tab_HS).
#include "seteditor/rsl_files.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "base/codepage.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "seteditor/rsl_layout.h"
#include "seteditor/whole_file.h"
#include "sources/forest_unit.h"

namespace lhp::seteditor {

namespace {

using namespace rsl;

// One line of the tables: a plain text, a frame line (its role decides
// what RSL.TXT makes of it) or a cells line.
struct Line {
  enum class Kind { Text, Frame, Cells };
  Kind kind = Kind::Text;
  FrameRole role = FrameRole::Top1;
  std::string text;                // Text and Frame: the bytes
  std::vector<std::string> cells;  // Cells
};

class Lines {
 public:
  void text(std::string t) { lines_.push_back({Line::Kind::Text, FrameRole::Top1, std::move(t), {}}); }
  void frame(FrameRole role, std::string bytes) { lines_.push_back({Line::Kind::Frame, role, std::move(bytes), {}}); }
  void cells(std::vector<std::string> c) { lines_.push_back({Line::Kind::Cells, FrameRole::Top1, {}, std::move(c)}); }
  const std::vector<Line>& all() const { return lines_; }

 private:
  std::vector<Line> lines_;
};

std::string cp(std::string_view utf8) { return Utf8ToCp1250(utf8); }

template <class Set, class Element, class F>
void forEach(const Set* set, F f) {
  if (!set) return;
  for (int i = 0; i < set->Count(); ++i)
    if (auto* e = As<Element>(set->GetElement(i))) f(*e);
}

// Splits a list of at least `limit` bytes for one line: at its last comma
// at or before byte `limit - 1`, else at its first comma, the comma dropped;
// a list without a comma is one part.
std::string takePart(std::string& rest, std::size_t limit, bool& done) {
  if (rest.size() < limit) {
    done = true;
    return std::exchange(rest, std::string());
  }
  done = false;
  std::size_t at = rest.rfind(',', limit - 2);  // the comma's byte position is at most limit - 1
  if (at == std::string::npos) at = rest.find(',');
  if (at == std::string::npos) {
    done = true;
    return std::exchange(rest, std::string());
  }
  std::string part = rest.substr(0, at);
  rest.erase(0, at + 1);
  return part;
}

void table1(Lines& out, const TCisHsMN* sets) {
  out.text(std::string(11, ' ') + "Pestebni a tezebni zasahy na jednotlivych hospodarskych souborech");
  out.text("");
  out.frame(FrameRole::Top1, Table1Top());
  std::vector<std::string> head = {"hosp.", " forma "};
  for (const char* c : kDecadeCells) head.emplace_back(c);
  out.cells(head);
  std::vector<std::string> head2 = {"soub.", "hosp.zp"};
  head2.insert(head2.end(), kAgeColumns, "    ");
  out.cells(head2);
  forEach<TCisHsMN, TCisHs>(sets, [&](const TCisHs& hs) {
    out.frame(FrameRole::Sep1, Table1Separator());
    std::vector<std::string> row = {PadLeftBytes(std::to_string(hs.CISLO_HS), 5),
                                    PadLeftBytes(std::to_string(hs.HOSP_ZP), 4) + "   "};
    for (int j = 1; j <= kAgeColumns; ++j) row.push_back(PadLeftBytes(cp(KodZasahuDleVeku(hs, 5 * j - 2)), 4));
    out.cells(std::move(row));
  });
  out.frame(FrameRole::Bottom1, Table1Bottom());
  out.text("");
}

void table2(Lines& out, const TLesTypRslMN* types, const THospSoubRslMN* rows) {
  out.text(std::string(28, ' ') + "Prehled hospodarskych souboru");
  out.frame(FrameRole::Top2, Table2Top());
  out.cells({kSeriesCells.begin(), kSeriesCells.end()});
  out.cells({kGroupCells.begin(), kGroupCells.end()});
  out.frame(FrameRole::HeadSep2, Table2HeaderSeparator());
  forEach<TLesTypRslMN, TLesTypRsl>(types, [&](const TLesTypRsl& t) {
    std::vector<std::string> row = {std::string(11, ' ')};
    for (const std::string& v : t.SlLesTyp) row.push_back(PadLeftBytes(cp(v), 4));
    out.cells(std::move(row));
  });
  forEach<THospSoubRslMN, THospSoubRsl>(rows, [&](const THospSoubRsl& r) {
    out.frame(FrameRole::Sep2, Table2Separator());
    std::vector<std::string> row = {PadLeftBytes(std::to_string(r.CisRad1), 6) + "     "};
    for (const std::string& v : r.SlHospSoub) row.push_back(PadLeftBytes(cp(v), 4));
    out.cells(std::move(row));
  });
  out.frame(FrameRole::Bottom2, Table2Bottom());
  out.text("");
}

void table3(Lines& out, const TDrKtgRslMN* rows) {
  out.text(std::string(7, ' ') + "Dreviny  a  kategorie  pro jednotlive kolonky  prehledu hosp. souboru");
  out.frame(FrameRole::Top3, Table3Top());
  const int n = rows ? rows->Count() : 0;
  int i = 0;
  forEach<TDrKtgRslMN, TDrKtgRsl>(rows, [&](const TDrKtgRsl& r) {
    std::string k = cp(r.Ktg_ZvlSt), d = cp(r.ZkrDrev);
    bool first = true, kDone = false, dDone = false;
    do {
      const std::string kPart = takePart(k, kCategoryLimit, kDone);
      const std::string dPart = takePart(d, kSpeciesLimit, dDone);
      out.cells({first ? PadLeftBytes(std::to_string(r.CisRadku), 2) : std::string(2, ' '), PadLeftBytes(kPart, 29),
                 PadRightBytes(dPart, 134)});
      first = false;
    } while (!(kDone && dDone));
    if (++i < n) out.frame(FrameRole::Sep3, Table3Separator());
  });
  out.frame(FrameRole::Bottom3, Table3Bottom());
}

Lines allLines(const TCiselGremo& gremo) {
  Lines out;
  table1(out, gremo.CisHsMN());
  table2(out, gremo.LesTypRslMN(), gremo.HospSoubRslMN());
  table3(out, gremo.DrKtgRslMN());
  return out;
}

void endLine(std::string& out) { out += "\r\n"; }

bool save(const std::string& bytes, const std::string& directory, const char* file, const char* kept) {
  try {
    WriteFileWhole(EntryInDirectory(directory, file), bytes);
    return true;
  } catch (const std::exception&) {
    ShowMessage(kept);
    return false;
  }
}

}  // namespace

std::string RslPomBytes(const TCiselGremo& gremo) {
  std::string out;
  const Lines lines = allLines(gremo);
  for (const Line& l : lines.all()) {
    if (l.kind == Line::Kind::Cells) {
      out += kBar;
      for (const std::string& c : l.cells) {
        out += c;
        out += kBar;
      }
    } else {
      out += l.text;
    }
    endLine(out);
  }
  return out;
}

std::string RslTxtBytes(const TCiselGremo& gremo) {
  std::string out;
  const Lines lines = allLines(gremo);
  for (const Line& l : lines.all()) {
    switch (l.kind) {
      case Line::Kind::Cells:
        out += '\t';
        for (const std::string& c : l.cells) {
          out += c;
          out += '\t';
        }
        break;
      case Line::Kind::Frame:
        if (l.role == FrameRole::Sep1 || l.role == FrameRole::Sep3) continue;
        break;  // an empty line
      case Line::Kind::Text:
        out += l.text;
        break;
    }
    endLine(out);
  }
  return out;
}

bool UlozRslPom(const TCiselGremo& gremo, const std::string& directory) {
  return save(RslPomBytes(gremo), directory, kRslPomFile, kRslPomKept);
}

bool UlozRslTxt(const TCiselGremo& gremo, const std::string& directory) {
  return save(RslTxtBytes(gremo), directory, kRslTxtFile, kRslTxtKept);
}

bool UlozRslPom(sources::TLesniCelek& unit, const std::string& directory) {
  TCiselGremo* gremo = CiselGremoOf(&unit);
  if (!gremo) {
    ShowMessage(kRslPomKept);
    return false;
  }
  return UlozRslPom(*gremo, directory);
}

bool UlozRslTxt(sources::TLesniCelek& unit, const std::string& directory) {
  TCiselGremo* gremo = CiselGremoOf(&unit);
  if (!gremo) {
    ShowMessage(kRslTxtKept);
    return false;
  }
  return UlozRslTxt(*gremo, directory);
}

}  // namespace lhp::seteditor
