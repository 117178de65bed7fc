#pragma once
// Owners of a plan, the stands each owner holds, and the rows of the owner
// transformation that move stands and stand groups of a compartment to other
// owners after the compartment is loaded.
//
// An owner record (Tmajetky) sits in the code-list container's owner set
// (TmajetkyMN) and is keyed by the texts MAJ_DRUH_C and MAJ_KOD_C; a stand
// names its owner by the integers MAJ_DRUH and MAJ_KOD, matched as decimal
// texts. Below the record hang its stand lists, all TMajPoPorostechMN:
//  - the main list, the first such child that is not a forester list;
//  - up to three forester lists, found by their names
//    "MajPoPorostechOLH1MN" .. "MajPoPorostechOLH3MN", each holding the very
//    elements of the main list (an element of several owners).
// The forester lists are edited as text (NamePorostuOLH1..3): names such as
// "12A1" (compartment, capital sub-compartment letter, stand group) or
// "12Ab" (compartment, sub-compartment, stand), parsed by RozlozJmenoPorostu.
//
// The transformation itself (TOddeleni::ProvedTransforDleMajitele) is in
// owner_transformation.cpp.

#include <cstdint>
#include <string>
#include <string_view>

#include "forest/base/forest_element.h"
#include "forest/base/forest_set.h"

namespace lhp {

class TMajPoPorostech;
class TMajPoPorostechMN;

// ---- owners ------------------------------------------------------------------------

// One owner; its property names are the owner-file columns with "_C" appended.
class Tmajetky : public TObecnyLesniPrvek {
  LHP_CLASS(Tmajetky, TObecnyLesniPrvek)
 public:
  // The number of forester lists.
  static constexpr int kForesterLists = 3;

  Tmajetky() = default;

  const std::string& MAJ_KOD_C() const { return majKod_; }
  void SetMAJ_KOD_C(std::string v) { majKod_ = std::move(v); }
  // MAJ_KOD_C padded on the left with "0" to 10 characters.
  std::string MAJ_KOD_C0() const;
  const std::string& MAJ_DRUH_C() const { return majDruh_; }
  void SetMAJ_DRUH_C(std::string v) { majDruh_ = std::move(v); }
  const std::string& MAJ_NAZ_C() const { return majNaz_; }
  void SetMAJ_NAZ_C(std::string v) { majNaz_ = std::move(v); }
  // The name as the DBF owner tables hold its bytes, converted letter by letter.
  void SetMAJ_NAZ_C_DBF(std::string bytes);
  // One stored value under two names (OLH_C and ODB_SPR_C).
  const std::string& OLH_C() const { return olh_; }
  void SetOLH_C(std::string v) { olh_ = std::move(v); }
  // Forester n = 1..3; "" outside.
  std::string OLHn_C(int n) const;
  void SetOLHn_C(int n, std::string v);
  // Rounded to 4 decimals (halves to even) when read.
  double LesniPoz_C() const;
  double JinePoz_C() const;
  std::int32_t PSC_C() const { return psc_; }
  // The stored text, else PSC_C; "" for a 0.
  std::string PSC_txt_C() const;
  // Stores the text; PSC_C becomes the digits before the first "@".
  void SetPSC_txt_C(std::string text);

  // ---- stand lists ----
  // The main list, created and added when missing. Owned by the record.
  TMajPoPorostechMN* MajPoPorostechMN();
  // The main list without creating it; nil when there is none.
  TMajPoPorostechMN* MajPoPorostechMNKdyzJe() const;
  // Forester list n = 1..3; nil when it does not exist (or n is outside).
  TMajPoPorostechMN* MajPoPorostechOLHMN(int n) const;
  // Forester list n, created (named, empty) and added when missing.
  TMajPoPorostechMN* ZajistiMajPoPorostechOLHMN(int n);
  // The name of forester list n: "MajPoPorostechOLH<n>MN".
  static std::string JmenoSeznamuOLH(int n);

  // The main list as text: a blank, then the ODD_DIL_POR values joined by
  // blanks; "příliš mnoho" for 101 elements or more.
  std::string NamePorostu() const;
  // Forester list n as text: a blank, then its ODD_DIL_POR values joined by
  // blanks; "" when the list does not exist.
  std::string NamePorostuOLH(int n) const;
  // Edits forester list n from a text of stand names separated by blanks.
  // Stands cannot be dropped this way (only moved to another forester by
  // writing them there); names are checked first and the first malformed one
  // stops the edit with a message; a stand that is not the owner's is
  // reported and skipped. Every failure is a message box, never an exception.
  void SetNamePorostuOLH(int n, std::string text);

