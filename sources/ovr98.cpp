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
#include "sources/error_texts.h"
#include "sources/form_components.h"
#include "sources/id_counter.h"
#include "sources/ovr98_rules.h"

namespace lhp::sources {

// Read once at the start of askAndBind. It selects which of the two plan paths in the settings is
// read and written back, and which question text the user sees.
bool CtiZdrojovaData = false;
// Set to true, it makes askAndBind take the stored plan path without asking, just as
// ZrkSettings::SuppressesQuestion does; either of the two is enough.
bool NeptatSeNaAdresar = false;

namespace fs = std::filesystem;
using engine::Database;
using engine::EngineError;
using engine::FieldDef;
using engine::FieldType;
using engine::Table;
using engine::Value;

// Tells which of the form's three databases a table belongs to. databaseName turns it into the
// session's name for the database, directoryOfFailure into a directory, and close uses it to
// separate the plan tables from the rest.
enum class Db { Plan, CodeList, ManagementSet };

// One bound table as the look-ups see it. The table pointer refers to a member of the form, so the
// entry owns nothing and is valid only as long as the form.
struct TOvr98::ComponentInfo {
  std::string name;
  Table* table;
  Db db;
  // Empty for the code lists and management sets; DataSource skips such entries, so an empty name
  // never finds a table.
  std::string dataSource;  // plan tables only
};

// Holds a data source name, the cursor over its table and the find object that points to that
// cursor. They live in one slot because the find object must not outlast its cursor.
struct TOvr98::FinderSlot : FormFinderSlot {};

namespace {

// The kinds of intervention each view of NAVRH.DB shows.
struct NavrhView {
  Table TOvr98::*table;
  // Both ends belong to the view: 12 to 12 shows kind 12 alone, 0 to 7 shows eight kinds.
  std::int64_t from, to;
};
// NastavRozsahyNavrhu lays these kinds over the second field of kNavrhIndex. For a layer with ID
// 5, TB_ZAL gets the range from (5, 0, 0) to (5, 7, 900000). Tb_navrh1 is left out, so it shows
// the interventions of the layer whatever their kind.
constexpr NavrhView kNavrhViews[] = {
    {&TOvr98::TB_Pror, 12, 12}, {&TOvr98::TB_TEZOB, 10, 10}, {&TOvr98::TB_NAVRH, 11, 11}, {&TOvr98::TB_ZAL, 0, 7}};

// Compares without regard to ASCII case, so a file that spells a column VYUZITI counts as having
// Vyuziti and is not given a second one.
bool hasColumn(const std::vector<FieldDef>& fields, std::string_view name) {
  return std::any_of(fields.begin(), fields.end(), [&](const FieldDef& f) { return SameTextAscii(f.name, name); });
}

// One ALTER TABLE adding the columns the table lacks (one restructure of the
// engine: all of them or none). Answers the columns added.
std::vector<std::string> addMissingColumns(engine::Session& session, Database& db, std::string_view table,
                                           const std::vector<std::pair<std::string, std::string>>& columns,
                                           std::string_view separator = " ") {
  // The table comes without its extension because the SQL statement uses the bare name; only the
  // look-up of the fields needs the .DB.
  std::vector<FieldDef> fields = db.tableFields(std::string(table) + ".DB");
  std::vector<std::string> added;
  std::string sql;
  for (const auto& [name, type] : columns) {
    if (hasColumn(fields, name)) continue;
    // The separator stands just once, between the table name and the first ADD; further columns
    // follow after a comma. With LHC lacking only KU_DATUM and LHC_IND_TV the text is ALTER TABLE
    // LHC, a line break, then ADD KU_DATUM DATE, ADD LHC_IND_TV INTEGER.
    sql += (added.empty() ? std::string("ALTER TABLE ") + std::string(table) + std::string(separator) : std::string(", "));
    sql += "ADD " + name + " " + type;
    added.push_back(name);
  }
  // A table that has all the columns is not restructured, so opening an upgraded data set again
  // leaves the file alone. Callers also read the empty answer as a sign that the user needs no
  // message.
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
  // For each column of the new layout, the index of the old column its values come from. Here the
  // layout keeps its order, so the list is simply 0, 1, 2 and so on.
  std::vector<int> source;
  bool change = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    source.push_back(static_cast<int>(i));
    // Only a text column that is too narrow is touched, so nothing is ever shortened: with width
    // 70 a column of 40 grows to 70 and one of 80 stays. A column that is absent or of another
    // type is passed over without an error.
    if (SameTextAscii(fields[i].name, column) && fields[i].type == FieldType::Alpha && fields[i].size < width) {
      fields[i].size = width;
      change = true;
    }
  }
  if (change) db.restructureTable(file, fields, source);
}

// The fields each plan table must hold before the upgrade changes it: its
// identity, link and key and the columns the upgrade widens. A file that
// holds another table's rows (two files swapped or copied over) lacks some
// of them, and no table is changed then.
struct UpgradedTable {
  const char* file;
  std::vector<const char*> fields;
};
// The list must keep step with openPlanTables: a table that gets a new column or a wider one there
// belongs here too, otherwise it is changed without the check.
const std::vector<UpgradedTable>& upgradedTables() {
  static const std::vector<UpgradedTable> tables = {
      {"ETAZ.DB", {"Id", "Vazba", "ETAZ"}},
      {"LHC.DB", {"ID", "LHC_KOD"}},
      {"BEZLESI.DB", {"Id", "Vazba", "BZL", "BZL_VYUZ"}},
      {"JINE_POZ.DB", {"Id", "Vazba", "JP", "JP_VYUZ"}},
      {"OST_POZ.DB", {"Id", "Vazba", "OST", "OST_VYUZ"}},
  };
  return tables;
}

// The Czech report of the first table the upgrade would change that lacks
// a field it expects; empty when every one holds them. A table that is
// missing or cannot be read is left to its own step of the opening.
std::string wrongUpgradedTable(Database& db, const fs::path& directory) {
  for (const UpgradedTable& t : upgradedTables()) {
    if (!db.tableExists(t.file)) continue;
    // Declared outside the try block because the fields are still needed after it; the handler
    // skips only this table and the check goes on with the next.
    std::vector<FieldDef> fields;
    try {
      fields = db.tableFields(t.file);
    } catch (const EngineError&) {
      continue;
    }
    // Collects all the absent fields of this table, so the user reads them together, for example
    // Vazba, BZL. The first table with a gap ends the search; later ones are not looked at.
    std::string missing;
    for (const char* f : t.fields) {
      if (!hasColumn(fields, f)) missing += (missing.empty() ? "" : ", ") + std::string(f);
    }
    if (!missing.empty())
      return "Tabulka " + std::string(t.file) + " v adresáři \"" + directory.string() + "\" nemá pole " + missing +
             ": soubor zřejmě patří jiné tabulce. Data nebyla upravena ani změněna; obnovte správné soubory tabulky.";
  }
  return {};
}

}  // namespace

