#pragma once
// TOvr98: the data form of a 1998 plan data set. It binds three directory
// databases of the engine session -- DB_QK98 (the plan data of one unit),
// DB_RSL98 (the management-set tables in RSL beside the plan directory) and
// DB_CIS98 (the code lists) -- and holds one table component per table
// (several over NAVRH.DB), the master-detail links between the plan tables,
// the four views of NAVRH.DB restricted to one kind of intervention of the
// current layer, and thirteen record finders. Creating it reads zrk.ini
// (asking for the plan directory unless SORVEL is "NE" or the caller set
// NeptatSeNaAdresar), registers the table password, reads rsl.ini, upgrades
// older tables by adding the missing columns, and opens the tables.
//
// Each change of a table's structure is one restructure of the engine (a
// new file renamed over the old one), tested for by reading the table's
// columns, so a lock or a wrong password is reported, never taken for a
// missing column, and a run stopped at any point leaves every table whole;
// the next run does what is left. When creation stops on an error the form
// knows which tables it could not open: NotOpenTables() lists them and
// Require() refuses work that needs one of them.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/exceptions.h"
#include "engine/table.h"
#include "framework/data/sequential_find.h"
#include "framework/data/table_cursor.h"
#include "sources/settings.h"

namespace lhp::engine {
class Database;
class Session;
}  // namespace lhp::engine

namespace lhp::sources {

class Ovr98Rules;

// The unit-level switches read by every creation (false at program start;
// a caller that sets one is responsible for the next creation).
// CtiZdrojovaData: the form is the transfer's source: it reads and writes
// DataNacist in place of DATA and asks the source question.
extern bool CtiZdrojovaData;
// NeptatSeNaAdresar: the form asks nothing and takes the stored directory.
extern bool NeptatSeNaAdresar;

// The program the form serves: the checker and the transfer widen the
// land-use texts to 70 characters, the editor leaves them as they are.
enum class Ovr98Program { Editor, CheckerOrTransfer };

struct Ovr98Options {
  engine::Session* session = nullptr;          // nullptr: the form's own session
  std::filesystem::path programDirectory;      // empty: the running program's
  std::filesystem::path zrkIni;                // empty: the file in force for the program
  Ovr98Program program = Ovr98Program::Editor;
  // Shows a newly created organisation-unit table for the user to fill
  // (TTabulkaForm); without one the table stays empty.
  std::function<void(const std::string& label, engine::Table& table)> fillOrgUnits;
};

enum class Ovr98Status {
  Open,       // every table the form opens is open
  Cancelled,  // the directory question was left: nothing bound, nothing written
  Failed,     // an error stopped the creation; NotOpenTables() says what is missing
};

// Work refused because a table it needs is not open.
class ETableNotOpen : public Exception {
 public:
  using Exception::Exception;
};

class TOvr98 {
 public:
  explicit TOvr98(Ovr98Options options = {});
  const Ovr98Options& Options() const { return options_; }
  // Posts pending edits and closes every table; errors are shown, not thrown.
  virtual ~TOvr98();
  TOvr98(const TOvr98&) = delete;
  TOvr98& operator=(const TOvr98&) = delete;

  Ovr98Status Status() const { return status_; }
  // The components that creation opens but could not, each with the reason.
  std::map<std::string, std::string> NotOpenTables() const;
  // Throws ETableNotOpen naming the first of the components that is not open.
  void Require(const std::vector<std::string>& components) const;

  // The directories bound (local paths).
  const std::filesystem::path& PlanDirectory() const { return planDir_; }
  const std::filesystem::path& ManagementSetDirectory() const { return rslDir_; }
  const std::filesystem::path& CodeListDirectory() const { return cisDir_; }
  engine::Session& Session() { return *session_; }
  engine::Database* DB_QK98 = nullptr;
  engine::Database* DB_CIS98 = nullptr;
  engine::Database* DB_RSL98 = nullptr;

  // Edition flags and district-code mode from rsl.ini.
  bool VerzeProNarodniPark = false;
  bool VerzeProSLPMalvin = false;
  bool VerzeProPalvo = false;
  std::string Katastr6mist9Mist = "dleDat";

  // A component by name (ignoring case), or a data source by its name
  // ("DTZ_ETAZ", "DS_BZL", ...): the table it shows. nullptr when unknown.
  engine::Table* Component(std::string_view name);
  engine::Table* DataSource(std::string_view name);

