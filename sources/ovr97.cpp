// The data form of a 1997 plan data set: its tables and fields as data, binding, opening with the upgrade, views, finders.
#include "sources/ovr97.h"

#include <algorithm>

#include "base/string_helpers.h"
#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/session.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/chooser.h"
#include "sources/error_texts.h"
#include "sources/form_components.h"
#include "sources/id_counter.h"
#include "sources/ovr98.h"
#include "sources/ovr98_rules.h"
#include "sources/settings.h"

namespace lhp::sources {

namespace fs = std::filesystem;
using engine::Database;
using engine::EngineError;
using engine::FieldDef;
using engine::FieldType;
using engine::Table;
using engine::Value;

namespace {

// Opens a plan data set with its management sets and code lists and holds their tables for the
// other code. A constant list describes the tables; bindComponents applies it to the members of
// TOvr before anything is opened. The constructor then runs create(), which settles the
// directories, opens the databases and tables in a fixed order, adds columns an older land table
// lacks, and sets up the finders. An error ends that sequence, leaves open what was opened and
// marks the form as failed. The rule object works on the same tables through pointers, so the
// destructor closes the tables and drops the rules before it removes the databases.
enum class Db { Plan, CodeList, ManagementSet };

// The names must match the ones askAndBind registers with the session, because the tables refer to
// their database by name.
const char* databaseName(Db db) {
  switch (db) {
    case Db::Plan: return "DB_QK";
    case Db::CodeList: return "DB_CIS";
    case Db::ManagementSet: return "DB_RSL";
  }
  return "";
}

// The ranges set in NastavRozsahyNavrhu supply their three values in exactly this order: layer,
// kind, ID. A change here has to be made there too.
constexpr const char* kNavrhIndex = "Vazba;N_Druh_vykonu;ID";

// The fields of the plan tables as the form works with them (blank-separated).
constexpr const char* kOddeleni = "VAZBA ODD ID";
constexpr const char* kDilec = "VAZBA DIL ID";
// The pieces of a long list are joined by the compiler into one string, so the blank at the end of
// a piece is needed; without it two field names would run together.
constexpr const char* kPorost =
    "VAZBA POR ID KATEGORIE PAS_OHR LES_OBL KAT_SPEC ZVL_STATUS MAJ_KOD MAJ_DRUH Ktg_str ORG_UROVEN1 ORG_UROVEN2 "
    "SDR_POR DRUH_POZ OLH";
constexpr const char* kPorPozn = "VAZBA ID POZNAMKA";
constexpr const char* kPrekryv = "Ktg_str VAZBA ID";
constexpr const char* kBezlesi =
    "VAZBA ID BZL MAJ_KOD MAJ_DRUH KU_KOD LES_URAD BZL_P0 BZL_P BZL_V KVAL_P BZL_VYUZ POT_VLAST SKUPPARC Vyuziti";
constexpr const char* kPs =
    "VAZBA PSK ID MAJ_KOD KU_KOD LES_URAD LT SLT PRIB_VZD HOSP_TVAR TER_TYP Terenni_skupina Uzivatel OLH HOSP_ZP "
    "PSK_P PSK_P0 PSK_V KVAL_P POT_VLAST SKUPPARC DAN";
constexpr const char* kPsPozn = "Vazba ID Poznamka";
constexpr const char* kEtaz =
    "VAZBA ETAZ ID HS ETAZ_PP ETAZ_PS OBMYTI OBN_DOBA POC_OBNOVY VEK ZAKM Metoda_zjisteni_zasoby "
    "Rok_zjisteni_zasoby HOSP_ZP MZD HOSP_TV";
constexpr const char* kDrevina =
    "DR_ZKR ZAST TLOUSTKA VYSKA BON_A ZAS_TAB_HA DR_ZAS_HA DR_ZAS_CELK POCET_KMENU VYCETNI_ZAKLADNA GEN_KLAS VYB_STR "
    "PUVOD_DR IMISE PROC_SOUS DR_KVAL VAZBA ID BON_R Vi METODA_ZJISTENI_PRIRUSTU DR_CBP PLOCHA_DREVINY ZPZADZAS";
// Shared by the five tables that read the interventions file.
constexpr const char* kNavrh =
    "Vazba ID N_Druh_vykonu N_Zkratka_dreviny N_Nalehavost N_Objem N_Plocha N_Procento N_ObjemHa Pocet_Zasahu "
    "Duvod Druh ZpZadTV";
constexpr const char* kPoskoz = "Druh_poskozeni Stupen_poskozeni Vazba";
constexpr const char* kJinePoz =
    "VAZBA JP ID JP_PUPFL MAJ_KOD MAJ_DRUH KU_KOD LES_URAD JP_P0 JP_P JP_V KVAL_P DRUH_POZ JP_VYUZ POT_VLAST "
    "SKUPPARC Vyuziti Kategorie";
constexpr const char* kOstPoz =
    "VAZBA OST ID MAJ_KOD MAJ_DRUH KU_KOD LES_URAD OST_P0 OST_P OST_V KVAL_P DRUH_POZ OST_VYUZ POT_VLAST SKUPPARC "
    "Vyuziti";
constexpr const char* kId = "Tabulka ID";

// Each table of the form: its name, the data set it lies in, its file, the
// index it is read in, the table it is a detail of (linked by ID), its data
// source, and (plan tables) its declared fields.
struct ComponentRow {
  const char* name;
  // A pointer to a member, not to a table: the list can stay constant while each form resolves it
  // to its own tables.
  Table TOvr::*table;
  Db db;
  const char* file;
  // Null leaves the index of the table unset.
  const char* index;
  // A detail shows the rows that belong to the current ID of this table; null means the table
  // stands alone.
  Table TOvr::*master;
  // Null is stored as an empty name, which DataSource passes over.
  const char* dataSource;
  // Null results in an empty list of required fields, so such a table declares none.
  const char* fields;
};

// The order carries meaning: a master stands above its details, because close() walks the list
// backwards. A new row must keep to this, and its table must also be opened by one of the steps of
// create(), or the form ends up as failed.
constexpr ComponentRow kComponents[] = {
    // the plan data set (DB_QK)
    {"Tb_LHC", &TOvr::Tb_LHC, Db::Plan, "LHC.DB", nullptr, nullptr, "DTZ_LHC", nullptr},
    {"TB_ODD", &TOvr::TB_ODD, Db::Plan, "ODDELENI.DB", "VAZBA", nullptr, "DTZ_ODD", kOddeleni},
    {"TB_DL", &TOvr::TB_DL, Db::Plan, "DILEC.DB", "VAZBA", &TOvr::TB_ODD, "DTZ_DL", kDilec},
    {"TB_Porost", &TOvr::TB_Porost, Db::Plan, "POROST.DB", "VAZBA", &TOvr::TB_DL, "DTZ_POROST", kPorost},
    {"TB_POR_POZN", &TOvr::TB_POR_POZN, Db::Plan, "POR_POZN.DB", "VAZBA", &TOvr::TB_Porost, "DTZ_POR_POZN", kPorPozn},
    {"TB_PREKRYV", &TOvr::TB_PREKRYV, Db::Plan, "PREKRYV.DB", "VAZBA", &TOvr::TB_Porost, "DTZ_PREKRYV", kPrekryv},
    {"Tb_BZL", &TOvr::Tb_BZL, Db::Plan, "BEZLESI.DB", "VAZBA", &TOvr::TB_Porost, "DS_BZL", kBezlesi},
    {"TB_SK", &TOvr::TB_SK, Db::Plan, "PS.DB", "VAZBA", &TOvr::TB_Porost, "DTZ_SK", kPs},
    {"TB_PS_POZN", &TOvr::TB_PS_POZN, Db::Plan, "PS_POZN.DB", "Vazba", &TOvr::TB_SK, "DTZ_PS_POZN", kPsPozn},
    {"TB_ETAZ", &TOvr::TB_ETAZ, Db::Plan, "ETAZ.DB", "VAZBA", &TOvr::TB_SK, "DTZ_ETAZ", kEtaz},
    {"TB_DR", &TOvr::TB_DR, Db::Plan, "DREVINA.DB", "VAZBA", &TOvr::TB_ETAZ, "DTZ_DR", kDrevina},
    {"Tb_Poskoz", &TOvr::Tb_Poskoz, Db::Plan, "POSKOZ.DB", "vazba", &TOvr::TB_DR, "DTZ_POSKOZ", kPoskoz},
    {"TB_TEZOB", &TOvr::TB_TEZOB, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr::TB_ETAZ, "DTZ_TEZOB", kNavrh},
    {"TB_NAVRH", &TOvr::TB_NAVRH, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr::TB_ETAZ, "DTZ_NAVRH", kNavrh},
    {"TB_Pror", &TOvr::TB_Pror, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr::TB_ETAZ, "DTZ_PROR", kNavrh},
    {"TB_ZAL", &TOvr::TB_ZAL, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr::TB_ETAZ, "DTZ_ZAL", kNavrh},
    // The same file under another spelling; the session resolves both to one path.
    {"Tb_navrh1", &TOvr::Tb_navrh1, Db::Plan, "navrh.db", "VAZBA", &TOvr::TB_ETAZ, "DTZ_navrh1", kNavrh},
    // Other land and other areas belong to the compartment in this layout.
    {"Tb_jine", &TOvr::Tb_jine, Db::Plan, "JINE_POZ.DB", "VAZBA", &TOvr::TB_ODD, "DS_Jine", kJinePoz},
    {"Tb_ost", &TOvr::Tb_ost, Db::Plan, "OST_POZ.DB", "VAZBA", &TOvr::TB_ODD, "DS_ost", kOstPoz},
    {"TB_ID", &TOvr::TB_ID, Db::Plan, "ID.DB", nullptr, nullptr, "DTZ_ID", kId},
    // the management sets (DB_RSL)
    {"TB_Majetky", &TOvr::TB_Majetky, Db::ManagementSet, "MAJETKY.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_katastry", &TOvr::Tb_katastry, Db::ManagementSet, "KATASTRY.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_HS", &TOvr::TB_HS, Db::ManagementSet, "TAB_HS.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_porKTG", &TOvr::TB_porKTG, Db::ManagementSet, "KATEGPOR.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_OLH", &TOvr::TB_OLH, Db::ManagementSet, "OLH.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_OrgUr1", &TOvr::TB_OrgUr1, Db::ManagementSet, "ORGUR1.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_OrgUr2", &TOvr::TB_OrgUr2, Db::ManagementSet, "ORGUR2.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_MEL_DREV", &TOvr::TB_MEL_DREV, Db::ManagementSet, "MEL_DREV.DB", nullptr, nullptr, nullptr, nullptr},
    // the code lists (DB_CIS); CIS_LEOB.DB and IMISE.DB each serve both of their lists
    {"TB_HZ", &TOvr::TB_HZ, Db::CodeList, "ZPUSOB.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_ZJZ", &TOvr::TB_ZJZ, Db::CodeList, "CIS_ZJZ.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_Zvl_Stat", &TOvr::Tb_Zvl_Stat, Db::CodeList, "ZVL_STAT.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_DRUH_VLA", &TOvr::Tb_DRUH_VLA, Db::CodeList, "DRUH_VLA.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_paoh", &TOvr::Tb_paoh, Db::CodeList, "CIS_PAOH.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_leob", &TOvr::Tb_leob, Db::CodeList, "CIS_LEOB.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_sdr_por", &TOvr::Tb_sdr_por, Db::CodeList, "SDR_POR.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_druh_poz", &TOvr::Tb_druh_poz, Db::CodeList, "DRUH_POZ.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_pot_vla", &TOvr::Tb_pot_vla, Db::CodeList, "POT_VLA.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_LT", &TOvr::Tb_LT, Db::CodeList, "CIS_LT.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_SLT", &TOvr::Tb_SLT, Db::CodeList, "Cis_SLT.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_tety", &TOvr::Tb_tety, Db::CodeList, "CIS_TETY.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_LDU", &TOvr::TB_LDU, Db::CodeList, "CIS_LDU.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_kval_p", &TOvr::Tb_kval_p, Db::CodeList, "KVAL_P.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_duv_tezb", &TOvr::Tb_duv_tezb, Db::CodeList, "DUV_TEZB.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_druh_zal", &TOvr::Tb_druh_zal, Db::CodeList, "DRUH_ZAL.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_dan", &TOvr::Tb_dan, Db::CodeList, "CIS_DAN.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_tvar", &TOvr::Tb_tvar, Db::CodeList, "TVAR.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_Nal", &TOvr::Tb_Nal, Db::CodeList, "CIS_NALE.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_GenKL", &TOvr::TB_GenKL, Db::CodeList, "GEN_KLAS.DB", nullptr, nullptr, nullptr, nullptr},
    {"tb_imise", &TOvr::tb_imise, Db::CodeList, "IMISE.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_Puvod", &TOvr::Tb_Puvod, Db::CodeList, "PUVOD_DR.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_POSK", &TOvr::TB_POSK, Db::CodeList, "CISPOSK1.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_kategorie", &TOvr::Tb_kategorie, Db::CodeList, "KATEGORI.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_DrevCis", &TOvr::Tb_DrevCis, Db::CodeList, "CIS_DREV.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_Cis_Jine", &TOvr::TB_Cis_Jine, Db::CodeList, "Cis_jine.db", nullptr, nullptr, nullptr, nullptr},
    {"Tb_CIS_BEZL", &TOvr::Tb_CIS_BEZL, Db::CodeList, "CIS_BEZL.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_ZP_TEZBY", &TOvr::Tb_ZP_TEZBY, Db::CodeList, "ZP_TEZBY.DB", nullptr, nullptr, nullptr, nullptr},
};

// The kinds of intervention each view of NAVRH.DB shows.
struct NavrhView {
  Table TOvr::*table;
  // Both limits belong to the range.
  std::int64_t from, to;
};
// Tb_navrh1 is not in this list, so it keeps the interventions of all kinds for its layer,
// including 8 and 9, which none of these four views covers.
constexpr NavrhView kNavrhViews[] = {
    {&TOvr::TB_Pror, 12, 12}, {&TOvr::TB_TEZOB, 10, 10}, {&TOvr::TB_NAVRH, 11, 11}, {&TOvr::TB_ZAL, 0, 7}};

// The columns the upgrade adds to an older land table, each with the
// message that asks the user to fill it (shown before or after the change).
struct AddedColumn {
  const char* table;
  // Has to name the same column as the statement in sql. If they differed, the column would still
  // count as missing at the next opening and the statement would be run again.
  const char* column;
  const char* sql;
  const char* message;
  bool messageFirst;
};
constexpr AddedColumn kAddedColumns[] = {
    {"BEZLESI.DB", "Vyuziti", "ALTER TABLE BEZLESI  ADD Vyuziti CHAR(2)",
     "V tabulce bezlesí vyplňte kolonku Vyuziti. Použijte program Holmet.", true},
    {"JINE_POZ.DB", "Vyuziti", "ALTER TABLE JINE_POZ ADD Vyuziti CHAR(2)",
     "V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Holmet.", false},
    {"JINE_POZ.DB", "Kategorie", "ALTER TABLE JINE_POZ ADD Kategorie CHAR(14)",
     "V tabulce jiné vyplňte kolonku Katgorie. Použijte program Holmet.", false},
    {"OST_POZ.DB", "Vyuziti", "ALTER TABLE OST_POZ  ADD Vyuziti CHAR(2)",
     "V tabulce ostatní vyplňte kolonku Vyuziti. Použijte program Holmet.", true},
};

// Case is ignored, so a table that spells the column VYUZITI does not get it a second time.
bool hasColumn(const std::vector<FieldDef>& fields, std::string_view name) {
  return std::any_of(fields.begin(), fields.end(), [&](const FieldDef& f) { return SameTextAscii(f.name, name); });
}

std::vector<std::string> splitFields(const char* list) {
  std::vector<std::string> out;
  if (!list) return out;
  std::string current;
  // The terminating zero is treated like a blank first, so the last name is stored before the loop
  // ends. "VAZBA ODD ID" gives three names.
  for (const char* p = list;; ++p) {
    if (*p == ' ' || *p == '\0') {
      // The check for an empty name lets repeated blanks pass without producing empty entries.
      if (!current.empty()) out.push_back(current);
      current.clear();
      if (*p == '\0') break;
    } else {
      current += *p;
    }
  }
  return out;
}

}  // namespace

// The run-time form of a ComponentRow, with the member pointer resolved to the table of this form
// and the field list already split.
struct TOvr::ComponentInfo {
  std::string name;
  Table* table;
  Db db;
  std::string dataSource;
  std::vector<std::string> fields;
};

struct TOvr::FinderSlot : FormFinderSlot {};

// ---- construction ---------------------------------------------------------------------

TOvr::TOvr(OvrOptions options) : options_(std::move(options)) {
  // A session handed in stays the property of the caller; otherwise the form creates one and owns
  // it. The rest of the code uses session_ and need not know the difference.
  if (options_.session) {
    session_ = options_.session;
  } else {
    ownSession_ = std::make_unique<engine::Session>();
    session_ = ownSession_.get();
  }
  if (options_.programDirectory.empty()) options_.programDirectory = ProgramDirectory();
  // Has to come before create(), since the tables need their file, database and session before
  // they can be opened.
  bindComponents();
  RuleTables r;
  r.session = session_;
  r.odd = &TB_ODD;
  r.dl = &TB_DL;
  r.porost = &TB_Porost;
  r.id = &TB_ID;
  r.sk = &TB_SK;
  r.etaz = &TB_ETAZ;
  r.dr = &TB_DR;
  r.tezob = &TB_TEZOB;
  r.navrh = &TB_NAVRH;
  r.zal = &TB_ZAL;
  r.poskoz = &Tb_Poskoz;
  // The callbacks capture this form, so the rules must not outlive it; the destructor therefore
  // resets them itself.
  r.nastavRozsahyNavrhu = [this] { NastavRozsahyNavrhu(); };
  r.existujeNavrhTV = [this](std::string_view s) { return ExistujeNavrhTV(s); };
  r.existujeNavrhTO = [this](std::string_view s) { return ExistujeNavrhTO(s); };
  r.older = true;
  r.hs = &TB_HS;
  rules_ = std::make_unique<Ovr98Rules>(std::move(r));
  try {
    create();
  } catch (const std::exception& e) {
    // The engine's error ends the creation; the form keeps what it opened.
    status_ = OvrStatus::Failed;
    const std::string text = CzechErrorText(e, {});
    // The user sees the full text, but the first line alone is kept for Require to quote. Without
    // a line break, find gives npos and substr takes the whole text.
    creationError_ = text.substr(0, text.find('\n'));
    ShowMessage(text);
  }
  // Reaching the end of create() is not enough: an expected table that was left closed turns the
  // status into Failed as well.
  if (status_ == OvrStatus::Open && !NotOpenTables().empty()) status_ = OvrStatus::Failed;
}

TOvr::~TOvr() {
  // The order matters: tables first, then the rules that point to them, then the databases the
  // tables lie in.
  close();
  rules_.reset();
  for (Database* db : {DB_QK, DB_CIS, DB_RSL}) {
    // A creation that was cancelled or stopped early may not have registered this database.
    if (!db) continue;
    try {
      db->close();
    } catch (const std::exception& e) {
      // No exception may leave a destructor, and the remaining databases still have to be closed.
      ShowMessage(e.what());
    }
    // The session may belong to the caller and live on, so the form's databases are taken out of
    // it.
    session_->removeDatabase(*db);
  }
}

void TOvr::bindComponents() {
  for (const ComponentRow& row : kComponents) {
    Table& t = this->*row.table;
    t.setTableName(row.file);
    t.setDatabaseName(databaseName(row.db));
    if (row.index) t.setIndexFieldNames(row.index);
    if (row.master) {
      // The link uses the master's ID, matched through the index set above. For TB_DL that means
      // the rows whose VAZBA equals the ID of the current TB_ODD row.
      t.setMasterSource(&(this->*row.master));
      t.setMasterFields("ID");
    }
    std::vector<std::string> fields = splitFields(row.fields);
    t.setRequiredFields(fields);
    t.setSession(session_);
    // The field list is moved away here, so it must already have been passed to the table.
    components_.push_back({row.name, &t, row.db, row.dataSource ? row.dataSource : "", std::move(fields)});
  }
}

// ---- the creation procedure -----------------------------------------------------------

bool TOvr::askAndBind() {
  // An explicitly given settings file takes precedence over the one found from the program
  // directory.
  ZrkSettings settings = options_.zrkIni.empty() ? ZrkSettings::ForProgram(options_.programDirectory)
                                                 : ZrkSettings(options_.zrkIni);
  // The password has to be known to the session before the first table is opened. When none can be
  // read, the opening goes on without it.
  if (auto password = ReadTablePassword(settings.PasswordFile())) session_->addPassword(*password);
  std::string planValue = settings.PlanPathValue(false);
  if (!settings.SuppressesQuestion()) {
    const std::string answer = VyhledejAdresarDB(DirectoryOfPathValue(planValue), "Vyhledej adresář dat morviku97.");
    // An alias is treated like no choice at all, since the steps below need a real directory.
    // Returning here leaves the session without the three databases.
    if (answer == kNicSeNavybralo || answer == kAliasAnswer) {
      ShowMessage(kOvrCancelledMessage);
      return false;
    }
    // The choice is stored in the same PATH= form in which it is read back, so it becomes the
    // proposal of the next question.
    planValue = "PATH=" + answer;
    settings.SetPlanPathValue(false, planValue);
  }
  planDir_ = DirectoryOfPathValue(planValue);
  // The directory itself, however it was written: "dir/" is "dir", and the
  // management sets are in RSL beside it, found by path functions.
  std::string plan = planDir_.string();
  while (plan.size() > 1 && (plan.back() == '/' || plan.back() == '\\')) plan.pop_back();
  planDir_ = plan;
  rslDir_ = sources::ManagementSetDirectory(plan);
  // The code lists: the directory the settings name, else CISELNIK beside the program.
  cisDir_ = settings.CodeListDirectory(options_.programDirectory);

  DB_QK = &session_->addDatabase("DB_QK");
  DB_RSL = &session_->addDatabase("DB_RSL");
  DB_CIS = &session_->addDatabase("DB_CIS");
  // Each database gets its path before it is opened. If one open throws, those after it stay
  // closed and create() ends.
  DB_QK->setParams({"PATH=" + planDir_.string()});
  DB_QK->open();
  DB_RSL->setParams({"PATH=" + rslDir_.string()});
  DB_RSL->open();
  DB_CIS->setParams({"PATH=" + cisDir_.string()});
  DB_CIS->open();
  return true;
}

void TOvr::create() {
  // A cancelled question is not an error: the status says so, and no table is opened.
  if (!askAndBind()) {
    status_ = OvrStatus::Cancelled;
    return;
  }
  // KATEGPOR.DB is declared but left closed; the code-list object opens it when asked.
  for (const ComponentInfo& c : components_) {
    // The list of expected tables is what the constructor later uses to decide between Open and
    // Failed, so a table that is closed on purpose must stay out of it.
    if (c.table != &TB_porKTG) expected_.push_back(c.table);
  }
  // The sequence stops at the first exception, and the status becomes Open after the last step
  // alone.
  openPlanTables();
  openOrgUnits();
  openCodeListsAndSets();
  createFinders();
  status_ = OvrStatus::Open;
}

void TOvr::openComponent(Table& t) {
  // A table that is already open is left as it is, so its position and ranges are kept.
  if (t.active()) return;
  try {
    t.open();
    // An earlier failure is forgotten once the table does open.
    failures_.erase(&t);
  } catch (const EngineError& e) {
    // The reason is kept for NotOpenTables and Require, and the exception is passed on so that the
    // creation stops.
    failures_[&t] = e.what();
    throw;
  }
}

void TOvr::openPlanTables() {
  for (Table* t : {&TB_SK, &TB_ETAZ, &TB_DR, &TB_NAVRH, &Tb_navrh1, &TB_TEZOB, &TB_ZAL, &TB_Pror, &Tb_Poskoz, &Tb_LHC,
                   &TB_ODD, &TB_DL, &TB_Porost, &TB_POR_POZN, &TB_PS_POZN, &TB_PREKRYV})
    openComponent(*t);
  // Has to follow the loop, because a view that is still closed is passed over and would stay
  // without its range.
  NastavRozsahyNavrhu();
  // The land tables are not in the loop above, since they may need new columns before they can be
  // opened.
  openLandTables();
  openComponent(TB_ID);
}

void TOvr::openLandTables() {
  // The columns a table lacks are told by its field list: a table that
  // cannot be read (locked, a wrong password, damaged) is left to its open,
  // which reports why, and is never changed.
  Database& db = *DB_QK;
  for (const AddedColumn& a : kAddedColumns) {
    // A missing table is left to the opening below, which then reports it.
    if (!db.tableExists(a.table)) continue;
    std::vector<FieldDef> fields;
    try {
      fields = db.tableFields(a.table);
    } catch (const EngineError&) {
      continue;
    }
    // With the column present there is neither a message nor a change, so a data set is upgraded
    // once. The field list is read anew for each entry, as JINE_POZ.DB occurs twice.
    if (hasColumn(fields, a.column)) continue;
    if (a.messageFirst) ShowMessage(a.message);
    engine::Query q(*session_);
    q.setDatabaseName(db.name());
    q.setSql(a.sql);
    q.execSql();
    if (!a.messageFirst) ShowMessage(a.message);
  }
  // Opening comes after the changes because the three field lists name Vyuziti as required, and
  // Tb_jine needs Kategorie too.
  for (Table* t : {&Tb_BZL, &Tb_jine, &Tb_ost}) openComponent(*t);
}

void TOvr::openOrgUnits() {
  struct Level {
    Table* table;
    const char* file;
    const char* label;
  };
  for (const Level& l : {Level{&TB_OrgUr1, "ORGUR1.DB", "Zapiš čiselník správ( lesních závodů )."},
                         Level{&TB_OrgUr2, "ORGUR2.DB", "Zapiš čiselník revírů"}}) {
    // Only a missing file is created: a table that exists but cannot be
    // opened (a lock, damage) is reported, never replaced by an empty one.
    if (!DB_RSL->tableExists(l.file)) {
      DB_RSL->createTable(l.file, {{"KOD", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 20}}, 1);
      // The table must be open before the callback can put rows into it. Without a callback it
      // simply stays empty.
      openComponent(*l.table);
      if (options_.fillOrgUnits) options_.fillOrgUnits(l.label, *l.table);
    } else {
      openComponent(*l.table);
    }
  }
}

void TOvr::openCodeListsAndSets() {
  // TB_porKTG is absent here in agreement with the expected list, and the two organisation tables
  // are opened by the step before.
  for (Table* t : {&Tb_Nal,      &Tb_tvar,     &TB_HZ,       &TB_ZJZ,     &Tb_Zvl_Stat, &Tb_DRUH_VLA,  &Tb_paoh,
                   &Tb_leob,     &Tb_sdr_por,  &Tb_druh_poz, &Tb_pot_vla, &Tb_LT,       &Tb_SLT,       &Tb_tety,
                   &TB_LDU,      &Tb_kval_p,   &Tb_duv_tezb, &Tb_druh_zal, &Tb_dan,     &TB_Majetky,   &Tb_katastry,
                   &TB_OLH,      &TB_HS,       &TB_MEL_DREV, &TB_GenKL,   &tb_imise,    &Tb_kategorie, &Tb_Puvod,
                   &TB_POSK,     &Tb_DrevCis,  &TB_Cis_Jine, &Tb_CIS_BEZL, &Tb_ZP_TEZBY})
    openComponent(*t);
}

void TOvr::createFinders() {
  for (const char* source : {"DTZ_NAVRH", "DTZ_TEZOB"}) {
    auto slot = std::make_unique<FinderSlot>();
    slot->dataSource = source;
    // DataSource returns null for an unknown name, so both names in the loop must exist in
    // kComponents.
    slot->cursor = std::make_unique<TableCursor>(*DataSource(source));
    // The finder holds a bare pointer to the cursor. Both live in the same heap-allocated slot, so
    // moving the slot into the list leaves the pointer valid.
    slot->find.DataSource = slot->cursor.get();
    slot->find.DataField = "N_Zkratka_Dreviny";
    slot->find.FindStyle = TFindStyle::FromTop;
    finders_.push_back(std::move(slot));
  }
}

// ---- state and look-ups -----------------------------------------------------------------

std::map<std::string, std::string> TOvr::NotOpenTables() const {
  // Combines the expected tables with the recorded failures, so a form that opened completely
  // gives an empty map.
  return NotOpenComponents(components_, expected_, failures_);
}

void TOvr::Require(const std::vector<std::string>& components) const {
  // A table left closed because the creation stopped earlier names the failure that stopped it.
  RequireComponents(components_, components, failures_, creationError_);
}

const TOvr::ComponentInfo* TOvr::info(const Table& t) const { return ComponentOfTable(components_, t); }

// Returns null when no component has that name; upper and lower case count as equal.
Table* TOvr::Component(std::string_view name) {
  for (const ComponentInfo& c : components_) {
    if (SameTextAscii(c.name, name)) return c.table;
  }
  return nullptr;
}

Table* TOvr::DataSource(std::string_view name) {
  for (const ComponentInfo& c : components_) {
    // The check for an empty name stops a request for "" from matching the first table without a
    // data source.
    if (!c.dataSource.empty() && SameTextAscii(c.dataSource, name)) return c.table;
  }
  return nullptr;
}

std::vector<std::string> TOvr::DeclaredFields(std::string_view component) const {
  for (const ComponentInfo& c : components_) {
    if (SameTextAscii(c.name, component)) return c.fields;
  }
  // An empty result has two meanings: the name is unknown, or the component declares no fields.
  return {};
}

TKSekvenFind* TOvr::Finder(std::string_view dataSource) { return FinderOfDataSource(finders_, dataSource); }

void TOvr::NastavRozsahyNavrhu() {
  // The ID is read at the moment of the call, so the ranges have to be set again after TB_ETAZ has
  // moved to another row. With TB_ETAZ closed an empty value takes its place.
  Value layer = TB_ETAZ.active() ? TB_ETAZ.value("ID") : Value{};
  for (const NavrhView& v : kNavrhViews) {
    Table& t = this->*v.table;
    if (!t.active()) continue;
    // The bounds follow the order of kNavrhIndex. For TB_Pror this means kind 12 of the current
    // layer with IDs from 0 to 900000.
    t.setRange({layer, Value{v.from}, Value{std::int64_t{0}}}, {layer, Value{v.to}, Value{std::int64_t{900000}}});
  }
}

namespace {

// Searches the rows the view currently shows and moves its cursor: on a match it rests on the
// found row, otherwise at the end. Surrounding blanks do not count, so "SM " finds "SM", but upper
// and lower case do.
bool findSpecies(Table& t, std::string_view drZkr) {
  if (!t.active()) return false;
  const std::string species = TrimBlanks(std::string(drZkr));
  for (t.first(); !t.eof(); t.next()) {
    if (TrimBlanks(t.asString("N_ZKRATKA_DREVINY")) == species) return true;
  }
  return false;
}

}  // namespace

// Looks through the view of kind 11, so the answer holds for the layer the ranges were last set
// for.
bool TOvr::ExistujeNavrhTV(std::string_view drZkr) { return findSpecies(TB_NAVRH, drZkr); }
// The same search in the view of kind 10.
bool TOvr::ExistujeNavrhTO(std::string_view drZkr) { return findSpecies(TB_TEZOB, drZkr); }

// ---- closing ------------------------------------------------------------------------------

void TOvr::close() {
  // The finders hold cursors on the tables, so they have to go before the tables are closed.
  finders_.clear();
  // Details before their masters.
  for (auto it = components_.rbegin(); it != components_.rend(); ++it) {
    ComponentInfo& c = *it;
    try {
      // Closed tables are passed over, so calling close() a second time does no harm.
      if (!c.table->active()) continue;
      // A row still being edited is posted before the close, but in the plan tables alone; code
      // lists and management sets are closed without this step.
      if (c.db == Db::Plan) PostujKdyzSeEdituje(*c.table);
      c.table->close();
    } catch (const std::exception& e) {
      // The error is shown and the loop goes on, so one table that fails does not keep the others
      // open.
      ShowMessage(e.what());
    }
  }
}

}  // namespace lhp::sources