// ---- construction -------------------------------------------------------------------

TOvr98::TOvr98(Ovr98Options options) : options_(std::move(options)) {
  // A session passed in the options is borrowed and stays with the caller; otherwise the form
  // makes one and owns it. The rest of the code uses session_ and need not know which case holds.
  if (options_.session) {
    session_ = options_.session;
  } else {
    ownSession_ = std::make_unique<engine::Session>();
    session_ = ownSession_.get();
  }
  if (options_.programDirectory.empty()) options_.programDirectory = ProgramDirectory();
  // Binding comes before create, since the opening steps rely on the file names, databases,
  // indexes and master links set here. It stays outside the try block because no file is opened by
  // it.
  bindComponents();
  rules_ = std::make_unique<Ovr98Rules>(*this);
  try {
    create();
  } catch (const std::exception& e) {
    // The engine's error ends the creation; the form keeps what it opened.
    // The user reads which table of which directory failed, in Czech.
    status_ = Ovr98Status::Failed;
    // The three directories are filled in by askAndBind, so an error raised before that yields an
    // empty path, and the test for a missing directory below is then skipped.
    const fs::path dir = directoryOfFailure(e);
    std::string text = CzechErrorText(e, dir);
    // A table of a directory that is not there: the directory is what to mend.
    std::error_code ec;
    // Only the words up to the full stop are replaced and the line break after them stays. A first
    // line ending in "chybí." then ends in "chybí: adresář neexistuje.", and the cut at the line
    // break below still finds its place.
    if (const std::size_t end = text.find(" chybí.\n"); end != std::string::npos && !dir.empty() &&
                                                         !fs::is_directory(dir, ec))
      text.replace(end, std::string_view(" chybí.").size(), " chybí: adresář neexistuje.");
    // Only the first line is kept, as the reason Require passes on for tables left closed; the
    // message box shows the whole text. Without a line break the full text is kept.
    creationError_ = text.substr(0, text.find('\n'));
    ShowMessage(text);
  }
  // create can reach its end although a table opened without rethrow has failed, such as Tb_ZvlSt.
  // A table that was expected but is not open therefore turns the status to Failed after the fact.
  if (status_ == Ovr98Status::Open && !NotOpenTables().empty()) status_ = Ovr98Status::Failed;
}

