// The presentation facade's element value families: compartment to
// unstocked land, and the colour codes.
//
// Most properties are a row (facade name, level, target name, empty value):
// the value is the target property of the element at that level of the
// current position, of the kind that element publishes it with. A level
// without an element answers the row's empty value; the read takes the
// present-only chain, so it never adds an element to the plan.
#include "forest/facade/presentation_facade.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/assert.h"
#include "forest/base/field_states.h"
#include "forest/management/management_records.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_builder.h"

namespace lhp {

namespace {

using F = TLHCPrezCele;

// Gives the class whose properties a level's names are looked up in, so rows can be resolved while
// publishing, before any element exists. A new level needs its own case here: without one its
// names would be looked up in TLHC.
const ClassInfo& classAt(FacadeLevelKind level) {
  switch (level) {
    case FacadeLevelKind::Compartment: return TOddeleni::staticClass();
    case FacadeLevelKind::SubCompartment: return TDilec::staticClass();
    case FacadeLevelKind::Stand: return TPorost::staticClass();
    case FacadeLevelKind::StandGroup: return TPorostniSkupina::staticClass();
    case FacadeLevelKind::Layer: return TEtaz::staticClass();
    case FacadeLevelKind::Species: return TDrevina::staticClass();
    case FacadeLevelKind::Damage: return TPoskozeni::staticClass();
    case FacadeLevelKind::Afforestation: return TZalesneni::staticClass();
    case FacadeLevelKind::OtherLand: return TJinyPozemek::staticClass();
    case FacadeLevelKind::OtherArea: return TOstatni::staticClass();
    case FacadeLevelKind::Unstocked: return TBezlesi::staticClass();
    case FacadeLevelKind::Record: return TRadekLHEvidence::staticClass();
    case FacadeLevelKind::Unit: break;
  }
  return TLHC::staticClass();
}

// The written element: the creating chain, since a write may create.
TObecnyLesniPrvek* createdAt(const F& f, FacadeLevelKind level) {
  // Only stands and stand groups have writable values, KAT_SPEC and PSK_TEXT. The other levels are
  // listed rather than left to a default, and a new writable value at one of them needs a case
  // that returns its creating accessor.
  switch (level) {
    case FacadeLevelKind::Stand: return f.AktualniPorostVzdy();
    case FacadeLevelKind::StandGroup: return f.AktualniPorostniSkupinaVzdy();
    case FacadeLevelKind::Unit:
    case FacadeLevelKind::Compartment:
    case FacadeLevelKind::SubCompartment:
    case FacadeLevelKind::Layer:
    case FacadeLevelKind::Species:
    case FacadeLevelKind::Damage:
    case FacadeLevelKind::Afforestation:
    case FacadeLevelKind::OtherLand:
    case FacadeLevelKind::OtherArea:
    case FacadeLevelKind::Unstocked:
    case FacadeLevelKind::Record: break;
  }
  LHP_UNREACHABLE("no facade value is written at this level");
}

// The pointers refer to string literals, which live as long as the program; the colour getters
// rely on that, as they keep the target pointer. The empty value is text because the target's
// kind, and so how to parse it, is known only once the target is found.
struct ValueRow {
  const char* name;
  FacadeLevelKind level;
  const char* target = nullptr;  // nullptr: the facade name
  const char* empty = nullptr;   // as text; nullptr: "" or 0
};

using L = FacadeLevelKind;

// One line per property, in published order, family by family.
const ValueRow kCompartmentRows[] = {
    {"ODD", L::Compartment}, {"ODD_ID", L::Compartment}, {"DIL", L::SubCompartment}};

// The facade name POR_TEXT_string reads POR_TEXT_1Radek; the other rows use one name on both
// sides. KAT_SPEC belongs to this family too but is published in code just before these rows,
// since it can be written.
const ValueRow kStandRows[] = {
    {"MAJ_KOD", L::Stand}, {"MAJ_DRUH", L::Stand}, {"HIST_LHC", L::Stand}, {"DRUH_UZIV_ST", L::Stand},
    {"POR", L::Stand}, {"PAS_OHR", L::Stand}, {"LES_OBL", L::Stand}, {"ZVL_STATUT", L::Stand},
    {"MAJ_NAZ", L::Stand}, {"SDR_POR", L::Stand}, {"DRUH_POZ", L::Stand}, {"OLH", L::Stand},
    {"POR_TEXT_string", L::Stand, "POR_TEXT_1Radek"}, {"HIST_ROZD", L::Stand}, {"HIST_LHPOD", L::Stand},
    {"KATEG_ST", L::Stand}, {"HlavniKATEGORIE", L::Stand}, {"TER_SK_POR_ST", L::Stand},
    {"ORG_UROVEN1", L::Stand}, {"ORG_UROVEN2", L::Stand}, {"ORG_UROVEN1_nazev", L::Stand},
    {"ORG_UROVEN2_nazev", L::Stand}, {"OLH_nazev", L::Stand}, {"DRUH_POZ_nazev", L::Stand},
    {"LES_OBL_nazev", L::Stand}, {"ZVL_STATUT_nazev", L::Stand}};

// The table stops where the two properties published in code belong. A row moved between this
// table and the next changes the published order.
const ValueRow kGroupRows[] = {
    {"PRIB_VZD", L::StandGroup}, {"Uzivatel", L::StandGroup}, {"HOSP_ZP", L::StandGroup},
    {"KVAL_P", L::StandGroup}, {"KAT_PAR_KOD", L::StandGroup}, {"LES_URAD", L::StandGroup},
    {"KU_KOD", L::StandGroup}, {"PSK_P", L::StandGroup}, {"PSK_P0", L::StandGroup},
    {"PSK_V", L::StandGroup}, {"PSK", L::StandGroup}, {"PSK_XML", L::StandGroup}, {"LT", L::StandGroup},
    {"SLT", L::StandGroup}, {"HOSP_TVAR", L::StandGroup}, {"TER_TYP", L::StandGroup},
    {"TER_TYP_Nazev", L::StandGroup}, {"Terenni_skupina", L::StandGroup},
    {"HOSP_ZP_Nazev", L::StandGroup}, {"DAN", L::StandGroup}, {"DAN_Nazev", L::StandGroup}};
// PSK_TEXT and PSK_CELEOZNACENI come here in code.
const ValueRow kGroupRowsAfterText[] = {
    {"SKUPPARC", L::StandGroup}, {"Kraj", L::StandGroup, "KRAJ"},
    {"LES_URAD_Nazev", L::StandGroup}, {"LES_URAD_NazevBezCis", L::StandGroup, "LES_URAD_NazevBezCisla"},
    {"KU_NAZ", L::StandGroup}, {"KVAL_P_nazev", L::StandGroup}, {"NMD_Text", L::StandGroup},
    {"DTO_Text", L::StandGroup}};

// PROC_HS is published twice, under its own name and as ProcentoTODleObmObn, so both facade names
// answer the same target property.
const ValueRow kLayerRows[] = {
    {"HS", L::Layer}, {"OBMYTI", L::Layer}, {"OBN_DOBA", L::Layer}, {"POC_OBNOVY", L::Layer},
    {"PROC_HS", L::Layer}, {"VEK", L::Layer}, {"ZAKM", L::Layer}, {"M_Z_ZASOBY", L::Layer},
    {"Rok_zjisteni_zasoby", L::Layer}, {"MZDi", L::Layer}, {"MZD", L::Layer}, {"PRO_NALi", L::Layer},
    {"PRO_POC", L::Layer}, {"TV_NALi", L::Layer}, {"TV_POC", L::Layer},
    {"ProcentoTODleObmObn", L::Layer, "PROC_HS"}, {"MZDDleHS", L::Layer}, {"MZDzeZales", L::Layer},
    {"ZP_TEZ_ST", L::Layer}, {"TER_TYP_ST", L::Layer}, {"NALEH_ST", L::Layer},
    {"ZastoupeniDrevin", L::Layer}, {"ZastoupeniDrevinZal", L::Layer}, {"Etaz_ZAS_CELK", L::Layer},
    {"Etaz_ZAS_HA", L::Layer}, {"Etaz_OBJ_SOUS", L::Layer}, {"EtazN_ObjemHaTV", L::Layer},
    {"Etaz_TV", L::Layer}, {"Etaz_TO", L::Layer}, {"PocitaneZakmeneniInt", L::Layer},
    {"VekovyStupen", L::Layer}, {"NejmensiTabulkovaZasoba", L::Layer}, {"DruhVykonu", L::Layer},
    {"IEtaze", L::Layer}};
// JeToHolina comes here in code.
const ValueRow kLayerRowsAfterHolina[] = {
    {"ETAZ_PP", L::Layer}, {"ETAZ_PS", L::Layer}, {"PRO_P", L::Layer}, {"TV_P", L::Layer},
    {"TO_P", L::Layer}, {"TVYB_P", L::Layer}, {"ZAL_P_ETAZ", L::Layer}, {"ZAL_P_TAX", L::Layer},
    {"RedukovanaPlochaEtDleZasoby", L::Layer}, {"PocitaneZakmeneniFlo", L::Layer}, {"ETAZ", L::Layer},
    {"MZDs", L::Layer}, {"HOSP_TV", L::Layer}, {"PRO_NAL", L::Layer}, {"TV_NAL", L::Layer},
    {"TO_NAL", L::Layer}, {"TO_DUVOD", L::Layer}, {"TO_ZPUSOB", L::Layer}, {"EKOL_HOD", L::Layer},
    {"TVYB_NAL", L::Layer}, {"ZAL_DRUH_ETAZ", L::Layer}, {"zasahDleRSL", L::Layer},
    {"VsechnyMZDr", L::Layer}, {"ETAZ_PSMenit", L::Layer}, {"PRO_PMenit", L::Layer},
    {"TV_PMenit", L::Layer}, {"TO_PMenit", L::Layer}, {"MusiBytMZD", L::Layer},
    {"JeIndex_vxyz", L::Layer}};

// The third field must be given as nullptr wherever a row needs an empty value but keeps its own
// name as target. DR_ZKR answers three blanks without a species row, not an empty string.
const ValueRow kSpeciesRows[] = {
    {"DR_KOD", L::Species}, {"ZAST", L::Species}, {"TLOUSTKA", L::Species}, {"VYSKA", L::Species},
    {"BON_A", L::Species}, {"ZAS_TAB_HA", L::Species}, {"DR_ZAS_HA", L::Species},
    {"DR_ZAS_CEL", L::Species}, {"POCET_KMENU", L::Species}, {"POCET_KMENUVypocteny", L::Species},
    {"VYB_STRInt", L::Species}, {"PROC_SOUS", L::Species}, {"OBJ_SOUS", L::Species},
    {"BON_R", L::Species}, {"BON_RVyhl", L::Species}, {"METODA_ZJISTENI_PRIRUSTU", L::Species},
    {"DR_CBP", L::Species}, {"POC_JEHL", L::Species}, {"N_ProcentoTV", L::Species},
    {"N_ObjemHaTV", L::Species}, {"DR_TV", L::Species}, {"KontrolniN_ObjemHaTV", L::Species},
    {"DR_TO", L::Species}, {"DR_TVYB", L::Species}, {"VypoctenaTabulkovaZasoba", L::Species},
    {"VypoctenaDR_ZAS_HAzTabulek", L::Species}, {"KontrolniDR_ZAS_HA", L::Species},
    {"VypoctenaDR_ZAS_CELzTabulek", L::Species}, {"KontrolniDR_ZAS_CEL", L::Species},
    {"VYCETNI_ZAKLADNA", L::Species}, {"VYCETNI_ZAKLADNATabul", L::Species}, {"HMOT", L::Species},
    {"Vi", L::Species}, {"PLOCHA_DREVINY", L::Species}, {"RedukovanaPlochaDrDleZasoby", L::Species},
    // A coefficient read takes the present-only chain as every species value does.
    {"StihlKoef", L::Species}, {"DR_ZKR", L::Species, nullptr, "   "}, {"GEN_KLAS", L::Species},
    {"VYB_STR", L::Species}, {"DR_PUVOD", L::Species}, {"DR_PUVOD_nazev", L::Species},
    {"IMISE", L::Species}, {"DR_KVAL", L::Species}, {"ZPZADZAS", L::Species},
    {"DR_STAV_ZPRAC", L::Species}, {"ZpZadTV", L::Species}, {"TV_STAV_ZPRAC", L::Species},
    {"ZpZadTO", L::Species}, {"TO_STAV_ZPRAC", L::Species},
    // A missing row counts as coniferous.
    {"Jehlicnaty", L::Species, nullptr, "1"}};

const ValueRow kDamageRows[] = {
    {"POSKOZ_D", L::Damage}, {"POSKOZ_R", L::Damage}, {"POSKOZ_ST", L::Damage}, {"POSKOZ_R10", L::Damage}};

// Jehlicnaty_ZAL reads the afforestation row's own Jehlicnaty. Its empty value "1" gives the same
// answer for a missing row as the species family does.
const ValueRow kAfforestationRows[] = {
    {"ZAL_DR_P", L::Afforestation}, {"ZAL_P", L::Afforestation}, {"ZAL_DRUH", L::Afforestation},
    {"ZAL_DR", L::Afforestation}, {"ZAL_P_st", L::Afforestation},
    {"Jehlicnaty_ZAL", L::Afforestation, "Jehlicnaty", "1"}};

// LES_URAD_JP_Nazev and its target differ only in the case of one letter, so the target has to be
// spelled out.
const ValueRow kOtherLandRows[] = {
    {"JP", L::OtherLand}, {"MAJ_KOD_JP", L::OtherLand}, {"MAJ_DRUH_JP", L::OtherLand},
    {"LES_URAD_JP", L::OtherLand}, {"KU_KOD_JP", L::OtherLand}, {"KVAL_P_JP", L::OtherLand},
    {"KAT_PAR_KOD_JP", L::OtherLand}, {"JP_P0", L::OtherLand}, {"JP_P", L::OtherLand},
    {"JP_V", L::OtherLand}, {"JP_PUPFL", L::OtherLand}, {"JP_P_st", L::OtherLand},
    {"JP_V_st", L::OtherLand}, {"DRUH_POZ_JP", L::OtherLand}, {"JP_VYUZ", L::OtherLand},
    {"JP_DRUH", L::OtherLand}, {"MAJ_NAZ_JP", L::OtherLand},
    {"LES_URAD_JP_Nazev", L::OtherLand, "LES_URAD_JP_nazev"}, {"KU_NAZ_JP", L::OtherLand},
    {"SKUPPARC_JP", L::OtherLand}};

// The OST and OP names alike are looked up in TOstatni and read from the one element current at
// this level.
const ValueRow kOtherAreaRows[] = {
    {"OST", L::OtherArea}, {"OP", L::OtherArea}, {"LES_URAD_OST", L::OtherArea},
    {"KU_KOD_OST", L::OtherArea}, {"KVAL_P_OST", L::OtherArea}, {"POT_VLAST_OST", L::OtherArea},
    {"OST_P0", L::OtherArea}, {"OST_P", L::OtherArea}, {"OST_V", L::OtherArea},
    {"OST_P_st", L::OtherArea}, {"OST_V_st", L::OtherArea}, {"OST_VYUZ", L::OtherArea},
    {"OP_VYUZ", L::OtherArea}, {"OP_DRUH", L::OtherArea}, {"DRUH_POZ_OST", L::OtherArea},
    {"SKUPPARC_OST", L::OtherArea}, {"OP_P_XML", L::OtherArea}, {"OP_P0_XML", L::OtherArea},
    {"OP_V_XML", L::OtherArea}};

const ValueRow kUnstockedRows[] = {
    {"BZL", L::Unstocked}, {"LES_URAD_BZL", L::Unstocked}, {"KU_KOD_BZL", L::Unstocked},
    {"KVAL_P_BZL", L::Unstocked}, {"KAT_PAR_KOD_BZL", L::Unstocked}, {"BZL_P0", L::Unstocked},
    {"BZL_P", L::Unstocked}, {"BZL_V", L::Unstocked}, {"BZL_P_st", L::Unstocked},
    {"BZL_V_st", L::Unstocked}, {"BZL_VYUZ", L::Unstocked}, {"BZL_DRUH", L::Unstocked},
    {"LES_URAD_BZL_nazev", L::Unstocked}, {"KU_NAZ_BZL", L::Unstocked}, {"SKUPPARC_BZL", L::Unstocked}};

// (facade name, level, property whose colour code is read); -1 without the element.
const ValueRow kColourRows[] = {
    {"MAJ_KOD_BAR", L::Stand, "MAJ_KOD"},
    {"HOSP_ZP_BAR", L::StandGroup, "HOSP_ZP"},
    {"ETAZ_PS_BAR", L::Layer, "ETAZ_PS"},
    {"MZDs_BAR", L::Layer, "MZDs"},
    {"ZAST_BAR", L::Species, "ZAST"},
    {"DR_ZAS_HA_BAR", L::Species, "DR_ZAS_HA"},
    {"DR_ZAS_CEL_BAR", L::Species, "DR_ZAS_CEL"},
    {"POCET_KMENU_BAR", L::Species, "POCET_KMENU"},
    {"VYCETNI_ZAKLADNA_BAR", L::Species, "VYCETNI_ZAKLADNA"},
    {"BON_A_BAR", L::Species, "BON_A"},
    {"ZAL_P_st_BAR", L::Afforestation, "ZAL_P_st"}};

// Taking the array by reference lets the compiler deduce its length, so a table can grow without a
// count to keep in step.
template <std::size_t N>
void publishRows(ClassBuilder<F>& b, const ValueRow (&rows)[N]) {
  for (const ValueRow& r : rows) {
    // The target is resolved once, at publishing; later reads go through the stored pointer and
    // search no names.
    const PropInfo* target = FindFacadeTarget(r.level, r.target ? r.target : r.name);
    // A row without an empty value passes "", which publishValue turns into false, 0, 0.0 or an
    // empty string, depending on the target's kind.
    PublishFacadeValue(b, r.name, r.level, *target, r.empty ? r.empty : "");
  }
}

// The colour code of one property of an element; -1 (no mark) without one.
std::int32_t colourCode(const TObecnyLesniPrvek* e, const char* property) {
  // The property is named by text and handed to BarvaProperty at read time. Colour rows do not
  // pass through FindFacadeTarget, so its assertion does not check their spelling.
  return e ? KodZBarvy(BarvaProperty(e, property)) : -1;
}

}  // namespace

// Callers dereference the result at once, so a name must resolve to a readable property. A
// mistyped row thus shows up when the facade class is built, even if nobody reads that value.
const PropInfo* FindFacadeTarget(FacadeLevelKind level, std::string_view name) {
  const PropInfo* p = classAt(level).find(name);
  LHP_ASSERT(p != nullptr && p->readable(), "a facade value names a property its element does not publish");
  return p;
}

namespace {

// Publishes a value of the target's kind; where(f) is the element or nil.
template <class Where>
const PropInfo& publishValue(ClassBuilder<F>& b, std::string name, Where where, const PropInfo& target,
                             std::string_view empty) {
  // The getters below keep this pointer, not a copy, so the target's PropInfo must stay in place
  // for as long as the facade property can be read.
  const PropInfo* t = &target;
  // Booleans are enumerations here, so they are picked out before the ordinal branch; otherwise
  // they would be published as integers. The facade property then has the kind bool, and any
  // nonzero ordinal reads as true.
  if (t->kind == TypeKind::Enumeration && t->enumType == &BooleanType()) {
    // Both spellings mean true, any other text false. A boolean target in a row with the empty
    // value "1" therefore answers true without an element.
    const bool none = empty == "1" || empty == "True";
    return b.computed<bool>(
        std::move(name),
        [t, where, none](const F& f) {
          const TObecnyLesniPrvek* e = where(f);
          return e ? t->getOrd(*e) != 0 : none;
        },
        nullptr)
        .info();
  } else if (t->isOrdinal()) {
    // strtol needs a terminated string, which a string_view does not promise, hence the copy. Text
    // without leading digits, "" included, gives 0.
    const auto none = static_cast<std::int32_t>(std::strtol(std::string(empty).c_str(), nullptr, 10));
    return b.computed<std::int32_t>(
        std::move(name),
        [t, where, none](const F& f) {
          const TObecnyLesniPrvek* e = where(f);
          return e ? static_cast<std::int32_t>(t->getOrd(*e)) : none;
        },
        nullptr)
        .info();
  } else if (t->kind == TypeKind::Float) {
    // The double getter covers every float target; the target's own floatType is copied onto the
    // new property, so that the narrower or special float kind is not lost.
    const double none = std::strtod(std::string(empty).c_str(), nullptr);
    return b.computed<double>(
         std::move(name),
         [t, where, none](const F& f) {
           const TObecnyLesniPrvek* e = where(f);
           return e ? t->getFloat(*e) : none;
         },
         nullptr)
        .floatType(t->floatType)
        .info();
  } else {
    // What is left must be a string. A target of any other kind stops here while publishing,
    // before a getter that could not read it is made.
    LHP_ASSERT(t->isString(), "a facade value of a kind it cannot answer");
    // The getter owns a copy of the empty text, because the string_view may refer to a caller's
    // buffer that is gone by the time of a read. The string kind is then set to the target's.
    return b.computed<std::string>(
         std::move(name),
         [t, where, none = std::string(empty)](const F& f) {
           const TObecnyLesniPrvek* e = where(f);
           return e ? t->getStr(*e) : none;
         },
         nullptr)
        .kind(t->kind)
        .info();
  }
}

// The values PublishFacadeValue published, with their levels.
std::unordered_map<const PropInfo*, FacadeLevelKind>& publishedLevels() {
  // A function-local static is built on first use, so publishing can fill the map however early it
  // runs during program start.
  static std::unordered_map<const PropInfo*, FacadeLevelKind> levels;
  return levels;
}

}  // namespace

// Tells at which level a facade property reads its element. Asking for the class first makes sure
// publishing has run and the map is filled. Values published directly in code or through
// PublishFacadeValueOf are not in the map: for them the answer is false and the caller's level
// stays unchanged.
bool FacadeValueLevel(const PropInfo* property, FacadeLevelKind& level) {
  (void)F::staticClass();
  const auto& levels = publishedLevels();
  const auto it = levels.find(property);
  if (it == levels.end()) return false;
  level = it->second;
  return true;
}

void PublishFacadeValue(ClassBuilder<TLHCPrezCele>& b, std::string name, FacadeLevelKind level,
                        const PropInfo& target, std::string_view empty) {
  // The getter keeps only the level and asks for the present element at every read, so the value
  // follows the facade's position as it moves.
  const PropInfo& published = publishValue(
      b, std::move(name), [level](const F& f) -> const TObecnyLesniPrvek* { return f.PresentAt(level); }, target,
      empty);
  // The address of the published PropInfo is the key, so a lookup must pass that same object and
  // not a copy of it.
  publishedLevels().emplace(&published, level);
}

// For elements that a level alone cannot name: the caller supplies the finder, which may answer
// null and then yields the empty value. No level is recorded, as there is none to record.
void PublishFacadeValueOf(ClassBuilder<TLHCPrezCele>& b, std::string name, FacadeElementFinder find,
                          const PropInfo& target, std::string_view empty) {
  publishValue(b, std::move(name), find, target, empty);
}

// Publishes family by family; each BeginFacadeFamily call comes before the values that belong to
// it. Properties that no table row can express are published in code at their place between the
// tables.
void PublishFacadeElementValues(ClassBuilder<TLHCPrezCele>& b) {
  BeginFacadeFamily(b, "compartment");
  publishRows(b, kCompartmentRows);

  BeginFacadeFamily(b, "stand");
  {
    // A write stores the value into the stand's field: the savers write whole
    // elements, not only those marked edited, so the flag stays as it was.
    const PropInfo* t = FindFacadeTarget(L::Stand, "KAT_SPEC");
    // Reading and writing take different paths: a read without a stand answers 0 and leaves the
    // plan alone, while a write goes through createdAt and may add the stand it stores into.
    b.computed<std::int32_t>(
        "KAT_SPEC",
        [t](const F& f) {
          const TObecnyLesniPrvek* e = f.PresentAt(L::Stand);
          return e ? static_cast<std::int32_t>(t->getOrd(*e)) : 0;
        },
        [t](F& f, std::int32_t v) { t->setOrd(*createdAt(f, L::Stand), v); });
  }
  publishRows(b, kStandRows);

  BeginFacadeFamily(b, "stand group");
  publishRows(b, kGroupRows);
  {
    const PropInfo* t = FindFacadeTarget(L::StandGroup, "PSK_TEXT");
    // Follows the same split as KAT_SPEC: the read answers an empty string without a group, the
    // write may create the group first.
    b.computed<std::string>(
        "PSK_TEXT",
        [t](const F& f) {
          const TObecnyLesniPrvek* e = f.PresentAt(L::StandGroup);
          return e ? t->getStr(*e) : std::string();
        },
        [t](F& f, std::string v) { t->setStr(*createdAt(f, L::StandGroup), v); });
  }
  b.computed<std::string>(
      "PSK_CELEOZNACENI",
      [](const F& f) {
        const TPorostniSkupina* g = f.AktualniPorostniSkupinaKdyzJe();
        if (!g) return std::string();
        // The owners are climbed from the group itself instead of asking the facade for each
        // level, so the parts of the name belong to one branch of the tree.
        const TPorost* p = g->OwnerPorost();
        const TDilec* d = p ? p->OwnerDilec() : nullptr;
        // "ODD 12" + "a" + "1": the set prefix and its blank go, then every blank.
        std::string whole = (d ? d->CeleOznaceni() : std::string()) + g->PSK();
        // With "ODD 12a" from the owner and " 1" from the group, "ODD 12a 1" becomes "12a 1" here
        // and "12a1" after the loop.
        whole.erase(0, std::min<std::size_t>(4, whole.size()));
        std::string out;
        for (char c : whole)
          if (c != ' ') out += c;
        return out;
      },
      nullptr);
  publishRows(b, kGroupRowsAfterText);

  BeginFacadeFamily(b, "layer");
  publishRows(b, kLayerRows);
  // Answers 1 only for a current layer whose VEK is 0 and whose species set is empty. The age test
  // comes first, so a layer with another age answers 0 without its species being looked at.
  b.computed<std::int32_t>(
      "JeToHolina",
      [](const F& f) -> std::int32_t {
        const TEtaz* e = f.AktualniEtazKdyzJe();
        if (!e || e->VEK() != 0) return 0;
        return e->DrevinaMN()->Count() == 0 ? 1 : 0;
      },
      nullptr);
  publishRows(b, kLayerRowsAfterHolina);

  BeginFacadeFamily(b, "species row");
  publishRows(b, kSpeciesRows);
  BeginFacadeFamily(b, "damage row");
  publishRows(b, kDamageRows);
  BeginFacadeFamily(b, "afforestation row");
  publishRows(b, kAfforestationRows);
  BeginFacadeFamily(b, "other land");
  publishRows(b, kOtherLandRows);
  BeginFacadeFamily(b, "other area");
  publishRows(b, kOtherAreaRows);
  BeginFacadeFamily(b, "unstocked land");
  publishRows(b, kUnstockedRows);

  BeginFacadeFamily(b, "colour codes");
  for (const ValueRow& r : kColourRows) {
    // Level and property are copied into the getter. A position without an element answers -1
    // through colourCode.
    b.computed<std::int32_t>(
        r.name, [level = r.level, property = r.target](const F& f) { return colourCode(f.PresentAt(level), property); },
        nullptr);
  }
  // Answers 5 as soon as one afforestation row of the current layer has colour code 5 for
  // ZAL_P_st, otherwise 0. Codes 2, 5, 3 stop at the second row and give 5; codes 2 and 3 give 0,
  // as does a layer without rows. Unlike the table's colour values, a missing element gives 0
  // here, not -1.
  b.computed<std::int32_t>(
      "AlesponJednoZAL_P_st_BAR",
      [](const F& f) -> std::int32_t {
        const TEtaz* e = f.AktualniEtazKdyzJe();
        if (!e) return 0;
        const TZalesneniMN* rows = e->ZalesneniMN();
        for (int i = 0; i < rows->Count(); ++i) {
          if (colourCode(As<TObecnyLesniPrvek>(rows->GetElement(i)), "ZAL_P_st") == 5) return 5;
        }
        return 0;
      },
      nullptr);
}

}  // namespace lhp
