#pragma once
// The plan tree of one forest management unit, as the loaders fill it one
// compartment at a time:
//
//   TLHC > TOddeleni > TDilec > TPorost > { TPorostniSkupina > TEtaz >
//          { TDrevina > TPoskozeni, TZalesneni }, TBezlesi, TJinyPozemek, TOstatni }
//
// Each level's set names its elements prefix + " " + key; the key setters
// normalise the key and rename the element, so that lookup by key finds it.
// The published properties are the column names of the plan tables and the
// words of conditions; loaders set them by name.
//
// Navigation: OwnerXxx leads upwards; Xxx() answers a set's current element;
// the unit's chains AktualniXxxVzdy select or create (key "Vzdy") at every
// level, AktualniXxxKdyzJe only read and answer nil where a level is empty.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "forest/tree/plan_tree_base.h"
#include "forest/tree/stock_entry_methods.h"

namespace lhp {

class TOddeleni;
class TOddeleniMN;
class TDilec;
class TDilecMN;
class TPorostMN;
class TPorostniSkupina;
class TPorostniSkupinaMN;
class TEtaz;
class TEtazMN;
class TDrevina;
class TDrevinaMN;
class TZalesneni;
class TZalesneniMN;
class TPoskozeni;
class TPoskozeniMN;
class TBezlesi;
class TBezlesiMN;
class TJinyPozemek;
class TJinyPozemekMN;
class TOstatni;
class TOstatniMN;
class TRadekLHEvidence;
class TRadekLHEvidenceMN;

// ---- the unit record ---------------------------------------------------------------

class TLHC : public TLesniSlozenyPrvek {
  LHP_CLASS(TLHC, TLesniSlozenyPrvek)
  // The exchange forms read and write the stored fields (exchange_forms.cpp).
  friend void PublishExchangeForms(ClassBuilder<TLHC>& b);
 public:
  TLHC();

  // One compartment at a time: adding the next frees the previous one.
  TOddeleniMN* OddeleniMN() const;
  TOddeleni* Oddeleni() const;

  // "0" when empty.
  std::string URZA_KOD() const { return urzaKod_.empty() ? "0" : urzaKod_; }
  void SetURZA_KOD(std::string v) { urzaKod_ = std::move(v); }
  std::int32_t LHC_KOD() const { return lhcKod_; }
  void SetLHC_KOD(std::int32_t v) { lhcKod_ = v; }
  const std::string& LHC_NAZ() const { return lhcNaz_; }
  void SetLHC_NAZ(std::string v) { lhcNaz_ = std::move(v); }
  const std::string& PUVOD_DAT() const { return puvodDat_; }
  void SetPUVOD_DAT(std::string v) { puvodDat_ = std::move(v); }
  const std::string& LHO() const { return lho_; }
  // "A" when the value is "a" or "A" apart from blanks, else "N".
  void SetLHO(std::string v);

  // ---- the chains of current elements ----
  TOddeleni* AktualniOddeleniVzdy();
  TDilec* AktualniDilecVzdy();
  TPorost* AktualniPorostVzdy();
  TZvlSt* AktualniZvlStVzdy();
  TPorostniSkupina* AktualniPorostniSkupinaVzdy();
  TBezlesi* AktualniBezlesiVzdy();
  TJinyPozemek* AktualniJinyPozemekVzdy();
  TOstatni* AktualniOstatniVzdy();
  TEtaz* AktualniEtazVzdy();
  TDrevina* AktualniDrevinaVzdy();
  TDrevina* AktualniDrevinaVzdyN();
  TZalesneni* AktualniZalesneniVzdy();
  TZalesneni* AktualniZalesneniVzdyN();
  TPoskozeni* AktualniPoskozeniVzdy();
  TOddeleni* AktualniOddeleniKdyzJe();
  TDilec* AktualniDilecKdyzJe();
  TPorost* AktualniPorostKdyzJe();
  TPorostniSkupina* AktualniPorostniSkupinaKdyzJe();
  TEtaz* AktualniEtazKdyzJe();
  TDrevina* AktualniDrevinaKdyzJe();
  TZalesneni* AktualniZalesneniKdyzJe();
  TPoskozeni* AktualniPoskozeniKdyzJe();

  // ---- management records (plan_tree_records.cpp) ----
  // The plan's records, sorted by OddDilPorPskEtMinus; nil until a caller
  // hands a set over (it becomes a child; the one before is freed).
  TRadekLHEvidenceMN* RadekLHEvidenceMN() const;
  void SetRadekLHEvidenceMN(TRadekLHEvidenceMN* set);
  TRadekLHEvidence* AktualniRadekEvidenceVzdy();

 private:
  mutable ChildSetLink<TOddeleniMN> odd_;
  WeakRef<TRadekLHEvidenceMN> evidence_;
  std::int32_t lhcKod_ = 0, lhcKodId_ = 0;
  std::string lhcNaz_, lhpOd_, lhpDo_, puvodDat_;
  std::int32_t etatTo_ = 0, etatTv_ = 0, etat_ = 0, etatTvyb_ = 0;
  std::string lhpZOd_, lhpZDo_, lhpZTax_, lhpTax_, lhpLic_, lhpZLic_;
  double mvychDo40_ = 0, vychDo40_ = 0;
  std::int32_t tezProc_ = 0, norPas_ = 0, lhcPnPro_ = 0, lhcInd_ = 0, lhcIndTv_ = 0, lhcIndTo_ = 0,
               lhcMax_ = 0, lhpNezdar_ = 0;
  bool vVerzeProPark_ = false, vypMzdDleMirtek_ = true, verzeProSLPMalvin_ = false, verzeProPalvo_ = false;
  std::string urzaKod_, lho_, kuDatum_;
};

class TOddeleni : public TLesniSlozenyPrvek {
  LHP_CLASS(TOddeleni, TLesniSlozenyPrvek)
 public:
  // A compartment does not count as created in this run.
  TOddeleni();

