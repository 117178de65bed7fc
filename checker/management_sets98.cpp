// Management-set definitions read from the 1998 management-set tables.
#include "checker/management_sets98.h"

#include <array>
#include <memory>
#include <vector>

#include "base/string_helpers.h"
#include "engine/engine_error.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/management/code_list_container.h"
#include "forest/management/management_sets.h"
#include "framework/core/ui_services.h"
#include "sources/ovr98.h"

namespace lhp::checker {

namespace {

// Opens a component for one pass when it is not open; closes it again after.
class Pass {
 public:
  // Whether the table was open is recorded before open() changes the answer. A table that was
  // already open is only rewound; its earlier position is not restored after the pass.
  explicit Pass(engine::Table& t) : t_(t), opened_(!t.active()) {
    if (opened_) t_.open();
    t_.first();
  }
  ~Pass() {
    // Also runs when a read throws, so a table opened for the pass does not stay open after an
    // error.
    if (opened_) t_.close();
  }
  // A copy would close the same table a second time.
  Pass(const Pass&) = delete;
  Pass& operator=(const Pass&) = delete;

 private:
  engine::Table& t_;
  bool opened_;
};

std::string text(engine::Table& t, std::string_view field) { return t.asString(field); }
// A null field reads as 0 and cannot be told from a stored 0 afterwards.
std::int32_t integer(engine::Table& t, std::string_view field) {
  return t.isNull(field) ? 0 : static_cast<std::int32_t>(t.asInteger(field));
}

// Keeps empty items and gives at least one: "3B$$4B" becomes "3B", "", "4B", and an empty text
// becomes one empty item. RozvinSeznamy relies on this for a definition without species.
std::vector<std::string> splitAt(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t hit = s.find(sep, start);
    out.push_back(s.substr(start, hit == std::string::npos ? std::string::npos : hit - start));
    if (hit == std::string::npos) return out;
    start = hit + 1;
  }
}

// Rows go into the set as they are read, so after an error midway the ones before it remain there,
// unlike in readThinningRules.
void readOrgUr(engine::Table& t, TOrgUrMN& set) {
  Pass pass(t);
  for (; !t.eof(); t.next()) {
    auto* e = new TOrgUr();
    e->Kod = text(t, "KOD");
    e->Popis = text(t, "POPIS");
    e->SetName(e->Kod + " - " + e->Popis);
    set.SetNextElement(e);
  }
}

// The position is the index into ProcTV: Proc06_10 fills ProcTV[0] and Proc96_100 fills
// ProcTV[18]. Reordering the names would assign the values to other age bands.
constexpr std::array<const char*, kProbirkaClasses> kOldThinningColumns = {
    "Proc06_10", "Proc11_15", "Proc16_20", "Proc21_25", "Proc26_30", "Proc31_35", "Proc36_40",
    "Proc41_45", "Proc46_50", "Proc51_55", "Proc56_60", "Proc61_65", "Proc66_70", "Proc71_75",
    "Proc76_80", "Proc81_85", "Proc86_90", "Proc91_95", "Proc96_100"};

// The thinning rules, the column layout chosen from the table's columns.
// All rows or none: a table that fits neither layout, or fails on a row, is
// reported and gives no rules.
void readThinningRules(engine::Table& t, TProbirkaRslMN& set) {
  // Collects the rules outside the set until the last row is read; after an error they are freed
  // here and the set is unchanged.
  std::vector<std::unique_ptr<TProbirkaRsl>> rules;
  try {
    // Inside the try block, so that a table that cannot be opened is reported like a bad row.
    Pass pass(t);
    // ProcTV1.. (a table may stop before ProcTV16: the classes after its last
    // column are 0), or all nineteen age-band columns of the older layout.
    const bool newLayout = t.hasField("ProcTV1");
    // ProcTV1 alone decides for the newer layout. The older one needs each of its columns, since
    // the loop further down reads them without asking again.
    bool oldLayout = !newLayout;
    for (const char* c : kOldThinningColumns) oldLayout = oldLayout && t.hasField(c);
    if (!newLayout && !oldLayout)
      throw engine::EngineError("tabulka nemá sloupce ProcTV1.. ani Proc06_10 až Proc96_100", t.tableName());
    for (; !t.eof(); t.next()) {
      auto rule = std::make_unique<TProbirkaRsl>();
      rule->Drevina = text(t, "DREVINA");
      rule->Podminka = text(t, "PODMINKA");
      if (newLayout) {
        for (int k = 0; k < 16; ++k) {
          const std::string column = "ProcTV" + std::to_string(k + 1);
          // A class without a column keeps the value it was constructed with, as do the classes
          // after the sixteenth, which this layout never fills.
          if (t.hasField(column)) rule->ProcTV[static_cast<std::size_t>(k)] = integer(t, column);
        }
      } else {
        for (std::size_t k = 0; k < kOldThinningColumns.size(); ++k) rule->ProcTV[k] = integer(t, kOldThinningColumns[k]);
      }
      rules.push_back(std::move(rule));
    }
  } catch (const std::exception& e) {
    // The error ends here: the user sees the message and the caller carries on without thinning
    // rules.
    ShowMessage(std::string("Pravidla probírek (Probir.DB) nelze načíst: ") + e.what());
    return;
  }
  for (auto& r : rules) {
    // From here on the set holds the rule, so the unique_ptr has to let go of it.
    TProbirkaRsl* rule = r.release();
    rule->SetName(rule->Drevina);
    set.SetNextElement(rule);
  }
}

}  // namespace

