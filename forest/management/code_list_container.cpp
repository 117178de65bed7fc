// The code-list container with its simple code lists, the decision-type table reader and the cadastral ORP lookup.

#include "forest/management/code_list_container.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "base/number_format.h"
#include "base/string_helpers.h"
#include "engine/session.h"
#include "engine/table.h"
#include "forest/base/forest_messages.h"
#include "forest/base/plan_data_sources.h"
#include "framework/core/class_registry.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

// ---- the simple code lists ---------------------------------------------------------

LHP_DEFINE_CLASS(TKodPopis, [](ClassBuilder<TKodPopis>& b) {
  b.field("Kod", &TKodPopis::Kod);
  b.field("Popis", &TKodPopis::Popis);
})
LHP_DEFINE_CLASS_NOPROPS(TKodPopisMN)

LHP_DEFINE_CLASS(TOrgUr, [](ClassBuilder<TOrgUr>& b) { b.readOnly("LHC_KOD", &TOrgUr::LHC_KOD).neverStored(); })
LHP_DEFINE_CLASS_NOPROPS(TOrgUrMN)

LHP_DEFINE_CLASS(TOLH, [](ClassBuilder<TOLH>& b) {
  // The plan code is computed from the owning elements, so it can be read by name but is neither
  // set nor stored with the forester.
  b.readOnly("LHC_KOD", &TOLH::LHC_KOD).neverStored();
  b.field("KOD", &TOLH::KOD);
  b.field("JMENO", &TOLH::JMENO);
  b.field("OKR_URAD", &TOLH::OKR_URAD);
  b.field("CIS_LIC", &TOLH::CIS_LIC);
})
LHP_DEFINE_CLASS_NOPROPS(TOLHMN)

LHP_DEFINE_CLASS(TTypRozhodnuti, [](ClassBuilder<TTypRozhodnuti>& b) {
  b.field("Typ_Dokum", &TTypRozhodnuti::Typ_Dokum);
  b.field("Kod", &TTypRozhodnuti::Kod);
  b.field("Popis", &TTypRozhodnuti::Popis);
  // Derived from Typ_Dokum and Kod on each read, so storing it could only let it drift from them.
  b.readOnly("JedinecnyTyp", &TTypRozhodnuti::JedinecnyTyp).neverStored();
})
LHP_DEFINE_CLASS_NOPROPS(TTypRozhodnutiMN)

std::string TTypRozhodnuti::JedinecnyTyp() const { return RemoveSpaces(Typ_Dokum + Kod); }

LHP_DEFINE_CLASS(TVybText, [](ClassBuilder<TVybText>& b) { b.field("VybTxt", &TVybText::VybTxt); })
LHP_DEFINE_CLASS_NOPROPS(TVybTextMN)

LHP_DEFINE_CLASS_NOPROPS(TPoznNmdDto)

TPoznNmdDto::TPoznNmdDto() {
  // The lists have no names of their own here, so they can be told apart only by position.
  for (int i = 0; i < 3; ++i) SetNextElement(new TVybTextMN());
}

// ---- the container -------------------------------------------------------------------

LHP_DEFINE_CLASS_NOPROPS(TCiselGremo)

namespace {

// Creates a set, adds it as the last child and points the member at it. The child list holds the
// set; the weak member merely follows it and reads nil once it is freed.
template <class T>
T* addSet(TCiselGremo& g, WeakRef<T>& member, const char* name = nullptr) {
  T* s = new T();
  // Without a name the set keeps its default one, the class name.
  if (name) s->SetName(name);
  g.SetNextElement(s);
  member = s;
  return s;
}

}  // namespace