  std::int32_t ODD() const { return odd_; }
  void SetODD(std::int32_t v);
  // Shows "Chyba v dílecMN" and answers nil when the set cannot be made.
  TDilecMN* DilecMN() const;
  TDilecMN* SmazanyDilecMN() const;
  TDilec* Dilec() const;
  std::int32_t OwnerLHC_KOD() const;
  std::string OwnerLHC_NAZ() const;
  bool MaSmazany() const override;

  // The sub-compartment of the key; the set's current element stays.
  TDilec* DilecJmenem(const std::string& key) const;
  TDilec* DilecPodlePoradi(int index) const;
  // After a compartment is loaded: every sub-compartment gets a stand, the
  // first ones become current; an empty compartment gets "-" with stand "-".
  void PripravDilceAPorosty();
  // The organisation-level identifier: L1*10^6 + L2*10^3 + L3 of the first
  // stand (L1 alone for "LHP 160" data); 0 without a first stand. Levels 2
  // and 3 of 1000 or more overlap the next level's digits.
  std::int32_t Id_z_Orgur() const;

  // Moves the stands and stand groups that the rows of the list (elements
  // TTransforDleMajitele; rows of other compartments are passed over) give
  // to their new owners, then fills every stand's OLH_98 from the owner
  // records. A row that cannot be applied stops the work with a message:
  // rows applied before stay applied, and the answer (also kept in
  // TransforDleMajiteleSelhala) is false. Defined in owner_transformation.cpp.
  bool ProvedTransforDleMajitele(TLesniMnozina* list);
  bool TransforDleMajiteleSelhala() const { return transforSelhala_; }

 private:
  std::int32_t odd_ = 0;
  bool ulozeno_ = false;
  bool transforSelhala_ = false;
  mutable ChildSetLink<TDilecMN> dil_;
  mutable ChildSetLink<TDilecMN> smazDil_;
};

class TDilec : public TLesniSlozenyPrvek {
  LHP_CLASS(TDilec, TLesniSlozenyPrvek)
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TDilec();
  const std::string& DIL() const { return dil_; }
  void SetDIL(const std::string& v);
  TPorostMN* PorostMN() const;
  TPorost* Porost() const;
  TOddeleni* OwnerOddeleni() const;
  std::string CeleOznaceni() const;
  std::string CeleOznaceniKratce() const;
  TPorost* PorostJmenem(const std::string& key) const;
  TPorost* PorostPodlePoradi(int index) const;
  void VytvorVlastnosti() override;

 private:
  std::string dil_;
  mutable ChildSetLink<TPorostMN> por_;
};

class TPorost : public TLesniSlozenyPrvek {
  LHP_CLASS(TPorost, TLesniSlozenyPrvek)
  // The exchange forms read and write the stored fields (exchange_forms.cpp).
  friend void PublishExchangeForms(ClassBuilder<TPorost>& b);
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TPorost();
  const std::string& POR() const { return por_; }
  // A blank value changes nothing; else stored as given.
  void SetPOR(const std::string& v);
  TPorostniSkupinaMN* PorostniSkupinaMN() const;
  TBezlesiMN* BezlesiMN() const;
  TJinyPozemekMN* JinyPozemekMN() const;
  TOstatniMN* OstatniMN() const;
  TFPole* PoleKatastru() const;
  TPorostniSkupina* PorostniSkupina() const;
  TBezlesi* Bezlesi() const;
  TJinyPozemek* JinyPozemek() const;
  TOstatni* Ostatni() const;
  // The child at index (from 0); the set is created when missing.
  TPorostniSkupina* PorostniSkupinaPodlePoradi(int index) const;
  TBezlesi* BezlesiPodlePoradi(int index) const;
  TJinyPozemek* JinyPozemekPodlePoradi(int index) const;
  TDilec* OwnerDilec() const;
  std::string CeleOznaceni() const;
  std::string CeleOznaceniKratce() const;

  // The stand's text lines.
  std::vector<std::string>& POR_TEXT() { return porText_; }
  const std::vector<std::string>& POR_TEXT() const { return porText_; }
  std::string POR_TEXT_1Radek() const { return porText_.empty() ? std::string() : porText_.front(); }
  // Trimmed lines; lines 3, 4 and 6 (from 0) after "@$&", the others after a blank.
  std::string POR_TEXT_Vse() const;
  std::string POR_TEXT_Vse_BezZavin() const;
  std::int32_t PocetSkupinBezlaJP() const;

  // ---- over categories, statuses and organisation levels ----
  std::string HlavniKATEGORIE() const;
  std::string CisHlKATEG() const;
  std::string HlavniZVL_STATUT() const { return statut(1); }
  std::string ZVL_STATUT() const { return statut(1); }
  std::string ZVL_STATUT2() const { return statut(2); }
  std::string ZVL_STATUT3() const { return statut(3); }
  void SetZVL_STATUT(std::string v) { setStatut(1, v); }
  void SetZVL_STATUT2(std::string v) { setStatut(2, v); }
  void SetZVL_STATUT3(std::string v) { setStatut(3, v); }
  std::string ZVL_STATUT_XML() const;
  void SetZVL_STATUT_XML(std::string text);
  void SetZVL_ST_Pridej(std::string v);
  std::string ORG_UROVEN1() const { return orgUroven(1); }
  std::string ORG_UROVEN2() const { return orgUroven(2); }
  std::string ORG_UROVEN3() const { return orgUroven(3); }
  void SetORG_UROVEN1(std::string v) { setOrgUroven(1, v); }
  void SetORG_UROVEN2(std::string v) { setOrgUroven(2, v); }
  void SetORG_UROVEN3(std::string v) { setOrgUroven(3, v); }

  std::int32_t KAT_SPEC() const { return katSpec_; }
  void SetKAT_SPEC(std::int32_t v) { katSpec_ = v; }
  std::int32_t MAJ_KOD() const { return majKod_; }
  void SetMAJ_KOD(std::int32_t v) { majKod_ = v; }
  std::int32_t MAJ_DRUH() const { return majDruh_; }
  void SetMAJ_DRUH(std::int32_t v) { majDruh_ = v; }
  void VytvorVlastnosti() override;

