// The code-list object: the tables and views of the code lists and the code-to-text lookups.

#include "forest/code_lists/code_list.h"

#include <stdexcept>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "engine/value_util.h"
#include "forest/base/forest_element.h"
#include "forest/base/forest_messages.h"
#include "framework/core/class_registry.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// Describes the code lists in fixed rows, opens or accepts their tables, and answers code lookups
// and views from them. A lookup by list gets its table through Table(), and the static lookup then
// scans it row by row between a saved and a restored cursor position. View() names its data source
// after the same table, so a list's slot ties together the table, the single attempt at opening it
// and the view. Failures inside a scan become an ordinary answer, while an error on opening a
// handed-over table travels on to the caller.
constexpr const char* kCis = "DB_CIS98";
constexpr const char* kRsl = "DB_RSL98";

// property, file on first read, 1998 database and file, view, view name,
// address field, name field.
constexpr CodeListDesc kDescs[kCodeListCount] = {
    {"Tb_LT", "Cis_LT.db", kCis, "CIS_LT.DB", "Tb_LTClass", "LT", "KOD", "KOD"},
    {"Tb_SLT", "Cis_SLT.db", kCis, "Cis_SLT.DB", "Tb_SLTClass", "SLT", "KOD", "KOD"},
    {"Tb_PorKtg1", nullptr, kRsl, "KATEGPOR.DB", "Tb_PorKtgClass", "PorKtg", "ID", "ID"},
    {"Tb_PorZvlSt", nullptr, kRsl, "ZvlStPOR.DB", nullptr, nullptr, "KOD", "KOD"},
    {"Tb_PaOh", "CIS_PAOH.DB", kCis, "CIS_PAOH.DB", "Tb_PaOhClass", "PASMA_OHR", "KOD", "KOD"},
    {"tb_nal", "Cis_nale.db", kCis, "CIS_NALE.DB", "Tb_NalClass", "NALEHAVOST", "KOD", "KOD"},
    {"tb_tvar", "tvar.db", kCis, "TVAR.DB", "Tb_TvarClass", "HOSP_TV", "KOD", "KOD"},
    {"tb_HZ", "Zpusob.db", kCis, "ZPUSOB.DB", "Tb_HZClass", "HOSP_ZP", "KOD", "KOD"},
    {"tb_ZJZ", "CIS_ZJZ.DB", kCis, "CIS_ZJZ.DB", "Tb_ZJZClass", "ZJZ", "KOD", "KOD"},
    {"tb_ZVL_Stat", "ZVL_STAT.DB", kCis, "ZVL_STAT.DB", "Tb_ZVL_StatClass", "ZVL_STATUT", "KOD", "KOD"},
    {"tb_Druh_vla", "DRUH_VLA.DB", kCis, "DRUH_VLA.DB", "Tb_Druh_vlaClass", "DRUH_VLAST", "KOD", "KOD"},
    {"tb_LeOb98", "Cis_LeOb.db", kCis, "CIS_LEOB.DB", "Tb_LeOb98Class", "LES_OBL", "KOD", "KOD"},
    {"tb_LeOb99", "CisLeOb99.db", kCis, "CISLOB99.DB", "Tb_LeOb99Class", "LES_OBL", "KOD", "KOD"},
    {"tb_sdr_por", "SDR_POR.DB", kCis, "SDR_POR.DB", "Tb_Sdr_porClass", "Sdr_Por", "KOD", "KOD"},
    {"tb_Druh_poz", "DRUH_POZ.DB", kCis, "DRUH_POZ.DB", "Tb_Druh_pozClass", "DRUH_POZ", "KOD", "KOD"},
    {"tb_Pot_vla", "POT_VLA.DB", kCis, "POT_VLA.DB", "Tb_Pot_vlaClass", "Pot_Vla", "KOD", "KOD"},
    {"tb_TeTy1", "CIS_TETY.DB", kCis, "CIS_TETY.DB", "Tb_TetyClass", "TER_TYPY", "KOD", "KOD"},
    {"tb_TechTyp", "technTyp.DB", nullptr, nullptr, nullptr, nullptr, "KOD", "KOD"},
    {"tb_LDU", "CIS_LDU.DB", kCis, "CIS_LDU.DB", "Tb_LDUClass", "LES_URADY", "KOD", "KOD"},
    {"tb_ORP", "ORP.DB", nullptr, nullptr, nullptr, nullptr, "KOD", "KOD"},
    {"tb_KU6", "KU6.DB", nullptr, nullptr, nullptr, nullptr, "KOD", "KOD"},
    {"tb_Kval_P", "Kval_P.db", kCis, "KVAL_P.DB", "Tb_Kval_PClass", "KVAL_P", "KOD", "KOD"},
    {"tb_Duv_tezb", "Duv_Tezb.db", kCis, "DUV_TEZB.DB", "Tb_Duv_tezbClass", "DUV_TEZBY", "KOD", "KOD"},
    {"Tb_RustTab", "RustTab.DB", kCis, "RustTab.db", "Tb_RustTabClass", nullptr, "", ""},
    {"tb_Druh_Zal", "Druh_Zal.db", kCis, "DRUH_ZAL.DB", "Tb_Druh_zalClass", "DRUH_ZAL", "KOD", "KOD"},
    {"tb_Dan", "Cis_Dan.db", kCis, "CIS_DAN.DB", "Tb_DanClass", "Dan", "KOD", "KOD"},
    {"tb_Majetky", nullptr, kRsl, "MAJETKY.DB", "Tb_MAjetkyClass", "Majetky", "MAJ_KOD", "MAJ_KOD"},
    {"tb_Katastry", nullptr, kRsl, "KATASTRY.DB", "Tb_KatastryClass", "Katastry", "KOD", "KOD"},
    {"tb_OLH", nullptr, kRsl, "OLH.DB", "Tb_OLHClass", "OLH", "KOD", "KOD"},
    {"Tb_HS", nullptr, kRsl, "TAB_HS.DB", "Tb_HSClass", "HS", "CISLO_HS", "CISLO_HS"},
    {"tb_genKl", "Gen_Klas.db", kCis, "GEN_KLAS.DB", "Tb_GenKLClass", "GEN_KLAS", "KOD", "KOD"},
    {"tb_imise98", "Imise.db", kCis, "IMISE.DB", "Tb_Imise98Class", "IMISE", "KOD", "KOD"},
    {"tb_imise99", "Imise99.db", kCis, "IMISE99.DB", "Tb_Imise99Class", "IMISE", "KOD", "KOD"},
    {"Tb_Ktg", "Kategori.db", kCis, "KATEGORI.DB", "Tb_KTGClass", "KATEGORIE", "KOD", "KOD"},
    {"Tb_puvod", "PUVOD_DR.DB", kCis, "PUVOD_DR.DB", "Tb_PuvodClass", "PUVOD_DR", "KOD", "KOD"},
    {"tb_posk", "Cis_Posk.DB", kCis, "CISPOSK1.DB", "Tb_PoskClass", "SKODY", "KOD", "KOD"},
    {"tb_DrevCis", "CIS_DREV.DB", kCis, "CIS_DREV.DB", "Tb_DrevCisClass", "DREVINY", "", "CKOD"},
    {"Tb_OrgUr1", nullptr, kRsl, "ORGUR1.DB", "Tb_OrgUr1Class", "OrgUr1", "KOD", "KOD"},
    {"Tb_OrgUr2", nullptr, kRsl, "ORGUR2.DB", "Tb_OrgUr2Class", "OrgUr2", "KOD", "KOD"},
    {"Tb_OrgUr3", nullptr, kRsl, "ORGUR3.DB", "Tb_OrgUr3Class", "OrgUr3", "KOD", "KOD"},
    {"TB_Mel_Drev", nullptr, kRsl, "MEL_DREV.DB", "Tb_Mel_DrevClass", "Mel_Drev", "Cislo_HS", "Cislo_HS"},
    {"TB_Cis_Bezl", "Cis_Bezl.db", kCis, "CIS_BEZL.DB", "TB_Cis_BezlClass", "Cis_bezl", "KOD", "KOD"},
    {"TB_Cis_Jine", "Cis_Jine.db", kCis, "Cis_jine.db", "TB_Cis_JineClass", "Cis_Jine", "KOD", "KOD"},
    {"TB_Zp_TEZBY", "Zp_TEZBY.db", kCis, "ZP_TEZBY.DB", "TB_Zp_TEZBYClass", "Zp_TEZBY", "KOD", "KOD"},
    {"TB_ODVOZ_TEZ", "ODV_TEZ.db", kCis, "ODV_TEZ.DB", "TB_ODVOZ_TEZClass", "ODVOZ_TEZ", "KOD", "KOD"},
};

