#pragma once
// TOvr: the data form of a 1997 plan data set. It binds three directory
// databases of the engine session -- DB_QK (the plan data of one unit),
// DB_RSL (the management-set tables in RSL beside the plan directory) and
// DB_CIS (the code lists) -- and holds one table component per table (five
// over NAVRH.DB), the master-detail links between the plan tables, the four
// views of NAVRH.DB restricted to one kind of intervention of the current
// layer, the data-entry rules and two record finders. Creating it reads
// zrk.ini (asking for the plan directory unless SORVEL is "NE"), registers
// the table password, creates missing organisation-unit tables, adds the
// use and category columns older land tables lack, and opens the tables.
//
// Each plan table is declared with the fields the form works with: a table
// lacking one of them does not open. The upgrade reads a land table's
// columns before it changes it, so a lock or a wrong password is reported
// as what it is, never taken for a missing column.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/table.h"
#include "framework/data/sequential_find.h"
#include "framework/data/table_cursor.h"

namespace lhp::engine {
class Database;
class Session;
}  // namespace lhp::engine

namespace lhp::sources {

class Ovr98Rules;

struct OvrOptions {
  engine::Session* session = nullptr;          // nullptr: the form's own session
  std::filesystem::path programDirectory;      // empty: the running program's
  std::filesystem::path zrkIni;                // empty: the file in force for the program
  // Shows a newly created organisation-unit table for the user to fill
  // (TTabulkaForm); without one the table stays empty.
  std::function<void(const std::string& label, engine::Table& table)> fillOrgUnits;
};

enum class OvrStatus {
  Open,       // every table the form opens is open
  Cancelled,  // the directory question was left: nothing bound, nothing written
  Failed,     // an error stopped the creation; NotOpenTables() says what is missing
};

// Shown when the directory question is left; the program then ends.
inline constexpr const char* kOvrCancelledMessage = "Neuspěšné otevření souboru s údaji.";

class TOvr {
 public:
  explicit TOvr(OvrOptions options = {});
  // Posts pending edits and closes every table; errors are shown, not thrown.
  virtual ~TOvr();
  TOvr(const TOvr&) = delete;
  TOvr& operator=(const TOvr&) = delete;

  OvrStatus Status() const { return status_; }
  // The first line of the error that stopped the creation; empty otherwise.
  const std::string& CreationError() const { return creationError_; }
  // The components that creation opens but could not, each with the reason.
  std::map<std::string, std::string> NotOpenTables() const;
  // Throws ETableNotOpen (ovr98.h) naming the first component that is not open.
  void Require(const std::vector<std::string>& components) const;

  // The directories bound (local paths).
  const std::filesystem::path& PlanDirectory() const { return planDir_; }
  const std::filesystem::path& ManagementSetDirectory() const { return rslDir_; }
  const std::filesystem::path& CodeListDirectory() const { return cisDir_; }
  engine::Session& Session() { return *session_; }
  engine::Database* DB_QK = nullptr;
  engine::Database* DB_RSL = nullptr;
  engine::Database* DB_CIS = nullptr;

  // A component by name (ignoring case), or a data source by its name
  // ("DTZ_ETAZ", "DTZ_NAVRH", ...): the table it shows. nullptr when unknown.
  engine::Table* Component(std::string_view name);
  engine::Table* DataSource(std::string_view name);
  // The fields a plan component is declared with (empty for the others).
  std::vector<std::string> DeclaredFields(std::string_view component) const;

  // Restricts each open view of NAVRH.DB to its kinds of the current layer
  // of TB_ETAZ: TB_Pror 12, TB_TEZOB 10, TB_NAVRH 11, TB_ZAL 0 to 7.
  void NastavRozsahyNavrhu();
  // Walks TB_NAVRH (TB_TEZOB) to the first row of the species; true when
  // there is one, the view then on it.
  bool ExistujeNavrhTV(std::string_view drZkr);
  bool ExistujeNavrhTO(std::string_view drZkr);

  // The finder over "DTZ_NAVRH" or "DTZ_TEZOB" (field N_Zkratka_Dreviny,
  // from the top); nullptr otherwise.
  TKSekvenFind* Finder(std::string_view dataSource);

  // --- plan data (DB_QK) ---
  engine::Table Tb_LHC, TB_ODD, TB_DL, TB_Porost, TB_POR_POZN, TB_PREKRYV, Tb_BZL, TB_SK, TB_PS_POZN, TB_ETAZ, TB_DR,
      Tb_Poskoz, TB_TEZOB, TB_NAVRH, TB_Pror, TB_ZAL, Tb_navrh1, Tb_jine, Tb_ost, TB_ID;
  // --- management sets (DB_RSL) ---
  engine::Table TB_Majetky, Tb_katastry, TB_HS, TB_porKTG, TB_OLH, TB_OrgUr1, TB_OrgUr2, TB_MEL_DREV;
  // --- code lists (DB_CIS) ---
  engine::Table TB_HZ, TB_ZJZ, Tb_Zvl_Stat, Tb_DRUH_VLA, Tb_paoh, Tb_leob, Tb_sdr_por, Tb_druh_poz, Tb_pot_vla, Tb_LT,
      Tb_SLT, Tb_tety, TB_LDU, Tb_kval_p, Tb_duv_tezb, Tb_druh_zal, Tb_dan, Tb_tvar, Tb_Nal, TB_GenKL, tb_imise,
      Tb_Puvod, TB_POSK, Tb_kategorie, Tb_DrevCis, TB_Cis_Jine, Tb_CIS_BEZL, Tb_ZP_TEZBY;

 private:
  struct ComponentInfo;
  struct FinderSlot;
  void bindComponents();
  void create();
  bool askAndBind();
  void openPlanTables();
  void openLandTables();
  void openOrgUnits();
  void openCodeListsAndSets();
  void createFinders();
  void close();
  // Opens a component unless it is open, recording why when it fails; rethrows.
  void openComponent(engine::Table& t);
  const ComponentInfo* info(const engine::Table& t) const;

  OvrOptions options_;
  std::unique_ptr<engine::Session> ownSession_;
  engine::Session* session_ = nullptr;
  OvrStatus status_ = OvrStatus::Failed;
  std::filesystem::path planDir_, rslDir_, cisDir_;
  std::vector<ComponentInfo> components_;
  std::vector<const engine::Table*> expected_;
  std::map<const engine::Table*, std::string> failures_;
  std::string creationError_;
  std::vector<std::unique_ptr<FinderSlot>> finders_;
  std::unique_ptr<Ovr98Rules> rules_;
};

}  // namespace lhp::sources