  // ---- the steward (code_list_names.cpp) ----
  // The stored steward code, unless the container's owner list names a
  // steward for this stand (an empty answer keeps the stored code).
  std::string OLH_98() const;
  // The steward code as it was written.
  const std::string& OLH_98Ulozeny() const { return olh98_; }
  // The licence of that steward from the steward table; "" without a
  // code-list object.
  std::string OLH_LIC() const;

  // ---- areas (areas.cpp) ----
  // The groups' Plocha (PSK_V) over the stand, the running sum rounded to
  // hundredths before each contribution but the last.
  double POR_P() const;
  double POR_V() const;
  // Rebuilds the cadastral table: one row per KU_KOD of the stand groups,
  // in order, with the sum of their Plocha; rows are added past the
  // table's initial size when needed.
  void KatastralniPlochyPorostu();
  // KatastralniPlochyPorostu, then the number of rows used.
  std::int32_t PocetKatastruZeSkupin();

 private:
  std::string statut(int n) const;
  void setStatut(int n, const std::string& v);
  std::string orgUroven(int n) const;
  void setOrgUroven(int n, const std::string& v);

  std::string por_;
  std::int32_t katSpec_ = 0, cilHs_ = 0, majKod_ = 0, majDruh_ = 0;
  std::string sdrPor_, druhPoz_, histRozd_;
  std::int32_t histLhc_ = 0;
  std::string histLhpod_, kategSt_;
  std::int32_t druhUzivSt_ = 0;
  std::string terSkPorSt_;
  std::int32_t poradiKatastru_ = 0;
  std::string pasOhr_, olh98_, olhLic_, lesObl_;
  std::vector<std::string> porText_;
  mutable ChildSetLink<TPorostniSkupinaMN> psk_;
  mutable ChildSetLink<TBezlesiMN> bzl_;
  mutable ChildSetLink<TJinyPozemekMN> jp_;
  mutable ChildSetLink<TOstatniMN> ost_;
  mutable ChildSetLink<TFPole> pole_;
};

// ---- stand groups and below ----------------------------------------------------------

class TPorostniSkupina : public TLesniPlosnyPrvek {
  LHP_CLASS(TPorostniSkupina, TLesniPlosnyPrvek)
  // The exchange forms read and write the stored fields (exchange_forms.cpp).
  friend void PublishExchangeForms(ClassBuilder<TPorostniSkupina>& b);
 public:
  // The area starts at 1.0.
  TPorostniSkupina();
  const std::string& PSK() const { return psk_; }
  // NormalizeCodePath; a sibling's PSK is refused with a message.
  void SetPSK(const std::string& v);
  std::string PSK_XML() const;
  void SetPSK_XML(const std::string& v) { SetPSK(v); }
  TEtazMN* EtazMN() const;
  TEtaz* Etaz() const;
  TEtaz* EtazPodlePoradi(int index) const;
  TPorost* OwnerPorost() const;
  std::string CeleOznaceni() const;
  std::string CeleOznaceniKratce() const;
  // The owning stand's.
  std::int32_t MAJ_KOD() const;
  std::int32_t MAJ_DRUH() const;
  void VytvorVlastnosti() override;
  // The layers' ZAKM added up (stocking_increments.cpp).
  std::int32_t CelZakmZEtazi() const;

  // ---- areas and their rescaling (areas.cpp) ----
  const std::string& LT() const { return lt_; }
  // Stored upper-cased.
  void SetLT(const std::string& v);
  double PSK_P() const { return Plocha(); }
  // Areas of 0.001 ha and less are ignored.
  void SetPSK_P(double v);
  // StaraPlocha := Plocha, the new area, and the layers follow with their
  // stocks (PrepocetPoZmenePlochySkupiny).
  void SetPSK_P_TAX(double v);
  void SetPSK_KVAL_Vypocet(std::int32_t k);
  void SetPSK_KVAL_BezVypoctu(std::int32_t k);
  double PSK_PzEtaz_PP() const;
  double Skup_TO_P() const;
  double Skup_TV_P() const;
  double Skup_PRO_P() const;
  double Skup_TV_PRO_P() const;
  // The felling map's intervention areas: placed on the one layer that has
  // such an intervention, refused with a message otherwise.
  void SetSkup_TO_P(double x);
  void SetSkup_TV_P(double x);
  void SetSkup_PRO_P(double x);
  void SetSkup_TV_PRO_P(double x);
  void SetSkup_PomRek_DomVyst(double x);
  // The felling-map slot (1..5) of SRAFA; 0 for a code of no slot.
  static int SlotZasahuP0135(std::int32_t srafa);
  double Pl_Zasahu_P0135() const;
  void SetPl_Zasahu_P0135(double v);
  std::int32_t SRAFA() const { return srafa_; }
  void SetSRAFA(std::int32_t v) { srafa_ = v; }
  std::string PSKzEtazi3() const;
  std::string PSKzEtaziProKont1() const;
  void MenitelnostPlochEtazi();
  void PrepocetPlochEtaziPoZmenePlochySkupiny();
  void PrepocetPoZmenePlochySkupiny();
  void PrepocetPlochPoZmenePlochySkupiny();
  void RozdelParcialniPlochy();
  void RozdelParcialniPlochyDleBarev();
  void RozdelParcialniPlochyDleZakmeneni();
  void PlochaSkupinyZEtazi();