 private:
  std::string majKod_ = "99999", kuKod_, majNaz_, majDruh_ = "0", olh_;
  std::string lv_, parcis_, parpod_, pardil_, parvym_, druhPoz_, pupfl_;
  std::int32_t tezbVyp_ = 0, tezbMax_ = 0;
  double lesniPoz_ = 0, jinePoz_ = 0;
  std::string rodneCis_, jmePrijm_, ico_, obchodJm_, zastupce_;
  std::int32_t psc_ = 0;
  std::string adrObec_, adrUlice_, adrCDomu_, obec_, ostatni_;
  std::int32_t kod_ = 0, doplKod_ = 0;
  std::string cisJedn_, datVydani_, uzivatel_, zadatel_, cisOrg_;
  std::string najDate_, najPlat_, cjRozhod_, nahrada_, pozn_, uziv_, dohoda_, cjOu_, lesUradNazev_;
  std::string jmePrijmZpln_, pscZpln_, emailZpln_, obecZpln_, telefonZpln_, uliceZpln_, cDomuZpln_, faxZpln_;
  std::string vPred_, dnePred_, prilohyPred_, zastOu_;
  std::int32_t tezbVych_ = 0, zasCel_ = 0;
  std::string pscTxt_, poznamkaDoMapy_;
  std::string olhN_[kForesterLists];
  mutable WeakRef<TMajPoPorostechMN> hlavni_;
};

class TmajetkyMN : public TLesniMnozina {
  LHP_CLASS(TmajetkyMN, TLesniMnozina)
 public:
  TmajetkyMN() { InitForestSet<Tmajetky>(*this, "CiMaj"); }

  // The name of the property the set was sorted by.
  const std::string& TridenoPodle() const { return tridenoPodle_; }
  void SetTridenoPodle(std::string v) { tridenoPodle_ = std::move(v); }

  // The last record whose MAJ_DRUH_C and MAJ_KOD_C, trimmed, equal the
  // trimmed kind and code exactly ("7" and "07" differ); nil for none.
  Tmajetky* NajdiMajetek(std::string_view druh, std::string_view kod) const;
  // The professional forester of a stand: "" without an owner; else the
  // owner's OLH_C, replaced by OLH1_C, OLH2_C, OLH3_C in turn for each
  // forester list that holds the stand (the last such list wins).
  std::string OLHPorostu(std::int32_t druh, std::int32_t kod, std::int32_t odd, std::string_view dil,
                         std::string_view por, std::string_view psk) const;

 private:
  std::string tridenoPodle_;
};

// ---- owners' stands ------------------------------------------------------------------

// One stand (or stand group, or other-land area) of an owner.
class TMajPoPorostech : public TObecnyLesniPrvek {
  LHP_CLASS(TMajPoPorostech, TObecnyLesniPrvek)
 public:
  TMajPoPorostech() = default;

  std::int32_t MAJ_DRUH() const { return majDruh_; }
  void SetMAJ_DRUH(std::int32_t v) { majDruh_ = v; }
  std::int32_t MAJ_KOD() const { return majKod_; }
  void SetMAJ_KOD(std::int32_t v) { majKod_ = v; }
  std::int32_t ODD() const { return odd_; }
  void SetODD(std::int32_t v) { odd_ = v; }
  const std::string& DIL() const { return dil_; }
  void SetDIL(std::string v) { dil_ = std::move(v); }
  const std::string& POR() const { return por_; }
  void SetPOR(std::string v) { por_ = std::move(v); }
  const std::string& PSK() const { return psk_; }
  // Every blank is removed.
  void SetPSK(std::string v);
  // The number of an other-land area; 0 for none.
  std::int32_t JP() const { return jp_; }
  void SetJP(std::int32_t v) { jp_ = v; }
  std::int32_t KU_KOD() const { return kuKod_; }
  void SetKU_KOD(std::int32_t v) { kuKod_ = v; }
  // ODD, DIL, POR, PSK and (when not 0) JP run together.
  std::string ODD_DIL_POR() const;
  const std::string& OLH() const { return olh_; }
  void SetOLH(std::string v) { olh_ = std::move(v); }