// The order of these calls fixes the child indexes, for example 5 for the management sets and 13
// for the decision types. A new set belongs at the end unless every user of an index is adjusted.
TCiselGremo::TCiselGremo() {
  addSet(*this, hospSoubRsl_);
  addSet(*this, lesTypRsl_);
  addSet(*this, drKtgRsl_);
  addSet(*this, specPodHSRsl_);
  addSet(*this, probirkaRsl_);
  addSet(*this, cisHs_);
  addSet(*this, mzdHospSoub_);
  // The three levels share one class and would otherwise carry the same name.
  addSet(*this, orgUr1_, "OrgUr1MN");
  addSet(*this, orgUr2_, "OrgUr2MN");
  addSet(*this, orgUr3_, "OrgUr3MN");
  addSet(*this, olh_);
  addSet(*this, katastry_, "katastryMN");
  addSet(*this, majetky_);
  addSet(*this, typRozhodnuti_);
}

// Walks the table once, making one element per new key. krok records the last step reached and
// appears in the message, so its numbers must keep matching the places they mark.
void TCiselGremo::NactiTypyRozhodnuti(const std::string& fileName, engine::Session* session) {
  std::string krok = "1";
  std::string pkod;  // the code an element held before its Kod was copied
  std::unique_ptr<engine::Session> own;
  // Declared before the table so that it is destroyed after it; the table must not outlive the
  // session it was opened in.
  if (!session) {
    own = std::make_unique<engine::Session>();
    session = own.get();
  }
  engine::Table t(session);
  t.setTableName(fileName);
  t.setReadOnly(true);
  t.setExclusive(false);
  try {
    t.open();
    krok = "2";
    // Nil when the set has been removed from the container; the table is then walked without
    // storing anything.
    TTypRozhodnutiMN* set = TypRozhodnutiMN();
    for (t.first(); !t.eof();) {
      krok = "3";
      // Both key columns are read without a check, so a table lacking either one fails here at
      // step 3, before an element is created.
      const std::string typ = t.asString("Typ_Dokum");
      const std::string kod = t.asString("Kod");
      TTypRozhodnuti* row = nullptr;
      if (set) {
        // An existing key leaves no current element: the first row of a key wins.
        set->SetNovyPrvek(typ + "-" + kod);
        row = As<TTypRozhodnuti>(set->AktualniPrvek());
      }
      if (row) {
        krok = "4";
        pkod = row->Kod;
        krok = "5";
        if (t.hasField("Typ_Dokum")) {
          krok = "6";
          row->Typ_Dokum = typ;
          krok = "7";
        }
        if (t.hasField("Kod")) {
          krok = "8";
          row->Kod = kod;
          krok = "9";
        }
        // The description is optional: without the column the row is still kept, with an empty
        // Popis.
        if (t.hasField("Popis")) {
          krok = "10";
          row->Popis = t.asString("Popis");
          krok = "11";
        }
        krok = "12";
        krok = "13";
      }
      krok = "14";
      // The loop header has no step of its own, so every path through the body must reach this
      // call or the walk never ends.
      t.next();
      krok = "15";
    }
  } catch (const std::exception&) {
    ShowMessage("Problémy v tabulce \"" + fileName + "\". Volejte horkou linku. Pkod=" + pkod + " Krok=" + krok);
  }
  // Runs after success and failure alike, with its own handler so that an error on closing does
  // not leave the method.
  try {
    t.close();
  } catch (const std::exception&) {  // a table that failed to open has nothing to close
  }
}

// Searches in list order, so the first set with the number decides. A missing list and a missing
// number give the same text, which callers must tell apart from a real intervention code.
std::string TCiselGremo::ZasahDleHS(std::int32_t cisloHS, std::int32_t vek) const {
  if (const TCisHsMN* list = CisHsMN()) {
    for (int i = 0; i < list->Count(); ++i) {
      if (auto* hs = As<TCisHs>(list->GetElement(i)); hs && hs->CISLO_HS == cisloHS) return KodZasahuDleVeku(*hs, vek);
    }
  }
  return "neni soubor";
}