 private:
  std::string psk_, pskNactene_, slt_;
  std::int32_t pribVzd_ = 0;
  std::string hospTvar_, terTyp_, terenniSkupina_;
  std::int32_t uzivatel_ = 0, olhi_ = 0, hospZp_ = 0;
  std::string pskText_;
  std::int32_t srafa_ = 0, zpusobP0135_ = 0;
  double procP0135_ = 0, procToP0135_ = 0, toPP0135_ = 0;
  double zasahyP0135_[4] = {0, 0, 0, 0};  // felling-map slots 2..5, not stored
  std::string stareOzn_, face_, botanLok_, segmVyv_, lt_, dan_;
  mutable ChildSetLink<TEtazMN> etaz_;
};

class TEtaz : public TLesniPrvek {
  LHP_CLASS(TEtaz, TLesniPrvek)
  // The exchange forms read and write the stored fields (exchange_forms.cpp).
  friend void PublishExchangeForms(ClassBuilder<TEtaz>& b);
 public:
  std::int32_t VEK() const { return vek_; }
  // The species set at once, M_TEZ_PROC -1, ZAL_DRUH "-".
  TEtaz();
  const std::string& ETAZ() const { return etaz_; }
  // NormalizeNumberLetterCode, then renames.
  void SetETAZ(const std::string& v);
  std::string ETAZ_XML() const;
  void SetETAZ_XML(std::string v);
  std::int32_t ZAKM() const { return zakm_; }
  // 10 (full) for a stored 0.
  std::int32_t ZAKM_XML() const { return zakm_ == 0 ? 10 : zakm_; }
  void SetZAKM_XML(std::int32_t v) { zakm_ = v; }
  // Index in the stand group's layer set; -1 without a stand group.
  std::int32_t IEtaze() const;
  TDrevinaMN* DrevinaMN() const;
  TZalesneniMN* ZalesneniMN() const;
  TZalesneniMN* SmazanyZalesneniMN() const;
  TDrevina* Drevina() const;
  TZalesneni* Zalesneni() const;
  TDrevina* DrevinaPodlePoradi(int index) const;
  TZalesneni* ZalesneniPodlePoradi(int index) const;
  TPorostniSkupina* OwnerPorostniSkupina() const;
  std::string CeleOznaceni() const;
  // The key of the layer's management records: ODD padded with "-" to 4,
  // then DIL, POR, PSK and ETAZ without blanks ("--12a121").
  std::string KlicRadkuEvidence() const;
  // The layer's own management records, taken from the unit's set on first
  // use (plan_tree_records.cpp); the records stay in the unit's set too.
  TRadekLHEvidenceMN* RadekLHEvidenceMN() const;
  bool MaSmazany() const override;
  void OdeberZalesneni(TZalesneni* z);
  void VytvorVlastnosti() override;
  std::int32_t M_TEZ_PROC() const { return mTezProc_; }
  const std::string& ZAL_DRUH() const { return zalDruh_; }
  // The regeneration-felling percentage of the layer's VEK, OBMYTI and
  // OBN_DOBA; published also as ProcentoTODleObmObn.
  std::int32_t PROC_HS() const;

  double ETAZ_PP() const { return etazPp_; }
  void SetETAZ_PP(double v) { etazPp_ = v; }
  void SetZAKM(std::int32_t v) { zakm_ = v; }
  std::int32_t OBMYTI() const { return obmyti_; }
  std::int32_t M_Z_ZASOBY() const { return mZZasoby_; }
  void SetM_Z_ZASOBY(std::int32_t v) { mZZasoby_ = v; }
  double PRO_P() const { return proP_; }
  double TV_P() const { return tvP_; }
  double TO_P() const { return toP_; }
  const std::string& PRO_NAL() const { return proNal_; }
  const std::string& TV_NAL() const { return tvNal_; }
  // The area of the owning stand group; 0 without one.
  double PlochaSkupiny() const;

  // ---- stocks of the species rows (species_stocks.cpp) ----
  std::int32_t Etaz_ZAS_CELK() const;
  std::int32_t Etaz_ZAS_HA() const;
  std::int32_t Etaz_OBJ_SOUS() const;
  std::int32_t ZastoupeniDrevin() const;
  std::int32_t EtazZAS_CELzeZASTaZAKM() const;
  std::int32_t NejmensiTabulkovaZasoba() const;

  // ---- stocking, thinning and final felling (stocking_increments.cpp) ----
  double RedukovanaPlochaEtDleZasoby() const;
  double RedukovanaPlochaT0() const;
  double PocitaneZakmeneniFlo() const;
  std::int32_t PocitaneZakmeneniInt() const;
  std::int32_t Etaz_TV() const;
  std::int32_t Etaz_TO() const;
  std::int32_t EtazN_ObjemHaTV() const;
  std::int32_t DruhVykonu() const;
  // The stored codes as numbers; 0 when blank or not a number.
  std::int32_t PRO_NALi() const;
  std::int32_t TV_NALi() const;
  // Empty for a stored "0", else the stored text without blanks.
  std::string TO_ZPUSOB() const;
  void SetTO_ZPUSOB(std::string v) { toZpusob_ = std::move(v); }
  bool ExistujeJedinaProTO_P() const;
  bool ExistujeJedinaProTV_P() const;

  // ---- areas (areas.cpp) ----
  double ETAZ_PS() const { return etazPs_; }
  void SetETAZ_PS(double v) { etazPs_ = v; }
  void SetPRO_P(double v) { proP_ = v; }
  void SetTV_P(double v) { tvP_ = v; }
  void SetTO_P(double v) { toP_ = v; }
  bool ETAZ_PSMenit() const { return etazPsMenit_; }
  bool PRO_PMenit() const { return proPMenit_; }
  bool TV_PMenit() const { return tvPMenit_; }
  bool TO_PMenit() const { return toPMenit_; }
  bool PlochaZalesneniMenit() const { return plochaZalesneniMenit_; }
  void SetETAZ_PSMenit(bool v) { etazPsMenit_ = v; }
  void SetPRO_PMenit(bool v) { proPMenit_ = v; }
  void SetTV_PMenit(bool v) { tvPMenit_ = v; }
  void SetTO_PMenit(bool v) { toPMenit_ = v; }
  void SetPlochaZalesneniMenit(bool v) { plochaZalesneniMenit_ = v; }
  double Podil_TO_P() const { return podilToP_; }
  void SetPodil_TO_P(double v) { podilToP_ = v; }
  // TV_P and every species row's thinning when the area changes.
  void SetTV_P_TAX(double x);
  // TO_P, the afforestation that follows it and the rows' final felling.
  void SetTO_P_TAX(double x);
  // TO_P, and the afforestation area with it when the two were equal.
  void SetTO_P_ZAL(double x);
  // The felling map's codes: the smaller (TO_NAL) or greater (TO_ZPUSOB)
  // number wins.
  void SetTO_NAL_P0135(std::string v);
  void SetTO_ZPUSOB_P0135(std::string v);
  const std::string& TO_NAL() const { return toNal_; }
  const std::string& TO_DUVOD() const { return toDuvod_; }

