// Tests of the presentation facade: its property table by family, its chains
// and flags, the value families with their empty values, owner values, the
// bark-beetle balance and the query-column descriptions.
#include "forest/facade/presentation_facade.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "forest/management/code_list_container.h"
#include "forest/base/field_states.h"
#include "forest/forest_classes.h"
#include "forest/management/management_records.h"
#include "forest/management/owners.h"
#include "forest/tree/plan_tree.h"
#include "forest/base/property_vocabulary_test.h"
#include "forest/base/query_columns.h"
#include "framework/core/class_registry.h"
#include "framework/core/property_access.h"

namespace lhp {
namespace {

using forest_test::KindLetter;

// "NAME:K:access" with K as in the vocabulary tests, access r, w or rw.
std::string describe(const PropInfo& p) {
  // The letters are joined without a separator, so a command ends in "B:w", a plain value in "I:r"
  // and a property open both ways in "rw", as in "KAT_SPEC:I:rw".
  return p.name + ":" + KindLetter(p) + ":" + (p.readable() ? "r" : "") + (p.writable() ? "w" : "");
}

// Stream extraction takes any run of whitespace as one separator and drops it at both ends. The
// trailing blank that allOf leaves therefore yields no empty entry, and an empty text yields an
// empty list.
std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The names of a family with one kind and access ("I:r") for all of them.
std::string allOf(const std::string& names, const std::string& kindAccess) {
  // The blank after each entry is kept at the end too, so results can be joined by plain +. For
  // example, "PSK_P PSK_V" with "D:r" becomes "PSK_P:D:r PSK_V:D:r ", ready for the next group.
  // Literals placed before a call must end in a blank themselves.
  std::string out;
  for (const std::string& n : split(names)) out += n + ":" + kindAccess + " ";
  return out;
}

// Expected content of one family. The count is written separately from the rows so that a name
// dropped or doubled in the long row text shows up as a fault of the expectation, not of the
// facade.
struct FamilyRows {
  const char* family;
  int count;         // the count table's figure
  std::string rows;  // "NAME:K:access" separated by blanks, in published order
};

// The families this facade publishes itself, in table order.
const std::vector<FamilyRows>& ownFamilies() {
  // Built once on first use, because the row texts are composed at run time. The tests hold
  // references into this vector while they loop, which the static lifetime keeps valid.
  static const std::vector<FamilyRows> rows = {
      {"unit values", 38,
       "LHC_KOD:I:r LHC_KOD_ID:I:r LHC_NAZ:S:r LHP_OD:S:r LHO_OD:S:r LHP_DO:S:r LHO_DO:S:r URZA_KOD:S:r "
       "PUVOD_DAT:S:r ETAT_TO:I:r ETAT_TV:I:r ETAT:I:r ETAT_TO_XML:I:r ETAT_TV_XML:I:r LHP_Z_OD:S:r "
       "LHO_Z_OD:S:r LHP_Z_DO:S:r LHO_Z_DO:S:r LHP_TAX:S:r LHO_TAX:S:r LHP_Z_TAX:S:r LHO_Z_TAX:S:r "
       "LHP_LIC:S:r LHO_LIC:S:r LHP_Z_LIC:S:r LHO_Z_LIC:S:r MVYCH_DO40:D:r VYCH_DO40:D:r "
       "MVYCH_DO40_XML:S:r VYCH_DO40_XML:S:r TEZ_PROC:I:r NOR_PAS:I:r LHC_PN_PRO:I:r LHC_IND:I:r "
       "LHC_IND_TV:I:r LHC_IND_TO:I:r LHC_MAX:I:r ZkrUznDr:S:r"},
      {"position and options", 12,
       "NastavNaPrvniDrevinu:B:w NastavNaDalsiDrevinu:B:w PosledniDrevina:I:r "
       "NastavProvadetExitDreviny:B:w NastavNeProvadetExitDreviny:B:w NastavZobrazovatPoskozeni:B:w "
       "NastavNeZobrazovatPoskozeni:B:w NastavNabizetZast100:B:w ObnovObrazovku:B:w OddDilPorPskEtMinus:S:r "
       "ProvadetDrevinaExit:I:r ZobrazovatPoskozeni:I:r"},
      {"management records", 15,
       "CisloDokladu:I:r DruhUkonu:S:r DruhPohybu:I:r Vykon:I:r PodVykon:I:r Rok_EV:I:r Mesic_EV:I:r "
       "Drevina_EV:S:r Plocha_EV:D:r Mnozstvi_EV:D:r Poznamka_EV:S:r PrirustekHoliny:I:r Kod_EV:I:r "
       "NazevCinnosti:S:r Srafa_EV:S:r"},
      {"compartment", 3, "ODD:I:r ODD_ID:I:r DIL:S:r"},
      {"stand", 27,
       "KAT_SPEC:I:rw " + allOf("MAJ_KOD MAJ_DRUH HIST_LHC DRUH_UZIV_ST", "I:r") +
           allOf("POR PAS_OHR LES_OBL ZVL_STATUT MAJ_NAZ SDR_POR DRUH_POZ OLH POR_TEXT_string HIST_ROZD "
                 "HIST_LHPOD KATEG_ST HlavniKATEGORIE TER_SK_POR_ST ORG_UROVEN1 ORG_UROVEN2 ORG_UROVEN1_nazev "
                 "ORG_UROVEN2_nazev OLH_nazev DRUH_POZ_nazev LES_OBL_nazev ZVL_STATUT_nazev",
                 "S:r")},
      {"stand group", 31,
       allOf("PRIB_VZD Uzivatel HOSP_ZP KVAL_P KAT_PAR_KOD LES_URAD KU_KOD", "I:r") +
           allOf("PSK_P PSK_P0 PSK_V", "D:r") +
           allOf("PSK PSK_XML LT SLT HOSP_TVAR TER_TYP TER_TYP_Nazev Terenni_skupina HOSP_ZP_Nazev DAN DAN_Nazev",
                 "S:r") +
           "PSK_TEXT:S:rw " +
           allOf("PSK_CELEOZNACENI SKUPPARC Kraj LES_URAD_Nazev LES_URAD_NazevBezCis KU_NAZ KVAL_P_nazev "
                 "NMD_Text DTO_Text",
                 "S:r")},
      {"layer", 64,
       allOf("HS OBMYTI OBN_DOBA POC_OBNOVY PROC_HS VEK ZAKM M_Z_ZASOBY Rok_zjisteni_zasoby MZDi MZD PRO_NALi "
             "PRO_POC TV_NALi TV_POC ProcentoTODleObmObn MZDDleHS MZDzeZales ZP_TEZ_ST TER_TYP_ST NALEH_ST "
             "ZastoupeniDrevin ZastoupeniDrevinZal Etaz_ZAS_CELK Etaz_ZAS_HA Etaz_OBJ_SOUS EtazN_ObjemHaTV "
             "Etaz_TV Etaz_TO PocitaneZakmeneniInt VekovyStupen NejmensiTabulkovaZasoba DruhVykonu IEtaze "
             "JeToHolina",
             "I:r") +
           allOf("ETAZ_PP ETAZ_PS PRO_P TV_P TO_P TVYB_P ZAL_P_ETAZ ZAL_P_TAX RedukovanaPlochaEtDleZasoby "
                 "PocitaneZakmeneniFlo",
                 "D:r") +
           allOf("ETAZ MZDs HOSP_TV PRO_NAL TV_NAL TO_NAL TO_DUVOD TO_ZPUSOB EKOL_HOD TVYB_NAL ZAL_DRUH_ETAZ "
                 "zasahDleRSL VsechnyMZDr",
                 "S:r") +
           allOf("ETAZ_PSMenit PRO_PMenit TV_PMenit TO_PMenit MusiBytMZD JeIndex_vxyz", "B:r")},
      {"species row", 50,
       allOf("DR_KOD ZAST TLOUSTKA VYSKA BON_A ZAS_TAB_HA DR_ZAS_HA DR_ZAS_CEL POCET_KMENU POCET_KMENUVypocteny "
             "VYB_STRInt PROC_SOUS OBJ_SOUS BON_R BON_RVyhl METODA_ZJISTENI_PRIRUSTU DR_CBP POC_JEHL N_ProcentoTV "
             "N_ObjemHaTV DR_TV KontrolniN_ObjemHaTV DR_TO DR_TVYB VypoctenaTabulkovaZasoba "
             "VypoctenaDR_ZAS_HAzTabulek KontrolniDR_ZAS_HA VypoctenaDR_ZAS_CELzTabulek KontrolniDR_ZAS_CEL",
             "I:r") +
           allOf("VYCETNI_ZAKLADNA VYCETNI_ZAKLADNATabul HMOT Vi PLOCHA_DREVINY RedukovanaPlochaDrDleZasoby "
                 "StihlKoef",
                 "D:r") +
           allOf("DR_ZKR GEN_KLAS VYB_STR DR_PUVOD DR_PUVOD_nazev IMISE DR_KVAL ZPZADZAS DR_STAV_ZPRAC ZpZadTV "
                 "TV_STAV_ZPRAC ZpZadTO TO_STAV_ZPRAC",
                 "S:r") +
           "Jehlicnaty:B:r"},
      {"damage row", 4, allOf("POSKOZ_D POSKOZ_R POSKOZ_ST POSKOZ_R10", "I:r")},
      {"afforestation row", 6,
       "ZAL_DR_P:I:r ZAL_P:D:r ZAL_DRUH:S:r ZAL_DR:S:r ZAL_P_st:S:r Jehlicnaty_ZAL:B:r"},
      {"other land", 20,
       allOf("JP MAJ_KOD_JP MAJ_DRUH_JP LES_URAD_JP KU_KOD_JP KVAL_P_JP KAT_PAR_KOD_JP", "I:r") +
           allOf("JP_P0 JP_P JP_V", "D:r") +
           allOf("JP_PUPFL JP_P_st JP_V_st DRUH_POZ_JP JP_VYUZ JP_DRUH MAJ_NAZ_JP LES_URAD_JP_Nazev KU_NAZ_JP "
                 "SKUPPARC_JP",
                 "S:r")},
      {"other area", 19,
       allOf("OST OP LES_URAD_OST KU_KOD_OST KVAL_P_OST POT_VLAST_OST", "I:r") + allOf("OST_P0 OST_P OST_V", "D:r") +
           allOf("OST_P_st OST_V_st OST_VYUZ OP_VYUZ OP_DRUH DRUH_POZ_OST SKUPPARC_OST OP_P_XML OP_P0_XML OP_V_XML",
                 "S:r")},
      {"unstocked land", 15,
       allOf("BZL LES_URAD_BZL KU_KOD_BZL KVAL_P_BZL KAT_PAR_KOD_BZL", "I:r") + allOf("BZL_P0 BZL_P BZL_V", "D:r") +
           allOf("BZL_P_st BZL_V_st BZL_VYUZ BZL_DRUH LES_URAD_BZL_nazev KU_NAZ_BZL SKUPPARC_BZL", "S:r")},
      {"colour codes", 12,
       allOf("MAJ_KOD_BAR HOSP_ZP_BAR ETAZ_PS_BAR MZDs_BAR ZAST_BAR DR_ZAS_HA_BAR DR_ZAS_CEL_BAR POCET_KMENU_BAR "
             "VYCETNI_ZAKLADNA_BAR BON_A_BAR ZAL_P_st_BAR AlesponJednoZAL_P_st_BAR",
             "I:r")},
      {"owner values", 54,
       allOf("LV_C PARCIS_C PARPOD_C PARDIL_C PARVYM_C DRUH_POZ_C PUPFL_C", "S:r") +
           allOf("TEZB_VYP_C TEZB_MAX_C", "I:r") + allOf("LesniPoz_C JinePoz_C", "D:r") +
           allOf("RodneCis_C JmePrijm_C ICO_C ObchodJm_C Zastupce_C", "S:r") + "PSC_C:I:r " +
           allOf("AdrObec_C AdrUlice_C AdrCDomu_C Obec_C OSTATNI_C", "S:r") + allOf("KOD_C DOPLKOD_C", "I:r") +
           allOf("CISJEDN_C DATVYDANI_C UZIVATEL_C ZADATEL_C CISORG_C ODB_SPR_C NAJDATE_C NAJPLAT_C CJ_ROZHOD_C "
                 "NAHRADA_C POZN_C UZIV_C DOHODA_C CjOU_C LES_URAD_nazev_C JmePrijmZpln_C PSCZpln_C EMailZpln_C "
                 "ObecZpln_C TelefonZpln_C UliceZpln_C CDomuZpln_C FaxZpln_C VPred_C DnePred_C PrilohyPred_C "
                 "ZastOU_C",
                 "S:r") +
           allOf("TEZB_VYCH_C ZAS_CEL_C", "I:r") + "PSC_txt_C:S:r"},
      {"bark-beetle balance", 37, [] {
         // Month 0 has a closing state but no increase or decrease, so the family counts 1 + 12 *
         // 3 = 37 properties.
         std::string s = "KonStavKurovce0:I:r ";
         // The order inside a month matters: increase, decrease, closing state. The expected rows
         // are compared with the published ones position by position.
         for (int m = 1; m <= 12; ++m) {
           const std::string n = std::to_string(m);
           s += "PrirustekKurovce" + n + ":I:r UbytekKurovce" + n + ":I:r KonStavKurovce" + n + ":I:r ";
         }
         return s;
       }()},
      // Not in the count table: the year the balance values are of.
      {"balance year", 1, "RokBilanceKurovce:I:rw"},
  };
  return rows;
}

// ---- the families of the tests, commands and computations -------------------------
// Published through the hooks of their own files. Each family is checked only
// once its hook publishes anything; until then its range is empty.
struct HookFamilyRows {
  // Range and family differ for the warnings: they are expected in what the hook of "validity
  // tests" publishes, whether it leaves them in that range or begins a range of their own.
  const char* range;  // the family range the hook fills
  const char* family;
  int count;
  std::string rows;
};

const std::vector<HookFamilyRows>& hookFamilies() {
  // Four families over three ranges. The two that share "validity tests" are merged before
  // comparison, so their rows may be published in either order.
  static const std::vector<HookFamilyRows> rows = {
      {"validity tests", "validity tests", 44,
       allOf("CisMAJ_KODvPoradku CisMAJ_DRUHvPoradku CisPAS_OHRvPoradku CisOLHvPoradku CisLES_OBLvPoradku "
             "CisSDR_PORvPoradku CisDRUH_POZvPoradku CisORG_UROVEN1vPoradku CisORG_UROVEN2vPoradku "
             "CisLES_URADvPoradku CisKU_KODvPoradku CisKVAL_PvPoradku CisTER_TYPvPoradku CisHOSP_ZPvPoradku "
             "CisDANvPoradku CisPOT_VLASTvPoradku CisHSvPoradku CisM_Z_ZASOBYvPoradku CisPRO_NALvPoradku "
             "CisTV_NALvPoradku CisTO_NALvPoradku CisZAL_DRUHvPoradku CisTO_ZPUSOBvPoradku "
             "CisTO_DUVOD_nazevvPoradku CisHOSP_TVvPoradku CisIMISEvPoradku CisZVL_STATUTvPoradku "
             "CisPOSKOZ_DvPoradku CisBZL_DRUHvPoradku CisJP_DRUHvPoradku OznSkupinyvPoradku OznEtazevPoradku "
             "LTvPoradku HolinaAVek0vPoradku Vek0aZakmvPoradku BON_AvPoradku DR_ZKRvPoradku ZAL_DRvPoradku "
             "VyskaAVekVPoradku MusiBytMZDi MusiBytDTOi SediBarvaZasob_a_M_Z_ZASOBY KonfliktBarevVZasobach "
             "PredchZadZasob",
             "I:r")},
      {"validity tests", "warnings", 18,
       allOf("OzviSeEtazVyplnena OzviSeHolinaAVek0 OzviSeMZDNesmiByt OzviSeNaBON_AvPoradku OzviSeNaCiselnik "
             "OzviSeNaDR_ZKR OzviSeNaKonfliktBarev OzviSeNaLT OzviSeNaMZDzeZales OzviSeNaOznEtaze "
             "OzviSeNaOznSkupiny OzviSeNaProcentaZalesneni OzviSeNaStejnouDR_ZKR OzviSeNaStihlKoef "
             "OzviSeNaVyskaAVek OzviSeNaZnovuDR_ZKR OzviSeZakmAVek0 OzviSeZakmVetsi",
             "B:w")},
      {"editing commands", "editing commands", 30,
       allOf("UpravDIL UpravPOR UpravPSK UpravETAZ UpravLT UpravDR_ZKR UpravZAL_DR UpravGEN_KLAS DuplicitaDIL "
             "DuplicitaPOR DoplnSLT DoplnSLT1 DoplnTerenniSkupinu DoplnOznPSKdleEtazi DoplnEtazZPSK DoplnEtaz_PS "
             "DoplnKategorii DoplnZvlSt DoplnMZD DoplnRok_zjisteni_zasoby PridejDrevinu ZeptejSeAPridejDrevinu "
             "PridejZalesneni PridejPoskozeni SmazPoskozeni0 ZeptejZrusZasahy ZrusZalesneni M_Z_ZASOBYVypln4 "
             "HOSP_TVnaV PocitatMzdDleMirtek",
             "B:w")},
      {"computations and proposals", "computations and proposals", 28,
       allOf("DopoctiPoDR_ZAS_CEL DopoctiPoDR_ZAS_HA DopoctiPoPOCET_KMENU DopoctiPoVYCETNI_ZAKLADNA DopoctiTV "
             "DopoctiTVHa_Proc DopoctiDRTV_Proc VypoctiZasoby VypoctiVsechnyZasobyvEtazi VypoctiZastoupeni "
             "VypoctiParcialniPlochy VypoctiZakmeneni VypoctiBonA ZeptejSeAVypoctiBonA "
             "ZeptejSeAVypoctiVsechnyBonAvEtazi SpoctiZAL_P DopoctiZAL_DR_P UpravPlochyZalesneni "
             "UpravProcentaZalesneni VypoctiHospSoub VypoctiObmytiObnDobu VypoctiHOSP_ZP NavrhniPror NavrhniTV "
             "NavrhniTVDleVyhl NavrhniTO NavrhniZalesneni NavrhniZasahDleRSL",
             "B:w")},
  };
  return rows;
}

// Matches the name exactly, including case, and answers the first hit. Nil means that no such
// range was declared, which differs from a range that exists with count 0. The pointer leads into
// the facade's own list and is not to be freed.
const FacadeFamilyRange* rangeOf(const std::string& family) {
  for (const FacadeFamilyRange& r : FacadeFamilyRanges())
    if (r.family == family) return &r;
  return nullptr;
}

// A range's first is an index into the flattened table, which starts with the inherited
// properties, so it is passed to property() without any offset. An empty range gives an empty
// list.
std::vector<std::string> described(const FacadeFamilyRange& r) {
  std::vector<std::string> out;
  const ClassInfo& c = TLHCPrezCele::staticClass();
  for (int i = r.first; i < r.first + r.count; ++i) out.push_back(describe(*c.property(i)));
  return out;
}

// Compares the facade's own families with the expected rows in order, so moving a property within
// its family fails here even if nothing is added or lost.
TEST(FacadeTableTest, EachOwnFamilyPublishesTheCountTablesFigureWithItsKinds) {
  int total = 0;
  for (const FamilyRows& f : ownFamilies()) {
    const FacadeFamilyRange* r = rangeOf(f.family);
    // Has to stop the test, since the range is dereferenced below.
    ASSERT_NE(r, nullptr) << f.family;
    const std::vector<std::string> expected = split(f.rows);
    // Checks the expectation against itself first. When a property is added, both the figure and
    // the row text must change, or this line fails before the facade is blamed.
    EXPECT_EQ(static_cast<int>(expected.size()), f.count) << f.family << ": the expected rows themselves";
    EXPECT_EQ(r->count, f.count) << f.family;
    EXPECT_EQ(described(*r), expected) << f.family;
    // The balance year has a range and is checked like the others, but the overall figure leaves
    // it out.
    if (std::string(f.family) != "balance year") total += f.count;
  }
  // Sums the expected figures, not what the hooks have published, so the total holds even while a
  // hook's range is empty. The own families give 407 and the hooks 44 + 18 + 30 + 28 = 120,
  // together 527.
  int hookTotal = 0;
  for (const HookFamilyRows& h : hookFamilies()) hookTotal += h.count;
  EXPECT_EQ(total + hookTotal, 527);
}

// Compares per hook instead of per family, which leaves a hook free to put all its rows in one
// range or to split them.
TEST(FacadeTableTest, EachHookFamilyThatPublishesHasItsRowsAndKinds) {
  // By the range the hook fills; a hook that splits its families with
  // BeginFacadeFamily under their own names is read from those ranges too.
  std::map<std::string, std::vector<std::string>> expectedByRange;
  // The range names whose content counts towards a hook's expected rows.
  std::map<std::string, std::set<std::string>> rangeNames;
  for (const HookFamilyRows& h : hookFamilies()) {
    const std::vector<std::string> rows = split(h.rows);
    EXPECT_EQ(static_cast<int>(rows.size()), h.count) << h.family << ": the expected rows themselves";
    // Families of the same hook accumulate here: "validity tests" ends up with 44 + 18 = 62
    // expected rows.
    auto& all = expectedByRange[h.range];
    all.insert(all.end(), rows.begin(), rows.end());
    // Takes the hook's range and the family's own name. For the tests hook the set becomes
    // "validity tests" and "warnings"; for the other two both names are equal and the set keeps
    // one.
    rangeNames[h.range].insert({h.range, h.family});
  }
  for (const auto& [range, expected] : expectedByRange) {
    // The range must be declared even when its hook publishes nothing; emptiness is tolerated
    // further down, absence is not.
    ASSERT_NE(rangeOf(range), nullptr) << range;
    std::vector<std::string> got;
    for (const FacadeFamilyRange& r : FacadeFamilyRanges()) {
      // Skips ranges that belong to other hooks or to the facade's own families. What remains is
      // joined in table order.
      if (!rangeNames[range].count(r.family)) continue;
      const std::vector<std::string> rows = described(r);
      got.insert(got.end(), rows.begin(), rows.end());
    }
    if (got.empty()) continue;  // the hook publishes nothing yet
    // A hook may publish its families in its own order.
    EXPECT_EQ(std::multiset<std::string>(got.begin(), got.end()),
              std::multiset<std::string>(expected.begin(), expected.end()))
        << range;
  }
}

// The ranges must tile the table: each starts where the one before ended. A property published
// outside any family, or a count taken at the wrong moment, breaks the chain.
TEST(FacadeTableTest, FamiliesFollowEachOtherWithoutGapsAndNamesAreUnique) {
  const ClassInfo& c = TLHCPrezCele::staticClass();
  // Inherited properties occupy the start of the flattened table, so the first family begins right
  // after them.
  int next = TObecnyLesniPrvek::staticClass().propertyCount();
  for (const FacadeFamilyRange& r : FacadeFamilyRanges()) {
    EXPECT_EQ(r.first, next) << r.family;
    next = r.first + r.count;
  }
  // The last range must end at the end of the table, otherwise trailing properties would belong to
  // no family.
  EXPECT_EQ(next, c.propertyCount());
  // Lookup by name ignores case, as "hs" and "dr_zkr" show in the next test. Two names that differ
  // in case alone would therefore hide one another, so uniqueness is tested on the upper-case
  // form.
  std::set<std::string> seen;
  for (const PropInfo* p : c.properties()) {
    std::string upper = p->name;
    // Folds ASCII letters by hand, which keeps the result independent of the locale and leaves
    // other bytes untouched.
    for (char& ch : upper)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    EXPECT_TRUE(seen.insert(upper).second) << p->name;
  }
}

// The words that conditions, the editor's rules and the checks use through the facade.
TEST(FacadeTableTest, NamesTheChecksAndTheEditorUseResolve) {
  const ClassInfo& c = TLHCPrezCele::staticClass();
  // The two lower-case entries at the end prove that conditions may spell a property in any case.
  for (const char* name : {"HS", "VEK", "DR_ZKR", "Terenni_skupina", "TER_TYP", "ZAST", "ZVL_STATUT", "ETAZ",
                           "PSK", "LT", "zasahDleRSL", "MZDs", "ZAKM", "hs", "dr_zkr"}) {
    const PropInfo* p = c.find(name);
    ASSERT_NE(p, nullptr) << name;
    EXPECT_TRUE(p->readable()) << name;
  }
  // Commands of the other families, once their hooks publish them.
  for (const char* name : {"DoplnTerenniSkupinu", "VypoctiHospSoub", "LTvPoradku"}) {
    // Looks for the name in the expected rows of hooks whose range is filled. If the hook is still
    // empty, the name is passed over instead of failing.
    bool published = false;
    for (const HookFamilyRows& h : hookFamilies()) {
      const FacadeFamilyRange* r = rangeOf(h.range);
      if (r && r->count > 0 && h.rows.find(name) != std::string::npos) published = true;
    }
    // From the moment a hook publishes anything, the name must resolve.
    if (published) {
      EXPECT_NE(c.find(name), nullptr) << name;
    }
  }
}

// ---- a small plan ------------------------------------------------------------------------

// Counts the plan's elements that are not sets (sets are made on first use and hold no data).
int elementCount(const TElement& e) {
  // Sets weigh 0 but are still descended into, so a set made on first use leaves the sum unchanged
  // while an element placed in it raises the sum. That makes the figure usable for before and
  // after comparisons around reads. Elements that are not entities, or have no child list, end the
  // recursion.
  int n = As<TLesniMnozina>(&e) ? 0 : 1;
  if (const auto* ent = As<TEntity>(&e); ent && ent->Children())
    for (const TElement* c : *ent->Children()) n += elementCount(*c);
  return n;
}

// Base fixture: one empty unit with a facade on it, default flags, and helpers that reach
// properties by name the way conditions and rules do.
class FacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterForestClasses();
    // The flags are shared by the whole process, so a test run earlier could have changed them.
    ResetFacadeSettings();
  }
  // Resets again for tests that follow without this fixture; it also runs when the test body
  // stopped at a failed assertion.
  void TearDown() override { ResetFacadeSettings(); }