// Puts the table back on the record it stood on when the lookup began.
class KeepPosition {
 public:
  explicit KeepPosition(engine::Table& t) : t_(t) {
    // A table that is at its beginning and its end at once has no record to mark; the bookmark
    // then stays empty and the destructor goes to the first row instead.
    if (!t_.eof() || !t_.bof()) mark_ = t_.bookmark();
  }
  ~KeepPosition() {
    // This runs while a lookup returns, possibly with an exception under way. An exception leaving
    // a destructor would end the program, so a failed move is swallowed.
    try {
      if (!mark_.empty() && t_.bookmarkValid(mark_))
        t_.gotoBookmark(mark_);
      else
        t_.first();
    } catch (...) {  // a table that cannot move stays where the scan left it
    }
  }
  // A copy would move the same table a second time when it is destroyed.
  KeepPosition(const KeepPosition&) = delete;
  KeepPosition& operator=(const KeepPosition&) = delete;

 private:
  engine::Table& t_;
  engine::Bookmark mark_;
};

// The first row from the top whose column text equals the code; the table
// stands on it afterwards. A missing column finds nothing.
bool findFromTop(engine::Table& t, std::string_view column, std::string_view code, bool caseSensitive) {
  int f = t.fieldIndex(column);
  if (f < 0) return false;
  // Rows are compared as text made from the field type, so a number column holding 1.0 matches the
  // code "1" but not "1.0".
  const engine::FieldType type = t.fieldDef(f).type;
  // The wanted code is folded once before the loop; only the row values need folding on each pass.
  const std::string want = caseSensitive ? std::string(code) : UpperCaseCz(code);
  for (t.first(); !t.eof(); t.next()) {
    std::string v = engine::valueToText(t.value(f), type);
    if (caseSensitive ? v == want : UpperCaseCz(v) == want) return true;
  }
  // After an unsuccessful scan the table stands past its last row, so callers hold a KeepPosition
  // around this call.
  return false;
}