  // ---- afforestation and management rules (afforestation.cpp) ----
  std::int32_t HS() const { return hs_; }
  void SetHS(std::int32_t v) { hs_ = v; }
  void SetVEK(std::int32_t v) { vek_ = v; }
  std::int32_t POC_OBNOVY() const { return pocObnovy_; }
  std::int32_t MZD() const { return mzd_; }
  void SetMZD(std::int32_t v) { mzd_ = v; }
  const std::string& ChybaHSDleRsl() const { return chybaHSDleRsl_; }
  double ZAL_P() const;
  void SetZAL_P(double x);
  // The stored value when above 0.001, else ZAL_P.
  double ZAL_P_TAX() const;
  void SetZAL_P_TAX(double x);
  // The layer's own text unless rows exist and it holds no number; then the
  // first row's.
  std::string ZAL_DRUHPravidlo() const;
  // Stores the text and gives it to every row.
  void SetZAL_DRUHPravidlo(std::string v);
  std::int32_t ZastoupeniDrevinZal() const;
  void DorovnejProcentaZalesneni();
  void DorovnejPlochyZalesneni();
  std::int32_t MZDzeZales() const;
  std::string VsechnyMZDr() const;
  std::int32_t MZDDleHS() const;
  std::string MZDs() const;
  // Empty stores -1; a text that is not a whole number is refused with a message.
  void SetMZDs(std::string v);
  std::string MZD_xml() const;
  bool MusiBytMZD() const;
  bool MusiBytDTO() const;
  std::int32_t HSdleDULMar();
  std::string zasahDleRSL() const;
  void ZrusProbirkuEtaze();
  void ZrusTezbuEtaze();
  void ZrusZalesneniEtaze();
  std::int32_t VekovyStupen() const { return (vek_ + 9) / 10; }
  bool JeIndex_vxyz() const;
  std::string PopisZast() const;
  std::string PopisBonVekZakmZast() const;

 private:
  static void publishStockValues(ClassBuilder<TEtaz>& b);
  mutable WeakRef<TRadekLHEvidenceMN> evidence_;

  std::string etaz_, etazNactene_;
  std::int32_t hs_ = 0;
  double etazPp_ = 0, etazPs_ = 0;
  bool etazPsMenit_ = false;
  std::int32_t obmyti_ = 0, obnDoba_ = 0, pocObnovy_ = 0, vek_ = 0, zakm_ = 0, mZZasoby_ = 0,
               rokZjisteni_ = 0, mzd_ = 0;
  std::string hospTv_;
  double proP_ = 0;
  bool proPMenit_ = false;
  std::string proNal_;
  std::int32_t proPoc_ = 0;
  double tvP_ = 0;
  bool tvPMenit_ = false;
  std::string tvNal_;
  std::int32_t tvPoc_ = 0;
  double toP_ = 0;
  bool toPMenit_ = false;
  std::string ekolHod_;
  double tvybP_ = 0;
  std::string tvybNal_;
  std::int32_t zpTezSt_ = 0, terTypSt_ = 0, nalehSt_ = 0;
  bool plochaZalesneniMenit_ = false;
  double zalPTax_ = 0;  // the afforestation area as entered; 0.001 and less: the rows' sum
  std::string chybaHSDleRsl_;
  double podilToP_ = 0;
  std::int32_t mTezProc_ = -1;
  // zalDruh_ starts as "-", written in place by the constructor.
  std::string odvozTez_, zalDruh_, toNal_, toDuvod_, toZpusob_;
  mutable ChildSetLink<TDrevinaMN> drev_;
  mutable ChildSetLink<TZalesneniMN> zal_;
  mutable ChildSetLink<TZalesneniMN> smazZal_;
};

class TDrevina : public TLesniPrvek {
  LHP_CLASS(TDrevina, TLesniPrvek)
  // The exchange forms read and write the stored fields (exchange_forms.cpp).
  friend void PublishExchangeForms(ClassBuilder<TDrevina>& b);
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TDrevina();
  // As stored (three characters, padded); the property DR_ZKR answers it
  // trimmed (DR_ZKRCteni).
  const std::string& DR_ZKR() const { return drZkr_; }
  // NormalizeCodeUpper, then renames.
  void SetDR_ZKR(const std::string& v);
  // SetDR_ZKR of a code in NormalizeCodeUpper's form on a species already
  // named by it (the load makes each one under its code): nothing to
  // normalise or rename.
  void SetDR_ZKRNormalni(std::string_view code) {
    // A plain append skips the general replace (nothing overlaps).
    drZkr_.clear();
    drZkr_.append(code);
  }
  // As stored; the property GEN_KLAS answers the class by the age rule
  // (GenetickaKlasifikace) and saves this.
  const std::string& GEN_KLAS() const { return genKlas_; }
  std::int32_t PROC_SOUS() const { return procSous_; }
  // 99 for "V", else VYB_STR as a number (0 when it is none).
  std::int32_t VYB_STRInt() const;
  void SetVYB_STRInt(std::int32_t v) { vybStr_ = std::to_string(v); }
  // DR_ZAS_CEL * PROC_SOUS / 100, halves to even.
  std::int32_t OBJ_SOUS() const;
  void SetOBJ_SOUS(std::int32_t v);
  TPoskozeniMN* PoskozeniMN() const;
  TPoskozeniMN* SmazanyPoskozeniMN() const;
  TPoskozeni* Poskozeni() const;
  TPoskozeni* PoskozeniPodlePoradi(int index) const;
  TEtaz* OwnerEtaz() const;
  std::string CeleOznaceni() const;
  bool MaSmazany() const override;
  void VytvorVlastnosti() override;