// The order matters: close lets go of the finders and tables, then the rules drop their cursors,
// and only then are the databases closed and taken out of the session.
TOvr98::~TOvr98() {
  close();
  // The rules' own cursors go before the databases they read.
  rules_.reset();
  // The pointers are null when the user cancelled the directory question, because askAndBind
  // returns before it adds the databases.
  for (Database* db : {DB_QK98, DB_CIS98, DB_RSL98}) {
    if (!db) continue;
    // Errors are shown and not passed on, since an exception leaving a destructor would end the
    // program. Each database has its own try block, so a failure with one does not keep the others
    // open.
    try {
      db->close();
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
    // Runs even when closing failed. A borrowed session outlives the form and would otherwise keep
    // the three names registered.
    session_->removeDatabase(*db);
  }
}

namespace {

// Each table of the form: its name, the data set it lies in, its file, the
// index it is read in, the table it is a detail of with the linking
// fields, and (plan tables) the name of its data source.
struct ComponentRow {
  // The name Component finds the table by, and the one kept in components_ for the reports on
  // tables that are not open.
  const char* name;
  Table TOvr98::*table;
  Db db;
  const char* file;
  const char* index;
  // A pointer to member, not an address, so the table of rows can be constant and bindComponents
  // can resolve it against the form being built. Null means the table stands alone.
  Table TOvr98::*master;
  const char* masterFields;
  const char* dataSource;
};

// The order of the fields must match the three values NastavRozsahyNavrhu puts into its range: the
// layer's ID, the kind, then the row's ID. Vazba comes first because it is also the link to the
// master TB_ETAZ.
constexpr const char* kNavrhIndex = "Vazba;N_Druh_vykonu;ID";

// The plan tables form a chain linked by the master's ID: TB_ODD, TB_DL, TB_Porost, TB_SK,
// TB_ETAZ, TB_DR, Tb_Poskoz. Moving a table near the top therefore changes what those below it
// show. Several rows may name one file; each has its own cursor, as the views of NAVRH.DB do with
// their different ranges.
constexpr ComponentRow kComponents[] = {
    // the plan data set (DB_QK98)
    {"TB_LHC", &TOvr98::TB_LHC, Db::Plan, "LHC.DB", nullptr, nullptr, nullptr, "DTZ_LHC"},
    {"TB_ODD", &TOvr98::TB_ODD, Db::Plan, "ODDELENI.DB", nullptr, nullptr, nullptr, "DTZ_ODD"},
    {"TB_DL", &TOvr98::TB_DL, Db::Plan, "DILEC.DB", "VAZBA", &TOvr98::TB_ODD, "ID", "DTZ_DL"},
    {"TB_Porost", &TOvr98::TB_Porost, Db::Plan, "POROST.DB", "VAZBA", &TOvr98::TB_DL, "ID", "DTZ_POROST"},
    {"TB_SK", &TOvr98::TB_SK, Db::Plan, "PS.DB", "VAZBA", &TOvr98::TB_Porost, "ID", "DTZ_SK"},
    {"TB_ETAZ", &TOvr98::TB_ETAZ, Db::Plan, "ETAZ.DB", "VAZBA", &TOvr98::TB_SK, "ID", "DTZ_ETAZ"},
    {"TB_DR", &TOvr98::TB_DR, Db::Plan, "DREVINA.DB", "VAZBA", &TOvr98::TB_ETAZ, "ID", "DTZ_DR"},
    {"Tb_Poskoz", &TOvr98::Tb_Poskoz, Db::Plan, "POSKOZ.DB", "vazba", &TOvr98::TB_DR, "ID", "DTZ_POSKOZ"},
    {"TB_TEZOB", &TOvr98::TB_TEZOB, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr98::TB_ETAZ, "ID", "DTZ_TEZOB"},
    {"TB_NAVRH", &TOvr98::TB_NAVRH, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr98::TB_ETAZ, "ID", "DTZ_NAVRH"},
    {"TB_Pror", &TOvr98::TB_Pror, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr98::TB_ETAZ, "ID", "DTZ_PROR"},
    {"TB_ZAL", &TOvr98::TB_ZAL, Db::Plan, "NAVRH.DB", kNavrhIndex, &TOvr98::TB_ETAZ, "ID", "DTZ_ZAL"},
    // The same file as NAVRH.DB under the spelling of the form; the session
    // resolves both to one canonical path, so the cursors share it.
    {"Tb_navrh1", &TOvr98::Tb_navrh1, Db::Plan, "navrh.db", "VAZBA", &TOvr98::TB_ETAZ, "ID", "DTZ_navrh1"},
    {"Tb_BZL", &TOvr98::Tb_BZL, Db::Plan, "BEZLESI.DB", "vazba", &TOvr98::TB_Porost, "ID", "DS_BZL"},
    {"Tb_jine", &TOvr98::Tb_jine, Db::Plan, "JINE_POZ.DB", "VAZBA", &TOvr98::TB_Porost, "ID", "DS_Jine"},
    {"Tb_OST", &TOvr98::Tb_OST, Db::Plan, "OST_POZ.DB", "VAZBA", &TOvr98::TB_Porost, "ID", "DS_ost"},
    {"TB_PREKRYV1", &TOvr98::TB_PREKRYV1, Db::Plan, "PREKRYV.DB", "VAZBA", &TOvr98::TB_Porost, "ID", "DTZ_PREKRYV"},
    {"Tb_ZvlSt", &TOvr98::Tb_ZvlSt, Db::Plan, "ZvlSt.DB", "VAZBA", &TOvr98::TB_Porost, "ID", "DTZ_ZvlSt"},
    {"TB_POR_POZN", &TOvr98::TB_POR_POZN, Db::Plan, "POR_POZN.DB", "VAZBA", &TOvr98::TB_Porost, "ID", "DTZ_POR_POZN"},
    {"TB_PS_POZN", &TOvr98::TB_PS_POZN, Db::Plan, "PS_POZN.DB", "VAZBA", &TOvr98::TB_SK, "ID", "DTZ_PS_POZN"},
    {"TB_ID", &TOvr98::TB_ID, Db::Plan, "ID.DB", nullptr, nullptr, nullptr, "DTZ_ID"},
    // the code lists (DB_CIS98)
    {"TB_HZ", &TOvr98::TB_HZ, Db::CodeList, "ZPUSOB.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_ZJZ", &TOvr98::TB_ZJZ, Db::CodeList, "CIS_ZJZ.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_Zvl_Stat", &TOvr98::Tb_Zvl_Stat, Db::CodeList, "ZVL_STAT.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_DRUH_VLA", &TOvr98::Tb_DRUH_VLA, Db::CodeList, "DRUH_VLA.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_paoh", &TOvr98::Tb_paoh, Db::CodeList, "CIS_PAOH.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_leob98", &TOvr98::Tb_leob98, Db::CodeList, "CIS_LEOB.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_sdr_por", &TOvr98::Tb_sdr_por, Db::CodeList, "SDR_POR.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_druh_poz", &TOvr98::Tb_druh_poz, Db::CodeList, "DRUH_POZ.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_pot_vla", &TOvr98::Tb_pot_vla, Db::CodeList, "POT_VLA.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_LT", &TOvr98::Tb_LT, Db::CodeList, "CIS_LT.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_tety1", &TOvr98::Tb_tety1, Db::CodeList, "CIS_TETY.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_LDU", &TOvr98::TB_LDU, Db::CodeList, "CIS_LDU.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_duv_tezb", &TOvr98::Tb_duv_tezb, Db::CodeList, "DUV_TEZB.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_dan", &TOvr98::Tb_dan, Db::CodeList, "CIS_DAN.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_tvar", &TOvr98::Tb_tvar, Db::CodeList, "TVAR.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_Nal", &TOvr98::Tb_Nal, Db::CodeList, "CIS_NALE.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_GenKL", &TOvr98::TB_GenKL, Db::CodeList, "GEN_KLAS.DB", nullptr, nullptr, nullptr, nullptr},
    {"tb_imise98", &TOvr98::tb_imise98, Db::CodeList, "IMISE.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_Puvod", &TOvr98::Tb_Puvod, Db::CodeList, "PUVOD_DR.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_POSK", &TOvr98::TB_POSK, Db::CodeList, "CISPOSK1.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_SLT", &TOvr98::Tb_SLT, Db::CodeList, "Cis_SLT.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_Cis_Jine", &TOvr98::TB_Cis_Jine, Db::CodeList, "Cis_jine.db", nullptr, nullptr, nullptr, nullptr},
    {"Tb_CIS_BEZL", &TOvr98::Tb_CIS_BEZL, Db::CodeList, "CIS_BEZL.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_kategorie", &TOvr98::Tb_kategorie, Db::CodeList, "KATEGORI.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_kval_p", &TOvr98::Tb_kval_p, Db::CodeList, "KVAL_P.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_druh_zal", &TOvr98::Tb_druh_zal, Db::CodeList, "DRUH_ZAL.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_leob99", &TOvr98::Tb_leob99, Db::CodeList, "CISLOB99.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_Imise99", &TOvr98::TB_Imise99, Db::CodeList, "IMISE99.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_ZP_TEZBY", &TOvr98::Tb_ZP_TEZBY, Db::CodeList, "ZP_TEZBY.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_ODVOZ_TEZ", &TOvr98::Tb_ODVOZ_TEZ, Db::CodeList, "ODV_TEZ.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_RustTab", &TOvr98::Tb_RustTab, Db::CodeList, "RustTab.db", nullptr, nullptr, nullptr, nullptr},
    {"tb_DrevCis", &TOvr98::tb_DrevCis, Db::CodeList, "CIS_DREV.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb9_6Win", &TOvr98::Tb9_6Win, Db::CodeList, "9_6_WIN.db", nullptr, nullptr, nullptr, nullptr},
    {"TbKU", &TOvr98::TbKU, Db::CodeList, "KU.db", "identcis", &TOvr98::Tb9_6Win, "identcis", nullptr},
    {"TbObce", &TOvr98::TbObce, Db::CodeList, "Obce.db", "KODOB", &TOvr98::TbKU, "KODOB", nullptr},
    {"TbORP", &TOvr98::TbORP, Db::CodeList, "Orp.db", nullptr, nullptr, nullptr, nullptr},
    {"Tb_KU6", &TOvr98::Tb_KU6, Db::CodeList, "KU6.DB", nullptr, nullptr, nullptr, nullptr},
    {"TbKU6", &TOvr98::TbKU6, Db::CodeList, "KU.db", nullptr, nullptr, nullptr, nullptr},
    {"TbObce6", &TOvr98::TbObce6, Db::CodeList, "Obce.db", "KODOB", &TOvr98::TbKU6, "KODOB", nullptr},
    // the management sets (DB_RSL98)
    {"TB_Majetky", &TOvr98::TB_Majetky, Db::ManagementSet, "MAJETKY.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_katastry", &TOvr98::Tb_katastry, Db::ManagementSet, "KATASTRY.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_HS", &TOvr98::TB_HS, Db::ManagementSet, "TAB_HS.DB", nullptr, nullptr, nullptr, nullptr},
    {"Table2", &TOvr98::Table2, Db::ManagementSet, "TAB_HS.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_porKTG1", &TOvr98::TB_porKTG1, Db::ManagementSet, "KATEGPOR.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_OLH", &TOvr98::TB_OLH, Db::ManagementSet, "OLH.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_OrgUr1", &TOvr98::TB_OrgUr1, Db::ManagementSet, "ORGUR1.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_OrgUr2", &TOvr98::TB_OrgUr2, Db::ManagementSet, "ORGUR2.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_OrgUr3", &TOvr98::Tb_OrgUr3, Db::ManagementSet, "ORGUR3.DB", nullptr, nullptr, nullptr, nullptr},
    {"TB_MEL_DREV", &TOvr98::TB_MEL_DREV, Db::ManagementSet, "MEL_DREV.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_porZvlSt", &TOvr98::Tb_porZvlSt, Db::ManagementSet, "ZvlStPOR.DB", nullptr, nullptr, nullptr, nullptr},
    {"Tb_probir", &TOvr98::Tb_probir, Db::ManagementSet, "Probir.DB", nullptr, nullptr, nullptr, nullptr},
};

// These names must equal those askAndBind gives to addDatabase, because the tables are bound by
// name before the databases exist.
const char* databaseName(Db db) {
  switch (db) {
    case Db::Plan: return "DB_QK98";
    case Db::CodeList: return "DB_CIS98";
    case Db::ManagementSet: return "DB_RSL98";
  }
  return "";
}

}  // namespace

// Only sets properties and fills components_; nothing is opened, so it can run before the
// directories are known.
void TOvr98::bindComponents() {
  for (const ComponentRow& row : kComponents) {
    Table& t = this->*row.table;
    t.setTableName(row.file);
    t.setDatabaseName(databaseName(row.db));
    if (row.index) t.setIndexFieldNames(row.index);
    if (row.master) {
      // The address of the master is taken even if its own row has not been handled yet; that
      // works because the tables are members of the form and exist already.
      t.setMasterSource(&(this->*row.master));
      t.setMasterFields(row.masterFields);
    }
    components_.push_back({row.name, &t, row.db, row.dataSource ? row.dataSource : std::string()});
  }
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
    // Both answers count as a refusal. Returning here leaves the settings unchanged and the
    // databases unadded, and create turns the false into the status Cancelled.
    if (answer == kNicSeNavybralo || answer == kAliasAnswer) {
      ShowMessage("Neúspěšné otevření souboru s údaji.");
      return false;
    }
    // The answer is brought into the same PATH= form as the stored value, so the line that derives
    // planDir_ handles an asked and a remembered directory alike.
    planValue = "PATH=" + answer;
    settings.SetPlanPathValue(source, planValue);
  }
  planDir_ = DirectoryOfPathValue(planValue);
  // Not stored in the settings but derived from the plan directory, so choosing another plan also
  // switches the management sets.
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
  // The file must be switched before openCodeLists opens Tb_tety1. From here on directoryOfFailure
  // also knows the table by the new name.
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
  // Comes before the opening steps because it adds the databases they use and fills the three
  // directories.
  if (!askAndBind(settings)) {
    status_ = Ovr98Status::Cancelled;
    return;
  }
  // On false the reason has already been shown to the user, so create just stops; the code lists,
  // management sets and finders are then left out.
  if (!openPlanTables()) return;
  openOrgUnits();
  openCodeLists();
  openManagementSets();
  createFinders();
  status_ = Ovr98Status::Open;
}