// Compares the exact text: another spelling of the same path, even in letter case, counts as a
// different file.
bool TCiselGremo::RotatedBackupsOf(const std::string& file) const {
  return std::find(rotated_.begin(), rotated_.end(), file) != rotated_.end();
}

void TCiselGremo::NoteRotatedBackupsOf(const std::string& file) {
  if (!RotatedBackupsOf(file)) rotated_.push_back(file);
}

std::string TypyRozhodnutiFileName() { return (ProgramDirectory() / "ciselnik" / "CisDokum.DB").string(); }

// Nil also when the element reached is not a TCiselGremo.
TCiselGremo* CiselGremoOf(const TObecnyLesniPrvek* e) { return e ? As<TCiselGremo>(e->ciselGremoOwnEnt()) : nullptr; }

// ---- cadastral areas -----------------------------------------------------------------

std::optional<std::int32_t> OrpZKatastru(std::int32_t kodKu6, CadastralTables& tables) {
  // Each move sets the current row that the following field read uses, so the order matters.
  // Example: area 100010 has KODOB 3701, whose first municipality has CISORP 2, giving 200002.
  if (!tables.MoveAreaToKey(kodKu6)) return std::nullopt;
  const std::string kodOb = TrimBlanks(tables.AreaField("KODOB"));
  if (kodOb.empty() || !tables.MoveMunicipalityToKey(kodOb)) return std::nullopt;
  std::int32_t orp = 0;
  // A blank or non-numeric CISORP ends here, so the bare offset 200000 is not returned for it.
  if (!TryStrToInt(TrimBlanks(tables.MunicipalityField("CISORP")), orp)) return std::nullopt;
  return orp + kOrpOffset;
}

std::int32_t LES_URADDleKatastru(std::int32_t lesUrad, std::int32_t kuKod, CadastralTables* tables) {
  // Values outside the ranges pass through without lookup or report. An already replaced office
  // such as 200002 is above 199999, so a second pass leaves it alone.
  if (!tables || lesUrad < 100000 || lesUrad > 199999 || kuKod < 100000 || kuKod > 999999) return lesUrad;
  if (std::optional<std::int32_t> orp = OrpZKatastru(kuKod, *tables)) return *orp;
  // The area number makes the text differ for each area, which is what lets a once-per-text sink
  // still show every unknown area.
  ReportForestMessage("Katastrální území " + std::to_string(kuKod) +
                      " nemá v číselníku katastrů a obcí obec s rozšířenou působností, LES_URAD " +
                      std::to_string(lesUrad) + " zůstává.");
  return lesUrad;
}

// ---- registration --------------------------------------------------------------------

void RegisterCodeListContainerClasses() {
  // The classes receive consecutive ids in this order, so inserting or moving an entry shifts the
  // ids of those after it.
  for (const ClassInfo* c : {
           &Tmajetky::staticClass(),          &TmajetkyMN::staticClass(),
           &TMajPoPorostech::staticClass(),   &TMajPoPorostechMN::staticClass(),
           &TTransforDleMajiteleMN::staticClass(), &TTransforDleMajitele::staticClass(),
           &THospSoubRslMN::staticClass(),    &THospSoubRsl::staticClass(),
           &TLesTypRslMN::staticClass(),      &TLesTypRsl::staticClass(),
           &TDrKtgRslMN::staticClass(),       &TDrKtgRsl::staticClass(),
           &TSpecPodHSRslMN::staticClass(),   &TSpecPodHSRsl::staticClass(),
           &TProbirkaRslMN::staticClass(),    &TProbirkaRsl::staticClass(),
           &TCisHsMN::staticClass(),          &TCisHs::staticClass(),
           &TVybTextMN::staticClass(),        &TVybText::staticClass(),
           &TPoznNmdDto::staticClass(),       &TOLH::staticClass(),
           &TOLHMN::staticClass(),
       }) {
    RegisterElementClass(*c);
  }
}

}  // namespace lhp