  // ---- species and site index ----
  // NKOD of the species code list; -1 without a list or a row.
  std::int32_t DR_KOD() const;
  // The growth-model species of DR_ZKR is a conifer (SM, BO, MD, JD, DG).
  bool Jehlicnaty() const;
  // DR_ZKR is in the CKOD column of the species code list; false also when
  // the list cannot be searched (see DR_ZKROvereni).
  bool DR_ZKRvPoradku() const;
  // The same with "cannot check" told apart: nothing without a code-list
  // object or a readable species list.
  std::optional<bool> DR_ZKROvereni() const;
  std::int32_t BON_A() const { return bonA_; }
  // 1..9 is a relative site class (through SetBON_RVyhl); anything else is stored.
  void SetBON_A(std::int32_t v);
  // The relative site class of BON_A (halves to even); 0 when none.
  std::int32_t BON_RVyhl() const;
  // BON_A from a relative site class; 0 when it cannot be computed.
  void SetBON_RVyhl(std::int32_t v);
  // The stored class when not 0, else the site-class table's for the layer's age.
  std::int32_t BON_R() const;
  void SetBON_R(std::int32_t v) { bonR_ = v; }
  // The absolute site index from VYSKA and the layer's VEK.
  std::int32_t BON_AVypoctena() const;
  // The height curve found lies within 2 m of VYSKA at the layer's age;
  // false when no curve was evaluated.
  bool VyskaAVekVPoradku() const;
  // BON_A is even and within the species' site-index range (0 for shrubs).
  bool BON_AvPoradku() const;

  // ---- stored values of the stocks and thinnings ----
  std::int32_t ZAST() const { return zast_; }
  void SetZAST(std::int32_t v) { zast_ = v; }
  std::int32_t TLOUSTKA() const { return tloustka_; }
  std::int32_t VYSKA() const { return vyska_; }
  std::int32_t POCET_KMENU() const { return pocetKmenu_; }
  void SetPOCET_KMENU(std::int32_t v) { pocetKmenu_ = v; }
  double VYCETNI_ZAKLADNA() const { return vycetniZakladna_; }
  void SetVYCETNI_ZAKLADNA(double v) { vycetniZakladna_ = v; }
  const std::string& ZPZADZAS() const { return zpZadZas_; }
  std::int32_t N_ProcentoTV() const { return nProcentoTV_; }
  void SetN_ProcentoTV(std::int32_t v) { nProcentoTV_ = v; }
  const std::string& ZpZadTV() const { return zpZadTV_; }
  const std::string& ZpZadTO() const { return zpZadTO_; }
  void SetZpZadTO(std::string v) { zpZadTO_ = std::move(v); }
  std::int32_t Volny() const { return volny_; }
  void SetVolny(std::int32_t v) { volny_ = v; }
  bool JedinaProTO_P() const { return jedinaProToP_; }
  bool JedinaProTV_P() const { return jedinaProTvP_; }
  std::int32_t ZAS_TAB_HA() const { return zasTabHa_; }
  void SetZAS_TAB_HA(std::int32_t v) { zasTabHa_ = v; }
  std::int32_t DR_ZAS_HA() const { return drZasHa_; }
  void SetDR_ZAS_HA(std::int32_t v) { drZasHa_ = v; }
  std::int32_t DR_ZAS_CEL() const { return drZasCel_; }
  void SetDR_ZAS_CEL(std::int32_t v) { drZasCel_ = v; }
  std::int32_t N_ObjemHaTV() const { return nObjemHaTV_; }
  void SetN_ObjemHaTV(std::int32_t v) { nObjemHaTV_ = v; }
  std::int32_t DR_TV() const { return drTv_; }
  void SetDR_TV(std::int32_t v) { drTv_ = v; }
  std::int32_t DR_TO() const { return drTo_; }
  void SetDR_TO(std::int32_t v) { drTo_ = v; }
  // The area of the stand group above; 0 without one.
  double PlochaSkupiny() const;

  // ---- mean tree, stocks and their entry method (species_stocks.cpp) ----
  // Per hectare; also resets the marks of the other measured stock values.
  void SetDR_ZAS_HA_TAX(std::int32_t v);
  // Store and mark the row edited only when the value changes.
  void SetDR_ZAS_TABed(std::int32_t v);
  void SetDR_ZAS_HAed(std::int32_t v);
  void SetDR_ZAS_CELed(std::int32_t v);
  void SetPOCET_KMENUed(std::int32_t v);
  void SetVYCETNI_ZAKLADNAed(double v);
  double HMOT() const;
  double HMOT_vratTab() const;
  double StihlKoef() const;
  std::int32_t VypoctenaTabulkovaZasoba() const;
  std::int32_t VypoctenaDR_ZAS_HAzTabulek() const;
  std::int32_t VypoctenaDR_ZAS_CELzTabulek() const;
  std::int32_t DR_ZAS_CELzeZASTaZAKM() const;
  std::int32_t KontrolniDR_ZAS_HA() const;
  std::int32_t KontrolniDR_ZAS_CEL() const;
  TZpZadZas ZpZadZasT() const;
  void SetZpZadZasT(TZpZadZas v);
  bool MamodrouBarvuVZasobach() const;
  bool MamodrouBarvuVProbirkach() const;

