#pragma once
// TLesniCelek: the forest unit of one plan as a program opens it, the one
// object through which the checker and the editor reach plan data whatever
// the source. It records the kind of source and how it was opened, owns the
// unit record TLHC, the code-list object and the code-list container
// (children made on first use), holds the 1998 data form -- its own, or one
// lent by the program -- and answers the directories of the plan data, of
// the management sets and of the exchange standard and the item lists of
// the exchange standard read from INI files.
//
// Getters never create a data form and never ask the user anything: a
// directory read before the form exists is empty. The form is made by
// Ovr98(), explicitly.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forest/base/forest_element.h"
#include "forest/base/plan_data_sources.h"
#include "sources/enterprise_loader.h"
#include "sources/ovr97.h"
#include "sources/ovr98.h"
#include "sources/plan_database.h"

namespace lhp {

class StatusLine;
class TLHC;
class TOddeleni;
class TOddDilPorSkABlokMapyMN;
class TpolozkaSeznamuCelku;
class TStringListElement;
class tciselnik;
class TLesniStringListElement;
class TTransforDleMajiteleMN;

namespace sources {

class ExchangeSource;
class TUnivStareLHP;
struct OldRecordFiles;

// The data-origin tags of JakBylNacten.
inline constexpr const char* kTagParadox1997 = "Morvik97-Paradox";
inline constexpr const char* kTagParadox1998 = "Morvik98-Paradox";
inline constexpr const char* kTagOldRecords = "LHP160";

// The zrk.ini key of the last recognised source kind.
inline constexpr const char* kZrkPosledniDruhZdroje = "POSLEDNI_DRUH_ZDROJE";

// Shown when a database source cannot be loaded.
inline constexpr const char* kNoPlanDatabaseMessage = "Databáze plánů není v tomto programu k dispozici, lesní celek nenačítám.";
inline constexpr const char* kVzqNotConnectedMessage = "Podniková databáze VZQ není připojena, lesní celek nenačítám.";
inline constexpr const char* kVzqNoUnitMessage = "V podnikové databázi VZQ není žádný lesní celek.";
inline constexpr const char* kVzqNoUnitChosenMessage = "Z podnikové databáze VZQ nebyl vybrán lesní celek, nic nenačítám.";

// Shown when an item list of the exchange standard is read on a unit that
// was not loaded from a Paradox data set.
inline constexpr const char* kUnknownLoadMessage = "Nevím jak byl načten lesní celek.";

class TLesniCelek : public TObecnyLesniPrvek, public PlanDataSources {
  LHP_CLASS(TLesniCelek, TObecnyLesniPrvek)
 public:
  TLesniCelek();
  // Frees the forms the unit made itself, in this order: the 1997 form, the
  // 1998 form (a lent one stays with its lender), the plan database's list
  // form, and last the enterprise form, its database disconnected first.
  ~TLesniCelek() override;

  // ---- children made on first use ----
  TLHC* LHC() const;
  // Replaces the stored reference (the element is not added as a child).
  void SetLHC(TLHC* lhc);
  tciselnik* Ciselnik() const override;
  TOwnerEntity* ciselGremoOwnEnt() const override;
  TLesniStringListElement* SeznamExportStandard() const override;

  // ---- the 1998 data form ----
  // The form: the lent one, else the unit's own, made on the first call by
  // the form factory with the no-question switch set (the plan directory is
  // taken from the settings). Sets JakBylNacten to "Morvik98-Paradox".
  TOvr98* Ovr98();
  // The form when there is one; never makes one.
  TOvr98* Ovr98KdyzJe() const { return lent98_ ? lent98_ : own98_.get(); }
  // A program that keeps one application-wide form lends it to each unit
  // and takes it back before it frees the unit. The unit never frees a
  // lent form, so a unit freed without the form taken back (an exception
  // between lending and taking back) leaves it open for the next run.
  void PujcOvr98(TOvr98* form);
  void VratOvr98();
  // What makes the unit's own form; the default builds one with Ovr98Options().
  std::function<std::unique_ptr<TOvr98>()> Ovr98Factory;