  // Compartment 12, sub-compartment a, stand 1, group 1, layer 1, as a loader leaves them.
  TEtaz* makeLayer() {
    // Asking for the layer through the creating chain makes all its ancestors at once. They are
    // then reached upwards through the owner links and given their numbers, so no level has to be
    // added by hand.
    TEtaz* layer = unit.AktualniEtazVzdy();
    TPorostniSkupina* g = layer->OwnerPorostniSkupina();
    TPorost* p = g->OwnerPorost();
    p->OwnerDilec()->OwnerOddeleni()->SetODD(12);
    p->OwnerDilec()->SetDIL("a");
    p->SetPOR("1");
    g->SetPSK("1");
    layer->SetETAZ("1");
    return layer;
  }
  // The new row becomes the current one, which is how it is fetched below. After several calls the
  // row added last is therefore current, and tests that need another state clear it explicitly.
  static TDrevina* addSpecies(TEtaz* layer, const char* abbreviation) {
    layer->DrevinaMN()->SetNovyPrvekVzdy(abbreviation);
    auto* d = As<TDrevina>(layer->DrevinaMN()->AktualniPrvek());
    d->SetDR_ZKR(abbreviation);
    return d;
  }
  std::string read(const char* name) const { return ReadPropAsText(&facade, name); }
  // Serves commands as well as ordinary writable values such as KAT_SPEC. A failed assertion
  // leaves just this helper: the calling test goes on with the failure recorded.
  void run(const char* command, const char* value = "True") {
    ASSERT_TRUE(WritePropByName(&facade, command, value)) << command;
  }
  // Reads the number directly, so that comparisons do not depend on how a floating value is
  // rendered as text. The name must be a published property.
  double readFloat(const char* name) const {
    const PropInfo* p = TLHCPrezCele::staticClass().find(name);
    return p->getFloat(facade);
  }

