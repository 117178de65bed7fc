// Management records with the bark-beetle balance, decisions and map-block links.

#include "forest/management/management_records.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "base/string_helpers.h"
#include "forest/code_lists/code_list.h"
#include "forest/management/code_list_container.h"
#include "forest/base/forest_messages.h"
#include "forest/base/forest_rounding.h"
#include "framework/core/class_registry.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

namespace {

// Derives keys, labels and a yearly bark-beetle balance from activity rows, and keys and type
// names from decision rows. Keys and labels are worked out when they are read, labels through the
// owning set or the container above the row, so they are published read-only and never stored. The
// balance is different: the records set caches it for one year, and changed rows show up in it
// after PrepocitejKurovce runs or another year is asked for.
std::string padded(std::int32_t v, int width, char fill) { return PadLeft(std::to_string(v), width, fill); }

// The balance sums rounded quantities of any number of rows: kept in 64 bits
// and stored clamped, so that no sum wraps.
std::int32_t clamped(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Vykon 111 with PodVykon 5: wood processed (a decrease); Vykon 700: bark-beetle wood found.
bool jeUbytek(const TRadekLHEvidence& r) { return r.Vykon == 111 && r.PodVykon == 5; }
bool jePrirustek(const TRadekLHEvidence& r) { return r.Vykon == 700; }

}  // namespace

// ---- management records ------------------------------------------------------------

LHP_DEFINE_CLASS(TRadekLHEvidence, [](ClassBuilder<TRadekLHEvidence>& b) {
  using R = TRadekLHEvidence;
  b.field("ODD", &R::ODD);
  b.field("DIL", &R::DIL);
  b.field("POR", &R::POR);
  b.field("PSK", &R::PSK);
  b.prop("ETAZ", &R::ETAZ, &R::SetETAZ);
  b.field("MAJ_KOD", &R::MAJ_KOD);
  b.field("MAJ_DRUH", &R::MAJ_DRUH);
  b.field("CisloDokladu", &R::CisloDokladu);
  b.field("DruhUkonu", &R::DruhUkonu);
  b.field("DruhPohybu", &R::DruhPohybu);
  b.field("Vykon", &R::Vykon);
  b.field("PodVykon", &R::PodVykon);
  b.field("Rok", &R::Rok);
  b.field("Mesic", &R::Mesic);
  b.field("Den", &R::Den);
  b.field("Drevina", &R::Drevina);
  b.field("JeMZD", &R::JeMZD);
  b.field("Plocha", &R::Plocha);
  b.field("Mnozstvi", &R::Mnozstvi);
  b.field("Poznamka", &R::Poznamka);
  b.field("PrirustekHoliny", &R::PrirustekHoliny);
  b.readOnly("OddDilPorPskEt", &R::OddDilPorPskEt).neverStored();
  b.readOnly("OddDilPorPskEtMinus", &R::OddDilPorPskEtMinus).neverStored();
  b.readOnly("VykPodvykDat", &R::VykPodvykDat).neverStored();
  b.readOnly("RokMesicVykon", &R::RokMesicVykon).neverStored();
  b.readOnly("Kod", &R::Kod).neverStored();
  b.readOnly("NazevCinnosti", &R::NazevCinnosti).neverStored();
  b.readOnly("Srafa", &R::Srafa).neverStored();
})

std::string TRadekLHEvidence::ETAZ() const {
  if (!etaz_.empty()) return etaz_;
  // Without a slash find returns npos and substr takes the whole text; a PSK that begins with a
  // slash gives an empty layer.
  return PSK.substr(0, PSK.find('/'));
}

std::string TRadekLHEvidence::OddDilPorPskEt() const { return padded(ODD, 4, ' ') + DIL + POR + PSK + ETAZ(); }

std::string TRadekLHEvidence::OddDilPorPskEtMinus() const {
  return padded(ODD, 4, '-') + DIL + POR + PSK + ETAZ();
}

// Compared as text, these keys order like the numbers while the values are not negative and fit
// their widths. Activity 111/5 on 16 March 2005 gives 0111, 005, 02005, 003 and 016, joined.
std::string TRadekLHEvidence::VykPodvykDat() const {
  return padded(Vykon, 4, '0') + padded(PodVykon, 3, '0') + padded(Rok, 5, '0') + padded(Mesic, 3, '0') +
         padded(Den, 3, '0');
}

std::string TRadekLHEvidence::RokMesicVykon() const {
  return padded(Rok, 5, '0') + padded(Mesic, 3, '0') + padded(Vykon, 4, '0');
}

std::int32_t TRadekLHEvidence::Kod() const {
  // Multiplied in 64 bits, because a 32-bit product would overflow once Vykon passes 2,147,483.
  return static_cast<std::int32_t>(static_cast<std::int64_t>(Vykon) * 1000 + PodVykon);
}

std::string TRadekLHEvidence::NazevCinnosti() const { return cinnost("POPIS"); }
std::string TRadekLHEvidence::Srafa() const { return cinnost("SRAFA"); }

std::string TRadekLHEvidence::cinnost(const char* column) const {
  auto* set = As<TRadekLHEvidenceMN>(OwnerTridy(TRadekLHEvidenceMN::staticClass()));
  if (!set) return "";
  const std::string code = std::to_string(Kod());
  // A grid or a condition reads this: a list that cannot be opened counts as missing.
  try {
    return tciselnik::KodNaText(set->CiselVykonPodVykon(), "Kod", code, false, column);
  } catch (const std::exception&) {
    return "*" + code;
  }
}

LHP_DEFINE_CLASS(TRadekLHEvidenceMN, [](ClassBuilder<TRadekLHEvidenceMN>& b) {
  b.field("Druhtrideni", &TRadekLHEvidenceMN::Druhtrideni);
})

TRadekLHEvidenceMN::TRadekLHEvidenceMN() { InitForestSet<TRadekLHEvidence>(*this, "R_LHEVID"); }

// Defined here, where TMesicKurovceMN is a complete type: the unique_ptr member needs that to
// delete the balance.
TRadekLHEvidenceMN::~TRadekLHEvidenceMN() = default;

// A new balance holds year 0, so asking for year 0 first returns the zeros without looking at the
// rows. Later years refill the same object, so a pointer from an earlier call stays valid but
// shows the new year.
TMesicKurovceMN* TRadekLHEvidenceMN::BilanceKurovce(std::int32_t rok) {
  if (!kurovce_) kurovce_ = std::make_unique<TMesicKurovceMN>();
  if (kurovce_->Rok() != rok) PrepocitejKurovce(rok);
  return kurovce_.get();
}

// Rows are first sorted into an opening state and sums per month, then the elements are written in
// month order with a running state. All 13 are overwritten, so nothing of the year held before
// remains.
void TRadekLHEvidenceMN::PrepocitejKurovce(std::int32_t rok) {
  if (!kurovce_) kurovce_ = std::make_unique<TMesicKurovceMN>();
  TMesicKurovceMN& b = *kurovce_;
  b.SetRok(rok);
  std::int64_t stav0 = 0;
  std::int64_t ubytek[TMesicKurovceMN::kPocetMesicu] = {};
  std::int64_t prirustek[TMesicKurovceMN::kPocetMesicu] = {};
  for (int i = 0; i < Count(); ++i) {
    auto* r = As<TRadekLHEvidence>(GetElement(i));
    if (!r || r->Rok > rok) continue;
    const bool dolu = jeUbytek(*r), nahoru = jePrirustek(*r);
    if (!dolu && !nahoru) continue;
    // Rounded row by row before adding: two rows of 2.5 give 4, not 5.
    const std::int64_t m3 = RoundHalfEvenInt(r->Mnozstvi);
    if (r->Rok < rok) {
      // Earlier years end up in one signed number whatever their month, so an odd month there is
      // neither shifted nor reported.
      stav0 += nahoru ? m3 : -m3;
      continue;
    }
    // A record from the second half of a month counts in the next one.
    int mesic = r->Mesic;
    // Day 15 stays and day 16 moves on. The bounds keep December from leaving the year and month
    // -1 from turning into a valid 0; month 0 moves to January.
    if (r->Den > 15 && mesic >= 0 && mesic < 12) ++mesic;
    // Guards the array index below. Rows of other activities were dropped earlier, so their months
    // cause no message.
    if (mesic < 0 || mesic >= TMesicKurovceMN::kPocetMesicu) {
      ReportForestMessage("Záznam evidence " + TrimBlanks(r->OddDilPorPskEt()) + " (výkon " +
                          std::to_string(r->Vykon) + "/" + std::to_string(r->PodVykon) + ", datum " +
                          std::to_string(r->Den) + "." + std::to_string(r->Mesic) + "." +
                          std::to_string(r->Rok) + ") má měsíc mimo 0 až 12; do bilance kůrovce se nepočítá.");
      continue;
    }
    (dolu ? ubytek : prirustek)[mesic] += m3;
  }
  std::int64_t stav = stav0;
  for (int m = 0; m < TMesicKurovceMN::kPocetMesicu; ++m) {
    TMesicKurovce* e = b.Mesic(m);
    e->Ubytek = clamped(ubytek[m]);
    e->Prirustek = clamped(prirustek[m]);
    // Month 0 shows its own sums but does not enter the state. Opening at 5, with 10 found in
    // January and 4 processed in March, the states run 5, 15, 15, 11.
    if (m > 0) stav += prirustek[m] - ubytek[m];
    // The clamp applies to the stored copy; the running sum keeps its full value, so later months
    // are computed from the true total.
    e->KonecnyStav = clamped(stav);
  }
}

LHP_DEFINE_CLASS(TMesicKurovce, [](ClassBuilder<TMesicKurovce>& b) {
  b.field("Ubytek", &TMesicKurovce::Ubytek);
  b.field("Prirustek", &TMesicKurovce::Prirustek);
  b.field("KonecnyStav", &TMesicKurovce::KonecnyStav);
})

LHP_DEFINE_CLASS_NOPROPS(TMesicKurovceMN)

TMesicKurovceMN::TMesicKurovceMN() {
  InitForestSet<TMesicKurovce>(*this, "Kurovec");
  // Created in month order, so that an element's position, which Mesic uses, equals the number in
  // its name.
  for (int i = 0; i < kPocetMesicu; ++i) SetNovyPrvekVzdy(std::to_string(i));
  // Adding an element makes it current; without this a new balance would start with month 12
  // selected.
  SetAktualniPrvek(nullptr);
}

TMesicKurovce* TMesicKurovceMN::Mesic(int index) const { return As<TMesicKurovce>(GetElement(index)); }

// ---- decisions ----------------------------------------------------------------------

LHP_DEFINE_CLASS(TRadekRozhodnuti, [](ClassBuilder<TRadekRozhodnuti>& b) {
  using R = TRadekRozhodnuti;
  b.field("ODD", &R::ODD);
  b.field("DIL", &R::DIL);
  b.field("POR", &R::POR);
  b.field("PSK", &R::PSK);
  b.field("MAJ_KOD", &R::MAJ_KOD);
  b.field("MAJ_DRUH", &R::MAJ_DRUH);
  b.field("CisJedn", &R::CisJedn);
  b.prop("DruhRozh", &R::DruhRozh, &R::SetDruhRozh);
  b.field("TypRozh", &R::TypRozh);
  b.readOnly("TypRozh_nazev", &R::TypRozh_nazev).neverStored();
  b.field("Vec", &R::Vec);
  b.field("Zadatel", &R::Zadatel);
  b.field("Datum_Podani", &R::Datum_Podani);
  b.field("Datum_vydani", &R::Datum_vydani);
  b.field("Datum_Doruceni", &R::Datum_Doruceni);
  b.field("Datum_Odvolani", &R::Datum_Odvolani);
  b.field("Datum_Vyrizeni_Odvolani", &R::Datum_Vyrizeni_Odvolani);
  b.field("Datum_Pravni_moc", &R::Datum_Pravni_moc);
  b.field("Platnost_OD", &R::Platnost_OD);
  b.field("Platnost_DO", &R::Platnost_DO);
  b.field("Poznamka", &R::Poznamka);
  b.readOnly("OddDilPorPsk", &R::OddDilPorPsk).neverStored();
  b.readOnly("OddDilPorPskMinus", &R::OddDilPorPskMinus).neverStored();
  b.readOnly("JedinecnyTyp", &R::JedinecnyTyp).neverStored();
})

std::string TRadekRozhodnuti::TypRozh_nazev() const {
  TCiselGremo* gremo = CiselGremoOf(this);
  if (!gremo) return "nil";
  TTypRozhodnutiMN* typy = gremo->TypRozhodnutiMN();
  if (!typy) return "*0";
  // Kind and number are matched together, so type 3 of one kind does not stand in for type 3 of
  // another.
  return typy->HodnotaPodleHodnoty("JedinecnyTyp", JedinecnyTyp(), "Popis");
}

std::string TRadekRozhodnuti::OddDilPorPsk() const { return padded(ODD, 4, ' ') + DIL + POR + PSK; }
std::string TRadekRozhodnuti::OddDilPorPskMinus() const { return padded(ODD, 4, '-') + DIL + POR + PSK; }
std::string TRadekRozhodnuti::JedinecnyTyp() const { return RemoveSpaces(DruhRozh() + std::to_string(TypRozh)); }

LHP_DEFINE_CLASS_NOPROPS(TRadekRozhodnutiMN)

// ---- map blocks ---------------------------------------------------------------------

LHP_DEFINE_CLASS(TOddDilPorSkABlokMapy, [](ClassBuilder<TOddDilPorSkABlokMapy>& b) {
  using R = TOddDilPorSkABlokMapy;
  b.field("SOdd", &R::SOdd);
  b.field("SDil", &R::SDil);
  b.field("SPor", &R::SPor);
  b.field("SPsk", &R::SPsk);
  b.field("SDirHarvu", &R::SDirHarvu);
  b.field("SDirGremu", &R::SDirGremu);
})

LHP_DEFINE_CLASS_NOPROPS(TOddDilPorSkABlokMapyMN)

void RegisterRecordClasses() {
  // Class IDs follow this order one after another, so moving or inserting a line changes the IDs
  // of those behind it.
  RegisterElementClass(TRadekLHEvidence::staticClass());
  RegisterElementClass(TRadekLHEvidenceMN::staticClass());
  RegisterElementClass(TRadekRozhodnuti::staticClass());
  RegisterElementClass(TRadekRozhodnutiMN::staticClass());
  RegisterElementClass(TOddDilPorSkABlokMapy::staticClass());
  RegisterElementClass(TOddDilPorSkABlokMapyMN::staticClass());
}

}  // namespace lhp