  // ---- the 1997 data form ----
  // The unit's own form, made on the first call by the form factory (the
  // plan directory is taken from the settings); making it sets JakBylNacten
  // to "Morvik97-Paradox".
  TOvr* Ovr();
  // The form when there is one; never makes one.
  TOvr* OvrKdyzJe() const { return own97_.get(); }
  // What makes the unit's own 1997 form; the default builds one with OvrOptions().
  std::function<std::unique_ptr<TOvr>()> OvrFactory;

  // ---- preparing a source ----
  // Before the first compartment of a 1998 data set: the origin tag, the unit
  // header read from the 1998 form (made when missing) into LHC, the form's
  // code-list tables handed to Ciselnik, the form's three edition flags
  // copied to LHC, and AdresarStandardu := ZdrojNazev. The loader's errors
  // reach the caller.
  void PripravMorvik98();
  // The same for a 1997 data set: the origin tag, the header and the code
  // lists from the 1997 form (made when missing), the three edition flags
  // false, and AdresarStandardu := ZdrojNazev.
  void PripravMorvik97();
  // Source kind 1: PripravMorvik97, then the first compartment of the form's
  // compartment table, added to the unit record (none when the table is empty).
  void NactiZMorvik97();
  // Source kind 2: PripravMorvik98, then the first compartment of the 1998
  // form's compartment table (the table moves on), added to the unit
  // record; none when the table is empty.
  void NactiZMorvik98();

  // ---- stored texts ----
  const std::string& JakBylNacten() const { return jakBylNacten_; }
  void SetJakBylNacten(std::string v) { jakBylNacten_ = std::move(v); }
  const std::string& adresarObecnychDatLHP() const { return adresarObecnychDat_; }
  void SetadresarObecnychDatLHP(std::string v) { adresarObecnychDat_ = std::move(v); }
  const std::string& AdresarStandardu() const { return adresarStandardu_; }
  void SetAdresarStandardu(std::string v) { adresarStandardu_ = std::move(v); }
  const std::string& AdrStandardIniFile() const { return adrStandardIniFile_; }
  void SetAdrStandardIniFile(std::string v) { adrStandardIniFile_ = std::move(v); }
  const std::string& AdresarMapy() const { return adresarMapy_; }
  void SetAdresarMapy(std::string v) { adresarMapy_ = std::move(v); }

  // ---- directories ----
  // The plan-data directory: the directory of the plan database of the
  // form the tag names; empty for any other source or before the form exists.
  std::string ZdrojNazev() const;
  // The management-set directory, the same from the management-set database.
  std::string RSLNazev() const;
  // AdresarStandardu/ISHUL, or ISHULVZQ when AdrStandardIniFile is a VZQ.INI.
  std::string AdresarIshulu() const;
  // ZdrojNazev/TBSepMaj.DB for the Paradox kinds 1, 2 and 6; else empty.
  std::string AdresarTabulky_TBSepMaj() const;
  // The directory of the running program, where UnivExp.ini and the code
  // lists are looked for; tests point it elsewhere.
  const std::filesystem::path& AdresarProgramu() const { return programDir_; }
  void SetAdresarProgramu(std::filesystem::path dir) { programDir_ = std::move(dir); }

  // ---- item lists of the exchange standard ----
  // Each is read from its INI section once and kept as a child named after
  // the accessor. On a unit that is not a Paradox source the export, PP, JP,
  // OST and LHC lists show kUnknownLoadMessage, the others nothing, and
  // every one answers nil and stays unmade, so the next read tries again.
  TLesniStringListElement* SeznamStandardPP_FST() const { return itemList(kPP); }
  TLesniStringListElement* SeznamStandardCPP_FST() const { return itemList(kCPP); }
  TLesniStringListElement* SeznamStandardCPJ_FST() const { return itemList(kCPJ); }
  TLesniStringListElement* SeznamStandardCPB_FST() const { return itemList(kCPB); }
  TLesniStringListElement* SeznamStandardBZL_FST() const { return itemList(kBZL); }
  TLesniStringListElement* SeznamStandardJP_FST() const { return itemList(kJP); }
  TLesniStringListElement* SeznamStandardOST_FST() const { return itemList(kOST); }
  TLesniStringListElement* SeznamStandardLHC_FST() const { return itemList(kLHC); }
  // JakBylNacten names one of the two Paradox data sets.
  bool JeParadoxovyZdroj() const;