  // ---- reduced areas, increments, thinning (stocking_increments.cpp) ----
  double RedukovanaPlocha() const;
  double RedukovanaPlochaDrDleZasoby() const;
  std::int32_t ZastoupenizRedukPl() const;
  double RedukovanaPlochaDrevT0() const;
  std::int32_t POCET_KMENUVypocteny() const;
  double VYCETNI_ZAKLADNATabul() const;
  std::int32_t BeznyPrirTab() const;
  std::int32_t PMPTab() const;
  std::int32_t CPPTab() const;
  std::int32_t BeznyPrirSkut() const;
  std::int32_t CPPSkut() const;
  std::int32_t PMPSkut() const;
  // The stored current increment when given (1 or more), else BeznyPrirSkut; at most 999.
  std::int32_t DR_CBP() const;
  void SetDR_CBP(std::int32_t v) { drCbp_ = v; }
  TZpZadTV ZpZadTVT() const;
  void SetZpZadTVT(TZpZadTV v);
  std::int32_t KontrolniN_ObjemHaTV() const;
  std::int32_t SpocteneN_ProcentoTV() const;
  std::int32_t SpocteneN_ObjemHaTV() const;
  std::int32_t SpocteneDR_TV() const;
  // Values the checks read by name. Each raises Exception for a result
  // beyond 32 bits.
  // round(PROC_HS of the owning layer × DR_ZAS_CEL / 100): the final-felling
  // volume from the layer's regeneration percentage.
  std::int32_t SpocteneDR_TO() const;
  // 0 when DR_ZAS_CEL or DR_TV is 0, else round((DR_TV / DR_ZAS_CEL × 0.3 + 0.7) × TLOUSTKA):
  // the mean diameter of the thinned trees.
  std::int32_t PrumerTloustTV() const;
  // The same from SpocteneN_ProcentoTV / 100 in place of DR_TV / DR_ZAS_CEL.
  std::int32_t PrumerTloustTVzeSpoctenehoProcentaTV() const;

 private:
  static void publishStockValues(ClassBuilder<TDrevina>& b);
  std::int32_t vekEtaze() const;

  std::string drZkr_;
  std::int32_t zast_ = 0, tloustka_ = 0, vyska_ = 0, pocetKmenu_ = 0;
  double vycetniZakladna_ = 0;
  std::string vybStr_, drPuvod_;
  std::int32_t procSous_ = 0;
  std::string drKval_;
  double vi_ = 0;
  std::int32_t metodaPrirustu_ = 0;
  double plochaDreviny_ = 0;
  std::int32_t pocJehl_ = 0;
  std::string zpZadZas_, drStavZprac_;
  std::int32_t nProcentoTV_ = 0;
  std::string zpZadTV_, tvStavZprac_, zpZadTO_, toStavZprac_;
  std::int32_t drTvyb_ = 0, volny_ = 0;
  std::string zdrRep_;
  std::int32_t hk_ = 0;
  bool jedinaProToP_ = false, jedinaProTvP_ = false;
  std::int32_t bonA_ = 0, bonR_ = 0;
  std::string genKlas_, imise_;
  std::int32_t drZasHa_ = 0, drZasCel_ = 0, zasTabHa_ = 0, nObjemHaTV_ = 0, drTv_ = 0,
               drTo_ = 0, drCbp_ = 0;
  mutable ChildSetLink<TPoskozeniMN> posk_;
  mutable ChildSetLink<TPoskozeniMN> smazPosk_;
};

class TZalesneni : public TLesniPrvek {
  LHP_CLASS(TZalesneni, TLesniPrvek)
  // The exchange forms read and write the stored fields (exchange_forms.cpp).
  friend void PublishExchangeForms(ClassBuilder<TZalesneni>& b);
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TZalesneni();
  // As stored; the property ZAL_DR answers it trimmed.
  const std::string& ZAL_DR() const { return zalDr_; }
  // NormalizeCodeUpper, then renames.
  void SetZAL_DR(std::string v);
  TEtaz* OwnerEtaz() const;
  std::string CeleOznaceni() const;
  void VytvorVlastnosti() override;
  // The growth-model species of ZAL_DR is a conifer.
  bool Jehlicnaty() const;
  // ZAL_DR is in the CKOD column of the species code list (false when the
  // list cannot be searched; ZAL_DROvereni tells that apart).
  bool ZAL_DRvPoradku() const;
  std::optional<bool> ZAL_DROvereni() const;

  // ---- afforestation (afforestation.cpp) ----
  double ZAL_P() const { return zalP_; }
  void SetZAL_P(double v) { zalP_ = v; }
  std::int32_t ZAL_DR_P() const { return zalDrP_; }
  void SetZAL_DR_P(std::int32_t v) { zalDrP_ = v; }
  const std::string& ZAL_DRUH() const { return zalDruh_; }
  void SetZAL_DRUH(std::string v) { zalDruh_ = std::move(v); }
  // ZAL_DR is a soil-improving species of the layer's management set and
  // forest type.
  bool ZAL_DRjeMelioracni() const;

 private:
  std::string zalDr_, zalDruh_;
  double zalP_ = 0;
  std::int32_t zalDrP_ = 0, zpZadZal_ = 0;
};

class TPoskozeni : public TLesniPrvek {
  LHP_CLASS(TPoskozeni, TLesniPrvek)
  // The exchange forms read and write the stored fields (exchange_forms.cpp).
  friend void PublishExchangeForms(ClassBuilder<TPoskozeni>& b);
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TPoskozeni();
  std::int32_t POSKOZ_D() const { return poskozD_; }
  void SetPOSKOZ_D(std::int32_t v);
  TDrevina* OwnerDrevina() const;
  std::string CeleOznaceni() const;
  void VytvorVlastnosti() override;
  std::int32_t POSKOZ_R() const { return poskozR_; }
  // POSKOZ_R / 10, halves to even; 1 when that is 0 (afforestation.cpp).
  std::int32_t POSKOZ_R10() const;
  void SetPOSKOZ_R10(std::int32_t v) { poskozR_ = v * 10; }

 private:
  std::int32_t poskozD_ = 0, poskozR_ = 0, poskozSt_ = 0;
};

// ---- land that is not a stand group --------------------------------------------------

class TBezlesi : public TLesniPlosnyNeporostniPrvek {
  LHP_CLASS(TBezlesi, TLesniPlosnyNeporostniPrvek)
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TBezlesi();
  std::int32_t BZL() const { return bzl_; }
  void SetBZL(std::int32_t v);
  std::string CeleOznaceni() const;
  void VytvorVlastnosti() override;

