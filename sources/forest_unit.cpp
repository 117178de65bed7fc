// The forest unit: its children made on first use, its 1998 data form (own
// or lent), its directories and the item lists of the exchange standard.

#include "sources/forest_unit.h"

#include <cstdlib>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/base/forest_lists.h"
#include "forest/management/owners.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_builder.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/cadastral_tables.h"
#include "sources/exchange_source.h"
#include "sources/loader97.h"
#include "sources/loader98.h"
#include "sources/old_records.h"
#include "sources/old_records_source.h"
#include "sources/settings.h"

namespace lhp::sources {

namespace fs = std::filesystem;

namespace {

// One row for each kind of item list. itemList picks the row by indexing kLists with the kind, so
// a row out of place would load one list from another's section and give it the wrong name.
struct ListInfo {
  const char* name;     // the accessor, the child's name
  const char* section;  // the INI section
  bool complains;       // shows kUnknownLoadMessage on a non-Paradox unit
};

// In the order of TLesniCelek::ListKind.
constexpr ListInfo kLists[] = {
    {"SeznamExportStandard", "PolozkyStandardu_ExportDoStandardu", true},
    {"SeznamStandardPP_FST", "PolozkyStandarduPP_FST", true},
    {"SeznamStandardCPP_FST", "PolozkyStandarduCPP_FST", false},
    {"SeznamStandardCPJ_FST", "PolozkyStandarduCPJ_FST", false},
    {"SeznamStandardCPB_FST", "PolozkyStandarduCPB_FST", false},
    {"SeznamStandardBZL_FST", "PolozkyStandarduBZL_FST", false},
    {"SeznamStandardJP_FST", "PolozkyStandarduJP_FST", true},
    {"SeznamStandardOST_FST", "PolozkyStandarduOST_FST", true},
    {"SeznamStandardLHC_FST", "PolozkyStandarduLHC_FST", true},
};

// Everything after the first "=" of the first parameter line of a
// database ("PATH=dir"); empty without a database or a line.
std::string firstParamValue(const engine::Database* db) {
  // Only the first parameter line is looked at, and it is cut at its first "=" only: "PATH=D:\a=b"
  // gives "D:\a=b".
  if (!db || db->params().empty()) return {};
  const std::string& line = db->params().front();
  std::size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// The last component of a path written with either separator.
std::string_view lastComponent(std::string_view path) {
  // Cutting by hand at either separator gives "RSL.INI" for both "D:\rsl\RSL.INI" and
  // "D:/rsl/RSL.INI", while std::filesystem splits at a backslash on Windows only. A path ending
  // in a separator gives an empty component.
  std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// Whether an INI-file setting names a file VZQ.INI in some directory.
bool namesVzqIni(std::string_view file) {
  // A bare "VZQ.INI" does not count, because a directory part is required; "data/vzq.ini" does,
  // because the last component is compared in upper case.
  return file.find_first_of("/\\") != std::string_view::npos && UpperCaseAscii(lastComponent(file)) == "VZQ.INI";
}

// A file of a directory found whatever the letter case of its name; the
// name as given when there is none (so that the message names it).
fs::path fileInDirectory(const fs::path& dir, std::string_view name) {
  // The returned path is therefore no proof that the file exists.
  fs::path found = FindEntryIgnoringCase(dir, name);
  return found.empty() ? dir / std::string(name) : found;
}

}  // namespace

// Properties with a setter hold a value of their own. The read-only ones are worked out or made on
// demand, hence neverStored. Reading one is not always passive: LHC, Ciselnik and the item lists
// may add a child to the unit, and some lists may show a message.
LHP_DEFINE_CLASS(TLesniCelek, [](ClassBuilder<TLesniCelek>& b) {
  b.readOnly("LHC", &TLesniCelek::LHC).neverStored();
  b.readOnly("Ciselnik", &TLesniCelek::Ciselnik).neverStored();
  b.prop("JakBylNacten", &TLesniCelek::JakBylNacten, &TLesniCelek::SetJakBylNacten);
  b.prop("adresarObecnychDatLHP", &TLesniCelek::adresarObecnychDatLHP, &TLesniCelek::SetadresarObecnychDatLHP);
  b.prop("AdresarStandardu", &TLesniCelek::AdresarStandardu, &TLesniCelek::SetAdresarStandardu);
  b.readOnly("AdresarIshulu", &TLesniCelek::AdresarIshulu).neverStored();
  b.prop("AdrStandardIniFile", &TLesniCelek::AdrStandardIniFile, &TLesniCelek::SetAdrStandardIniFile);
  b.readOnly("AdresarTabulky_TBSepMaj", &TLesniCelek::AdresarTabulky_TBSepMaj).neverStored();
  b.readOnly("ZdrojNazev", &TLesniCelek::ZdrojNazev).neverStored();
  b.readOnly("RSLNazev", &TLesniCelek::RSLNazev).neverStored();
  b.readOnly("SeznamExportStandard", &TLesniCelek::SeznamExportStandard).neverStored();
  b.readOnly("SeznamStandardPP_FST", &TLesniCelek::SeznamStandardPP_FST).neverStored();
  b.readOnly("SeznamStandardCPP_FST", &TLesniCelek::SeznamStandardCPP_FST).neverStored();
  b.readOnly("SeznamStandardCPJ_FST", &TLesniCelek::SeznamStandardCPJ_FST).neverStored();
  b.readOnly("SeznamStandardCPB_FST", &TLesniCelek::SeznamStandardCPB_FST).neverStored();
  b.readOnly("SeznamStandardBZL_FST", &TLesniCelek::SeznamStandardBZL_FST).neverStored();
  b.readOnly("SeznamStandardJP_FST", &TLesniCelek::SeznamStandardJP_FST).neverStored();
  b.readOnly("SeznamStandardOST_FST", &TLesniCelek::SeznamStandardOST_FST).neverStored();
  b.readOnly("SeznamStandardLHC_FST", &TLesniCelek::SeznamStandardLHC_FST).neverStored();
  b.prop("AdresarMapy", &TLesniCelek::AdresarMapy, &TLesniCelek::SetAdresarMapy);
  b.readOnly("stareOddeleni", &TLesniCelek::stareOddeleni).neverStored();
})

TLesniCelek::TLesniCelek() : programDir_(ProgramDirectory()) {
  // The factories are only set here and run when a form is first asked for, so building a unit
  // opens no form. They are replaceable members: another factory has to be put in before that
  // first request.
  SetOwnDruhZdroje(kSourceUnknown);
  Ovr98Factory = [] { return std::make_unique<TOvr98>(Ovr98Options()); };
  OvrFactory = [] { return std::make_unique<TOvr>(OvrOptions()); };
  FOraVZQFactory = [] { return std::make_unique<TFOraVZQ>(); };
}

// The order below matters, because several members use others: whatever reads a form or the unit
// itself is released before the thing it reads.
TLesniCelek::~TLesniCelek() {
  // The exchange-standard importers write into the unit record: they go first.
  standard_.reset();
  lhp160_.reset();
  // The cadastral tables read the 1998 form: they go before it.
  cadastre_.reset();
  own97_.reset();
  // The lent form belongs to whoever lent it, so only the pointer is dropped; the unit's own form
  // is destroyed on the next line.
  lent98_ = nullptr;
  own98_.reset();
  // The list closes silently: the progress line may be gone.
  if (seznamLHP_) seznamLHP_->SetStatus(nullptr);
  seznamLHP_.reset();
  // The enterprise session ends before its form goes.
  if (foraVzq_) foraVzq_->VZQ_ORAC.Disconnect();
  foraVzq_.reset();
}

// ---- children -----------------------------------------------------------------

TLHC* TLesniCelek::LHC() const {
  // The plan is made on the first request and added as a child, which is why a const getter needs
  // the const_cast. Unlike Ciselnik, it does not check that the remembered plan is still a child,
  // so one handed in through SetLHC is returned as it is.
  if (TLHC* l = lhc_.get()) return l;
  auto* l = new TLHC();
  const_cast<TLesniCelek*>(this)->SetNextElement(l);
  lhc_ = l;
  return l;
}

// Only remembers the plan and does not add it to the unit's children. After a null, the next LHC()
// makes a new plan and adds it.
void TLesniCelek::SetLHC(TLHC* lhc) { lhc_ = lhc; }

tciselnik* TLesniCelek::Ciselnik() const {
  // Being remembered is not enough: a code list that has been taken out of the unit's children is
  // replaced by a new one.
  if (tciselnik* c = ciselnik_.get(); c && IndexOf(c) >= 0) return c;
  auto* c = new tciselnik();
  // Its tables sit in "ciselnik" beside the program, whatever the letter case.
  if (const fs::path dir = FindEntryIgnoringCase(programDir_, "ciselnik"); !dir.empty() && fs::is_directory(dir))
    c->SetDirectory(dir);
  const_cast<TLesniCelek*>(this)->SetNextElement(c);
  ciselnik_ = c;
  return c;
}

TOwnerEntity* TLesniCelek::ciselGremoOwnEnt() const { return const_cast<TLesniCelek*>(this)->CiselGremo(); }

TOwnerEntity* TLesniCelek::CiselGremo() {
  // Same rule as in Ciselnik: a container no longer among the children is made anew, and its
  // decision types are loaded again.
  if (TOwnerEntity* g = gremo_.get(); g && IndexOf(g) >= 0) return g;
  auto* g = new TCiselGremo();
  g->SetName("CiselGremo");
  SetNextElement(g);
  gremo_ = g;
  // The decision types come with the container: CisDokum.DB in the code-list
  // directory beside the program.
  g->NactiTypyRozhodnuti(fileInDirectory(fileInDirectory(programDir_, "ciselnik"), "CisDokum.DB").string());
  return g;
}

TLesniMnozina* TLesniCelek::TransforDleMajiteleMN() {
  // Made once and owned by the unit directly; it is not added to the children.
  if (!transfor_) transfor_ = std::make_unique<TTransforDleMajiteleMN>();
  return transfor_.get();
}

// ---- the 1998 data form ---------------------------------------------------------

TOvr98* TLesniCelek::Ovr98() {
  // A form already there is returned at once and jakBylNacten_ stays as it was. A caller that
  // relies on the 1998 tag has to set it itself, as PripravMorvik98 does.
  if (TOvr98* f = Ovr98KdyzJe()) return f;
  // The form takes its plan directory from the settings and asks nothing.
  bool before = NeptatSeNaAdresar;
  // The flag is global, so its former value is put back on both ways out; otherwise a factory that
  // throws would leave the question switched off for the rest of the program.
  NeptatSeNaAdresar = true;
  try {
    own98_ = Ovr98Factory();
  } catch (...) {
    NeptatSeNaAdresar = before;
    throw;
  }
  NeptatSeNaAdresar = before;
  // Reached only when the factory succeeded, so a failed opening leaves the former tag in place.
  jakBylNacten_ = kTagParadox1998;
  return own98_.get();
}

void TLesniCelek::PujcOvr98(TOvr98* form) {
  // The cadastral tables are bound to the tables of the form in use until now. Dropping them makes
  // KatastryAObce build them again over the new form. The caller keeps ownership of the lent form
  // and must keep it alive until VratOvr98.
  cadastre_.reset();
  lent98_ = form;
}

void TLesniCelek::VratOvr98() {
  // The tables may be bound to the lent form, which its owner may destroy once it is given back.
  cadastre_.reset();
  lent98_ = nullptr;
}

// ---- the 1997 data form ---------------------------------------------------------

TOvr* TLesniCelek::Ovr() {
  if (own97_) return own97_.get();
  own97_ = OvrFactory();
  // The tag changes only when the form is made; asking for an existing form leaves it alone.
  jakBylNacten_ = kTagParadox1997;
  return own97_.get();
}

// ---- the database forms ---------------------------------------------------------

TFU_DTB_LES* TLesniCelek::FU_DTB_LES() {
  // Without the SeznamLHCOracleLHP hook the result is null, and nothing is remembered, so a hook
  // set later still takes effect on the next call.
  if (!seznamLHP_ && SeznamLHCOracleLHP) seznamLHP_ = SeznamLHCOracleLHP(progress_);
  return seznamLHP_.get();
}

TFOraVZQ* TLesniCelek::FOraVZQ() {
  if (!foraVzq_) foraVzq_ = FOraVZQFactory();
  return foraVzq_.get();
}

// ---- preparing a source -----------------------------------------------------------

void TLesniCelek::PripravMorvik98() {
  // Set before anything else, because Ovr98() leaves the tag alone when a form already exists,
  // while ZdrojNazev at the end chooses its database by this tag.
  jakBylNacten_ = kTagParadox1998;
  TOvr98& form = *Ovr98();
  TLHC& lhc = *LHC();
  NactiLHC98(lhc, form);
  NactiCiselniky98(*Ciselnik(), form);
  lhc.WritePropertyAsBoolean("VVerzeProPark", form.VerzeProNarodniPark);
  lhc.WritePropertyAsBoolean("VerzeProSLPMalvin", form.VerzeProSLPMalvin);
  lhc.WritePropertyAsBoolean("VerzeProPalvo", form.VerzeProPalvo);
  // Has to follow the opening of the form: the directory is the part after "=" in the first
  // parameter of its DB_QK98 database, and without a form it would be empty.
  adresarStandardu_ = ZdrojNazev();
}

void TLesniCelek::PripravMorvik97() {
  jakBylNacten_ = kTagParadox1997;
  TOvr& form = *Ovr();
  TLHC& lhc = *LHC();
  NactiLHC_db(lhc, form);
  NactiCiselniky_db(*Ciselnik(), form);
  // The three flags are cleared explicitly, so that values written by an earlier PripravMorvik98
  // do not stay on the same plan.
  for (const char* flag : {"VVerzeProPark", "VerzeProSLPMalvin", "VerzeProPalvo"}) lhc.WritePropertyAsBoolean(flag, false);
  adresarStandardu_ = ZdrojNazev();
}

void TLesniCelek::NactiZMorvik97() {
  PripravMorvik97();
  TOvr& form = *Ovr();
  engine::Table& odd = form.TB_ODD;
  odd.first();
  // With no compartment in the table the unit stays prepared, with its plan and code lists loaded,
  // and no compartment is added.
  if (odd.eof()) return;
  std::unique_ptr<TOddeleni> o = NactiOddeleni_db(form, progress_);
  // Read while the cursor is still on the loaded row; after next() the field would belong to the
  // following compartment.
  const std::string number = TrimBlanks(odd.asString("ODD"));
  odd.next();
  ShowStatusInEdit("Z morviku 97 načteno oddělení " + number, progress_);
  LHC()->OddeleniMN()->SetNextElement(o.release());
}

void TLesniCelek::NactiZMorvik98() {
  PripravMorvik98();
  TOvr98& form = *Ovr98();
  engine::Table& odd = form.TB_ODD;
  odd.first();
  if (odd.eof()) return;
  // Taken before the loader runs, so the message names the row the load started from, wherever the
  // loader leaves the cursor.
  const std::string number = TrimBlanks(odd.asString("ODD"));
  std::unique_ptr<TOddeleni> o = NactiOddeleni98(form);
  ShowStatusInEdit("Z morviku 98 načteno oddělení " + number, progress_);
  // release() hands the compartment over to the plan's set; until then the unique_ptr frees it if
  // a step in between throws.
  LHC()->OddeleniMN()->SetNextElement(o.release());
}

// ---- directories ------------------------------------------------------------------

bool TLesniCelek::JeParadoxovyZdroj() const {
  return jakBylNacten_ == kTagParadox1997 || jakBylNacten_ == kTagParadox1998;
}

// The tag decides which form is asked, and no form is opened just to learn a path: if the matching
// one is not there, the name is empty. For 1998 a lent form serves as well as the unit's own.
std::string TLesniCelek::ZdrojNazev() const {
  if (jakBylNacten_ == kTagParadox1997) return own97_ ? firstParamValue(own97_->DB_QK) : std::string();
  if (jakBylNacten_ != kTagParadox1998) return {};
  TOvr98* f = Ovr98KdyzJe();
  return f ? firstParamValue(f->DB_QK98) : std::string();
}

std::string TLesniCelek::RSLNazev() const {
  if (jakBylNacten_ == kTagParadox1997) return own97_ ? firstParamValue(own97_->DB_RSL) : std::string();
  if (jakBylNacten_ != kTagParadox1998) return {};
  TOvr98* f = Ovr98KdyzJe();
  return f ? firstParamValue(f->DB_RSL98) : std::string();
}

std::string TLesniCelek::AdresarIshulu() const {
  // With the standard directory "D:/plan" and the setting "D:/x/vzq.ini" the result is ISHULVZQ
  // under D:/plan; with any other setting it is ISHUL there. An empty standard directory leaves
  // just the relative name.
  return (fs::path(adresarStandardu_) / (namesVzqIni(adrStandardIniFile_) ? "ISHULVZQ" : "ISHUL")).string();
}

std::string TLesniCelek::AdresarTabulky_TBSepMaj() const {
  std::uint8_t kind = const_cast<TLesniCelek*>(this)->DruhZdroje();
  // This test goes by the source kind, while ZdrojNazev goes by the load tag, so a kind that
  // passes here can still end with an empty directory below.
  if (kind != kSourceParadox1997 && kind != kSourceParadox1998 && kind != 6) return {};
  std::string dir = ZdrojNazev();
  // Without a plan directory there is no table: never a path from the root.
  return dir.empty() ? std::string() : dir + "/TBSepMaj.DB";
}

// ---- item lists ----------------------------------------------------------------------

std::string TLesniCelek::exportIniFile() const {
  // The first match wins: UnivExp.ini beside the program, then the configured file if it is a
  // VZQ.INI with a directory, then RSL.INI in the directory of the RSL database. A directory that
  // happens to be called UnivExp.ini is passed over.
  fs::path beside = FindEntryIgnoringCase(programDir_, "UnivExp.ini");
  if (!beside.empty() && fs::is_regular_file(beside)) return beside.string();
  if (namesVzqIni(adrStandardIniFile_)) return adrStandardIniFile_;
  return fileInDirectory(RSLNazev(), "RSL.INI").string();
}

TLesniStringListElement* TLesniCelek::SeznamExportStandard() const { return itemList(kExport); }

TLesniStringListElement* TLesniCelek::itemList(ListKind kind) const {
  // The cache is asked before the source is checked, so a list loaded earlier is still returned
  // after the unit has changed to a non-Paradox source. A list taken out of the children is loaded
  // again.
  if (TLesniStringListElement* l = lists_[kind].get(); l && IndexOf(l) >= 0) return l;
  const ListInfo& info = kLists[kind];
  if (!JeParadoxovyZdroj()) {
    if (info.complains) ShowMessage(kUnknownLoadMessage);
    // Callers must expect null here. Nothing is remembered, so a later call tries again, and for
    // the complaining lists shows the message again.
    return nullptr;
  }
  std::string file = kind == kExport ? exportIniFile() : adrStandardIniFile_;
  TLesniStringListElement* l = NactiSeznamZIni(file, info.section);
  l->SetName(info.name);
  const_cast<TLesniCelek*>(this)->SetNextElement(l);
  lists_[kind] = l;
  return l;
}

// ---- compartments -------------------------------------------------------------------

std::int32_t TLesniCelek::stareOddeleni() const {
  // Uses the remembered plan instead of LHC(), so that a mere question does not create a plan.
  TLHC* l = lhc_.get();
  if (!l) return -1;
  std::string key = TrimBlanks(l->OddeleniMN()->JmenoStarehoPrvku());
  if (key.empty()) return -1;
  char* end = nullptr;
  long v = std::strtol(key.c_str(), &end, 10);
  // The whole key has to be a number: "12" gives 12, while "12A" stops at the "A" and gives -1.
  // The range test matters where long is wider than 32 bits, since the cast would otherwise change
  // the value.
  if (*end != '\0' || v < INT32_MIN || v > INT32_MAX) return -1;
  return static_cast<std::int32_t>(v);
}

// ---- the end of the source ------------------------------------------------------------

bool TLesniCelek::KonecZdroje() {
  // The mask ignores the top bit of the kind, so a kind with that bit set is treated like the same
  // kind without it.
  switch (DruhZdroje() & 0x7F) {
    case kSourceStandardOlder:
    case kSourceStandard:
    // A missing importer counts as the end, so a loop waiting for the end does not run on with
    // nothing to read.
    case kSourceStandard2000: return !standard_ || standard_->KonecZdroje();
    // The end of one file is not enough: the current file must be read out and also be the last
    // one.
    case kSourceOldRecords: return !lhp160_ || (lhp160_->Eof() && JePosledniSouborLHP160());
    default: return false;
  }
}

std::string TLesniCelek::Katastr6mist9Mist() const {
  TOvr98* f = Ovr98KdyzJe();
  // Without a 1998 form the default mode applies; none is opened to find out.
  return f ? f->Katastr6mist9Mist : std::string(kCadastreCodeModeDefault);
}

CadastralTables* TLesniCelek::KatastryAObce() {
  TOvr98* f = Ovr98KdyzJe();
  // The form is checked first, so tables built earlier are not handed out when there is no form
  // behind them.
  if (!f) return nullptr;
  if (!cadastre_) cadastre_ = std::make_unique<FormCadastralTables>(f->TbKU6, f->TbObce6);
  return cadastre_.get();
}

}  // namespace lhp::sources