  // The number of the compartment that was current before the last change
  // of the current compartment; -1 without a unit record or when that key
  // is not a whole number.
  std::int32_t stareOddeleni() const;

  // ---- the services the forest model asks for ----
  // The chooser's answer, trimmed and without trailing separators (a root
  // stays a root): "ALIAS" is the plan database (kind 5), "VZQ" the
  // enterprise database (kind 9), "NicSeNavybralo" nothing. A directory is
  // tested in this order, a later match winning: old records (kind 0; the
  // first unit's number becomes LHC_KOD, each other unit is named in a
  // message), the exchange standard (PP.FST; kinds 3, 4 and 8,
  // AdresarStandardu := the directory), the 1998 and 1997 Paradox data sets
  // by the fields of their LHC.DB (with and without LHC_PN_PRO; LHC_KOD from
  // its first row). The user is told which kind was taken when a directory
  // holds several, and what was looked for when it holds none; an LHC.DB
  // that cannot be read is the engine's error. Stores the kind and answers
  // it; 7 when nothing is recognised. A recognised directory becomes
  // adresarObecnychDatLHP. With a settings file set, a recognised source is
  // written there: the kind under POSLEDNI_DRUH_ZDROJE, the directory under
  // DATA_OBECNE and, for the Paradox kinds, DATA := "PATH=" + the
  // directory; nothing is written when nothing was recognised.
  std::uint8_t ZjistiDruhZdroje(const std::string& chosen) override;
  // The general source search "Obecné hledání" (VyhledejZdroj), opened on
  // DATA_OBECNE of the detection's settings (the home directory without
  // one), and its answer detected as above.
  std::uint8_t ZjistiDruhZdroje();
  std::string Katastr6mist9Mist() const override;
  CadastralTables* KatastryAObce() override;
  TOwnerEntity* CiselGremo() override;
  // The owner-transformation list. No forest-unit list item is ever bound,
  // so no saved list is read: an empty set, made on the first call, kept by
  // the unit and not a child of it.
  TLesniMnozina* TransforDleMajiteleMN() override;
  PlanDataSources* OwnPlanSources() override { return this; }

  // Where the detection writes its settings (zrk.ini); empty: nowhere.
  const std::filesystem::path& ZrkIniDetekce() const { return zrkIniDetekce_; }
  void SetZrkIniDetekce(std::filesystem::path file) { zrkIniDetekce_ = std::move(file); }

  // ---- loading by the source kind ----
  // The kind's loader (kind 0: NactiZLHP160; 1 and 2: the Paradox data
  // sets; kinds 3, 4 and 8: the exchange standard's first compartment;
  // 5 and 9: the databases), then the owner transformation applied to
  // the current compartment. False, with no compartment made, when a
  // database was left without a unit or did not log in (reported to the
  // user by then).
  bool NactiLesniCelek();
  // The reader of the source stands at its end: kind 0 at the end of the last
  // file, kinds 3, 4 and 8 with the three row readers at their ends; false for
  // the kinds whose loaders answer it elsewhere.
  bool KonecZdroje();
  // Where status texts go; nil: none.
  StatusLine* ProgressEdit() const { return progress_; }
  void SetProgressEdit(StatusLine* status) { progress_ = status; }

