#pragma once
// The names that the code lists give the codes of the plan tree: read-only
// properties (mostly named after the code with "_nazev", "_Nazev" or "_NAZ")
// that the facade, the conditions, the grids and the checks read by name.
//
// Most follow one rule (NameRule): read the code from the element by its
// published name, turn it into text, and look it up case-insensitively in
// one list of the code-list object; a code that is not in the list, or a
// list that cannot be read, answers "*" followed by the code. The names of
// cadastral areas, owners, stewards, organisation levels and management sets
// are also held in memory by the code-list container, which answers before
// the code-list table when its list has elements.
//
// A name is never an error: every read answers a text (or a number), so
// grids and conditions can read them over any tree.

#include <cstdint>
#include <string>
#include <string_view>

#include "forest/code_lists/code_list.h"
#include "forest/tree/plan_tree.h"

namespace lhp {

// How a code is prepared before the look-up.
enum class CodeFormKind : std::uint8_t {
  AsRead,     // as the element's property reads it
  Trimmed,    // blanks removed at both ends
  Upper,      // upper case (A to Z)
  ImiseZone,  // trimmed, "0/1" turned into "01"
};

// What a name answers when its element reaches no code-list object.
enum class NoCodeListKind : std::uint8_t {
  Missing,  // as an unreadable list: "*" followed by the code
  Empty,    // an empty text
  Code,     // the code itself
};

struct NameRule {
  const char* property;  // the name property
  const char* code;      // the published property the code is read from
  CodeFormKind form;
  bool blankIsEmpty;  // a code that is blank after trimming answers "" unlooked
  CodeList list;
  const char* key;
  const char* result;
  NoCodeListKind none;
};

// The name of the rule for the element.
std::string NameByRule(const TObecnyLesniPrvek& e, const NameRule& rule);

// ---- the names that do not follow the single rule ----

// LES_URAD_Nazev: the stored office code LLES_URAD from 200000 up in the
// list of municipalities with extended powers, below it in the list of
// forestry offices.
std::string NazevLesnihoUradu(const TLesniPlosnyPrvek& e);
// The part after the last "-" of LES_URAD_Nazev; the whole name without one.
std::string NazevLesnihoUraduBezCisla(const TLesniPlosnyPrvek& e);
// The region (KN) of a municipality with extended powers; "*++" for an
// office code below 200000 and for any failure of the look-up.
std::string KrajLesnihoUradu(const TLesniPlosnyPrvek& e);
// NazevKatastru: a code over ten million from the container's cadastral list
// or the plan's cadastral table, a shorter one from the six-digit list.
std::string NazevKatastru(const TLesniPlosnyPrvek& e);
// MAJ_NAZ: the container's owner list, else the owner table (by MAJ_KOD).
std::string NazevMajitele(const TObecnyLesniPrvek& e, std::int32_t majKod, std::int32_t majDruh,
                          NoCodeListKind none);
// A land kind is in order when its name is empty or does not begin with "*".
bool DruhVPoradku(const std::string& name);
// OLH_nazev: the container's steward list, else the steward table.
std::string NazevOLH(const TPorost& p);
// OLH_99: for data-source kind 6 the steward table; otherwise as OLH_nazev
// without the enterprise database.
std::string NazevOLH99(const TPorost& p);
// ORG_UROVENn_nazev for n = 1..3.
std::string NazevOrgUrovne(const TPorost& p, int level);
// HS_nazev: the container's management sets, else the management-set table.
std::string NazevHS(const TEtaz& e);
// Cislo_SLHP: the species' number in the species list; 0 for a blank
// abbreviation, one not in the list, or a row without a number.
std::int32_t CisloSLHP(const TDrevina& d);

// ---- publishing: each class's name properties (read-only, not stored) ----

void PublishCodeListNames(ClassBuilder<TLesniPlosnyPrvek>& b);
void PublishCodeListNames(ClassBuilder<TLesniPlosnyNeporostniPrvek>& b);
void PublishCodeListNames(ClassBuilder<TBezlesi>& b);
void PublishCodeListNames(ClassBuilder<TJinyPozemek>& b);
void PublishCodeListNames(ClassBuilder<TOstatni>& b);
void PublishCodeListNames(ClassBuilder<TPorost>& b);
void PublishCodeListNames(ClassBuilder<TZvlSt>& b);
void PublishCodeListNames(ClassBuilder<TPorostniSkupina>& b);
void PublishCodeListNames(ClassBuilder<TEtaz>& b);
void PublishCodeListNames(ClassBuilder<TPoskozeni>& b);
void PublishCodeListNames(ClassBuilder<TDrevina>& b);
void PublishCodeListNames(ClassBuilder<TZalesneni>& b);

}  // namespace lhp
