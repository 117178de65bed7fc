#pragma once
// The code-list container TCiselGremo: the code lists of one plan that are
// not read from the shared code-list tables, held in memory for one forest
// unit. The forest unit creates it on first use as its child "CiselGremo";
// every forest element below finds it through ciselGremoOwnEnt. Its fourteen
// sets, in child order: the five management-set definition tables, the
// thinning rules, the plan's management sets, the soil-improving species,
// three organisation levels, the professional foresters (OLH), the cadastral
// areas, the owners and the decision types.
//
// The unit also holds the cadastral-area-to-ORP lookup of the 1998 loaders.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forest/base/forest_set.h"
#include "forest/management/management_sets.h"
#include "forest/management/owners.h"

namespace lhp::engine {
class Session;
}  // namespace lhp::engine

namespace lhp {

class CadastralTables;
class TFOraVZQ;

// ---- the simple code lists ----

class TKodPopis : public TObecnyLesniPrvek {
  LHP_CLASS(TKodPopis, TObecnyLesniPrvek)
 public:
  std::string Kod;
  std::string Popis;
};

class TKodPopisMN : public TLesniMnozina {
  LHP_CLASS(TKodPopisMN, TLesniMnozina)
 public:
  TKodPopisMN() { InitForestSet<TKodPopis>(*this, "KodPop"); }
};

// A code of an organisation level of the plan.
class TOrgUr : public TKodPopis {
  LHP_CLASS(TOrgUr, TKodPopis)
 public:
  std::int32_t LHC_KOD() const { return LHC_KODOwnEnt(); }
};

class TOrgUrMN : public TKodPopisMN {
  LHP_CLASS(TOrgUrMN, TKodPopisMN)
 public:
  TOrgUrMN() { InitForestSet<TOrgUr>(*this, "OrgUr"); }
};

// A professional forester.
class TOLH : public TObecnyLesniPrvek {
  LHP_CLASS(TOLH, TObecnyLesniPrvek)
 public:
  std::int32_t LHC_KOD() const { return LHC_KODOwnEnt(); }

  std::string KOD;
  std::string JMENO;
  std::string OKR_URAD;
  std::string CIS_LIC;
};

class TOLHMN : public TLesniMnozina {
  LHP_CLASS(TOLHMN, TLesniMnozina)
 public:
  TOLHMN() { InitForestSet<TOLH>(*this, "CiOLH"); }
};

// A decision type: a kind of document and a code within it.
class TTypRozhodnuti : public TObecnyLesniPrvek {
  LHP_CLASS(TTypRozhodnuti, TObecnyLesniPrvek)
 public:
  // Typ_Dokum followed by Kod, every blank removed.
  std::string JedinecnyTyp() const;

  std::string Typ_Dokum;
  std::string Kod;
  std::string Popis;
};

class TTypRozhodnutiMN : public TLesniMnozina {
  LHP_CLASS(TTypRozhodnutiMN, TLesniMnozina)
 public:
  TTypRozhodnutiMN() { InitForestSet<TTypRozhodnuti>(*this, "TypRozh"); }
};

// One selectable text.
class TVybText : public TObecnyLesniPrvek {
  LHP_CLASS(TVybText, TObecnyLesniPrvek)
 public:
  std::string VybTxt;
};

class TVybTextMN : public TLesniMnozina {
  LHP_CLASS(TVybTextMN, TLesniMnozina)
 public:
  TVybTextMN() { InitForestSet<TVybText>(*this, "VybTxt"); }
};

// Three lists of selectable texts, its children from creation on.
class TPoznNmdDto : public TObecnyLesniPrvek {
  LHP_CLASS(TPoznNmdDto, TObecnyLesniPrvek)
 public:
  TPoznNmdDto();
};

// ---- the container ----

class TCiselGremo : public TObecnyLesniPrvek {
  LHP_CLASS(TCiselGremo, TObecnyLesniPrvek)
 public:
  TCiselGremo();

  // The members; a member reads nil once its set is gone (a definition file
  // that could not be loaded leaves its member empty).
  THospSoubRslMN* HospSoubRslMN() const { return hospSoubRsl_.get(); }
  TLesTypRslMN* LesTypRslMN() const { return lesTypRsl_.get(); }
  TDrKtgRslMN* DrKtgRslMN() const { return drKtgRsl_.get(); }
  TSpecPodHSRslMN* SpecPodHSRslMN() const { return specPodHSRsl_.get(); }
  TProbirkaRslMN* ProbirkaRslMN() const { return probirkaRsl_.get(); }
  TCisHsMN* CisHsMN() const { return cisHs_.get(); }
  TMZDHospSoubMN* MZDHospSoubMN() const { return mzdHospSoub_.get(); }
  TOrgUrMN* OrgUr1MN() const { return orgUr1_.get(); }
  TOrgUrMN* OrgUr2MN() const { return orgUr2_.get(); }
  TOrgUrMN* OrgUr3MN() const { return orgUr3_.get(); }
  TOLHMN* OLHMN() const { return olh_.get(); }
  TKodPopisMN* katastryMN() const { return katastry_.get(); }
  TmajetkyMN* majetkyMN() const { return majetky_.get(); }
  TTypRozhodnutiMN* TypRozhodnutiMN() const { return typRozhodnuti_.get(); }