  // The order of these two members matters: the facade keeps a plain pointer to the unit, and
  // members are destroyed in reverse, so the unit outlives it.
  TLHC unit;
  TLHCPrezCele facade{unit};
};

// Guards the rule that reading never adds data. A value published through the creating chain by
// mistake raises the element count here.
TEST_F(FacadeTest, EveryValueReadOnAnEmptyUnitAnswersItsEmptyValueAndCreatesNothing) {
  const ClassInfo& c = TLHCPrezCele::staticClass();
  // Taken before the first read. The later comparisons are relative, so the test need not know
  // what a fresh unit already contains.
  const int before = elementCount(unit);
  // Goes through the ranges instead of a list of names, so a property added to an own family is
  // covered without touching this test. Commands are left out because they can create elements.
  for (const FamilyRows& f : ownFamilies()) {
    const FacadeFamilyRange* r = rangeOf(f.family);
    for (int i = r->first; i < r->first + r->count; ++i)
      if (c.property(i)->readable()) (void)ReadPropInfoAsText(&facade, c.property(i));
  }
  EXPECT_EQ(elementCount(unit), before);
  EXPECT_EQ(unit.OddeleniMN()->Count(), 0);

  struct Case {
    const char* name;
    const char* empty;
  };
  // Several empty values are not the plain zero of their kind: DR_ZKR is three blanks, both
  // Jehlicnaty values are true, and colour codes are -1 except AlesponJednoZAL_P_st_BAR, which is
  // 0. OddDilPorPskEtMinus shows compartment 0 padded to "---0" with nothing after it, and
  // ZkrUznDr says "nil" while no list is assigned.
  const Case cases[] = {
      {"DIL", ""},          {"ODD", "0"},          {"POR", ""},          {"KAT_SPEC", "0"},
      {"PSK_TEXT", ""},     {"PSK_CELEOZNACENI", ""}, {"HS", "0"},       {"ETAZ", ""},
      {"JeToHolina", "0"},  {"MusiBytMZD", "False"}, {"DR_ZKR", "   "},  {"Jehlicnaty", "True"},
      {"ZAST", "0"},        {"StihlKoef", "0"},     {"POSKOZ_D", "0"},    {"ZAL_DR", ""},
      {"Jehlicnaty_ZAL", "True"}, {"JP", "0"},      {"OST_VYUZ", ""},     {"BZL_DRUH", ""},
      {"MAJ_KOD_BAR", "-1"}, {"ZAST_BAR", "-1"},    {"ZAL_P_st_BAR", "-1"}, {"AlesponJednoZAL_P_st_BAR", "0"},
      {"Rok_EV", "0"},      {"DruhUkonu", ""},      {"PosledniDrevina", "0"}, {"OddDilPorPskEtMinus", "---0"},
      {"ZkrUznDr", "nil"},  {"LV_C", ""},           {"PSC_C", "0"},       {"KonStavKurovce12", "0"},
  };
  for (const Case& k : cases) EXPECT_EQ(read(k.name), k.empty) << k.name;
  // Counted again because the named reads above take the lookup path, which the loop over the
  // ranges does not.
  EXPECT_EQ(elementCount(unit), before);
}