// A form editing the table holds a changed record: moving would post it.
bool scannable(engine::Table& t) { return t.state() == engine::TableState::Browse; }

}  // namespace

TOwnerEntity* CiselnikEntity(const TObecnyLesniPrvek& e) { return e.Ciselnik(); }

const ClassInfo& CiselnikClass() { return tciselnik::staticClass(); }

tciselnik* TObecnyLesniPrvek::Ciselnik() const {
  // The lambda asks the next object the same question, which lets the search continue from element
  // to element until a code-list object turns up or none is left.
  return As<tciselnik>(childOrOwnerAnswer(tciselnik::staticClass(), [](const TObecnyLesniPrvek& o) -> TElement* {
    return o.Ciselnik();
  }));
}

// The enum value is the row index, unchecked. The rows of kDescs must therefore stay in the order
// of CodeList, and a new list needs its enum value, its row and a higher kCodeListCount together.
const CodeListDesc& CodeListDescription(CodeList list) { return kDescs[static_cast<int>(list)]; }

std::optional<CodeList> CodeListOfProperty(std::string_view property) {
  for (int i = 0; i < kCodeListCount; ++i)
    if (SameTextAscii(kDescs[i].property, property)) return static_cast<CodeList>(i);
  return std::nullopt;
}

std::optional<CodeList> CodeListOfView(std::string_view viewProperty) {
  for (int i = 0; i < kCodeListCount; ++i)
    if (kDescs[i].view && SameTextAscii(kDescs[i].view, viewProperty)) return static_cast<CodeList>(i);
  return std::nullopt;
}

// ---- TDatabaseMel_DrevClass -------------------------------------------------------

LHP_DEFINE_CLASS(TDatabaseMel_DrevClass, [](ClassBuilder<TDatabaseMel_DrevClass>& b) {
  b.readOnly("DR_ZKR", &TDatabaseMel_DrevClass::DR_ZKR).neverStored();
  b.readOnly("LT_SLT", &TDatabaseMel_DrevClass::LT_SLT).neverStored();
})