  // Replace one of the five stored definition tables: the old set is freed,
  // the new one (nil: none) is added as the last child.
  void SetHospSoubRslMN(THospSoubRslMN* s) { replace(hospSoubRsl_, s); }
  void SetLesTypRslMN(TLesTypRslMN* s) { replace(lesTypRsl_, s); }
  void SetDrKtgRslMN(TDrKtgRslMN* s) { replace(drKtgRsl_, s); }
  void SetSpecPodHSRslMN(TSpecPodHSRslMN* s) { replace(specPodHSRsl_, s); }
  void SetCisHsMN(TCisHsMN* s) { replace(cisHs_, s); }

  // The enterprise name look-up form; nothing sets it yet.
  TFOraVZQ* FOraVZQ() const { return foraVZQ_; }
  void SetFOraVZQ(TFOraVZQ* form) { foraVZQ_ = form; }

  // Fills the decision types from a Paradox table (Typ_Dokum, Kod, Popis);
  // the first row of a key "Typ_Dokum-Kod" wins. A failure ends the walk
  // with a message; the rows read before stay. Without a session the table
  // is opened in one of its own.
  void NactiTypyRozhodnuti(const std::string& fileName, engine::Session* session = nullptr);

  // The intervention code of the plan's management set CISLO_HS at an age;
  // "neni soubor" when the plan has no such set.
  std::string ZasahDleHS(std::int32_t cisloHS, std::int32_t vek) const;

  // Whether this container has rotated the backups of the file in this session.
  bool RotatedBackupsOf(const std::string& file) const;
  void NoteRotatedBackupsOf(const std::string& file);

 private:
  template <class T>
  void replace(WeakRef<T>& member, T* s) {
    if (T* old = member.get(); old != s) {
      member.reset();
      if (old) FreeElement(old);
    }
    member = s;
    if (s && IndexOf(s) < 0) SetNextElement(s);
  }

  WeakRef<THospSoubRslMN> hospSoubRsl_;
  WeakRef<TLesTypRslMN> lesTypRsl_;
  WeakRef<TDrKtgRslMN> drKtgRsl_;
  WeakRef<TSpecPodHSRslMN> specPodHSRsl_;
  WeakRef<TProbirkaRslMN> probirkaRsl_;
  WeakRef<TCisHsMN> cisHs_;
  WeakRef<TMZDHospSoubMN> mzdHospSoub_;
  WeakRef<TOrgUrMN> orgUr1_, orgUr2_, orgUr3_;
  WeakRef<TOLHMN> olh_;
  WeakRef<TKodPopisMN> katastry_;
  WeakRef<TmajetkyMN> majetky_;
  WeakRef<TTypRozhodnutiMN> typRozhodnuti_;
  TFOraVZQ* foraVZQ_ = nullptr;
  std::vector<std::string> rotated_;
};

// The decision-type table the forest unit reads into a new container:
// CisDokum.DB in the code-list directory "ciselnik" beside the program.
std::string TypyRozhodnutiFileName();

// The container an element reaches (ciselGremoOwnEnt); nil without one.
TCiselGremo* CiselGremoOf(const TObecnyLesniPrvek* e);

// ---- cadastral areas ----

// The ORP code (CISORP + 200000) of the six-digit cadastral area: the area
// row whose KODKU6 is the code, then the first municipality of its KODOB.
// Nothing when the code is no area's key, the area's municipality is not in
// the municipality table or has no CISORP: a neighbour's code never stands
// in for a missing one.
std::optional<std::int32_t> OrpZKatastru(std::int32_t kodKu6, CadastralTables& tables);

// LES_URAD of a row read by the 1998 loaders: a forestry office in
// 100000..199999 of a row whose cadastral area lies in 100000..999999 is
// replaced by the area's ORP code. When the area has none the value is kept
// and the area is reported (each area once per run). Without tables the
// value is kept.
std::int32_t LES_URADDleKatastru(std::int32_t lesUrad, std::int32_t kuKod, CadastralTables* tables);

// Registers the classes that the definition, owner and code-list files can
// hold, in their fixed order.
void RegisterCodeListContainerClasses();

}  // namespace lhp