TEST_F(FacadeTest, TheChainsPresentOnlyCreatingAndFirstRowPreference) {
  EXPECT_EQ(&facade.PrezentovanyLHC(), &unit);
  for (FacadeLevelKind level : {FacadeLevelKind::Compartment, FacadeLevelKind::Stand, FacadeLevelKind::Layer,
                                FacadeLevelKind::Species, FacadeLevelKind::OtherLand, FacadeLevelKind::OtherArea,
                                FacadeLevelKind::Unstocked, FacadeLevelKind::Record})
    EXPECT_EQ(facade.PresentAt(level), nullptr) << static_cast<int>(level);
  // This element has no FacadeLevelKind of its own, so PresentAt cannot cover it and its finder is
  // called directly.
  EXPECT_EQ(facade.AktualniZvlStKdyzJe(), nullptr);
  EXPECT_EQ(unit.OddeleniMN()->Count(), 0);

  // From here on the position exists. The present-only chain must find the very layer that the
  // creating chain made, not another one.
  TEtaz* layer = facade.AktualniEtazVzdy();
  ASSERT_NE(layer, nullptr);
  EXPECT_EQ(facade.PresentAt(FacadeLevelKind::Layer), layer);
  TDrevina* first = addSpecies(layer, "SM");
  addSpecies(layer, "BK");
  // Clearing the current row separates the chains: the first-row preference must answer SM,
  // whereas a present-only read would make the last row, BK, current.
  layer->DrevinaMN()->SetAktualniPrvek(nullptr);
  EXPECT_EQ(facade.AktualniDrevinaVzdyN(), first);
  // Still two: with rows at hand, no placeholder may be added.
  EXPECT_EQ(layer->DrevinaMN()->Count(), 2);
  EXPECT_EQ(facade.AktualniZalesneniVzdyN()->OwnerEtaz(), layer);  // an empty set gets a placeholder
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 1);
}