  // ---- the exchange standard (exchange_source.cpp) ----
  bool OtevriStandard97() { return OtevriStandard(false); }
  bool OtevriStandard98() { return OtevriStandard(true); }
  void NactiZeStandardu97() { NactiZeStandardu(false); }
  void NactiZeStandardu98() { NactiZeStandardu(true); }
  // The compartment of that number, or nil when no row file has rows of it;
  // the caller adds it to the compartment set.
  std::unique_ptr<TOddeleni> NactiOddeleniStandardu97(std::int32_t odd);
  std::unique_ptr<TOddeleni> NactiOddeleniStandardu98(std::int32_t odd);
  std::int32_t NejmensiCisloOddeleni() const;
  // The open exchange-standard source; nil before one is opened.
  ExchangeSource* Standard() const { return standard_.get(); }

  // ---- the plan database and the enterprise database (plan_database_source.cpp) ----
  // Kind 5: the list window shown modally, over a list made with the given
  // status line; answers the unit current when the user closed it, nothing
  // when the list did not open. Set by a program with a display.
  std::function<std::optional<LHCKey>(StatusLine*)> VyberLHCOracleLHP;
  // Kind 5: what makes the list of units for the load (it logs in when
  // opened); its status goes to the given line. Without it and
  // VyberLHCOracleLHP kind 5 loads nothing.
  std::function<std::unique_ptr<TFU_DTB_LES>(StatusLine*)> SeznamLHCOracleLHP;
  // The plan database's list form: the unit's one, made on the first call
  // by SeznamLHCOracleLHP with the unit's progress edit; nil without that
  // factory. The list logs in only when it is opened.
  TFU_DTB_LES* FU_DTB_LES();
  // The enterprise form: the unit's one, made unconnected on the first call
  // by FOraVZQFactory.
  TFOraVZQ* FOraVZQ();
  TFOraVZQ* FOraVZQKdyzJe() const { return foraVzq_.get(); }
  std::function<std::unique_ptr<TFOraVZQ>()> FOraVZQFactory;
  // Kind 9: connects the enterprise database; unset, the alias VZQ of
  // zrk.ini with the enterprise account of the settings.
  std::function<void(PlanDatabase&)> PripojeniVZQ;
  // Kind 9: picks the unit from the units of T_LHC; nothing: no load.
  // Unset, the unit record's LHC_KOD and LHC_KOD_ID are loaded when a caller
  // set them; a unit record without them loads nothing and says so.
  std::function<std::optional<EnterpriseUnit>(const std::vector<EnterpriseUnit>&)> VyberLHCVZQ;
  // The list the unit logs in again with, reads the header from and builds
  // the first compartment of; then the status "Z morviku 98 načteno
  // oddělení " + ODD. The user leaving the list or the login loads nothing
  // and answers false. Engine errors of the load reach the caller; the
  // compartment set never holds half a compartment.
  bool NactiZOracleLHP();
  // The unit picked from the units of the enterprise database, its header
  // and its first compartment (by number, never 0), read only. False when
  // the database did not connect, holds no unit, or none was picked (each
  // but the last reported).
  bool NactiZOracleVZQ();
  // The list of the last kind-5 load, the enterprise database once its
  // form is made; nil before. Neither makes anything.
  TFU_DTB_LES* SeznamLHCLoaded() const { return seznamLHP_.get(); }
  PlanDatabase* DatabazeVZQ() const { return foraVzq_ ? &foraVzq_->VZQ_ORAC : nullptr; }

  // ---- old 160-column records (old_records_source.cpp) ----
  // The origin tag "LHP160" and the three edition flags false.
  void PripravLHP160();
  // The file list, the header from the file of the smallest number and the
  // first compartment added to the unit record.
  void NactiZLHP160();
  // Lists the compartments of every file <LHC_KOD>.<n>V of the plan
  // directory; the first file that holds a compartment wins. A file whose
  // extension is not digits and V is reported and skipped.
  void VytvorSeznamOddeleniLHP160();
  // After the file list: the header from the file of the smallest number
  // into LHC; false without files or when that file gives no record.
  bool NactiHlavickuLHP160();
  // The compartment, or nil when no file lists it (or its file no longer
  // holds it); the reader then stands after it.
  std::unique_ptr<TOddeleni> NactiOddeleniLHP160(std::int32_t number);
  // 1000 / -1 without files.
  std::int32_t NejmensiPriponaLHP160() const;
  std::int32_t NejvetsiPriponaLHP160() const;
  bool JePosledniSouborLHP160() const;
  // The name (without directory) of the unit's file after the reader's one; "" after the last.
  std::string DalsiSouborLHP160() const;
  // The compartment keys ("  7", " 40", "105") in order, and the extension text of the file listing each.
  std::vector<std::string> SeznamOddeleniLHP160() const;
  std::string PriponaOddeleniLHP160(std::int32_t number) const;
  TUnivStareLHP* StaraVeta() const { return lhp160_.get(); }

