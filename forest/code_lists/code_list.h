#pragma once
// The code-list object tciselnik: one table per code list of a plan, one
// table-backed view (TDatabaseClass) per list, and the lookups that turn a
// code into its text. The forest unit holds one as its child; every forest
// element finds it through Ciselnik().
//
// A table comes from one of two places: the Paradox loaders hand over the
// tables of their data form (SetTable; not owned, not opened here), or, for
// the 35 lists that have a file, the first read opens the file from the
// code-list directory ("ciselnik" beside the program) by full path. A file
// that cannot be opened is tried once per run and reported once; lookups in
// that list then answer "*" followed by the code.
//
// Lookups never move the cursor a form may show: they scan from the top and
// put the table back on the record it stood on.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/core/element.h"
#include "framework/data/database_class.h"

namespace lhp::engine {
class Session;
class Table;
}  // namespace lhp::engine

namespace lhp {

// The code lists, in the published order of their table properties.
enum class CodeList : int {
  Tb_LT, Tb_SLT, Tb_PorKtg1, Tb_PorZvlSt, Tb_PaOh, tb_nal, tb_tvar, tb_HZ, tb_ZJZ, tb_ZVL_Stat,
  tb_Druh_vla, tb_LeOb98, tb_LeOb99, tb_sdr_por, tb_Druh_poz, tb_Pot_vla, tb_TeTy1, tb_TechTyp, tb_LDU,
  tb_ORP, tb_KU6, tb_Kval_P, tb_Duv_tezb, Tb_RustTab, tb_Druh_Zal, tb_Dan, tb_Majetky, tb_Katastry,
  tb_OLH, Tb_HS, tb_genKl, tb_imise98, tb_imise99, Tb_Ktg, Tb_puvod, tb_posk, tb_DrevCis, Tb_OrgUr1,
  Tb_OrgUr2, Tb_OrgUr3, TB_Mel_Drev, TB_Cis_Bezl, TB_Cis_Jine, TB_Zp_TEZBY, TB_ODVOZ_TEZ,
};
inline constexpr int kCodeListCount = 45;

struct CodeListDesc {
  const char* property;    // the table property
  const char* file;        // opened on first read; nullptr: only handed over
  const char* database98;  // the database of the 1998 data form; nullptr: not handed over
  const char* file98;      // its file there
  const char* view;        // the view property; nullptr: no view
  const char* viewName;    // the view's element name; nullptr: none
  const char* addressField;
  const char* nameField;
};

const CodeListDesc& CodeListDescription(CodeList list);
// The list of a table or view property name (letter case ignored).
std::optional<CodeList> CodeListOfProperty(std::string_view property);
std::optional<CodeList> CodeListOfView(std::string_view viewProperty);

// The view of the soil-improving species table: two texts of the row the
// view's data set stands on.
class TDatabaseMel_DrevClass : public TDatabaseClass {
  LHP_CLASS(TDatabaseMel_DrevClass, TDatabaseClass)
 public:
  // Mel_DR1 as stored, then "&" and each of Mel_DR2..Mel_DR10 that is not blank.
  std::string DR_ZKR() const;
  // LT trimmed without its closing character, blanks folded, blanks as "&".
  std::string LT_SLT() const;

 private:
  std::string field(std::string_view name) const;
};

class tciselnik : public TOwnerEntity {
  LHP_CLASS(tciselnik, TOwnerEntity)
 public:
  tciselnik();
  ~tciselnik() override;

  // ---- tables ----
  // The held table; a list with a file is opened on its first read (nil
  // when that failed, and from then on).
  engine::Table* Table(CodeList list);
  // Hands over a table (not opened here, not owned; the caller keeps it
  // alive while this object lives or hands over another).
  void SetTable(CodeList list, engine::Table* table);
  // Whether the file of the list was tried.
  bool Tried(CodeList list) const { return slot(list).tried; }

  // ---- views ----
  // Built on first read over the table held then; nil for the four lists
  // without a view.
  TDatabaseClass* View(CodeList list);

  // Where the own lists are opened: the session (default: one of this
  // object) and the code-list directory (default: "ciselnik" beside the
  // program, letter case ignored).
  void SetSession(engine::Session* session) { session_ = session; }
  void SetDirectory(std::filesystem::path dir) { directory_ = std::move(dir); }
  std::filesystem::path Directory() const;

  // ---- lookups ----
  // The result column of the first row whose key column equals the code
  // (compared as stored, or both upper-cased when not case-sensitive;
  // nothing trimmed); "*" + code when there is none, the table is nil or the
  // search fails. A closed handed-over table is opened here; an error while
  // opening reaches the caller. A table whose record a form is editing is
  // not searched (moving would post the edit): the code counts as missing.
  static std::string KodNaText(engine::Table* table, std::string_view keyColumn, std::string_view code,
                               bool caseSensitive, std::string_view resultColumn);
  std::string KodNaText(CodeList list, std::string_view keyColumn, std::string_view code, bool caseSensitive,
                        std::string_view resultColumn);
  // Whether some row's column equals the code; an empty code answers
  // emptyAnswer. A nil table answers false (the caller cannot check; the
  // list was reported when its file could not be opened).
  static bool JeKodVTabulce(engine::Table* table, std::string_view column, std::string_view code,
                            bool caseSensitive, bool emptyAnswer);
  // Whether the list can be searched at all (its table is held or opened).
  bool JeCiselnikKDispozici(CodeList list) { return Table(list) != nullptr; }
  // "32A" → 321: the digits of the first two characters times 10, plus the
  // letter's place in the alphabet when the code has three characters.
  static std::int32_t KategorieNaCislo(std::string_view code);

 private:
  struct Slot {
    engine::Table* table = nullptr;
    std::unique_ptr<engine::Table> own;
    bool tried = false;
    WeakRef<TDatabaseClass> view;
  };
  const Slot& slot(CodeList list) const { return slots_[static_cast<std::size_t>(list)]; }
  Slot& slot(CodeList list) { return slots_[static_cast<std::size_t>(list)]; }
  engine::Session& session();

  // The own session outlives the tables opened in it.
  std::unique_ptr<engine::Session> ownSession_;
  engine::Session* session_ = nullptr;
  std::filesystem::path directory_;
  std::array<Slot, kCodeListCount> slots_;
};

// The code-list object an element reaches (Ciselnik()); nil without one.
tciselnik* CiselnikOf(const TElement* e);

void RegisterCodeListClasses();

}  // namespace lhp