// The position is complete down to the layer and only the rows are absent, so the empty values
// must come from the row level itself, not from a missing ancestor.
TEST_F(FacadeTest, ALayerWithoutRowsAnswersEmptySpeciesValuesAndStaysWithoutRows) {
  TEtaz* layer = makeLayer();
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"DR_ZKR", "   "}, {"ZAST", "0"},      {"Jehlicnaty", "True"},   {"DR_KOD", "0"},
               {"ZAST_BAR", "-1"}, {"StihlKoef", "0"}, {"POSKOZ_D", "0"},       {"ZAL_P_st_BAR", "-1"},
               {"AlesponJednoZAL_P_st_BAR", "0"},      {"Jehlicnaty_ZAL", "True"}, {"ZAL_DR_P", "0"}};
  for (const auto& k : cases) EXPECT_EQ(read(k.name), k.value) << k.name;
  // Reading species, damage and afforestation values must leave both row sets empty. A placeholder
  // row would count as a real species and, for example, turn JeToHolina from 1 to 0.
  EXPECT_EQ(layer->DrevinaMN()->Count(), 0);
  EXPECT_EQ(layer->ZalesneniMN()->Count(), 0);
}

TEST_F(FacadeTest, ASpeciesReadWithNoCurrentRowMakesTheLastCurrentAndTheCommandsMoveIt) {
  TEtaz* layer = makeLayer();
  TDrevina* sm = addSpecies(layer, "SM");
  addSpecies(layer, "BK");
  TDrevina* jd = addSpecies(layer, "JD");
  // Adding JD made it current; clearing that gives the state in which a read has to choose a row.
  layer->DrevinaMN()->SetAktualniPrvek(nullptr);
  // Must come before the DR_ZKR read. PosledniDrevina leaves the position alone, while reading
  // DR_ZKR makes the last row current and changes the next answer to 1.
  EXPECT_EQ(read("PosledniDrevina"), "0");  // no current row: position 0 of 3
  EXPECT_EQ(read("DR_ZKR"), "JD");
  EXPECT_EQ(layer->DrevinaMN()->AktualniPrvek(), jd);
  EXPECT_EQ(read("PosledniDrevina"), "1");
  // Written with "False" on purpose: a command runs on the write itself, whatever value is given.
  run("NastavNaPrvniDrevinu", "False");
  EXPECT_EQ(layer->DrevinaMN()->AktualniPrvek(), sm);
  EXPECT_EQ(read("dr_zkr"), "SM");
  // Three steps from SM over three rows: the first reaches BK, the second JD, and the third finds
  // no further row.
  run("NastavNaDalsiDrevinu");
  run("NastavNaDalsiDrevinu");
  run("NastavNaDalsiDrevinu");
  EXPECT_EQ(layer->DrevinaMN()->AktualniPrvek(), jd);  // the last row stays
  // Stepping past the end must not append a row either.
  EXPECT_EQ(layer->DrevinaMN()->Count(), 3);
}

// The answers fit a position counted from 0 and compared with the row count less one, where no
// current row stands for position 0. Without rows that is 0 against -1, so "0"; with one row 0
// against 0, so "1"; with three rows 0 against 2, so "0".
TEST_F(FacadeTest, PosledniDrevinaCountsFromThePositionOfTheCurrentRow) {
  TEtaz* layer = makeLayer();
  EXPECT_EQ(read("PosledniDrevina"), "0");  // a layer without rows
  // Moving on in an empty layer is accepted and does nothing. This command is an exception to the
  // rule that commands create what they need.
  run("NastavNaDalsiDrevinu");
  EXPECT_EQ(layer->DrevinaMN()->Count(), 0);
  addSpecies(layer, "SM");
  layer->DrevinaMN()->SetAktualniPrvek(nullptr);
  EXPECT_EQ(read("PosledniDrevina"), "1");  // one row, none current
}