 private:
  std::int32_t bzl_ = 0;
  std::string bzlVyuz_;
};

class TJinyPozemek : public TLesniPlosnyNeporostniPrvek {
  LHP_CLASS(TJinyPozemek, TLesniPlosnyNeporostniPrvek)
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TJinyPozemek();
  std::int32_t JP() const { return jp_; }
  void SetJP(std::int32_t v);
  std::string CeleOznaceni() const;
  void VytvorVlastnosti() override;

 private:
  std::int32_t jp_ = 0;
  std::string jpPupfl_, jpVyuz_, druhPoz_;
};

class TOstatni : public TLesniPlosnyNeporostniPrvek {
  LHP_CLASS(TOstatni, TLesniPlosnyNeporostniPrvek)
 public:
  // Defined apart (not defaulted here): made through its class as new T(),
  // a defaulted constructor would have the whole object zeroed first.
  TOstatni();
  std::int32_t OST() const { return ost_; }
  void SetOST(std::int32_t v);
  std::string CeleOznaceni() const;
  void VytvorVlastnosti() override;

 private:
  std::int32_t ost_ = 0;
  std::string ostVyuz_, druhPoz_;
};

// ---- the sets ------------------------------------------------------------------------

class TOddeleniMN : public TLesniMnozina {
  LHP_CLASS(TOddeleniMN, TLesniMnozina)
 public:
  TOddeleniMN() { InitForestSet<TOddeleni>(*this, "ODD"); }
  TOddeleni* Oddeleni() const;
};

class TDilecMN : public TLesniMnozina {
  LHP_CLASS(TDilecMN, TLesniMnozina)
 public:
  TDilecMN() { InitForestSet<TDilec>(*this, "DIL"); }
  TDilec* Dilec() const;
};

class TPorostMN : public TLesniMnozina {
  LHP_CLASS(TPorostMN, TLesniMnozina)
 public:
  TPorostMN() { InitForestSet<TPorost>(*this, "POR"); }
  TPorost* Porost() const;
};

// Keys pass through NormalizeCodePath, so "1" and " 1 " meet.
class TPorostniSkupinaMN : public TLesniMnozina {
  LHP_CLASS(TPorostniSkupinaMN, TLesniMnozina)
 public:
  TPorostniSkupinaMN() { InitForestSet<TPorostniSkupina>(*this, "SKUP"); }
  TPorostniSkupina* PorostniSkupina() const;
  void SetNovyPrvek(std::string key) override;
  void SetJmenoAktualnihoPrvku(std::string key) override;
  void SetNovyNeboAktualniPrvek(std::string key) override;  // The key normalised once for the selection and the creation.
};

// Whether an element of the set holds the PSK (ExistujePrvekSHodnotou("PSK", key)).
bool existujeSkupinaSPSK(const TLesniMnozina& set, std::string_view key);

// Keys pass through NormalizeNumberLetterCode.
class TEtazMN : public TLesniMnozina {
  LHP_CLASS(TEtazMN, TLesniMnozina)
 public:
  TEtazMN() { InitForestSet<TEtaz>(*this, "ETAZ"); }
  TEtaz* Etaz() const;
  void SetNovyPrvek(std::string key) override;
  void SetJmenoAktualnihoPrvku(std::string key) override;
  void SetNovyNeboAktualniPrvek(std::string key) override;  // The key normalised once for the selection and the creation.
};

class TDrevinaMN : public TLesniMnozina {
  LHP_CLASS(TDrevinaMN, TLesniMnozina)
 public:
  TDrevinaMN() { InitForestSet<TDrevina>(*this, "DREV"); }
  TDrevina* Drevina() const;
  // DR_TV and DR_TO of the coniferous rows and of the others (stocking_increments.cpp).
  std::int32_t TV_jehlicnata() const;
  std::int32_t TO_jehlicnata() const;
  std::int32_t TV_listnata() const;
  std::int32_t TO_listnata() const;
};

class TZalesneniMN : public TLesniMnozina {
  LHP_CLASS(TZalesneniMN, TLesniMnozina)
 public:
  TZalesneniMN() { InitForestSet<TZalesneni>(*this, "ZAL"); }
  TZalesneni* Zalesneni() const;

  // ---- afforestation (afforestation.cpp) ----
  double PlochaZalesneni() const;
  // Spreads the area, to hundredths, over the rows by their shares; the row
  // of the largest share takes the rest.
  void SetPlochaZalesneni(double x);
  std::int32_t ProcentoZalesneni() const;
  double Pl_Jehlicnata() const;
  double Pl_Listnata() const;
  // The shares from the areas; nothing when the areas add up to 0.001 ha or less.
  void ProcentaZPloch();
};

class TPoskozeniMN : public TLesniMnozina {
  LHP_CLASS(TPoskozeniMN, TLesniMnozina)
 public:
  TPoskozeniMN() { InitForestSet<TPoskozeni>(*this, "POSK"); }
  TPoskozeni* Poskozeni() const;
};

class TBezlesiMN : public TLesniMnozina {
  LHP_CLASS(TBezlesiMN, TLesniMnozina)
 public:
  TBezlesiMN() { InitForestSet<TBezlesi>(*this, "BZL"); }
  TBezlesi* Bezlesi() const;
};

class TJinyPozemekMN : public TLesniMnozina {
  LHP_CLASS(TJinyPozemekMN, TLesniMnozina)
 public:
  TJinyPozemekMN() { InitForestSet<TJinyPozemek>(*this, "JINE"); }
  TJinyPozemek* JinyPozemek() const;
};

class TOstatniMN : public TLesniMnozina {
  LHP_CLASS(TOstatniMN, TLesniMnozina)
 public:
  TOstatniMN() { InitForestSet<TOstatni>(*this, "OST"); }
  TOstatni* Ostatni() const;
};

// Registers the plan-tree classes (called by RegisterForestClasses).
void RegisterPlanTreeClasses();

}  // namespace lhp