 private:
  std::int32_t majDruh_ = 0, majKod_ = 0, odd_ = 0;
  std::string dil_, por_, psk_;
  std::int32_t jp_ = 0, kuKod_ = 0;
  std::string olh_;
};

class TMajPoPorostechMN : public TLesniMnozina {
  LHP_CLASS(TMajPoPorostechMN, TLesniMnozina)
 public:
  TMajPoPorostechMN() { InitForestSet<TMajPoPorostech>(*this, "MajPoPor"); }
};

// The last element of the list with equal ODD, exactly equal DIL and POR,
// and equal PSK after removing every blank on both sides; nil for none and
// for a nil list.
TMajPoPorostech* NajdiPorost(const TMajPoPorostechMN* list, std::int32_t odd, std::string_view dil,
                             std::string_view por, std::string_view psk);

// ---- stand names ---------------------------------------------------------------------

// The parts of a stand name such as "12A1" or "12Ab".
struct JmenoPorostu {
  std::string oddText;   // the leading digits as written ("" for none)
  std::int32_t ODD = 0;  // their value (0 for none, or too many digits)
  std::string DIL;       // the character after the digits
  std::string POR;       // the next character when it is not a digit
  std::string PSK;       // the rest (from the digit on when POR is empty)
};

// Splits a name: the leading digits, one sub-compartment character, then a
// stand character and the rest as stand group, or (when a digit follows the
// sub-compartment) the rest from that digit on as stand group.
JmenoPorostu RozlozJmenoPorostu(std::string_view name);
// RozlozJmenoPorostu and the checks of a name in a forester text. Answers
// true when the name is well formed; a valid stand group is replaced by its
// normalised three-character form. Otherwise false with the error text.
bool KontrolaJmenaPorostu(std::string_view name, JmenoPorostu& parts, std::string& error);

// ---- the owner transformation ----------------------------------------------------------

// One row of the owner transformation: a stand (POR given) or a stand group
// (PSK given) of compartment ODD, sub-compartment DIL, goes to the owner
// MAJ_DRUH / MAJ_KOD.
class TTransforDleMajitele : public TObecnyLesniPrvek {
  LHP_CLASS(TTransforDleMajitele, TObecnyLesniPrvek)
 public:
  enum class ZmenaKind : std::uint8_t { NezmenilSe = 0, BylNoveZaveden = 1, BudeSmazan = 2 };

  TTransforDleMajitele() = default;

  std::int32_t ODD() const { return odd_; }
  void SetODD(std::int32_t v) { odd_ = v; }
  const std::string& DIL() const { return dil_; }
  void SetDIL(std::string v) { dil_ = std::move(v); }
  const std::string& POR() const { return por_; }
  void SetPOR(std::string v) { por_ = std::move(v); }
  const std::string& PSK() const { return psk_; }
  void SetPSK(std::string v) { psk_ = std::move(v); }
  std::int32_t MAJ_DRUH() const { return majDruh_; }
  void SetMAJ_DRUH(std::int32_t v) { majDruh_ = v; }
  std::int32_t MAJ_KOD() const { return majKod_; }
  void SetMAJ_KOD(std::int32_t v) { majKod_ = v; }

  ZmenaKind Zmena() const { return zmena_; }
  void SetZmena(ZmenaKind k) { zmena_ = k; }
  // "nezmenilse", "bylNoveZaveden" or "BudeSmazan".
  std::string Zmena_nazev() const;
  // Those texts in any letter case; another text is reported and the kind
  // stays as it was.
  void SetZmena_nazev(std::string text);

 private:
  std::int32_t odd_ = 0;
  std::string dil_, por_, psk_;
  std::int32_t majDruh_ = 0, majKod_ = 0;
  ZmenaKind zmena_ = ZmenaKind::NezmenilSe;
};

class TTransforDleMajiteleMN : public TLesniMnozina {
  LHP_CLASS(TTransforDleMajiteleMN, TLesniMnozina)
 public:
  TTransforDleMajiteleMN() { InitForestSet<TTransforDleMajitele>(*this, "Transf"); }
};

// The first letter from "a" to "z" that no element of the set has as its
// designation letter (DIL of a sub-compartment, POR of a stand, else the
// key), compared ignoring letter case as the set's keys are; "" when all 26
// are taken.
std::string PrvniVolnePismenoDilce(const TLesniMnozina& set);

}  // namespace lhp