TEST_F(FacadeTest, FlagCommandsSetProcessWideFlagsThatTheNextFacadeSees) {
  EXPECT_EQ(read("ProvadetDrevinaExit"), "1");
  EXPECT_EQ(read("ZobrazovatPoskozeni"), "0");
  // Again "False", and the flag still becomes 1. Switching off is a separate command, not the
  // opposite value of this one.
  run("NastavZobrazovatPoskozeni", "False");
  run("NastavNeProvadetExitDreviny");
  run("NastavNabizetZast100");
  run("ObnovObrazovku");
  // A second unit with its own facade shares nothing with the first except the process-wide flags.
  TLHC other;
  TLHCPrezCele next(other);
  EXPECT_EQ(ReadPropAsText(&next, "ZobrazovatPoskozeni"), "1");
  EXPECT_EQ(ReadPropAsText(&next, "ProvadetDrevinaExit"), "0");
  // Read through the method, since the facade publishes a command to set this flag but no property
  // that answers it.
  EXPECT_EQ(next.NabizetZast100(), 1);
  // Now the other direction: changed through the second facade, seen by the first.
  WritePropByName(&next, "NastavNeZobrazovatPoskozeni", "True");
  WritePropByName(&next, "NastavProvadetExitDreviny", "True");
  EXPECT_EQ(read("ZobrazovatPoskozeni"), "0");
  EXPECT_EQ(read("ProvadetDrevinaExit"), "1");
}

TEST_F(FacadeTest, OddDilPorPskEtMinusPadsTheCompartmentToFourWithMinus) {
  // The key is the padded compartment followed by sub-compartment "a", stand "1", group "1" and
  // layer "2". Compartment 7 gets three minus signs, and 12345, already longer than four digits,
  // is kept whole instead of being cut.
  const struct {
    int odd;
    const char* key;
  } cases[] = {{7, "---7a112"}, {123, "-123a112"}, {1234, "1234a112"}, {12345, "12345a112"}};
  TEtaz* layer = makeLayer();
  layer->OwnerPorostniSkupina()->SetPSK("1");
  // Layer 2 instead of the helper's 1, so that the last character of the key can be told from
  // those of the stand and the group.
  layer->SetETAZ("2");
  for (const auto& k : cases) {
    layer->OwnerPorostniSkupina()->OwnerPorost()->OwnerDilec()->OwnerOddeleni()->SetODD(k.odd);
    EXPECT_EQ(read("OddDilPorPskEtMinus"), k.key) << k.odd;
  }
}

TEST_F(FacadeTest, ZkrUznDrListsTheDistinctNamesOfAnAssignedList) {
  EXPECT_EQ(read("ZkrUznDr"), "nil");
  // Lives on the stack, so it is gone before the fixture's facade is.
  TDrevinaMN list;
  list.SetNovyPrvekVzdy("SM");
  list.SetNovyPrvekVzdy("BK");
  // A repeat of the first name. It must not appear again, and the names keep the order of their
  // first occurrence.
  list.SetNovyPrvekVzdy("SM");
  facade.SetUznaneDreviny(&list);
  EXPECT_EQ(read("ZkrUznDr"), "SM,BK");
  // Takes the pointer back before the list is destroyed, because the facade does not own it and
  // would keep a dangling one.
  facade.SetUznaneDreviny(nullptr);
}

// Written under the LHP names and read under the LHO names, which proves that both stand for one
// field of the unit.
TEST_F(FacadeTest, UnitValuesReadTheUnitAndTheSecondNamesReadTheSameFields) {
  ASSERT_TRUE(WritePropByName(&unit, "LHC_KOD", "604"));
  ASSERT_TRUE(WritePropByName(&unit, "LHP_OD", "2010"));
  ASSERT_TRUE(WritePropByName(&unit, "LHP_Z_TAX", "Novák"));
  EXPECT_EQ(read("LHC_KOD"), "604");
  EXPECT_EQ(read("LHO_OD"), "2010");
  EXPECT_EQ(read("LHO_Z_TAX"), "Novák");
  // A text property whose untouched value is "0", not an empty text.
  EXPECT_EQ(read("URZA_KOD"), "0");
}

TEST_F(FacadeTest, StandAndGroupValuesIncludingTheSpecialRows) {
  TEtaz* layer = makeLayer();
  TPorostniSkupina* g = layer->OwnerPorostniSkupina();
  TPorost* p = g->OwnerPorost();
  // Stand and group are both "1" here, yet a single 1 follows the sub-compartment in this
  // designation, unlike in OddDilPorPskEtMinus, which shows both.
  EXPECT_EQ(read("PSK_CELEOZNACENI"), "12a1");
  EXPECT_EQ(read("ODD"), "12");
  EXPECT_EQ(read("DIL"), "a");

  // Writes store the field and leave the edited flag as it was.
  g->SetBylEditovan(false);
  p->SetBylEditovan(false);
  // One of the two writable values of these families; it goes to the group, while KAT_SPEC goes to
  // the stand. That is why both elements had their edited flag cleared beforehand.
  run("PSK_TEXT", "NMD: 3 DTO: 5");
  run("KAT_SPEC", "7");
  EXPECT_EQ(read("PSK_TEXT"), "NMD: 3 DTO: 5");
  // Read from the element itself, to show that the facade kept no copy of its own.
  EXPECT_EQ(ReadPropAsText(g, "PSK_TEXT"), "NMD: 3 DTO: 5");
  EXPECT_EQ(read("KAT_SPEC"), "7");
  EXPECT_FALSE(g->BylEditovan());
  EXPECT_FALSE(p->BylEditovan());
  // Compared with the element's own answer instead of a literal, so how the text is derived stays
  // a matter of the group.
  EXPECT_EQ(read("NMD_Text"), ReadPropAsText(g, "NMD_Text"));
  EXPECT_EQ(read("DTO_Text"), ReadPropAsText(g, "DTO_Text"));
  // Facade and element names need not agree: Kraj reads the group's KRAJ, and POR_TEXT_string
  // below reads the stand's POR_TEXT_1Radek.
  EXPECT_EQ(read("Kraj"), ReadPropAsText(g, "KRAJ"));
  EXPECT_EQ(read("POR_TEXT_string"), ReadPropAsText(p, "POR_TEXT_1Radek"));

  ASSERT_TRUE(WritePropByName(layer, "VEK", "95"));
  ASSERT_TRUE(WritePropByName(layer, "OBMYTI", "100"));
  ASSERT_TRUE(WritePropByName(layer, "OBN_DOBA", "20"));
  // Two facade names for the layer's one PROC_HS, so a change to that property shows in both.
  EXPECT_EQ(read("ProcentoTODleObmObn"), ReadPropAsText(layer, "PROC_HS"));
  EXPECT_EQ(read("PROC_HS"), ReadPropAsText(layer, "PROC_HS"));
}

TEST_F(FacadeTest, AWriteOnAnEmptyUnitCreatesThePositionItNeeds) {
  // KAT_SPEC belongs to the stand, so writing it on an empty unit has to create the levels down to
  // the stand. A read in the same state would have answered "0" and created nothing.
  run("KAT_SPEC", "3");
  EXPECT_EQ(read("KAT_SPEC"), "3");
  EXPECT_NE(facade.AktualniPorostKdyzJe(), nullptr);
}

TEST_F(FacadeTest, JeToHolina) {
  // Two conditions must hold together: age 0 and no species rows. Either one alone gives 0, as the
  // middle cases show.
  const struct {
    int vek;
    int rows;
    const char* answer;
  } cases[] = {{0, 0, "1"}, {0, 1, "0"}, {5, 0, "0"}, {5, 1, "0"}};
  for (const auto& k : cases) {
    // A fresh unit for each case, so that rows and age do not carry over from the one before.
    TLHC u;
    TLHCPrezCele f(u);
    TEtaz* e = u.AktualniEtazVzdy();
    ASSERT_TRUE(WritePropByName(e, "VEK", std::to_string(k.vek)));
    for (int i = 0; i < k.rows; ++i) e->DrevinaMN()->SetNovyPrvekVzdy("SM");
    EXPECT_EQ(ReadPropAsText(&f, "JeToHolina"), k.answer) << k.vek << " " << k.rows;
    // Asking whether there are rows must not add one, or the next read would give another answer.
    EXPECT_EQ(e->DrevinaMN()->Count(), k.rows);
  }
}

