#pragma once
// RSL.POM and RSL.TXT: the management-set definitions of a plan as three
// text tables (interventions by age, the overview of the management sets,
// the species and categories of each overview row), box-drawn in RSL.POM
// and tab-separated in RSL.TXT, both in the plan's management-set
// directory; and the import of tables 2 and 3 of an RSL.POM back into the
// definition sets, with the interventions rebuilt from tab_HS. The layout
// is described in rsl_pom_writer.cpp.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/exceptions.h"

namespace lhp {
class TCiselGremo;
class TCisHsMN;
class TDrKtgRslMN;
class THospSoubRslMN;
class TLesTypRslMN;
namespace engine {
class Table;
}
namespace sources {
class TLesniCelek;
}
}  // namespace lhp

namespace lhp::seteditor {

inline constexpr const char* kRslPomFile = "RSL.POM";
inline constexpr const char* kRslTxtFile = "RSL.TXT";
inline constexpr const char* kRslPomKept = " RSL.POM ponechán původní.";
inline constexpr const char* kRslTxtKept = " RSL.TXT ponechán původní.";

// The file contents: cp1250 bytes, lines ended by CR LF. A container
// without a set writes that table without rows.
std::string RslPomBytes(const TCiselGremo& gremo);
std::string RslTxtBytes(const TCiselGremo& gremo);

// Write directory/RSL.POM (RSL.TXT): a new file beside the old one renamed
// over it, so that a failure at any point, or a kill, leaves the old file
// as it was; then the failure shows " RSL.POM ponechán původní." (" RSL.TXT
// ...") and the answer is false. An existing file of the name in another
// letter case is the one replaced.
bool UlozRslPom(const TCiselGremo& gremo, const std::string& directory);
bool UlozRslTxt(const TCiselGremo& gremo, const std::string& directory);
// The same for the forest unit's code-list container.
bool UlozRslPom(sources::TLesniCelek& unit, const std::string& directory);
bool UlozRslTxt(sources::TLesniCelek& unit, const std::string& directory);

// An RSL.POM that cannot be imported: a damaged, cut or foreign file.
class ERslPomError : public Exception {
 public:
  using Exception::Exception;
};

// Tables 2 and 3 of an RSL.POM, read into fresh sets.
struct RslPomTables {
  RslPomTables();
  ~RslPomTables();
  RslPomTables(RslPomTables&&) noexcept;
  RslPomTables& operator=(RslPomTables&&) noexcept;
  std::unique_ptr<TLesTypRslMN> lesTypy;
  std::unique_ptr<THospSoubRslMN> hospSoubory;
  std::unique_ptr<TDrKtgRslMN> drevinyKategorie;
};

// Parses the bytes line by line, each line classified by its first byte;
// ERslPomError (in Czech, naming the line) when the file is not a whole
// RSL.POM. Forest types are upper-cased; a category or species list that
// the writer split over continuation lines is joined again at its comma.
RslPomTables ParseRslPom(std::string_view bytes);

// The interventions of the rows of tab_HS in table order. HOSP_ZP and
// POC_PROB, which tab_HS does not keep, come from the intervention of the
// same CISLO_HS in `previous`; without one from the table's own column
// when it has one, else 2 and POC_PROR + 15. The table is opened for the
// pass when closed and closed again after.
std::unique_ptr<TCisHsMN> ZasahyZTabHS(engine::Table& tabHs, const TCisHsMN* previous);

// The import: directory/RSL.POM of the unit's management-set directory
// (RSLNazev) read whole and parsed, the interventions rebuilt from tab_HS
// of the unit's 1998 data form (made when missing); only when all of it
// succeeded do the forest types, the management-set rows, the species rows
// and the interventions of the container take the new rows (the sets stay
// the same objects), and rebindGrids is called. A failure shows why, leaves
// every set as it was and answers false. The special conditions are never
// touched.
bool NactiRslPomDoGridu(sources::TLesniCelek& unit, const std::function<void()>& rebindGrids = {});
// The same over a directory and a tab_HS table (the unit-less core).
bool NactiRslPom(TCiselGremo& gremo, const std::string& directory, engine::Table& tabHs);

}  // namespace lhp::seteditor