std::string NahradMezery(std::string_view text, std::string_view separator) {
  const std::string trimmed = TrimBlanks(text);
  std::string out;
  bool inBlanks = false;
  for (char c : trimmed) {
    // Only the space character counts inside the text; a tab would be copied as it is. The
    // trimming beforehand keeps separators off both ends.
    if (c == ' ') {
      if (!inBlanks) out += separator;
      inBlanks = true;
    } else {
      out += c;
      inBlanks = false;
    }
  }
  return out;
}

std::string NahradZnak(std::string_view what, std::string_view text, std::string_view with) {
  // An empty search text would be found at the same position again and again, and the loop would
  // not end.
  if (what.empty()) return std::string(text);
  std::string out;
  std::size_t pos = 0;
  while (true) {
    std::size_t hit = text.find(what, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(with);
    // Continues behind the match in the source text, so the inserted text is not searched and may
    // contain `what` itself.
    pos = hit + what.size();
  }
  out.append(text.substr(pos));
  return out;
}

// Blanks are replaced before commas, so a comma followed by a blank leaves two separators: "3B, 4B
// X" becomes "3B,$4B$X", then "3B$$4B$X", and finally "3B$$4B". RozvinSeznamy skips the empty
// item.
std::string forestTypeList(std::string_view lt) {
  std::string list = NahradZnak(",", NahradMezery(lt, "$"), "$");
  if (list.size() > 1 && list.size() >= 2 && list.compare(list.size() - 2, 2, "$X") == 0) list.resize(list.size() - 2);
  return list;
}

void RozvinSeznamy(TMZDHospSoubMN& set) {
  // Counts down from the size at the start, so the definitions added on the way are not expanded
  // again and freeing one does not shift those still to be visited. A definition with species
  // "SM$BK" and types "3B$4B" is replaced by four.
  for (int i = set.Count() - 1; i >= 0; --i) {
    auto* source = As<TMZDHospSoub>(set.GetElement(i));
    if (!source) continue;
    std::vector<std::string> types;
    for (auto& t : splitAt(source->LT_SLT, '$'))
      if (!t.empty()) types.push_back(t);
    // "3B,,4B" names two forest types; only a list with none at all stands for every type.
    if (types.empty()) types.push_back(std::string());
    const std::string name = source->Name();
    for (const auto& species : splitAt(source->DR_ZKR, '$')) {
      for (const auto& type : types) {
        auto* e = new TMZDHospSoub();
        e->CISLO_HS = source->CISLO_HS;
        e->MZD = source->MZD;
        e->DR_ZKR = species;
        e->LT_SLT = type;
        e->SetName(name + "_" + species + "_" + type);
        set.SetNextElement(e);
      }
    }
    // Comes last, because the loops above still read the numbers from source.
    set.FreeElement(source);
  }
}

// Must run after the definition files are loaded, because foresters and code list are read only
// into empty containers. Run it once per container: a second run would add the soil-improving
// definitions again and lengthen the names of the existing ones. Apart from level 3 and the
// thinning rules, a table error is passed on to the caller.
void NactiTabulkyHS98(TCiselGremo& gremo, sources::TOvr98& form) {
  // Foresters, when the definition files gave none.
  if (TOLHMN* olh = gremo.OLHMN(); olh && olh->Count() == 0) {
    engine::Table& t = form.TB_OLH;
    Pass pass(t);
    // Column names differ between data sets, so the name is chosen once from the columns present,
    // before the rows are read.
    const char* lic = t.hasField("CIS_LIC") ? "CIS_LIC" : "OLH_LIC";
    for (; !t.eof(); t.next()) {
      auto* e = new TOLH();
      e->KOD = text(t, "KOD");
      e->JMENO = text(t, t.hasField("POPIS") ? "POPIS" : "JMENO");
      e->CIS_LIC = text(t, lic);
      e->SetName(e->KOD);
      olh->SetNextElement(e);
    }
  }

  // The management-set code list, when the definition files gave none.
  if (!gremo.CisHsMN()) gremo.SetCisHsMN(new TCisHsMN());
  if (TCisHsMN* hs = gremo.CisHsMN(); hs->Count() == 0) {
    engine::Table& t = form.TB_HS;
    Pass pass(t);
    for (; !t.eof(); t.next()) {
      auto* e = new TCisHs();
      e->CISLO_HS = integer(t, "Cislo_HS");
      e->NAZEV_HS = text(t, "NAZEV_HS");
      e->OBMYTI = integer(t, "OBMYTI");
      e->OBN_DOBA = integer(t, "OBN_DOBA");
      e->MZD = integer(t, t.hasField("POD_MEL_DR") ? "POD_MEL_DR" : "MZD");
      e->ODVOZ_TEZ = text(t, "ODVOZ_TEZ");
      e->SetName(std::to_string(e->CISLO_HS));
      hs->SetNextElement(e);
    }
  }

  // The soil-improving species definitions, expanded per species and forest type.
  if (TMZDHospSoubMN* mzd = gremo.MZDHospSoubMN()) {
    {
      engine::Table& t = form.TB_MEL_DREV;
      Pass pass(t);
      for (; !t.eof(); t.next()) {
        auto* e = new TMZDHospSoub();
        e->CISLO_HS = integer(t, "Cislo_HS");
        e->MZD = integer(t, "MZD");
        std::string species = text(t, "MEL_DR1");
        for (int k = 2; k <= 10; ++k) {
          const std::string s = text(t, "MEL_DR" + std::to_string(k));
          // Blank columns are left out, so "SM", "", "BK" gives "SM$BK" and no empty species in
          // between.
          if (!TrimBlanks(s).empty()) species += "$" + s;
        }
        e->DR_ZKR = species;
        e->LT_SLT = forestTypeList(text(t, "LT"));
        // RozvinSeznamy extends this name: "45 - 25" becomes "45 - 25_SM_3B" for species SM and
        // type 3B.
        e->SetName(std::to_string(e->CISLO_HS) + " - " + std::to_string(e->MZD));
        mzd->SetNextElement(e);
      }
    }
    // Expands the whole set, including definitions that were there before this table was read. The
    // block above has ended, so its pass over the table is already finished.
    RozvinSeznamy(*mzd);
  }

  // Organisation levels 1 and 2; level 3 only where the data set has its table.
  if (gremo.OrgUr1MN()) readOrgUr(form.TB_OrgUr1, *gremo.OrgUr1MN());
  if (gremo.OrgUr2MN()) readOrgUr(form.TB_OrgUr2, *gremo.OrgUr2MN());
  // The database pointer is tested before it is asked for the table, so a form without a database
  // skips level 3 silently.
  if (gremo.OrgUr3MN() && form.DB_RSL98 && form.DB_RSL98->tableExists("ORGUR3.DB")) {
    try {
      readOrgUr(form.Tb_OrgUr3, *gremo.OrgUr3MN());
    } catch (const std::exception& e) {
      // A damaged level 3 table costs only a message, and the thinning rules below are still read.
      ShowMessage(std::string("Organizační úroveň 3 (ORGUR3.DB) nelze načíst: ") + e.what());
    }
  }

  if (gremo.ProbirkaRslMN()) readThinningRules(form.Tb_probir, *gremo.ProbirkaRslMN());
}

}  // namespace lhp::checker