TEST_F(FacadeTest, ColourCodesOfTheCurrentElements) {
  TEtaz* layer = makeLayer();
  TDrevina* d = addSpecies(layer, "SM");
  d->VytvorVlastnosti();
  // Colours come back as small codes: clAqua reads as 5, clYellow as 2 and clWhite as 1.
  NastavBarvuProperty(d, "ZAST", clAqua);
  NastavBarvuProperty(d, "BON_A", clYellow);
  EXPECT_EQ(read("ZAST_BAR"), "5");
  EXPECT_EQ(read("BON_A_BAR"), "2");

  // Afforestation: one of two rows aqua on ZAL_P_st.
  layer->ZalesneniMN()->SetNovyPrvekVzdy("1");
  auto* first = As<TZalesneni>(layer->ZalesneniMN()->AktualniPrvek());
  // Adding the second row makes it current, which matters for the last check of this test.
  layer->ZalesneniMN()->SetNovyPrvekVzdy("2");
  auto* second = As<TZalesneni>(layer->ZalesneniMN()->AktualniPrvek());
  // Rows exist but none is coloured yet, and the answer is 0. The colours are set afterwards, so
  // this read must stay above them.
  EXPECT_EQ(read("AlesponJednoZAL_P_st_BAR"), "0");
  first->VytvorVlastnosti();
  second->VytvorVlastnosti();
  NastavBarvuProperty(first, "ZAL_P_st", clAqua);
  // A different colour on the later, current row: it must not cover the aqua of the first one when
  // all rows are considered.
  NastavBarvuProperty(second, "ZAL_P_st", clWhite);
  EXPECT_EQ(read("AlesponJednoZAL_P_st_BAR"), "5");
  EXPECT_EQ(read("ZAL_P_st_BAR"), "1");  // the current row is the second
}

TEST_F(FacadeTest, OtherAreaAnswersOpAsOst) {
  TPorost* p = makeLayer()->OwnerPorostniSkupina()->OwnerPorost();
  // The row's key is "3" while its OST field is set to 4, so the expected answer shows that the
  // field is read and not the key.
  p->OstatniMN()->SetNovyPrvekVzdy("3");
  auto* o = As<TOstatni>(p->OstatniMN()->AktualniPrvek());
  ASSERT_TRUE(WritePropByName(o, "OST", "4"));
  ASSERT_TRUE(WritePropByName(o, "OST_VYUZ", "cesta"));
  EXPECT_EQ(read("OST"), "4");
  EXPECT_EQ(read("OP"), "4");
  EXPECT_EQ(read("OP_VYUZ"), "cesta");
}

TEST_F(FacadeTest, RowAndLandValuesReadTheCurrentElementOfTheirLevel) {
  TEtaz* layer = makeLayer();
  TPorost* p = layer->OwnerPorostniSkupina()->OwnerPorost();
  TDrevina* d = addSpecies(layer, "SM");
  // The damage row hangs under the species row, not under the layer; other land and unstocked land
  // hang under the stand. Each set gets one row, which is then the current one the facade reads.
  d->PoskozeniMN()->SetNovyPrvekVzdy("1");
  layer->ZalesneniMN()->SetNovyPrvekVzdy("1");
  p->JinyPozemekMN()->SetNovyPrvekVzdy("1");
  p->BezlesiMN()->SetNovyPrvekVzdy("1");
  // One sample or more per level: the element written to, its property, the text written and the
  // facade's name for it.
  const struct {
    TElement* element;
    const char* property;
    const char* written;
    const char* facadeName;
  } cases[] = {
      {d, "ZAST", "60", "ZAST"},
      {d->PoskozeniMN()->AktualniPrvek(), "POSKOZ_D", "3", "POSKOZ_D"},
      {layer->ZalesneniMN()->AktualniPrvek(), "ZAL_DR_P", "40", "ZAL_DR_P"},
      {p->JinyPozemekMN()->AktualniPrvek(), "JP", "5", "JP"},
      {p->JinyPozemekMN()->AktualniPrvek(), "JP_DRUH", "R", "JP_DRUH"},
      {p->BezlesiMN()->AktualniPrvek(), "BZL_DRUH", "P", "BZL_DRUH"},
      {layer, "VEK", "45", "VEK"},
      {layer->OwnerPorostniSkupina(), "LT", "3B1", "LT"},
  };
  for (const auto& k : cases) {
    ASSERT_TRUE(WritePropByName(k.element, k.property, k.written)) << k.property;
    EXPECT_EQ(read(k.facadeName), ReadPropAsText(k.element, k.property)) << k.facadeName;
    // Complements the comparison above: if the element had refused or altered the text, both reads
    // would agree and the fault would go unnoticed.
    EXPECT_EQ(read(k.facadeName), k.written) << k.facadeName;
  }
}

TEST_F(FacadeTest, ManagementRecordValuesReadTheLayersCurrentRecord) {
  TEtaz* layer = makeLayer();
  // Nothing made here is deleted by the test: the record is handed to the set, and the set to the
  // unit.
  auto* all = new TRadekLHEvidenceMN();
  auto* r = new TRadekLHEvidence();
  // These five fields place the record. They repeat the numbers that makeLayer gave (12, a, 1, 1,
  // 1), which is how the layer recognises the record as its own.
  r->ODD = 12;
  r->DIL = "a";
  r->POR = "1";
  r->PSK = "1";
  r->SetETAZ("1");
  r->Rok = 2024;
  r->Mesic = 5;
  r->Plocha = 0.25;
  r->Drevina = "SM";
  all->SetNextElement(r);
  unit.SetRadekLHEvidenceMN(all);
  // The layer's set has to pick up the record before any value is read; without it, all the reads
  // below would answer empty values.
  ASSERT_EQ(layer->RadekLHEvidenceMN()->Count(), 1);
  EXPECT_EQ(read("Rok_EV"), "2024");
  EXPECT_EQ(read("Mesic_EV"), "5");
  EXPECT_EQ(read("Drevina_EV"), "SM");
  EXPECT_DOUBLE_EQ(readFloat("Plocha_EV"), 0.25);
}

// ---- owner values ---------------------------------------------------------------------

class FacadeOwnerTest : public FacadeTest {
 protected:
  void SetUp() override {
    // Has to come first: it registers the classes and resets the flags before the plan is built.
    FacadeTest::SetUp();
    stand = makeLayer()->OwnerPorostniSkupina()->OwnerPorost();
    // Kind 2 with code 17 is the pair by which an owner is looked up for the current stand.
    stand->SetMAJ_DRUH(2);
    stand->SetMAJ_KOD(17);
    gremo = new TCiselGremo();
    gremo->SetName("CiselGremo");
    // The container becomes part of the unit, which is where the facade's owner values find it.
    // The fixture keeps a borrowed pointer.
    unit.SetNextElement(gremo);
  }
  // Adds an owner under the key and name made of kind and code, "2/17" and "CiMaj 2/17" for
  // example, and fills the fields of the same pair.
  Tmajetky* addOwner(const char* druh, const char* kod, const char* olh) {
    gremo->majetkyMN()->SetNovyPrvekVzdy(std::string(druh) + "/" + kod);
    auto* m = As<Tmajetky>(gremo->majetkyMN()->AktualniPrvek());
    m->SetName(std::string("CiMaj ") + druh + "/" + kod);
    // EXPECT and not ASSERT, because an ASSERT returns without a value and does not compile in a
    // function that returns a pointer.
    EXPECT_TRUE(WritePropByName(m, "MAJ_DRUH_C", druh));
    EXPECT_TRUE(WritePropByName(m, "MAJ_KOD_C", kod));
    EXPECT_TRUE(WritePropByName(m, "OLH_C", olh));
    return m;
  }
  TPorost* stand = nullptr;
  TCiselGremo* gremo = nullptr;
};

