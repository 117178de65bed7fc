// The data form of a 1998 plan data set: binding, opening with the schema upgrade, views, finders, closing.
#include "sources/ovr98.h"

#include <algorithm>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/engine_error.h"
#include "engine/query.h"
#include "engine/session.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/chooser.h"
#include "sources/id_counter.h"
#include "sources/ovr98_rules.h"

namespace lhp::sources {

bool CtiZdrojovaData = false;
bool NeptatSeNaAdresar = false;

namespace fs = std::filesystem;
using engine::Database;
using engine::EngineError;
using engine::FieldDef;
using engine::FieldType;
using engine::Table;
using engine::Value;

enum class Db { Plan, CodeList, ManagementSet };

struct TOvr98::ComponentInfo {
  std::string name;
  Table* table;
  Db db;
  std::string dataSource;  // plan tables only
};

struct TOvr98::FinderSlot {
  std::string dataSource;
  std::unique_ptr<TableCursor> cursor;
  TKSekvenFind find;
};

namespace {

// The kinds of intervention each view of NAVRH.DB shows.
struct NavrhView {
  Table TOvr98::*table;
  std::int64_t from, to;
};
constexpr NavrhView kNavrhViews[] = {
    {&TOvr98::TB_Pror, 12, 12}, {&TOvr98::TB_TEZOB, 10, 10}, {&TOvr98::TB_NAVRH, 11, 11}, {&TOvr98::TB_ZAL, 0, 7}};

bool hasColumn(const std::vector<FieldDef>& fields, std::string_view name) {
  return std::any_of(fields.begin(), fields.end(), [&](const FieldDef& f) { return SameTextAscii(f.name, name); });
}

// One ALTER TABLE adding the columns the table lacks (one restructure of the
// engine: all of them or none). Answers the columns added.
std::vector<std::string> addMissingColumns(engine::Session& session, Database& db, std::string_view table,
                                           const std::vector<std::pair<std::string, std::string>>& columns,
                                           std::string_view separator = " ") {
  std::vector<FieldDef> fields = db.tableFields(std::string(table) + ".DB");
  std::vector<std::string> added;
  std::string sql;
  for (const auto& [name, type] : columns) {
    if (hasColumn(fields, name)) continue;
    sql += (added.empty() ? std::string("ALTER TABLE ") + std::string(table) + std::string(separator) : std::string(", "));
    sql += "ADD " + name + " " + type;
    added.push_back(name);
  }
  if (added.empty()) return added;
  engine::Query q(session);
  q.setDatabaseName(db.name());
  q.setSql(sql);
  q.execSql();
  return added;
}

// Widens a text column to width characters by one restructure keeping
// every value; nothing when it is that wide already.
void widenColumn(Database& db, std::string_view file, std::string_view column, int width) {
  std::vector<FieldDef> fields = db.tableFields(file);
  std::vector<int> source;
  bool change = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    source.push_back(static_cast<int>(i));
    if (SameTextAscii(fields[i].name, column) && fields[i].type == FieldType::Alpha && fields[i].size < width) {
      fields[i].size = width;
      change = true;
    }
  }
  if (change) db.restructureTable(file, fields, source);
}

}  // namespace

// ---- construction -------------------------------------------------------------------

TOvr98::TOvr98(Ovr98Options options) : options_(std::move(options)) {
  if (options_.session) {
    session_ = options_.session;
  } else {
    ownSession_ = std::make_unique<engine::Session>();
    session_ = ownSession_.get();
  }
  if (options_.programDirectory.empty()) options_.programDirectory = ProgramDirectory();
  bindComponents();
  rules_ = std::make_unique<Ovr98Rules>(*this);
  try {
    create();
  } catch (const std::exception& e) {
    // The engine's error ends the creation; the form keeps what it opened.
    status_ = Ovr98Status::Failed;
    ShowMessage(e.what());
  }
  if (status_ == Ovr98Status::Open && !NotOpenTables().empty()) status_ = Ovr98Status::Failed;
}