std::string TDatabaseMel_DrevClass::field(std::string_view name) const {
  // An unopened source, a missing cursor, a cursor at its end and an unknown column all read as
  // empty text, so the two texts built from this need no error handling.
  if (!OpenSource()) return {};
  DataCursor* c = Cursor();
  if (!c || c->Eof()) return {};
  int f = c->FieldIndex(name);
  return f < 0 ? std::string() : c->FieldText(f);
}

std::string TDatabaseMel_DrevClass::DR_ZKR() const {
  std::string out = field("Mel_DR1");
  // Blank fields are skipped without leaving a separator: "BK", "", "JD" gives "BK&JD". The
  // trimming serves only the test; the value itself is appended as read.
  for (int i = 2; i <= 10; ++i) {
    std::string v = field("Mel_DR" + std::to_string(i));
    if (!TrimBlanks(v).empty()) out += "&" + v;
  }
  return out;
}

// " 1A  2B   3C;" is trimmed, loses its last character whatever that is, and is trimmed again in
// case a blank stood before it. Folding gives "1A 2B 3C", and the result is "1A&2B&3C".
std::string TDatabaseMel_DrevClass::LT_SLT() const {
  std::string t = TrimBlanks(field("LT"));
  if (!t.empty()) t.pop_back();
  t = TrimBlanks(t);
  // Each pass removes one blank of the first pair found, so a run of three takes two passes.
  // Folding must come before the replacement, or a run would turn into several "&".
  for (std::size_t p; (p = t.find("  ")) != std::string::npos;) t.erase(p, 1);
  for (char& ch : t)
    if (ch == ' ') ch = '&';
  return t;
}

// ---- tciselnik ------------------------------------------------------------------------

LHP_DEFINE_CLASS(tciselnik, [](ClassBuilder<tciselnik>& b) {
  for (int i = 0; i < kCodeListCount; ++i) {
    if (!kDescs[i].view) continue;
    // The lambda captures the list by value because it runs long after this loop has ended. It
    // casts constness away since reading the property may build the view.
    const auto list = static_cast<CodeList>(i);
    b.computed<TElement*>(
         kDescs[i].view, [list](const tciselnik& c) -> TElement* { return const_cast<tciselnik&>(c).View(list); },
         nullptr)
        .neverStored();
  }
})

tciselnik::tciselnik() { SetName("Ciselnik"); }

// Defined here, where Session and Table are complete types; the header only declares them, and the
// unique_ptr members need the full types to delete their objects.
tciselnik::~tciselnik() = default;

engine::Session& tciselnik::session() {
  // A session given through SetSession takes precedence. The own one is created only when a table
  // is first opened without it, and is then reused.
  if (session_) return *session_;
  if (!ownSession_) ownSession_ = std::make_unique<engine::Session>();
  return *ownSession_;
}

std::filesystem::path tciselnik::Directory() const {
  return directory_.empty() ? ProgramDirectory() / "ciselnik" : directory_;
}

engine::Table* tciselnik::Table(CodeList list) {
  Slot& s = slot(list);
  if (s.table) return s.table;
  const CodeListDesc& d = CodeListDescription(list);
  // The held table was checked before this, so a handed-over table is still returned for a list
  // that has no file or whose file failed earlier.
  if (!d.file || s.tried) return nullptr;
  // Set before the attempt, so that a failure counts as well and the message below is not repeated
  // on every lookup.
  s.tried = true;
  // The full path alone locates the file (found whatever its letter case).
  const std::string path = (Directory() / d.file).string();
  auto t = std::make_unique<engine::Table>(&session());
  t->setTableName(path);
  t->setReadOnly(true);
  try {
    t->open();
  } catch (const std::exception& e) {
    ReportForestMessage("Číselník \"" + path + "\" nelze otevřít: " + e.what());
    return nullptr;
  }
  // The slot takes ownership only after a successful open; on failure the local pointer destroys
  // the table and the slot stays empty.
  s.own = std::move(t);
  s.table = s.own.get();
  return s.table;
}

void tciselnik::SetTable(CodeList list, engine::Table* table) {
  Slot& s = slot(list);
  s.table = table;
  // The own table is released once another takes its place, but kept if the caller hands back that
  // very table. Handing over nil also drops it, and as the list counts as tried, its file is not
  // opened again.
  if (s.own && s.own.get() != table) s.own.reset();
}