TEST_F(FacadeOwnerTest, WithoutAMatchingOwnerEveryValueIsEmpty) {
  // The same kind as the stand's but code 18 instead of 17: agreement in one half of the pair is
  // not a match.
  addOwner("2", "18", "Dvořák");
  const ClassInfo& c = TLHCPrezCele::staticClass();
  const FacadeFamilyRange* r = rangeOf("owner values");
  for (int i = r->first; i < r->first + r->count; ++i) {
    const PropInfo* p = c.property(i);
    const std::string v = ReadPropInfoAsText(&facade, p);
    // Text properties answer an empty text and numbers answer "0", so both count as empty here.
    EXPECT_TRUE(v.empty() || v == "0") << p->name << " " << v;
  }
}

// Both owners carry the pair 2/17. The data is filled in on the later one, so a lookup that
// stopped at the first match would answer "Novák".
TEST_F(FacadeOwnerTest, TheLaterOfTwoMatchingOwnersAnswers) {
  addOwner("2", "17", "Novák");
  Tmajetky* later = addOwner("2", "17", "Svoboda");
  ASSERT_TRUE(WritePropByName(later, "LES_URAD_nazev_C1", "Jihlava"));
  // Set as a number, so that no conversion from text decides how many decimals arrive.
  Tmajetky::staticClass().find("LesniPoz_C")->setFloat(*later, 1.23456789);
  ASSERT_TRUE(WritePropByName(later, "PSC_C", "58601"));
  // Another pair of differing names: ODB_SPR_C answers what was written to the owner's OLH_C, and
  // LES_URAD_nazev_C what was written to LES_URAD_nazev_C1.
  EXPECT_EQ(read("ODB_SPR_C"), "Svoboda");
  EXPECT_EQ(read("LES_URAD_nazev_C"), "Jihlava");
  // The area arrives rounded to four decimals: 1.23456789 gives 1.2346.
  EXPECT_DOUBLE_EQ(readFloat("LesniPoz_C"), 1.2346);
  EXPECT_EQ(read("PSC_C"), "58601");
}

// ---- bark-beetle balance --------------------------------------------------------------

TEST_F(FacadeTest, TheBalanceIsOfTheBalanceYearWhichStartsAsTheCurrentYear) {
  // The fixture has just reset the settings, so the year is that of the system clock. The test
  // must not assume a fixed one.
  EXPECT_EQ(read("RokBilanceKurovce"), std::to_string(CurrentCalendarYear()));
  EXPECT_EQ(read("KonStavKurovce12"), "0");  // no records set
  // One record of January 2005 with an amount of 10, far from the starting year, so the balance
  // depends on the year being set.
  auto* all = new TRadekLHEvidenceMN();
  auto* r = new TRadekLHEvidence();
  r->Rok = 2005;
  r->Mesic = 1;
  r->Den = 1;
  r->Vykon = 700;
  r->Mnozstvi = 10;
  all->SetNextElement(r);
  unit.SetRadekLHEvidenceMN(all);

  // Year 0 answers zeros throughout, although a record set now exists.
  run("RokBilanceKurovce", "0");
  for (const char* name : {"KonStavKurovce0", "PrirustekKurovce1", "KonStavKurovce1", "KonStavKurovce12"})
    EXPECT_EQ(read(name), "0") << name;

  run("RokBilanceKurovce", "2005");
  // The balance computed by the record set is the yardstick: the facade must pass on its months
  // without changing them.
  TMesicKurovceMN* b = all->BilanceKurovce(2005);
  for (int m = 0; m <= 12; ++m) {
    const std::string n = std::to_string(m);
    EXPECT_EQ(read(("KonStavKurovce" + n).c_str()), std::to_string(b->Mesic(m)->KonecnyStav)) << m;
    // Month 0 has just the closing state; no increase or decrease is published for it.
    if (m == 0) continue;
    EXPECT_EQ(read(("PrirustekKurovce" + n).c_str()), std::to_string(b->Mesic(m)->Prirustek)) << m;
    EXPECT_EQ(read(("UbytekKurovce" + n).c_str()), std::to_string(b->Mesic(m)->Ubytek)) << m;
  }
  // Fixed figures guard against both sides being zero above. The 10 added in January, with nothing
  // taken away, are still the closing state in December.
  EXPECT_EQ(read("KonStavKurovce12"), "10");
  EXPECT_EQ(read("PrirustekKurovce1"), "10");
}

// ---- query columns ---------------------------------------------------------------------

TEST(QueryColumnTest, ExportovatIsAnoOrNe) {
  // Blanks around the text and letter case do not matter, and "A" is enough for yes. The other
  // texts tried, the empty one included, are stored as "NE".
  const struct {
    const char* written;
    const char* stored;
  } cases[] = {{"ano", "ANO"}, {"  Ano ", "ANO"}, {"A", "ANO"}, {"", "NE"}, {"x", "NE"}, {"ne", "NE"}};
  for (const auto& k : cases) {
    TKolonkaDotazu k2;
    // Before the first write the value is empty, which is distinct from "NE". A new column is made
    // per case to start from that state.
    EXPECT_EQ(k2.Exportovat(), "");
    ASSERT_TRUE(WritePropByName(&k2, "Exportovat", k.written));
    EXPECT_EQ(ReadPropAsText(&k2, "Exportovat"), k.stored) << k.written;
  }
}

TEST(QueryColumnTest, TypeKindNamesMatchExactly) {
  TKolonkaDotazu k;
  EXPECT_EQ(ReadPropAsText(&k, "TypeKind_nazev"), "Unknown");
  // The cases share one column, so each starts from the kind the one before left. "Nothing" is no
  // known name and expects 17, which "DynArray" has just stored; mind that when reordering the
  // rows.
  const struct {
    const char* written;
    int kind;
  } cases[] = {{"Integer", 1}, {"integer", 1}, {"DynArray", 17}, {"Nothing", 17}, {"Unknown", 0}};
  for (const auto& c : cases) {
    // The result of the write is not looked at, since the check is on the kind that the column
    // holds afterwards.
    WritePropByName(&k, "TypeKind_nazev", c.written);
    EXPECT_EQ(k.TypeKind(), c.kind) << c.written;
  }
}

TEST(QueryColumnTest, BothClassesAreCreatedByNameButNotTheFacade) {
  // No fixture here, so the classes are registered by the test itself before they are looked up by
  // name.
  RegisterForestClasses();
  for (const char* name : {"TKolonkaDotazu", "TKolonkaDotazuMN"}) {
    const ClassInfo* c = FindElementClass(name);
    ASSERT_NE(c, nullptr) << name;
    EXPECT_TRUE(c->canCreate()) << name;
  }
  // The facade is not an element that a plan could contain: it is not found by name and cannot be
  // created through its class, as its constructor needs a unit to present.
  EXPECT_EQ(FindElementClass("TLHCPrezCele"), nullptr);
  EXPECT_EQ(TLHCPrezCele::staticClass().create(), nullptr);
  TKolonkaDotazuMN set;
  set.SetNovyPrvekVzdy("1");
  // The set builds the element's name from a fixed prefix and the key, so key "1" gives "KOL_DOT
  // 1".
  EXPECT_EQ(set.AktualniPrvek()->Name(), "KOL_DOT 1");
}

}  // namespace
}  // namespace lhp
