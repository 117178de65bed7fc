// The published vocabulary of the plan tree: loaders, conditions, grids and
// streams address these names, so each class's own list is written out here
// by hand and compared entry by entry (name, kind, read, write, stored).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "forest/forest_classes.h"
#include "forest/base/property_vocabulary_test.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/class_registry.h"

namespace lhp {
namespace {

// "Name:K:access:stored" with K one of I S D B O (integer, text, number,
// Boolean, object), access r, w or rw, stored s or -.
struct ClassVocabulary {
  // The name under which the class is registered, not a display text: FindElementClass looks it up
  // literally, so a renamed class has to be renamed here as well.
  const char* cls;
  // The direct parent, not a more distant base. TBezlesi names TLesniPlosnyNeporostniPrvek, which
  // in turn names TLesniPlosnyPrvek in its own row. The test compares this name with the registry
  // but does not use it to decide which properties are inherited.
  const char* parent;
  // Holds just the properties the class adds itself; inherited ones are written once, in the row
  // of the class that publishes them. "KU_KOD_BZL:I:rw:-" reads as an integer that can be read and
  // written but is not streamed. The order is free, since the test sorts both sides. ZpZadZasT and
  // ZpZadTVT of TDrevina have the kind E, in addition to the letters listed above.
  std::vector<const char*> props;
};

// Gives both the expected names and the list of classes to check, so a class without a row here is
// not compared. TObecnyLesniPrvek, TLesniMnozina, TElement and TOwnerEntity occur just as parents,
// and their own properties are therefore outside this table. A function with a local static builds
// the table at the first call, which avoids depending on the order in which globals are
// initialised.
const std::vector<ClassVocabulary>& vocabulary() {
  // A property that is added, removed or changed in its kind, access or storage needs the same
  // change here. The same name may differ between classes: MAJ_KOD is writable and stored in
  // TPorost, but read-only and not stored in TPorostniSkupina. Several names may also cover one
  // field, as DRUH_POZ and DRUH_POZ_OST do in TOstatni, and each needs its own entry. The entries
  // point to string literals, which live as long as the program, so nothing here has to be freed.
  static const std::vector<ClassVocabulary> v = {
      {"TLesniPrvek",
       "TObecnyLesniPrvek",
       {"KontrolaP0110:I:rw:s", "JeNactenCely:B:rw:s", "ciselGremo:O:r:-",
        // the child sets, for property paths of the loaders
        "Kategorie1MN:O:r:-", "SmazanyKategorie1MN:O:r:-", "ZvlStMN:O:r:-", "SmazanyZvlStMN:O:r:-",
        "Org_UrovenMN:O:r:-",
        // the layers' stocks and fellings over the subtree
        "ZasobaCelkem:I:r:-", "HektarovaZasobaCelkem:I:r:-", "SouseCelkem:I:r:-", "TezbyCelkem:I:r:-",
        "TezbyVychovne:I:r:-"}},
      {"TLesniSlozenyPrvek", "TLesniPrvek", {// areas
        "PlochaPUPFL:D:r:-", "VymeraPUPFL:D:r:-"}},
      {"TLesniPlosnyPrvek",
       "TLesniPrvek",
       {"PouzivatPlochuJakoVymeru:B:rw:s", "PlochaDleP0110:D:rw:s", "VymeraDleP0110:D:rw:s", "Plocha0:D:rw:s",
        "StaraPlocha:D:rw:s", "Vymera:D:rw:s", "KVAL_P:I:rw:s", "POT_VLAST:I:rw:s", "KAT_PAR_KOD:I:rw:s",
        "SKUPPARC:S:rw:s", "LLES_URAD:I:rw:s", "Zona:S:rw:s", "Plocha:D:rw:s", "LES_URAD:I:rw:-",
        "KU_KOD:I:rw:s", "ORP:I:rw:-",
        // names from the code lists
        "LES_URAD_Nazev:S:r:-", "LES_URAD_NazevBezCisla:S:r:-", "KRAJ:S:r:-", "KVAL_P_nazev:S:r:-",
        "NazevKatastru:S:r:-", "KU_NAZ:S:r:-",
        // exchange forms
        "KU_KOD_xml:S:rw:-", "KATUZE_KOD:S:rw:-", "LES_URAD_Z_KU_KOD:I:w:-", "NactiORPzKU:I:w:-",
        "NactiORPzKU6:I:w:-"}},
      {"TLesniPlosnyNeporostniPrvek",
       "TLesniPlosnyPrvek",
       {"VYUZITI:S:rw:s", "MAJ_KOD:I:rw:s", "MAJ_DRUH:I:rw:s", "INV_CIS:S:rw:s",
        // names from the code lists
        "MAJ_NAZ:S:r:-",
        // exchange forms
        "VLASTNIK:S:rw:-"}},
      {"TLHC",
       "TLesniSlozenyPrvek",
       {"LHC_KOD:I:rw:s",     "LHC_KOD_ID:I:rw:s",  "LHC_NAZ:S:rw:s",      "LHP_OD:S:rw:s",
        "LHP_DO:S:rw:s",      "LHO_OD:S:rw:s",      "LHO_DO:S:rw:s",       "PUVOD_DAT:S:rw:s",
        "ETAT_TO:I:rw:s",     "ETAT_TV:I:rw:s",     "ETAT:I:rw:s",         "ETAT_TVYB:I:rw:s",
        "LHP_Z_OD:S:rw:s",    "LHP_Z_DO:S:rw:s",    "LHP_Z_TAX:S:rw:s",    "LHP_TAX:S:rw:s",
        "LHP_LIC:S:rw:s",     "LHP_Z_LIC:S:rw:s",   "LHO_Z_OD:S:rw:s",     "LHO_Z_DO:S:rw:s",
        "LHO_Z_TAX:S:rw:s",   "LHO_TAX:S:rw:s",     "LHO_LIC:S:rw:s",      "LHO_Z_LIC:S:rw:s",
        "MVYCH_DO40:D:rw:s",  "VYCH_DO40:D:rw:s",   "TEZ_PROC:I:rw:s",     "NOR_PAS:I:rw:s",
        "LHC_PN_PRO:I:rw:s",  "LHC_IND:I:rw:s",     "LHC_IND_TV:I:rw:s",   "LHC_IND_TO:I:rw:s",
        "LHC_MAX:I:rw:s",     "LHP_NEZDAR:I:rw:s",  "LHO_NEZDAR:I:rw:s",   "VVerzeProPark:B:rw:s",
        "VypMzdDleMirtek:B:rw:s", "VerzeProSLPMalvin:B:rw:s", "VerzeProPalvo:B:rw:s", "URZA_KOD:S:rw:s",
        "LHO:S:rw:s",         "KU_DATUM:S:rw:s",    "OddeleniMN:O:r:-",
        // exchange forms
        "MVYCH_DO40_XML:S:r:-", "VYCH_DO40_XML:S:r:-", "ETAT_TO_XML:I:r:-", "ETAT_TV_XML:I:r:-"}},
      {"TOddeleni",
       "TLesniSlozenyPrvek",
       {"ODD_ID:I:rw:s", "Ulozeno:B:rw:s", "ODD:I:rw:s", "Dilec:O:r:-", "OwnerLHC_KOD:I:r:-",
        "OwnerLHC_NAZ:S:r:-", "DilecMN:O:r:-", "SmazanyDilecMN:O:r:-"}},
      {"TDilec",
       "TLesniSlozenyPrvek",
       {"DIL:S:rw:s", "CeleOznaceni:S:r:-", "CeleOznaceniKratce:S:r:-", "PorostMN:O:r:-"}},
      {"TPorost",
       "TLesniSlozenyPrvek",
       {// areas
        "POR_P:D:r:-", "POR_V:D:r:-", "PocetKatastruZeSkupin:I:r:-",
        "KAT_SPEC:I:rw:s",        "Cil_HS:I:rw:s",         "MAJ_KOD:I:rw:s",         "MAJ_DRUH:I:rw:s",
        "SDR_POR:S:rw:s",         "DRUH_POZ:S:rw:s",       "HIST_ROZD:S:rw:s",       "HIST_LHC:I:rw:s",
        "HIST_LHPOD:S:rw:s",      "KATEG_ST:S:rw:s",       "DRUH_UZIV_ST:I:rw:s",    "TER_SK_POR_ST:S:rw:s",
        "PoradiAktualnihoKatastruZeSkupin:I:rw:s",         "POR:S:rw:s",             "CeleOznaceni:S:r:-",
        "CeleOznaceniKratce:S:r:-", "PAS_OHR:S:rw:s",      "OLH_98:S:rw:s",          "OLH_LIC:S:rw:s",
        "ZVL_STATUT:S:rw:-",      "ZVL_STATUT_XML:S:rw:-", "ZVL_STATUT2:S:rw:-",     "ZVL_STATUT3:S:rw:-",
        "ZVL_ST_Pridej:S:w:-",    "HlavniKATEGORIE:S:r:-", "HlavniZVL_STATUT:S:r:-", "CisHlKATEG:S:r:-",
        "ORG_UROVEN1:S:rw:-",     "ORG_UROVEN2:S:rw:-",    "ORG_UROVEN3:S:rw:-",     "POR_TEXT_1Radek:S:r:-",
        "POR_TEXT_Vse:S:rw:-",    "POR_TEXT_Xml:S:rw:-",    "POR_TEXT_Vse_BezZavin:S:r:-",
        "PocetSkupinBezlaJP:I:r:-", "PorostniSkupinaMN:O:r:-", "BezlesiMN:O:r:-",    "JinyPozemekMN:O:r:-",
        "OstatniMN:O:r:-",        "PoleKatastru:O:r:-",
        // names from the code lists
        "ZVL_STATUT_nazev:S:r:-", "SDR_POR_nazev:S:r:-", "PAS_OHR_nazev:S:r:-", "DRUH_POZ_nazev:S:r:-",
        "MAJ_DR_NAZ:S:r:-", "OlH_DleTb_Majetky:S:r:-", "MAJ_NAZ:S:r:-", "OLH_nazev:S:r:-", "LES_OBL_nazev:S:r:-",
        "OLH_99:S:r:-", "ORG_UROVEN1_nazev:S:r:-", "ORG_UROVEN2_nazev:S:r:-", "ORG_UROVEN3_nazev:S:r:-",
        "KategorieVcetnePrekryvu_zTabulkyPorostu:S:r:-", "ZvlStVcetnePrekryvu_zTabulkyPorostu:S:r:-",
        // exchange forms
        "LES_OBL:S:rw:s", "LES_OBL_XML:S:rw:-", "OLH:S:r:-", "OLH_XML:S:rw:-", "MAJ_NAZ_xml:S:rw:-",
        "ORG_UROVEN:S:rw:-", "VLASTNIK:S:rw:-"}},
      {"TPorostniSkupina",
       "TLesniPlosnyPrvek",
       {// areas
        "PSK_P:D:rw:-", "PSK_P_TAX:D:rw:-", "PSK_KVAL_Vypocet:I:w:-", "PSK_KVAL_BezVypoctu:I:w:-", "PSK_PzEtaz_PP:D:r:-", "Skup_TO_P:D:rw:-", "Skup_TV_P:D:rw:-", "Skup_PRO_P:D:rw:-", "Skup_TV_PRO_P:D:rw:-", "Skup_PomRek_DomVyst:D:rw:-", "Pl_Zasahu_P0135:D:rw:-", "PSKzEtazi3:S:r:-", "PSKzEtaziProKont1:S:r:-", "LVS:I:r:-",
        "PSK_Nactene:S:rw:s", "SLT:S:rw:s",          "PRIB_VZD:I:rw:s",         "HOSP_TVAR:S:rw:s",
        "TER_TYP:S:rw:s",     "Terenni_skupina:S:rw:s", "Uzivatel:I:rw:s",      "OLHi:I:rw:s",
        "HOSP_ZP:I:rw:s",     "PSK_P0:D:rw:s",       "PSK_V:D:rw:s",            "PSK_TEXT:S:rw:s",
        "SRAFA:I:rw:s",       "ZPUSOB_P0135:I:rw:s", "Proc_P0135:D:rw:s",       "ProcTO_P0135:D:rw:s",
        "StareOzn:S:rw:s",    "Face:S:rw:s",         "BotanLok:S:rw:s",         "SegmVyv:S:rw:s",
        "TO_P_P0135:D:rw:s",  "PSK:S:rw:s",          "PSK_XML:S:rw:-",          "CeleOznaceni:S:r:-",
        "CeleOznaceniKratce:S:r:-", "LT:S:rw:s",     "DAN:S:rw:s",              "MAJ_KOD:I:r:-",
        "MAJ_DRUH:I:r:-",     "EtazMN:O:r:-",        "CelZakmZEtazi:I:r:-",
        // names from the code lists
        "HOSP_ZP_Nazev:S:r:-", "TER_TYP_Nazev:S:r:-", "DAN_Nazev:S:r:-", "POT_VLAST_Nazev:S:r:-",
        // exchange forms
        "PSK_V_XML:S:rw:-", "PSK_P_XML:S:rw:-", "PSK_P0_XML:S:rw:-", "JePritomenNMD_DTO:B:r:-",
        "Poznamka_Text:S:r:-", "NMD_Text:S:r:-", "DTO_Text:S:r:-"}},
      {"TEtaz",
       "TLesniPrvek",
       {// areas and afforestation
        "TO_P_ZAL:D:w:-", "TO_NAL_P0135:S:w:-", "TO_ZPUSOB_P0135:S:w:-", "ZAL_P:D:rw:-", "ZAL_P_ETAZ:D:r:-", "ZAL_P_TAX:D:rw:-", "ZAL_DRUH_ETAZ:S:r:-", "ZastoupeniDrevinZal:I:r:-", "MZDzeZales:I:r:-", "VsechnyMZDr:S:r:-", "MZDDleHS:I:r:-", "MZDs:S:rw:-", "MZD_xml:S:rw:-", "MusiBytMZD:B:r:-", "MusiBytDTO:B:r:-", "HSdleDULMar:I:r:-", "zasahDleRSL:S:r:-", "VekovyStupen:I:r:-", "JeIndex_vxyz:B:r:-", "PopisZast:S:r:-", "PopisBonVekZakmZast:S:r:-",
        "ETAZ_nactene:S:rw:s", "HS:I:rw:s",          "ETAZ_PP:D:rw:s",         "ETAZ_PS:D:rw:s",
        "ETAZ_PSMenit:B:rw:s", "OBMYTI:I:rw:s",      "OBN_DOBA:I:rw:s",        "POC_OBNOVY:I:rw:s",
        "VEK:I:rw:s",          "ZAKM:I:rw:s",        "M_Z_ZASOBY:I:rw:s",      "Rok_zjisteni_zasoby:I:rw:s",
        "MZD:I:r:-",           "HOSP_TV:S:rw:s",     "PRO_P:D:rw:s",           "PRO_PMenit:B:rw:s",
        "PRO_NAL:S:rw:s",      "PRO_POC:I:rw:s",     "TV_P:D:rw:s",            "TV_PMenit:B:rw:s",
        "TV_NAL:S:rw:s",       "TV_POC:I:rw:s",      "TO_P:D:rw:s",            "TO_PMenit:B:rw:s",
        "EKOL_HOD:S:rw:s",     "TVYB_P:D:rw:s",      "TVYB_NAL:S:rw:s",        "ZP_TEZ_ST:I:rw:s",
        "TER_TYP_ST:I:rw:s",   "NALEH_ST:I:rw:s",    "PlochaZalesneniMenit:B:rw:s", "ChybaHSDleRsl:S:rw:s",
        "Podil_TO_P:D:rw:s",   "ETAZ:S:rw:s",        "ETAZ_XML:S:rw:-",        "CeleOznaceni:S:r:-",
        "ZAKM_XML:I:rw:-",     "IEtaze:I:r:-",       "PROC_HS:I:r:-",          "ProcentoTODleObmObn:I:r:-",
        "M_TEZ_PROC:I:rw:s",   "ODVOZ_TEZ:S:rw:s",
        "MZDi:I:rw:s",         "ZAL_DRUH:S:rw:s",    "TO_NAL:S:rw:s",          "TO_DUVOD:S:rw:s",
        "TO_ZPUSOB:S:rw:s",    "TV_P_TAX:D:rw:-",    "TO_P_TAX:D:rw:-",        "DrevinaMN:O:r:-",
        "ZalesneniMN:O:r:-",   "SmazanyZalesneniMN:O:r:-",
        "Etaz_ZAS_CELK:I:r:-", "Etaz_ZAS_HA:I:r:-",  "Etaz_OBJ_SOUS:I:r:-",   "ZastoupeniDrevin:I:r:-",
        "EtazZAS_CELzeZASTaZAKM:I:r:-", "NejmensiTabulkovaZasoba:I:r:-", "RedukovanaPlochaEtDleZasoby:D:r:-",
        "RedukovanaPlochaT0:D:r:-", "PocitaneZakmeneniFlo:D:r:-", "PocitaneZakmeneniInt:I:r:-",
        "Etaz_TV:I:r:-",       "Etaz_TO:I:r:-",      "EtazN_ObjemHaTV:I:r:-", "DruhVykonu:I:r:-",
        "PRO_NALi:I:r:-",      "TV_NALi:I:r:-",      "ExistujeJedinaProTO_P:B:r:-", "ExistujeJedinaProTV_P:B:r:-",
        // names from the code lists
        "HS_nazev:S:r:-", "HOSP_TV_nazev:S:r:-", "M_Z_ZASOBY_nazev:S:r:-", "PRO_NAL_nazev:S:r:-",
        "TV_NAL_nazev:S:r:-", "TVYB_NAL_nazev:S:r:-", "TO_NAL_nazev:S:r:-", "TO_DUVOD_nazev:S:r:-",
        "TO_ZPUSOB_nazev:S:r:-", "ZAL_DRUH_nazev:S:r:-",
        // exchange forms
        "ZAL_P_xml:S:rw:-", "TV_P_XML:S:rw:-", "TO_P_XML:S:rw:-", "PRO_P_XML:S:rw:-", "ETAZ_PP_XML:S:rw:-",
        "ETAZ_PS_XML:S:rw:-", "TVYB_P_XML:S:r:-", "ZAL_DRUH_xml:S:rw:-"}},
      {"TDrevina",
       "TLesniPrvek",
       {"ZAST:I:rw:s",          "TLOUSTKA:I:rw:s",      "VYSKA:I:rw:s",           "POCET_KMENU:I:rw:s",
        "VYCETNI_ZAKLADNA:D:rw:s", "VYB_STR:S:rw:s",    "DR_PUVOD:S:rw:s",        "PROC_SOUS:I:rw:s",
        "DR_KVAL:S:rw:s",       "Vi:D:rw:s",            "METODA_ZJISTENI_PRIRUSTU:I:rw:s",
        "PLOCHA_DREVINY:D:rw:s", "POC_JEHL:I:rw:s",     "ZPZADZAS:S:rw:s",        "DR_STAV_ZPRAC:S:rw:s",
        "N_ProcentoTV:I:rw:s",  "ZpZadTV:S:rw:s",       "TV_STAV_ZPRAC:S:rw:s",   "ZpZadTO:S:rw:s",
        "TO_STAV_ZPRAC:S:rw:s", "DR_TVYB:I:rw:s",       "Volny:I:rw:s",           "ZDR_REP:S:rw:s",
        "HK:I:rw:s",            "JedinaProTO_P:B:rw:s", "JedinaProTV_P:B:rw:s",   "DR_ZKR:S:rw:s",
        "VYB_STRInt:I:rw:-",    "VYB_STR_XML:I:rw:-",   "OBJ_SOUS:I:rw:-",        "PoskozeniMN:O:r:-",
        "SmazanyPoskozeniMN:O:r:-", "Poskozeni:O:r:-",  "CeleOznaceni:S:r:-",     "OwnerEtaz:O:r:-",
        "BON_A:I:rw:s",         "BON_R:I:rw:s",         "GEN_KLAS:S:rw:s",        "IMISE:S:rw:s",
        // one stored name per field of the stocks; the further names are not streamed
        "ZAS_TAB_HA:I:rw:s",    "DR_ZAS_TAB:I:rw:-",    "DR_ZAS_HA:I:rw:s",       "DR_ZAS_HA_TAX:I:rw:-",
        "DR_ZAS_CEL:I:rw:s",    "DR_ZAS_CEL_TAX:I:rw:-", "POCET_KMENU_TAX:I:rw:-", "VYCETNI_ZAKLADNA_TAX:D:rw:-",
        "DR_ZAS_TABed:I:rw:-",  "DR_ZAS_HAed:I:rw:-",   "DR_ZAS_CELed:I:rw:-",    "POCET_KMENUed:I:rw:-",
        "VYCETNI_ZAKLADNAed:D:rw:-", "N_ObjemHaTV:I:rw:s", "DR_TV:I:rw:s",        "DR_TO:I:rw:s",
        "DR_CBP:I:rw:s",        "ZpZadZasT:E:rw:-",     "ZpZadTVT:E:rw:-",        "HMOT:D:r:-",
        "HMOT_vratTab:D:r:-",   "StihlKoef:D:r:-",      "VypoctenaTabulkovaZasoba:I:r:-",
        "VypoctenaDR_ZAS_HAzTabulek:I:r:-", "KontrolniDR_ZAS_HA:I:r:-", "VypoctenaDR_ZAS_CELzTabulek:I:r:-",
        "KontrolniDR_ZAS_CEL:I:r:-", "DR_ZAS_CELzeZASTaZAKM:I:r:-", "MamodrouBarvuVZasobach:B:r:-",
        "MamodrouBarvuVProbirkach:B:r:-", "POCET_KMENUVypocteny:I:r:-", "VYCETNI_ZAKLADNATabul:D:r:-",
        "KontrolniN_ObjemHaTV:I:r:-", "SpocteneN_ProcentoTV:I:r:-", "SpocteneN_ObjemHaTV:I:r:-",
        "SpocteneDR_TV:I:r:-",  "SpocteneDR_TO:I:r:-",  "PrumerTloustTV:I:r:-",
        "PrumerTloustTVzeSpoctenehoProcentaTV:I:r:-", "RedukovanaPlocha:D:r:-", "RedukovanaPlochaDrDleZasoby:D:r:-",
        "ZastoupenizRedukPl:I:r:-", "RedukovanaPlochaDrevT0:D:r:-", "BeznyPrirTab:I:r:-", "BeznyPrirSkut:I:r:-",
        "CPPTab:I:r:-",         "CPPSkut:I:r:-",        "PMPTab:I:r:-",           "PMPSkut:I:r:-",
        "DR_CPP:I:r:-",         "DR_PMP:I:r:-",
        "DR_KOD:I:r:-",         "Jehlicnaty:B:r:-",     "DR_ZKRvPoradku:B:r:-",
        "BON_RVyhl:I:rw:-",     "BON_AVypoctena:I:r:-", "VyskaAVekVPoradku:B:r:-", "BON_AvPoradku:B:r:-",
        // names from the code lists
        "DR_NAZ:S:r:-", "DR_ZKR_nazev:S:r:-", "Nazev_nemecky:S:r:-", "Zkratka_nebo_Nazev_nemecky:S:r:-",
        "DR_PUVOD_nazev:S:r:-", "IMISE_nazev:S:r:-", "GEN_KLAS_nazev:S:r:-", "Cislo_SLHP:I:r:-",
        // exchange forms
        "PLOCHA_DREVINY_XML:S:r:-", "HMOT_XML:S:r:-", "BON_A_XML:S:rw:-", "BON_R_XML:S:rw:-",
        "Poskozeni_Slovne_Prelamane:S:r:-", "Poskozeni_Ciselne_Prelamane:S:r:-"}},
      {"TZalesneni",
       "TLesniPrvek",
       {// afforestation
        "ZAL_DRjeMelioracni:B:r:-",
        "ZAL_DRUH:S:rw:s", "ZAL_P:D:rw:s", "ZAL_DR_P:I:rw:s", "ZpZadZal:I:rw:s", "ZAL_DR:S:rw:s",
        "CeleOznaceni:S:r:-", "Jehlicnaty:B:r:-", "Jehlicnaty_ZAL:B:r:-", "ZAL_DRvPoradku:B:r:-",
        // names from the code lists
        "ZAL_DR_zkratka_nebo_nazev_nemecky:S:r:-",
        // exchange forms
        "ZAL_P_st:S:rw:-"}},
      {"TPoskozeni",
       "TLesniPrvek",
       {// afforestation
        "POSKOZ_R10:I:rw:-",
        "POSKOZ_R:I:rw:s", "POSKOZ_ST:I:rw:s", "POSKOZ_D:I:rw:s", "CeleOznaceni:S:r:-",
        // names from the code lists
        "POSKOZ_D_nazev:S:r:-",
        // exchange forms
        "POSKOZ_D_xml:S:rw:-", "POSKOZ_R_xml:S:rw:-", "POSKOZ_Slovne:S:r:-", "POSKOZ_ciselne:S:r:-"}},
      {"TBezlesi",
       "TLesniPlosnyNeporostniPrvek",
       {// areas
        "BZL_KVAL_Vypocet:I:w:-",
        "BZL_P0:D:rw:s", "BZL_V:D:rw:s", "BZL_VYUZ:S:rw:s", "BZL_DRUH:S:rw:s", "MAJ_KOD_BZL:I:rw:s",
        "MAJ_DRUH_BZL:I:rw:s", "KVAL_P_BZL:I:rw:s", "POT_VLAST_BZL:I:rw:s", "KAT_PAR_KOD_BZL:I:rw:s",
        "SKUPPARC_BZL:S:rw:s", "INV_CIS_BZL:S:rw:s", "BZL:I:rw:s", "CeleOznaceni:S:r:-", "BZL_P:D:rw:s",
        "KU_KOD_BZL:I:rw:-", "LES_URAD_BZL:I:rw:-",
        // names from the code lists
        "LES_URAD_BZL_nazev:S:r:-", "NazevKatastru_BZL:S:r:-", "KU_NAZ_BZL:S:r:-", "MAJ_NAZ_BZL:S:r:-",
        "KVAL_P_BZL_nazev:S:r:-", "BZL_DRUH_nazev:S:r:-", "BZL_DRUHVPoradku:B:r:-",
        // exchange forms
        "BZL_V_XML:S:rw:-", "BZL_P_XML:S:rw:-", "BZL_P0_XML:S:rw:-", "BZL_P_st:S:rw:-", "BZL_V_st:S:rw:-"}},
      {"TJinyPozemek",
       "TLesniPlosnyNeporostniPrvek",
       {// areas
        "JP_KVAL_Vypocet:I:w:-",
        "JP_PUPFL:S:rw:s", "JP_P0:D:rw:s", "JP_V:D:rw:s", "JP_VYUZ:S:rw:s", "JP_DRUH:S:rw:s",
        "MAJ_KOD_JP:I:rw:s", "MAJ_DRUH_JP:I:rw:s", "KVAL_P_JP:I:rw:s", "DRUH_POZ:S:rw:s", "DRUH_POZ_JP:S:rw:s",
        "POT_VLAST_JP:I:rw:s", "KAT_PAR_KOD_JP:I:rw:s", "SKUPPARC_JP:S:rw:s", "INV_CIS_JP:S:rw:s",
        "JP:I:rw:s", "CeleOznaceni:S:r:-", "JP_P:D:rw:s", "LES_URAD_JP:I:rw:-", "KU_KOD_JP:I:rw:-",
        // names from the code lists
        "LES_URAD_JP_nazev:S:r:-", "NazevKatastru_JP:S:r:-", "KU_NAZ_JP:S:r:-", "MAJ_NAZ_JP:S:r:-",
        "KVAL_P_JP_nazev:S:r:-", "JP_DRUH_nazev:S:r:-", "DRUH_POZ_JP_nazev:S:r:-", "JP_DRUHVPoradku:B:r:-",
        // exchange forms
        "JP_V_XML:S:rw:-", "JP_P_XML:S:rw:-", "JP_P0_XML:S:rw:-", "JP_P_st:S:rw:-", "JP_V_st:S:rw:-"}},
      {"TOstatni",
       "TLesniPlosnyNeporostniPrvek",
       {// areas
        "OST_KVAL_Vypocet:I:w:-",
        "OST_P0:D:rw:s", "OST_V:D:rw:s", "OST_VYUZ:S:rw:s", "OP_DRUH:S:rw:s", "MAJ_KOD_OST:I:rw:s",
        "MAJ_DRUH_OST:I:rw:s", "KVAL_P_OST:I:rw:s", "DRUH_POZ:S:rw:s", "DRUH_POZ_OST:S:rw:s",
        "POT_VLAST_OST:I:rw:s", "SKUPPARC_OST:S:rw:s", "KAT_PAR_KOD_OST:I:rw:s", "INV_CIS_OST:S:rw:s",
        "OP_VYUZ:S:rw:s", "OP_V:D:rw:s", "OP_P0:D:rw:s", "OST:I:rw:s", "CeleOznaceni:S:r:-", "OP:I:rw:s",
        "OST_P:D:rw:s", "OP_P:D:rw:s", "LES_URAD_OST:I:rw:-", "KU_KOD_OST:I:rw:-", "OwnerPorost:O:r:-",
        // names from the code lists
        "MAJ_NAZ_OST:S:r:-",
        // exchange forms
        "OST_V_XML:S:rw:-", "OST_P_XML:S:rw:-", "OST_P0_XML:S:rw:-", "OP_V_XML:S:rw:-", "OP_P_XML:S:rw:-",
        "OP_P0_XML:S:rw:-", "OST_P_st:S:rw:-", "OST_V_st:S:rw:-"}},
      {"TKategorie1", "TLesniPrvek", {"KATEGORIE:S:rw:s", "KAT_SPEC:I:r:-", "CeleOznaceni:S:r:-"}},
      {"TZvlSt", "TLesniPrvek", {"Z_Porostu:B:rw:s", "ZVL_STATUT:S:rw:s", "CeleOznaceni:S:r:-",
        // names from the code lists
        "ZVL_STATUT_nazev:S:r:-"}},
      {"TOrg_Uroven", "TLesniPrvek", {"ORG_UROVEN:I:rw:s", "CeleOznaceni:S:r:-", "OwnerPorost:O:r:-"}},
      {"TKategorie1MN",
       "TLesniMnozina",
       {// afforestation
        "KATEGORIEint:I:r:-",
        "Kategorie1:O:r:-", "KategorieVcetnePrekryvu:S:r:-", "NovaKategorieVcetnePrekryvu:S:w:-"}},
      {"TZvlStMN",
       "TLesniMnozina",
       {"ZvlSt:O:r:-", "ZvlStVcetnePrekryvu:S:r:-", "NovaZvlStVcetnePrekryvu:S:w:-",
        "ZvlStVcetnePrekryvuBezMazani:S:w:-"}},
      {"TOrg_UrovenMN", "TLesniMnozina", {}},
      {"TOddeleniMN", "TLesniMnozina", {}},
      {"TDilecMN", "TLesniMnozina", {}},
      {"TPorostMN", "TLesniMnozina", {}},
      {"TPorostniSkupinaMN", "TLesniMnozina", {}},
      {"TEtazMN", "TLesniMnozina", {}},
      {"TDrevinaMN",
       "TLesniMnozina",
       {"TV_jehlicnata:I:r:-", "TO_jehlicnata:I:r:-", "TV_listnata:I:r:-", "TO_listnata:I:r:-"}},
      {"TZalesneniMN", "TLesniMnozina", {// afforestation
        "PlochaZalesneni:D:rw:-", "ProcentoZalesneni:I:r:-", "Pl_Jehlicnata:D:r:-", "Pl_Listnata:D:r:-",
        "Zalesneni:O:r:-"}},
      {"TPoskozeniMN", "TLesniMnozina", {}},
      {"TBezlesiMN", "TLesniMnozina", {}},
      {"TJinyPozemekMN", "TLesniMnozina", {}},
      {"TOstatniMN", "TLesniMnozina", {}},
      {"TRadekPole", "TElement", {"Klasifikator:S:rw:s", "ProPlocha:D:rw:s", "Soucet:I:rw:s"}},
      {"TFPole", "TOwnerEntity", {}},
  };
  // The reference stays valid for the rest of the run because the table is static; callers iterate
  // over it without copying.
  return v;
}

using forest_test::DescribeProperty;

// Takes each row of the table, finds the class in the registry, checks its parent and then
// compares the properties that the class adds to that parent. Both directions count: a published
// name missing from the table fails just like a listed name that is no longer published. The order
// of publication is not part of the check.
TEST(PlanTreeVocabularyTest, EveryClassPublishesExactlyItsList) {
  // Each test registers the classes itself, because gtest can run it alone through a filter and
  // the lookups below need a filled registry.
  RegisterForestClasses();
  for (const ClassVocabulary& c : vocabulary()) {
    // Adds the class name to each failure reported in this pass of the loop. The checks on the
    // parent and the property list do not print it themselves, so without the trace a failure
    // would not say which row it belongs to.
    SCOPED_TRACE(c.cls);
    // The lookup goes by text, so it also proves that the class can be found under the name in the
    // table, and not merely that the C++ type exists.
    const ClassInfo* cls = FindElementClass(c.cls);
    // ASSERT rather than EXPECT, since cls is dereferenced below. It leaves the whole test, so the
    // rows after an unregistered class are not checked in that run.
    ASSERT_NE(cls, nullptr) << "not registered";
    // The parent supplies both the name compared next and the count at which the class's own
    // properties begin, so a class without one cannot be examined further.
    ASSERT_NE(cls->parent(), nullptr);
    // A wrong parent is reported without stopping. The comparison below then still works from the
    // registered parent, so a class moved to another base can fail here and again in its property
    // list, as inherited names become own ones or the reverse.
    EXPECT_EQ(cls->parent()->name(), c.parent);
    // Holds for the common bases in the table too, such as TLesniPrvek and TLesniPlosnyPrvek, not
    // just for the classes at the ends of the hierarchy.
    EXPECT_TRUE(cls->canCreate());
    // The literals are copied into std::string so that sorting and comparing work on the text;
    // with const char* both would work on addresses. The copy is also needed because the table is
    // const and expected is sorted below.
    std::vector<std::string> own, expected(c.props.begin(), c.props.end());
    // A class's property indices start with the inherited ones, so its own begin at the parent's
    // count. If a parent had 20 properties and the class 23, the loop would describe indices 20,
    // 21 and 22. For a set such as TBezlesiMN both counts must be equal: the loop does not run,
    // and own stays empty like the listed {}.
    for (int i = cls->parent()->propertyCount(); i < cls->propertyCount(); ++i) {
      // One text carries all four facts, so a change in any of them shows up as a mismatch. If
      // BZL_P0 were no longer stored, its entry would change from "BZL_P0:D:rw:s" to
      // "BZL_P0:D:rw:-" and no longer match the table.
      own.push_back(DescribeProperty(*cls->property(i)));
    }
    // The registry gives the order of publication, while the table is grouped for reading.
    // TJinyPozemek, for instance, publishes DRUH_POZ before MAJ_KOD_JP, but its row lists them the
    // other way round. Sorting removes that difference.
    std::sort(own.begin(), own.end());
    // Both sides need the same ordering before they are compared element by element. Sorting keeps
    // duplicates, so a name published twice within one class does not match a row that has it
    // once.
    std::sort(expected.begin(), expected.end());
    // Comparing whole vectors covers count and content together. EXPECT lets the loop go on, so
    // one run can report differences in several classes.
    EXPECT_EQ(own, expected);
  }
}

// Creates each set through the registry and asks it for the class of its elements and the prefix
// of their names. The prefix matters beyond this test: it is the first part of an element's name,
// such as "KTG 21a" for a category, "ZVLST A" for a status and "ORGU 5" for an organisation level.
TEST(PlanTreeVocabularyTest, SetsCarryTheirElementClassAndPrefix) {
  // Repeated here for the same reason as in the test above: neither test may rely on the other
  // having run first.
  RegisterForestClasses();
  struct Case {
    // The registered name of the set, used for the lookup and also printed with each failure.
    const char* set;
    // The class the set reports for its elements. The typed accessors of the sets, such as
    // Bezlesi(), cast the current element to this type, so the two have to agree.
    const char* element;
    // Written without the space that separates it from the key in a full name: "ORGU" and "5" make
    // "ORGU 5".
    const char* prefix;
  };
  // The prefixes are written out because they follow no rule from the class name: TPorostniSkupina
  // has "SKUP" and TJinyPozemek has "JINE". They need not match the column names either, where
  // TJinyPozemek uses JP. The list is separate from vocabulary(), so a new set needs a row in both
  // places.
  const Case cases[] = {
      {"TOddeleniMN", "TOddeleni", "ODD"},   {"TDilecMN", "TDilec", "DIL"},
      {"TPorostMN", "TPorost", "POR"},       {"TPorostniSkupinaMN", "TPorostniSkupina", "SKUP"},
      {"TEtazMN", "TEtaz", "ETAZ"},          {"TDrevinaMN", "TDrevina", "DREV"},
      {"TZalesneniMN", "TZalesneni", "ZAL"}, {"TPoskozeniMN", "TPoskozeni", "POSK"},
      {"TBezlesiMN", "TBezlesi", "BZL"},     {"TJinyPozemekMN", "TJinyPozemek", "JINE"},
      {"TOstatniMN", "TOstatni", "OST"},     {"TKategorie1MN", "TKategorie1", "KTG"},
      {"TZvlStMN", "TZvlSt", "ZVLST"},       {"TOrg_UrovenMN", "TOrg_Uroven", "ORGU"},
  };
  // There is no SCOPED_TRACE in this loop; instead each check appends c.set to its own message.
  for (const Case& c : cases) {
    // The test owns the object that create() returns. unique_ptr deletes it at the end of each
    // pass, also when an ASSERT leaves the test early. The cast to TLesniMnozina is needed because
    // ElementClass and PredponaName are called on the set type.
    std::unique_ptr<TLesniMnozina> s(As<TLesniMnozina>(FindElementClass(c.set)->create()));
    // Stops before the two calls below would use a null pointer.
    ASSERT_NE(s, nullptr) << c.set;
    // The set has just been created and nothing has been added to it, so the answer has to come
    // from the set itself and not from an element it holds.
    EXPECT_EQ(s->ElementClass().name(), c.element) << c.set;
    // A changed prefix would alter the names of newly added elements, and with them the name
    // checks in the category tests, so it should be changed on purpose and in both places.
    EXPECT_EQ(s->PredponaName(), c.prefix) << c.set;
  }
}

}  // namespace
}  // namespace lhp