TDatabaseClass* tciselnik::View(CodeList list) {
  const CodeListDesc& d = CodeListDescription(list);
  if (!d.view) return nullptr;
  Slot& s = slot(list);
  // The slot refers to the view only weakly; if the view no longer exists, the code below builds a
  // new one.
  if (TDatabaseClass* v = s.view.get()) return v;
  // A list with a file is opened first, so that its view has a source.
  engine::Table* t = Table(list);
  // Only this list gets the derived class, which adds the DR_ZKR and LT_SLT texts.
  TDatabaseClass* v = list == CodeList::TB_Mel_Drev ? new TDatabaseMel_DrevClass() : new TDatabaseClass();
  v->SetDataSourceType(TDSType::dstTable);
  // Without a table the view is still created, but with no source. Later reads return that same
  // view, so a table handed over afterwards does not reach it.
  if (t) {
    // A table opened from the directory carries its full path in the table name and has no
    // database name; a handed-over one gives its own database and file names.
    v->SetDataSourcePath(t->databaseName());
    v->SetDataSource(t->tableName());
  }
  v->AdressField = d.addressField;
  v->NameField = d.nameField;
  if (d.viewName) v->SetName(d.viewName);
  SetNextElement(v);
  s.view = v;
  return v;
}

std::string tciselnik::KodNaText(engine::Table* table, std::string_view keyColumn, std::string_view code,
                                 bool caseSensitive, std::string_view resultColumn) {
  const std::string missing = "*" + std::string(code);
  if (!table) return missing;
  if (!table->active()) table->open();  // an error here reaches the caller
  if (!scannable(*table)) return missing;
  try {
    // Declared inside the try block and before the scan, so the position is restored on each way
    // out: found, not found or exception. The result text is built before the destructor moves the
    // table.
    KeepPosition keep(*table);
    if (!findFromTop(*table, keyColumn, code, caseSensitive)) return missing;
    int f = table->fieldNo(resultColumn);
    return engine::valueToText(table->value(f), table->fieldDef(f).type);
  } catch (const std::exception&) {
    return missing;
  }
}

std::string tciselnik::KodNaText(CodeList list, std::string_view keyColumn, std::string_view code,
                                 bool caseSensitive, std::string_view resultColumn) {
  return KodNaText(Table(list), keyColumn, code, caseSensitive, resultColumn);
}

bool tciselnik::JeKodVTabulce(engine::Table* table, std::string_view column, std::string_view code,
                              bool caseSensitive, bool emptyAnswer) {
  // Decided before the table is looked at, so an empty code gets the caller's answer even when the
  // list is unavailable.
  if (code.empty()) return emptyAnswer;
  if (!table) return false;
  if (!table->active()) table->open();
  if (!scannable(*table)) return false;
  try {
    KeepPosition keep(*table);
    return findFromTop(*table, column, code, caseSensitive);
  } catch (const std::exception&) {
    return false;
  }
}

std::int32_t tciselnik::KategorieNaCislo(std::string_view code) {
  const std::string up = UpperCaseAscii(code);
  std::int32_t n = 0;
  bool any = false;
  for (std::size_t i = 0; i < up.size() && i < 2; ++i) {
    if (up[i] >= '0' && up[i] <= '9') {
      n = n * 10 + (up[i] - '0');
      any = true;
    }
  }
  std::int32_t result = any ? n * 10 : 0;
  // 'A' is 65, so it adds 1 and 'B' adds 2: "10B" gives 100 + 2 = 102. With four characters, as in
  // "32AB", no letter is added and the result is 320.
  if (up.size() == 3) result += static_cast<unsigned char>(up[2]) - 64;
  return result;
}

tciselnik* CiselnikOf(const TElement* e) {
  if (!e) return nullptr;
  // The code-list object itself is tested first and answers with itself; other elements are asked
  // only if they are forest elements.
  if (const auto* c = As<tciselnik>(e)) return const_cast<tciselnik*>(c);
  if (const auto* f = As<TObecnyLesniPrvek>(e)) return f->Ciselnik();
  return nullptr;
}

void RegisterCodeListClasses() {
  RegisterElementClass(tciselnik::staticClass());
  RegisterElementClass(TDatabaseMel_DrevClass::staticClass());
}

}  // namespace lhp