// Adds the table to the list NotOpenTables judges by. A table may be announced early by
// openPlanTables and again on opening, so a second entry is prevented.
void TOvr98::expect(Table& t) {
  if (std::find(expected_.begin(), expected_.end(), &t) == expected_.end()) expected_.push_back(&t);
}

// The table is expected before the attempt, so a failed one is counted as not open. An engine
// error is noted in failures_ in either case; rethrow decides whether it also goes on to the
// caller or becomes the answer false. Other exceptions pass through without a note.
bool TOvr98::openComponent(Table& t, bool rethrow) {
  expect(t);
  try {
    t.open();
    // Clears the note of an earlier failed attempt, so a table that is open now does not carry an
    // old reason.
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
  // Every table the upgrade changes is checked first, so that a refused
  // one leaves the whole data set as it was.
  if (const std::string wrong = wrongUpgradedTable(db, planDir_); !wrong.empty()) {
    // Kept as the creation error so that Require can name this reason for the plan tables, none of
    // which has been opened at this point.
    creationError_ = wrong;
    ShowMessage(wrong);
    return false;
  }
  openComponent(TB_SK);
  try {
    // The column is added while the form's own cursor on the table is still closed; the other
    // upgraded tables follow the same order, change first and open afterwards.
    addMissingColumns(s, db, "ETAZ", {{"PROC_HS", "INTEGER"}}, "\n");
    openComponent(TB_ETAZ);
  } catch (const std::exception& e) {
    // Needed for a failure of the ALTER TABLE, which openComponent never sees. If the opening
    // itself failed, the same text is written again.
    failures_[&TB_ETAZ] = e.what();
    ShowMessage("Nemohu otevřít k tabulku ETAZ.DB");
    return false;
  }
  for (Table* t : {&TB_DR, &TB_NAVRH, &Tb_navrh1, &TB_TEZOB, &TB_ZAL, &TB_Pror, &Tb_Poskoz}) openComponent(*t);
  // Has to follow the opening of TB_ETAZ and the four views, because it reads the current layer
  // and skips views that are not active.
  NastavRozsahyNavrhu();
  addMissingColumns(s, db, "LHC",
                    {{"LHC_KOD_ID", "INTEGER"}, {"KU_DATUM", "DATE"}, {"LHC_IND_TV", "INTEGER"}, {"LHC_IND_TO", "INTEGER"}},
                    "\n");
  openComponent(TB_LHC);
  for (Table* t : {&TB_ODD, &TB_DL, &TB_Porost, &TB_POR_POZN, &TB_PS_POZN, &TB_PREKRYV1}) openComponent(*t);
  // A failure here is noted but does not stop the remaining steps; the constructor still finds the
  // table missing from the open ones. close stays silent about this table too.
  openComponent(Tb_ZvlSt, false);

  // Only this kind of program widens the three text columns; others open them at the width they
  // find.
  const bool widen = options_.program == Ovr98Program::CheckerOrTransfer;
  // The check is made separately so that the message can come before the change; the
  // addMissingColumns below then adds just this column. OST_POZ follows the same pattern, while
  // JINE_POZ shows its messages after the column has been added.
  if (!hasColumn(db.tableFields("BEZLESI.DB"), "Vyuziti")) {
    ShowMessage("V tabulce bezlesí vyplňte kolonku Vyuziti. Použijte program Holmet.");
    addMissingColumns(s, db, "BEZLESI", {{"Vyuziti", "CHAR(2)"}}, "  ");
  }
  // Both columns go into one statement, so the table is rewritten at most once for the pair.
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
    // Nor is one created where the directory itself is missing.
    std::error_code ec;
    // The full path goes with the error; directoryOfFailure later reduces it to the file name to
    // find the table's directory again.
    if (!fs::is_directory(rslDir_, ec)) throw EngineError("Table does not exist", (rslDir_ / l.file).string());
    if (!DB_RSL98->tableExists(l.file)) {
      DB_RSL98->createTable(l.file, {{"KOD", FieldType::Long, 0}, {"POPIS", FieldType::Alpha, 20}}, 1);
      openComponent(*l.table);
      // The caller's hook is optional and runs only for a table just created, which is open and
      // empty at that moment. An existing table is opened without it.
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
    // The order carries meaning: TbKU is a detail of Tb9_6Win and TbObce of TbKU. The table that
    // failed is noted by openComponent, while those after it are never announced through expect.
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
  // One statement for each column, unlike the other upgrades, so a failure with one does not keep
  // the next from being tried.
  for (const char* col : {"ICO_RC", "OKR_URAD", "CIS_LIC"}) {
    const char* type = std::string_view(col) == "OKR_URAD" ? "CHAR(4)" : "CHAR(12)";
    try {
      // The call stands left of the or on purpose: with added in front, a column added earlier
      // would short-circuit the expression and the later ones would never be created.
      added = !addMissingColumns(s, *DB_RSL98, "OLH", {{col, type}}).empty() || added;
    } catch (const EngineError& e) {
      failures_[&TB_OLH] = e.what();
      extended = false;
    }
  }
  // Announced here and not only in openComponent, because after a failed extension the table is
  // not opened at all and must still count as missing.
  expect(TB_OLH);
  if (!extended) {
    ShowMessage("Nelze rozšířit tabulku OLH");
  } else {
    if (added) ShowMessage("V tabulce OLH vyplňte kolonky ICO_RC,OKR_URAD,CIS_LIC(číslo licence).Použijte program Morvik98.");
    TB_OLH.setExclusive(false);
    openComponent(TB_OLH);
  }

  // This list mixes management sets with code lists that openCodeLists leaves out. Table2,
  // TB_porKTG1, Tb_porZvlSt and Tb_probir are bound but not opened during the creation, so they
  // are not expected either.
  for (Table* t : {&TB_HS, &TB_MEL_DREV, &TB_GenKL, &tb_imise98, &TB_Imise99, &Tb_kategorie, &Tb_Puvod, &TB_POSK,
                   &tb_DrevCis, &Tb_CIS_BEZL, &TB_Cis_Jine, &Tb_ZP_TEZBY, &Tb_ODVOZ_TEZ, &Tb_RustTab})
    openComponent(*t);
}

void TOvr98::createFinders() {
  // Each source name must also stand in kComponents, because the result of DataSource is
  // dereferenced below without a test. The second name is the field the finder searches in.
  const std::pair<const char*, const char*> finders[] = {
      {"DTZ_NAVRH", "N_Zkratka_Dreviny"}, {"DTZ_TEZOB", "N_Zkratka_Dreviny"}, {"DTZ_DR", "DR_ZKR"},
      {"DTZ_ODD", "ODD"},                 {"DTZ_DL", "DIL"},                  {"DTZ_POROST", "POR"},
      {"DTZ_SK", "PSK"},                  {"DS_BZL", "BZL"},                  {"DS_ost", "OST"},
      {"DS_Jine", "JP"},                  {"DTZ_PREKRYV", "Ktg_Str"},         {"DTZ_ZvlSt", "ZVL_STATUT"},
      {"DTZ_POSKOZ", "POSKOZ_D"}};
  for (const auto& [source, field] : finders) {
    // Allocated on its own so that its address stays the same while finders_ grows.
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
  return NotOpenComponents(components_, expected_, failures_);
}

void TOvr98::Require(const std::vector<std::string>& components) const {
  // A table left closed because the creation stopped earlier names the failure that stopped it.
  RequireComponents(components_, components, failures_, creationError_);
}

// Gives an empty path for an error that is not the engine's, names no table, or names one the form
// does not know. Otherwise the file name decides: a path ending in LHC.DB matches TB_LHC and gives
// planDir_. The first match is enough, since the files bound more than once lie in one database
// each time.
std::filesystem::path TOvr98::directoryOfFailure(const std::exception& e) const {
  const auto* engineError = dynamic_cast<const EngineError*>(&e);
  if (!engineError || engineError->table().empty()) return {};
  const std::string table = std::filesystem::path(engineError->table()).filename().string();
  for (const ComponentInfo& c : components_) {
    if (!SameTextAscii(c.table->tableName(), table)) continue;
    switch (c.db) {
      case Db::Plan: return planDir_;
      case Db::CodeList: return cisDir_;
      case Db::ManagementSet: return rslDir_;
    }
  }
  return {};
}

const TOvr98::ComponentInfo* TOvr98::info(const Table& t) const { return ComponentOfTable(components_, t); }

// Ignores ASCII case, as DataSource below does, and answers null for an unknown name, so callers
// must test the result.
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

TKSekvenFind* TOvr98::Finder(std::string_view dataSource) { return FinderOfDataSource(finders_, dataSource); }

void TOvr98::NastavRozsahyNavrhu() {
  // Reads the layer at the moment of the call. With TB_ETAZ closed the value stays blank, and the
  // views are then ranged on a blank link.
  Value layer = TB_ETAZ.active() ? TB_ETAZ.value("ID") : Value{};
  // The ends are made once a layer row, in room kept from one to the next.
  thread_local std::vector<Value> start(3), end(3);
  // Copied first and moved second, so both ends hold the same ID and the range stays within one
  // layer.
  start[0] = layer;
  end[0] = std::move(layer);
  start[2] = Value{std::int64_t{0}};
  // The ends of the third field bound the row's own ID; a row with an ID outside 0 to 900000 does
  // not appear in the views.
  end[2] = Value{std::int64_t{900000}};
  for (const NavrhView& v : kNavrhViews) {
    Table& t = this->*v.table;
    if (!t.active()) continue;
    // Only the kind differs between the views, so the other two values are set once and used again
    // for each.
    start[1] = Value{v.from};
    end[1] = Value{v.to};
    t.setRange(start, end);
  }
}

namespace {

// Searches the rows the table currently shows, so the range decides which layer is meant. It moves
// the cursor: after true it stands on the row found, after false at the end. A closed table
// answers false, and a blank species matches only rows whose species is blank.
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

// The kind asked for is the one the view is ranged on, 11 for TB_NAVRH and 10 for TB_TEZOB; a
// change in kNavrhViews must be repeated here or the search finds nothing.
bool TOvr98::ExistujeNavrhTV(std::string_view drZkr) { return findIntervention(TB_NAVRH, drZkr, "11"); }
bool TOvr98::ExistujeNavrhTO(std::string_view drZkr) { return findIntervention(TB_TEZOB, drZkr, "10"); }

// ---- closing ---------------------------------------------------------------------------------

void TOvr98::close() {
  // The finders go first because their cursors refer to the tables closed below.
  finders_.clear();
  for (const ComponentInfo& c : components_) {
    // Plan tables are left for the second loop, which posts an unfinished edit before closing;
    // code lists and management sets are closed without posting.
    if (c.db == Db::Plan) continue;
    try {
      c.table->close();
    } catch (const std::exception& e) {
      ShowMessage(e.what());
    }
  }
  // A plan table added to kComponents must be added here as well, since the loop above skips it.
  // Each table has its own try block, so one that cannot be posted does not keep the rest from
  // closing.
  for (Table* t : {&TB_SK, &TB_ETAZ, &TB_DR, &TB_NAVRH, &Tb_navrh1, &TB_TEZOB, &TB_ZAL, &TB_Pror, &Tb_Poskoz, &TB_LHC,
                   &TB_ODD, &TB_DL, &TB_Porost, &TB_POR_POZN, &TB_PS_POZN, &TB_PREKRYV1, &Tb_ZvlSt, &Tb_BZL, &Tb_jine,
                   &Tb_OST, &TB_ID}) {
    try {
      // Tables that never opened are skipped, which also makes the destructor's call harmless for
      // the plan tables after an earlier close.
      if (t->active()) {
        PostujKdyzSeEdituje(*t);
        t->close();
      }
    } catch (const std::exception& e) {
      // Tb_ZvlSt is the plan table whose failure to open is tolerated, and its errors on closing
      // are likewise not shown.
      if (t != &Tb_ZvlSt) ShowMessage(e.what());
    }
  }
}

}  // namespace lhp::sources