  // Restricts each open view of NAVRH.DB to its kinds of the current layer
  // of TB_ETAZ: TB_Pror 12, TB_TEZOB 10, TB_NAVRH 11, TB_ZAL 0 to 7.
  void NastavRozsahyNavrhu();
  // Walks TB_NAVRH (TB_TEZOB) from its first row to the first row of the
  // species with kind 11 (10); true when there is one, the table then on it.
  bool ExistujeNavrhTV(std::string_view drZkr);
  bool ExistujeNavrhTO(std::string_view drZkr);

  // The finder over a data source ("DTZ_NAVRH", "DTZ_TEZOB", "DTZ_DR",
  // "DTZ_ODD", "DTZ_DL", "DTZ_POROST", "DTZ_SK", "DS_BZL", "DS_ost",
  // "DS_Jine", "DTZ_PREKRYV", "DTZ_ZvlSt", "DTZ_POSKOZ"); nullptr otherwise.
  TKSekvenFind* Finder(std::string_view dataSource);

  // --- plan data (DB_QK98) ---
  engine::Table TB_LHC, TB_ODD, TB_DL, TB_Porost, TB_SK, TB_ETAZ, TB_DR, Tb_Poskoz;
  engine::Table TB_TEZOB, TB_NAVRH, TB_Pror, TB_ZAL, Tb_navrh1;
  engine::Table Tb_BZL, Tb_jine, Tb_OST, TB_PREKRYV1, Tb_ZvlSt, TB_POR_POZN, TB_PS_POZN, TB_ID;
  // --- code lists (DB_CIS98) ---
  engine::Table TB_HZ, TB_ZJZ, Tb_Zvl_Stat, Tb_DRUH_VLA, Tb_paoh, Tb_leob98, Tb_sdr_por, Tb_druh_poz, Tb_pot_vla,
      Tb_LT, Tb_tety1, TB_LDU, Tb_duv_tezb, Tb_dan, Tb_tvar, Tb_Nal, TB_GenKL, tb_imise98, Tb_Puvod, TB_POSK, Tb_SLT,
      TB_Cis_Jine, Tb_CIS_BEZL, Tb_kategorie, Tb_kval_p, Tb_druh_zal;
  engine::Table Tb_leob99, TB_Imise99, Tb_ZP_TEZBY, Tb_ODVOZ_TEZ, Tb_RustTab, tb_DrevCis;
  engine::Table Tb9_6Win, TbKU, TbObce, TbORP, Tb_KU6, TbKU6, TbObce6;
  // --- management sets (DB_RSL98); Tb_katastry is TB_KATAStry of the checker and the transfer ---
  engine::Table TB_Majetky, Tb_katastry, TB_HS, Table2, TB_porKTG1, TB_OLH, TB_OrgUr1, TB_OrgUr2, Tb_OrgUr3,
      TB_MEL_DREV, Tb_porZvlSt, Tb_probir;

 private:
  struct ComponentInfo;
  struct FinderSlot;
  // The directory of the table an engine error names (plan, management sets
  // or code lists); empty when no component has that table.
  std::filesystem::path directoryOfFailure(const std::exception& e) const;
  void bindComponents();
  void create();
  bool askAndBind(ZrkSettings& settings);
  // False when ETAZ.DB could not be opened (the rest of the plan stays closed).
  bool openPlanTables();
  void openOrgUnits();
  void openCodeLists();
  void openManagementSets();
  void createFinders();
  void close();
  // Opens a component, recording why when it fails; rethrows unless told not to.
  bool openComponent(engine::Table& t, bool rethrow = true);
  void expect(engine::Table& t);
  const ComponentInfo* info(const engine::Table& t) const;

  Ovr98Options options_;
  std::unique_ptr<engine::Session> ownSession_;
  engine::Session* session_ = nullptr;
  Ovr98Status status_ = Ovr98Status::Failed;
  std::filesystem::path planDir_, rslDir_, cisDir_;
  std::vector<ComponentInfo> components_;
  std::vector<const engine::Table*> expected_;
  std::map<const engine::Table*, std::string> failures_;
  // The first line of the message of the error that stopped the creation.
  std::string creationError_;
  std::vector<std::unique_ptr<FinderSlot>> finders_;
  // The data-entry rules on the components (ovr98_rules.h); they go first.
  std::unique_ptr<Ovr98Rules> rules_;
};

}  // namespace lhp::sources