  // ---- map blocks (map_blocks.cpp) ----
  // The bound forest-unit list item (not owned); none of the programs binds one.
  TpolozkaSeznamuCelku* PolozkaSeznamuCelku() const;
  void SetPolozkaSeznamuCelku(TpolozkaSeznamuCelku* item);
  // The map-block directory of a compartment; "" when unknown.
  std::string MapovyBlokOddeleni(std::int32_t number);
  // Compartment key (three characters) -> map-block directory; built once.
  // Empty without a bound item.
  const std::vector<std::pair<std::string, std::string>>& OddeleniABlokMapy();
  // The stand-group -> map-block set, a child of the unit; nil without a bound item.
  TOddDilPorSkABlokMapyMN* OddDilPorSkABlokMapy();
  void VytvorOddBlMap();
  void VytvorOddSkBlMap();
  // Merges the compartment's stand groups by the GIS table's SKUPINA lists.
  void SlouceniSkupinDleP0110(const std::string& gisTable, TOddeleni& oddeleni);

 private:
  std::string adresarPomocnychDat() const;
  bool nactiOddBlMap();
  void nactiOddSkBlMap();
  void zjistiStareVety(const std::string& dir, std::uint8_t& kind);
  bool OtevriStandard(bool layout1998);
  void NactiZeStandardu(bool layout1998);

  enum ListKind { kExport, kPP, kCPP, kCPJ, kCPB, kBZL, kJP, kOST, kLHC, kListCount };
  TLesniStringListElement* itemList(ListKind kind) const;
  std::string exportIniFile() const;

  std::string jakBylNacten_;
  std::string adresarObecnychDat_;
  std::string adresarStandardu_;
  std::string adrStandardIniFile_;
  std::string adresarMapy_;
  std::filesystem::path programDir_;
  std::filesystem::path zrkIniDetekce_;

  std::unique_ptr<TOvr98> own98_;
  std::unique_ptr<TOvr> own97_;
  TOvr98* lent98_ = nullptr;
  std::unique_ptr<CadastralTables> cadastre_;
  std::unique_ptr<TTransforDleMajiteleMN> transfor_;
  std::unique_ptr<ExchangeSource> standard_;
  StatusLine* progress_ = nullptr;
  std::unique_ptr<TFU_DTB_LES> seznamLHP_;
  std::unique_ptr<TFOraVZQ> foraVzq_;
  std::unique_ptr<TUnivStareLHP> lhp160_;
  std::unique_ptr<OldRecordFiles> lhp160Files_;
  WeakRef<TpolozkaSeznamuCelku> polozka_;
  std::unique_ptr<std::vector<std::pair<std::string, std::string>>> oddBlMap_;
  WeakRef<TStringListElement> oddBlMapElem_;
  WeakRef<TOddDilPorSkABlokMapyMN> oddSkBlMap_;

  mutable WeakRef<TLHC> lhc_;
  mutable WeakRef<tciselnik> ciselnik_;
  mutable WeakRef<TOwnerEntity> gremo_;
  mutable WeakRef<TLesniStringListElement> lists_[kListCount];
};

// Names each row "OddSkBlMap " + SOdd in four digits + SDil + SPor + SPsk and
// folds each compartment whose rows all lie in one block into its first
// row, with "*" for sub-compartment, stand and group.
void SlouceniOddSkBlMap(TOddDilPorSkABlokMapyMN& set);

}  // namespace sources
}  // namespace lhp