TOvr98::~TOvr98() {
  close();
  // The rules' own cursors go before the databases they read.
  rules_.reset();
  for (Database* db : {DB_QK98, DB_CIS98, DB_RSL98}) {
    if (!db) continue;
    try {
      db->close();
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
    session_->removeDatabase(*db);
  }
}

void TOvr98::bindComponents() {
  auto plan = [&](const char* name, Table& t, const char* file, const char* index, Table* master,
                  const char* dataSource) {
    t.setTableName(file);
    t.setDatabaseName("DB_QK98");
    if (index) t.setIndexFieldNames(index);
    if (master) {
      t.setMasterSource(master);
      t.setMasterFields("ID");
    }
    components_.push_back({name, &t, Db::Plan, dataSource});
  };
  plan("TB_LHC", TB_LHC, "LHC.DB", nullptr, nullptr, "DTZ_LHC");
  plan("TB_ODD", TB_ODD, "ODDELENI.DB", nullptr, nullptr, "DTZ_ODD");
  plan("TB_DL", TB_DL, "DILEC.DB", "VAZBA", &TB_ODD, "DTZ_DL");
  plan("TB_Porost", TB_Porost, "POROST.DB", "VAZBA", &TB_DL, "DTZ_POROST");
  plan("TB_SK", TB_SK, "PS.DB", "VAZBA", &TB_Porost, "DTZ_SK");
  plan("TB_ETAZ", TB_ETAZ, "ETAZ.DB", "VAZBA", &TB_SK, "DTZ_ETAZ");
  plan("TB_DR", TB_DR, "DREVINA.DB", "VAZBA", &TB_ETAZ, "DTZ_DR");
  plan("Tb_Poskoz", Tb_Poskoz, "POSKOZ.DB", "vazba", &TB_DR, "DTZ_POSKOZ");
  plan("TB_TEZOB", TB_TEZOB, "NAVRH.DB", "Vazba;N_Druh_vykonu;ID", &TB_ETAZ, "DTZ_TEZOB");
  plan("TB_NAVRH", TB_NAVRH, "NAVRH.DB", "Vazba;N_Druh_vykonu;ID", &TB_ETAZ, "DTZ_NAVRH");
  plan("TB_Pror", TB_Pror, "NAVRH.DB", "Vazba;N_Druh_vykonu;ID", &TB_ETAZ, "DTZ_PROR");
  plan("TB_ZAL", TB_ZAL, "NAVRH.DB", "Vazba;N_Druh_vykonu;ID", &TB_ETAZ, "DTZ_ZAL");
  // The same file as NAVRH.DB under the spelling of the form; the session
  // resolves both to one canonical path, so the cursors share it.
  plan("Tb_navrh1", Tb_navrh1, "navrh.db", "VAZBA", &TB_ETAZ, "DTZ_navrh1");
  plan("Tb_BZL", Tb_BZL, "BEZLESI.DB", "vazba", &TB_Porost, "DS_BZL");
  plan("Tb_jine", Tb_jine, "JINE_POZ.DB", "VAZBA", &TB_Porost, "DS_Jine");
  plan("Tb_OST", Tb_OST, "OST_POZ.DB", "VAZBA", &TB_Porost, "DS_ost");
  plan("TB_PREKRYV1", TB_PREKRYV1, "PREKRYV.DB", "VAZBA", &TB_Porost, "DTZ_PREKRYV");
  plan("Tb_ZvlSt", Tb_ZvlSt, "ZvlSt.DB", "VAZBA", &TB_Porost, "DTZ_ZvlSt");
  plan("TB_POR_POZN", TB_POR_POZN, "POR_POZN.DB", "VAZBA", &TB_Porost, "DTZ_POR_POZN");
  plan("TB_PS_POZN", TB_PS_POZN, "PS_POZN.DB", "VAZBA", &TB_SK, "DTZ_PS_POZN");
  plan("TB_ID", TB_ID, "ID.DB", nullptr, nullptr, "DTZ_ID");

  auto codes = [&](const char* name, Table& t, const char* file, const char* index = nullptr, Table* master = nullptr,
                   const char* masterFields = nullptr) {
    t.setTableName(file);
    t.setDatabaseName("DB_CIS98");
    if (index) t.setIndexFieldNames(index);
    if (master) {
      t.setMasterSource(master);
      t.setMasterFields(masterFields);
    }
    components_.push_back({name, &t, Db::CodeList, {}});
  };
  codes("TB_HZ", TB_HZ, "ZPUSOB.DB");
  codes("TB_ZJZ", TB_ZJZ, "CIS_ZJZ.DB");
  codes("Tb_Zvl_Stat", Tb_Zvl_Stat, "ZVL_STAT.DB");
  codes("Tb_DRUH_VLA", Tb_DRUH_VLA, "DRUH_VLA.DB");
  codes("Tb_paoh", Tb_paoh, "CIS_PAOH.DB");
  codes("Tb_leob98", Tb_leob98, "CIS_LEOB.DB");
  codes("Tb_sdr_por", Tb_sdr_por, "SDR_POR.DB");
  codes("Tb_druh_poz", Tb_druh_poz, "DRUH_POZ.DB");
  codes("Tb_pot_vla", Tb_pot_vla, "POT_VLA.DB");
  codes("Tb_LT", Tb_LT, "CIS_LT.DB");
  codes("Tb_tety1", Tb_tety1, "CIS_TETY.DB");
  codes("TB_LDU", TB_LDU, "CIS_LDU.DB");
  codes("Tb_duv_tezb", Tb_duv_tezb, "DUV_TEZB.DB");
  codes("Tb_dan", Tb_dan, "CIS_DAN.DB");
  codes("Tb_tvar", Tb_tvar, "TVAR.DB");
  codes("Tb_Nal", Tb_Nal, "CIS_NALE.DB");
  codes("TB_GenKL", TB_GenKL, "GEN_KLAS.DB");
  codes("tb_imise98", tb_imise98, "IMISE.DB");
  codes("Tb_Puvod", Tb_Puvod, "PUVOD_DR.DB");
  codes("TB_POSK", TB_POSK, "CISPOSK1.DB");
  codes("Tb_SLT", Tb_SLT, "Cis_SLT.DB");
  codes("TB_Cis_Jine", TB_Cis_Jine, "Cis_jine.db");
  codes("Tb_CIS_BEZL", Tb_CIS_BEZL, "CIS_BEZL.DB");
  codes("Tb_kategorie", Tb_kategorie, "KATEGORI.DB");
  codes("Tb_kval_p", Tb_kval_p, "KVAL_P.DB");
  codes("Tb_druh_zal", Tb_druh_zal, "DRUH_ZAL.DB");
  codes("Tb_leob99", Tb_leob99, "CISLOB99.DB");
  codes("TB_Imise99", TB_Imise99, "IMISE99.DB");
  codes("Tb_ZP_TEZBY", Tb_ZP_TEZBY, "ZP_TEZBY.DB");
  codes("Tb_ODVOZ_TEZ", Tb_ODVOZ_TEZ, "ODV_TEZ.DB");
  codes("Tb_RustTab", Tb_RustTab, "RustTab.db");
  codes("tb_DrevCis", tb_DrevCis, "CIS_DREV.DB");
  codes("Tb9_6Win", Tb9_6Win, "9_6_WIN.db");
  codes("TbKU", TbKU, "KU.db", "identcis", &Tb9_6Win, "identcis");
  codes("TbObce", TbObce, "Obce.db", "KODOB", &TbKU, "KODOB");
  codes("TbORP", TbORP, "Orp.db");
  codes("Tb_KU6", Tb_KU6, "KU6.DB");
  codes("TbKU6", TbKU6, "KU.db");
  codes("TbObce6", TbObce6, "Obce.db", "KODOB", &TbKU6, "KODOB");

  auto rsl = [&](const char* name, Table& t, const char* file) {
    t.setTableName(file);
    t.setDatabaseName("DB_RSL98");
    components_.push_back({name, &t, Db::ManagementSet, {}});
  };
  rsl("TB_Majetky", TB_Majetky, "MAJETKY.DB");
  rsl("Tb_katastry", Tb_katastry, "KATASTRY.DB");
  rsl("TB_HS", TB_HS, "TAB_HS.DB");
  rsl("Table2", Table2, "TAB_HS.DB");
  rsl("TB_porKTG1", TB_porKTG1, "KATEGPOR.DB");
  rsl("TB_OLH", TB_OLH, "OLH.DB");
  rsl("TB_OrgUr1", TB_OrgUr1, "ORGUR1.DB");
  rsl("TB_OrgUr2", TB_OrgUr2, "ORGUR2.DB");
  rsl("Tb_OrgUr3", Tb_OrgUr3, "ORGUR3.DB");
  rsl("TB_MEL_DREV", TB_MEL_DREV, "MEL_DREV.DB");
  rsl("Tb_porZvlSt", Tb_porZvlSt, "ZvlStPOR.DB");
  rsl("Tb_probir", Tb_probir, "Probir.DB");

  for (ComponentInfo& c : components_) c.table->setSession(session_);
}

// ---- the creation procedure -------------------------------------------------------------

bool TOvr98::askAndBind(ZrkSettings& settings) {
  const bool source = CtiZdrojovaData;
  std::string planValue = settings.PlanPathValue(source);
  if (!settings.SuppressesQuestion() && !NeptatSeNaAdresar) {
    std::string answer = VyhledejAdresarDB(
        DirectoryOfPathValue(planValue),
        source ? "Vyhledej adresář dat morviku98 ze kterého budeš načítat." : "Vyhledej adresář dat morviku98.");
    if (answer == kNicSeNavybralo || answer == kAliasAnswer) {
      ShowMessage("Neúspěšné otevření souboru s údaji.");
      return false;
    }
    planValue = "PATH=" + answer;
    settings.SetPlanPathValue(source, planValue);
  }
  planDir_ = DirectoryOfPathValue(planValue);
  rslDir_ = sources::ManagementSetDirectory(planDir_.string());

  DB_QK98 = &session_->addDatabase("DB_QK98");
  DB_RSL98 = &session_->addDatabase("DB_RSL98");
  DB_CIS98 = &session_->addDatabase("DB_CIS98");
  DB_QK98->setParams({"PATH=" + planDir_.string()});
  DB_QK98->open();
  DB_RSL98->setParams({"PATH=" + rslDir_.string()});
  DB_RSL98->open();

  RslSettings rsl = ReadRslSettings(rslDir_);
  VerzeProNarodniPark = rsl.verzeProNarodniPark;
  VerzeProSLPMalvin = rsl.verzeProSLPMalvin;
  VerzeProPalvo = rsl.verzeProPalvo;
  Katastr6mist9Mist = rsl.katastr6mist9Mist;
  if (VerzeProSLPMalvin) Tb_tety1.setTableName("TechnTyp.db");

  cisDir_ = settings.CodeListDirectory(options_.programDirectory);
  DB_CIS98->setParams({"PATH=" + cisDir_.string()});
  DB_CIS98->open();
  return true;
}

void TOvr98::create() {
  ZrkSettings settings = options_.zrkIni.empty() ? ZrkSettings::ForProgram(options_.programDirectory)
                                                 : ZrkSettings(options_.zrkIni);
  // The table password is registered before any table is opened; it comes
  // from its own file and is never shown.
  if (auto password = ReadTablePassword(settings.PasswordFile())) session_->addPassword(*password);
  if (!askAndBind(settings)) {
    status_ = Ovr98Status::Cancelled;
    return;
  }
  if (!openPlanTables()) return;
  openOrgUnits();
  openCodeLists();
  openManagementSets();
  createFinders();
  status_ = Ovr98Status::Open;
}

void TOvr98::expect(Table& t) {
  if (std::find(expected_.begin(), expected_.end(), &t) == expected_.end()) expected_.push_back(&t);
}

bool TOvr98::openComponent(Table& t, bool rethrow) {
  expect(t);
  try {
    t.open();
    failures_.erase(&t);
    return true;
  } catch (const EngineError& e) {
    failures_[&t] = e.what();
    if (rethrow) throw;
    return false;
  }
}

bool TOvr98::openPlanTables() {
  engine::Session& s = *session_;
  Database& db = *DB_QK98;
  // Every table of the plan is expected open, so a stop below leaves the
  // rest listed as not open.
  for (const ComponentInfo& c : components_) {
    if (c.db == Db::Plan) expect(*c.table);
  }
  openComponent(TB_SK);
  try {
    addMissingColumns(s, db, "ETAZ", {{"PROC_HS", "INTEGER"}}, "\n");
    openComponent(TB_ETAZ);
  } catch (const std::exception& e) {
    failures_[&TB_ETAZ] = e.what();
    ShowMessage("Nemohu otevřít k tabulku ETAZ.DB");
    return false;
  }
  for (Table* t : {&TB_DR, &TB_NAVRH, &Tb_navrh1, &TB_TEZOB, &TB_ZAL, &TB_Pror, &Tb_Poskoz}) openComponent(*t);
  NastavRozsahyNavrhu();
  addMissingColumns(s, db, "LHC",
                    {{"LHC_KOD_ID", "INTEGER"}, {"KU_DATUM", "DATE"}, {"LHC_IND_TV", "INTEGER"}, {"LHC_IND_TO", "INTEGER"}},
                    "\n");
  openComponent(TB_LHC);
  for (Table* t : {&TB_ODD, &TB_DL, &TB_Porost, &TB_POR_POZN, &TB_PS_POZN, &TB_PREKRYV1}) openComponent(*t);
  openComponent(Tb_ZvlSt, false);

  const bool widen = options_.program == Ovr98Program::CheckerOrTransfer;
  if (!hasColumn(db.tableFields("BEZLESI.DB"), "Vyuziti")) {
    ShowMessage("V tabulce bezlesí vyplňte kolonku Vyuziti. Použijte program Holmet.");
    addMissingColumns(s, db, "BEZLESI", {{"Vyuziti", "CHAR(2)"}}, "  ");
  }
  addMissingColumns(s, db, "BEZLESI", {{"INV_CIS", "CHAR(6)"}, {"INV_CIS_br", "INTEGER"}}, "  ");
  if (widen) widenColumn(db, "BEZLESI.DB", "BZL_VYUZ", 70);
  openComponent(Tb_BZL);

  if (!addMissingColumns(s, db, "JINE_POZ", {{"Vyuziti", "CHAR(2)"}}).empty())
    ShowMessage("V tabulce jiné vyplňte kolonku Vyuziti.Použijte program Holmet.");
  if (!addMissingColumns(s, db, "JINE_POZ", {{"Kategorie", "CHAR(14)"}}).empty())
    ShowMessage("V tabulce jiné vyplňte kolonku Katgorie. Použijte program Holmet.");
  addMissingColumns(s, db, "JINE_POZ", {{"INV_CIS", "CHAR(6)"}, {"INV_CIS_br", "INTEGER"}}, "  ");
  if (widen) widenColumn(db, "JINE_POZ.DB", "JP_VYUZ", 70);
  openComponent(Tb_jine);

  if (!hasColumn(db.tableFields("OST_POZ.DB"), "Vyuziti")) {
    ShowMessage("V tabulce ostatní vyplňte kolonku Vyuziti. Použijte program Holmet.");
    addMissingColumns(s, db, "OST_POZ", {{"Vyuziti", "CHAR(2)"}}, "  ");
  }
  addMissingColumns(s, db, "OST_POZ", {{"INV_CIS", "CHAR(6)"}, {"INV_CIS_br", "INTEGER"}}, "  ");
  if (widen) widenColumn(db, "OST_POZ.DB", "OST_VYUZ", 70);
  openComponent(Tb_OST);

  openComponent(TB_ID);
  return true;
}

void TOvr98::openOrgUnits() {
  struct Level {
    Table* table;
    const char* file;
    const char* label;
  };
  for (const Level& l : {Level{&TB_OrgUr1, "ORGUR1.DB", "Zapiš čiselník správ( lesních závodů )."},
                         Level{&TB_OrgUr2, "ORGUR2.DB", "Zapiš čiselník revírů"}}) {
    // Only a missing file is created: a table that exists but cannot be
    // opened (a lock, a wrong password) is reported, never replaced.
    if (!DB_RSL98->tableExists(l.file)) {
      DB_RSL98->createTable(l.file, {{"KOD", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 20}}, 1);
      openComponent(*l.table);
      if (options_.fillOrgUnits) options_.fillOrgUnits(l.label, *l.table);
    } else {
      openComponent(*l.table);
    }
  }
  // Looked for where it is opened from: the management-set directory.
  if (DB_RSL98->tableExists("ORGUR3.DB")) openComponent(Tb_OrgUr3, false);
}

void TOvr98::openCodeLists() {
  for (Table* t : {&Tb_Nal, &Tb_tvar, &TB_HZ, &TB_ZJZ, &Tb_Zvl_Stat, &Tb_DRUH_VLA, &Tb_paoh, &Tb_leob98, &Tb_leob99,
                   &Tb_sdr_por, &Tb_druh_poz, &Tb_pot_vla, &Tb_LT, &Tb_SLT, &Tb_tety1, &TB_LDU, &Tb_kval_p, &Tb_duv_tezb,
                   &Tb_druh_zal, &Tb_dan})
    openComponent(*t);
  // The cadastral group ends at its first missing table, silently.
  for (Table* t : {&Tb9_6Win, &TbKU, &TbObce, &TbORP, &Tb_KU6, &TbKU6, &TbObce6}) {
    if (!openComponent(*t, false)) break;
  }
}

void TOvr98::openManagementSets() {
  engine::Session& s = *session_;
  openComponent(TB_Majetky);
  try {
    addMissingColumns(s, *DB_RSL98, "KATASTRY", {{"ORP", "INTEGER"}});
  } catch (const EngineError&) {
    // The cadastres open without ORP; their reader copes.
  }
  openComponent(Tb_katastry);

  bool extended = true;
  bool added = false;
  for (const char* col : {"ICO_RC", "OKR_URAD", "CIS_LIC"}) {
    const char* type = std::string_view(col) == "OKR_URAD" ? "CHAR(4)" : "CHAR(12)";
    try {
      added = !addMissingColumns(s, *DB_RSL98, "OLH", {{col, type}}).empty() || added;
    } catch (const EngineError& e) {
      failures_[&TB_OLH] = e.what();
      extended = false;
    }
  }
  expect(TB_OLH);
  if (!extended) {
    ShowMessage("Nelze rozšířit tabulku OLH");
  } else {
    if (added) ShowMessage("V tabulce OLH vyplňte kolonky ICO_RC,OKR_URAD,CIS_LIC(číslo licence).Použijte program Morvik98.");
    TB_OLH.setExclusive(false);
    openComponent(TB_OLH);
  }

  for (Table* t : {&TB_HS, &TB_MEL_DREV, &TB_GenKL, &tb_imise98, &TB_Imise99, &Tb_kategorie, &Tb_Puvod, &TB_POSK,
                   &tb_DrevCis, &Tb_CIS_BEZL, &TB_Cis_Jine, &Tb_ZP_TEZBY, &Tb_ODVOZ_TEZ, &Tb_RustTab})
    openComponent(*t);
}

void TOvr98::createFinders() {
  const std::pair<const char*, const char*> finders[] = {
      {"DTZ_NAVRH", "N_Zkratka_Dreviny"}, {"DTZ_TEZOB", "N_Zkratka_Dreviny"}, {"DTZ_DR", "DR_ZKR"},
      {"DTZ_ODD", "ODD"},                 {"DTZ_DL", "DIL"},                  {"DTZ_POROST", "POR"},
      {"DTZ_SK", "PSK"},                  {"DS_BZL", "BZL"},                  {"DS_ost", "OST"},
      {"DS_Jine", "JP"},                  {"DTZ_PREKRYV", "Ktg_Str"},         {"DTZ_ZvlSt", "ZVL_STATUT"},
      {"DTZ_POSKOZ", "POSKOZ_D"}};
  for (const auto& [source, field] : finders) {
    auto slot = std::make_unique<FinderSlot>();
    slot->dataSource = source;
    slot->cursor = std::make_unique<TableCursor>(*DataSource(source));
    slot->find.DataSource = slot->cursor.get();
    slot->find.DataField = field;
    slot->find.FindStyle = TFindStyle::FromTop;
    finders_.push_back(std::move(slot));
  }
}

// ---- state and look-ups ------------------------------------------------------------------

std::map<std::string, std::string> TOvr98::NotOpenTables() const {
  std::map<std::string, std::string> out;
  for (const Table* t : expected_) {
    if (t->active()) continue;
    auto f = failures_.find(t);
    out[info(*t)->name] = f == failures_.end() ? "neotevřena" : f->second;
  }
  return out;
}

void TOvr98::Require(const std::vector<std::string>& components) const {
  for (const std::string& name : components) {
    for (const ComponentInfo& c : components_) {
      if (!SameTextAscii(c.name, name) || c.table->active()) continue;
      auto f = failures_.find(c.table);
      throw ETableNotOpen("Tabulka " + c.table->tableName() + " není otevřena" +
                          (f == failures_.end() ? std::string(".") : ": " + f->second));
    }
  }
}

const TOvr98::ComponentInfo* TOvr98::info(const Table& t) const {
  for (const ComponentInfo& c : components_) {
    if (c.table == &t) return &c;
  }
  return nullptr;
}

Table* TOvr98::Component(std::string_view name) {
  for (const ComponentInfo& c : components_) {
    if (SameTextAscii(c.name, name)) return c.table;
  }
  return nullptr;
}

Table* TOvr98::DataSource(std::string_view name) {
  for (const ComponentInfo& c : components_) {
    if (!c.dataSource.empty() && SameTextAscii(c.dataSource, name)) return c.table;
  }
  return nullptr;
}

TKSekvenFind* TOvr98::Finder(std::string_view dataSource) {
  for (auto& f : finders_) {
    if (SameTextAscii(f->dataSource, dataSource)) return &f->find;
  }
  return nullptr;
}

void TOvr98::NastavRozsahyNavrhu() {
  Value layer = TB_ETAZ.active() ? TB_ETAZ.value("ID") : Value{};
  for (const NavrhView& v : kNavrhViews) {
    Table& t = this->*v.table;
    if (!t.active()) continue;
    t.setRange({layer, Value{v.from}, Value{std::int64_t{0}}}, {layer, Value{v.to}, Value{std::int64_t{900000}}});
  }
}

namespace {

bool findIntervention(Table& t, std::string_view drZkr, std::string_view kind) {
  if (!t.active()) return false;
  std::string species = TrimBlanks(std::string(drZkr));
  for (t.first(); !t.eof(); t.next()) {
    if (TrimBlanks(t.asString("N_ZKRATKA_DREVINY")) == species && TrimBlanks(t.asString("N_DRUH_VYKONU")) == kind)
      return true;
  }
  return false;
}

}  // namespace

bool TOvr98::ExistujeNavrhTV(std::string_view drZkr) { return findIntervention(TB_NAVRH, drZkr, "11"); }
bool TOvr98::ExistujeNavrhTO(std::string_view drZkr) { return findIntervention(TB_TEZOB, drZkr, "10"); }

// ---- closing ---------------------------------------------------------------------------------

void TOvr98::close() {
  finders_.clear();
  for (const ComponentInfo& c : components_) {
    if (c.db == Db::Plan) continue;
    try {
      c.table->close();
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  }
  for (Table* t : {&TB_SK, &TB_ETAZ, &TB_DR, &TB_NAVRH, &Tb_navrh1, &TB_TEZOB, &TB_ZAL, &TB_Pror, &Tb_Poskoz, &TB_LHC,
                   &TB_ODD, &TB_DL, &TB_Porost, &TB_POR_POZN, &TB_PS_POZN, &TB_PREKRYV1, &Tb_ZvlSt, &Tb_BZL, &Tb_jine,
                   &Tb_OST, &TB_ID}) {
    try {
      if (t->active()) {
        PostujKdyzSeEdituje(*t);
        t->close();
      }
    } catch (const std::exception& e) {
      if (t != &Tb_ZvlSt) ShowMessage(e.what());
    }
  }
}

}  // namespace lhp::sources
