// The 1998 loader below a stand group: layers with their interventions, afforestation, species with their fellings, damage.
#include "sources/loader98_rows.h"

#include <charconv>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/table.h"
#include "engine/value_util.h"
#include "forest/growth/code_list_tables.h"
#include "forest/tree/plan_tree.h"
#include "framework/core/ui_services.h"
#include "framework/tools/general_helpers.h"
#include "sources/ovr98.h"

namespace lhp::sources::loader98 {

using engine::Table;

namespace {

bool maRadky(Table& view) { return view.active() && !view.isEmpty(); }

// ---- the layer -----------------------------------------------------------------------

// One intervention view's values of the layer: from its first row, or the
// empty values when the view is closed or has no rows.
void zasah(RowValues& v, Table& view, const SloupceNavrhu& c) {
  if (maRadky(view)) {
    view.first();
    c.mapaVrstvy.prenes(v, view);
  } else {
    c.mapaVrstvy.prazdne(v);
  }
}

void nactiEtaz(Walk& w, TEtaz& e, const std::string& etaz) {
  Table& t = w.form.TB_ETAZ;
  const SloupcePodSkupinou& s = w.sloupce();
  const SloupceEtaze& c = s.etaz;
  const Radek r(t);
  RowValues v;
  v.identity(r, c.id, c.vazba, etaz).text("ETAZ", etaz);
  c.mapa.prenes(v, r);
  zasah(v, w.form.TB_Pror, s.pror);
  zasah(v, w.form.TB_NAVRH, s.tv);
  zasah(v, w.form.TB_TEZOB, s.to);
  v.applyTo(e);
}

// ---- afforestation -------------------------------------------------------------------

void nactiZalesneni(Walk& w, TEtaz& e) {
  Table& t = w.form.TB_ZAL;
  if (!t.active()) return;
  TZalesneniMN* set = e.ZalesneniMN();
  const SloupceZalesneni& c = w.sloupce().zal;
  for (t.first(); !t.eof(); t.next()) {
    const std::string druh = Text(t, c.zkratka);
    set->SetNovyPrvek(druh);
    TZalesneni* z = set->Zalesneni();
    if (!z) {
      ShowMessage(Oznaceni(e) + druh + " vyskytuje se duplicitní drevina k zalesnění. " + VazbaId(t));
      continue;
    }
    const std::string name = z->Name();
    try {
      RowValues v;
      c.mapa.prenes(v, t);
      v.applyTo(*z);
      PodrzJmeno(*z, name);
    } catch (const std::exception&) {
      z->SetZAL_DR(druh);
      ShowMessage("Chyba při načítání zalesnění : " + Oznaceni(*z));
      Zahod(*set, z);
    }
  }
}

// ---- fellings of a species row ----------------------------------------------------------

// The rows of one intervention view of the layer, read on the first species
// row that asks: every species row of the layer then finds its felling row
// without walking the view from its first row again. The view is put on the
// row found, as the form's own search (ExistujeNavrhTV/TO) and the view's
// finder leave it.
class RadkyTezby {
 public:
  // The view's rows of the layer do not change while its species are read.
  // Every layer reads its views' rows anew, into the room of the layers' before.
  RadkyTezby(Table& view, const SloupceNavrhu& c) : view_(view), c_(c), maRadky_(loader98::maRadky(view)) {
    takeSpareRoom(rows_);
  }
  ~RadkyTezby() {
    rows_.clear();
    keepSpareRoom(rows_, 4);
  }
  RadkyTezby(const RadkyTezby&) = delete;
  RadkyTezby& operator=(const RadkyTezby&) = delete;

  bool maRadky() const { return maRadky_; }

  // The first row of the species (blanks ignored) with the kind.
  bool naPrvni(std::string_view drZkr, std::string_view kind) {
    nacti();
    if (!maDruh_) Text(view_, c_.druh);  // says what the form's search says
    if (kind != kind_) {
      kind_ = std::string(kind);
      kindNo_ = cisloTextu(kind);
    }
    const std::string species = TrimBlanks(drZkr);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].zkratkaBezMezer == species && jeDruh(rows_[i])) return na(i);
    }
    return false;
  }

  // The k-th row (from 1) whose abbreviation equals drZkr in Czech capitals.
  bool naKtem(const std::string& drZkr, int k) {
    if (c_.zkratka.no < 0) return false;  // the finder finds nothing then
    nacti();
    const std::string wanted = UpperCaseCz(drZkr);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (UpperCaseCz(rows_[i].zkratka) == wanted && --k == 0) return na(i);
    }
    return false;
  }

 private:
  // A row's kind as its text with blanks trimmed, or, for a kind stored as
  // a number, that number (whose text it would be).
  struct Radek {
    std::string zkratka, zkratkaBezMezer, druh;
    std::optional<std::int64_t> druhCislo;
  };

  // The number whose text (as a number's text is written) is t.
  static std::optional<std::int64_t> cisloTextu(std::string_view t) {
    std::int64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size() || std::to_string(n) != t) return std::nullopt;
    return n;
  }

  bool jeDruh(const Radek& r) const { return r.druhCislo ? kindNo_ == r.druhCislo : r.druh == kind_; }

  void nacti() {
    if (read_) return;
    maDruh_ = c_.druh.no >= 0;
    const bool cisla = c_.druh.type != engine::FieldType::Time && c_.druh.type != engine::FieldType::Timestamp;
    for (view_.first(); !view_.eof(); view_.next()) {
      std::string zkratka = Text(view_, c_.zkratka);
      std::string bezMezer = TrimBlanks(zkratka);
      Radek r{std::move(zkratka), std::move(bezMezer), std::string(), std::nullopt};
      if (maDruh_) {
        // As Text(view_, c_.druh) reads it, its text made only when it is one.
        engine::Value v = view_.value(c_.druh.no);
        if (const auto* i = std::get_if<std::int64_t>(&v); i && cisla) {
          r.druhCislo = *i;
        } else {
          auto* text = std::get_if<std::string>(&v);
          r.druh = TrimBlanks(text ? *text : engine::valueToText(v, c_.druh.type));
        }
      }
      rows_.push_back(std::move(r));
    }
    read_ = true;
  }

  bool na(std::size_t i) {
    view_.setRecNo(static_cast<std::int64_t>(i) + 1);
    return true;
  }

  Table& view_;
  const SloupceNavrhu& c_;
  bool maRadky_;
  bool read_ = false;
  bool maDruh_ = false;
  std::vector<Radek> rows_;
  std::string kind_;                    // the kind asked for last
  std::optional<std::int64_t> kindNo_;  // ... as a number, when it is one's text
};

// The species rows of the layer in order: the abbreviation (compared
// exactly, as the species finder compares it) and the identifier, nothing
// for a row whose identifier cannot be read. The identifier of a row is
// taken when the walk reaches it: a row's position is asked only by
// itself, and found at it or before.
struct RadekVrstvy {
  std::string zkratka;
  std::optional<std::int64_t> id;
};
using RadkyDrevin = std::vector<RadekVrstvy>;

// How many rows of the layer have the abbreviation.
int pocetDreviny(const RadkyDrevin& radky, const std::string& drZkr) {
  int n = 0;
  for (const RadekVrstvy& r : radky) n += r.zkratka == drZkr ? 1 : 0;
  return n;
}

// The position (from 1) of the species row among the layer's rows of the
// same abbreviation: the first of them with its identifier. 0 when none.
int poradiDreviny(const RadkyDrevin& radky, const std::string& drZkr, std::int64_t id) {
  int k = 0;
  for (const RadekVrstvy& r : radky) {
    if (r.zkratka != drZkr) continue;
    ++k;
    if (r.id == id) return k;
  }
  return 0;
}

// Which felling row goes with a species row: with the abbreviation repeated
// in the layer (same rows) the k-th row of the view for it goes with the
// k-th species row, otherwise the first row of the right kind.
struct PoradiTezby {
  int same = 1;
  int k = 0;
};

// Puts the view on the felling row of this species row.
bool najdiTezbu(Walk& w, RadkyTezby& tezby, const char* viewFinder, const char* kind, const std::string& drZkr,
                PoradiTezby poradi) {
  if (poradi.same > 1) {
    if (!w.form.Finder("DTZ_DR")) return false;
    if (!w.form.Finder(viewFinder) || poradi.k == 0) return false;
    return tezby.naKtem(drZkr, poradi.k);
  }
  return tezby.naPrvni(drZkr, kind);
}

// A processed felling (STAV_ZPRAC a number s other than 0) holds volumes
// under bark; they go back over bark, the total less s plus 5.
std::int64_t zpetCelkem(Walk& w, std::int64_t volume, const std::string& drZkr, int s) {
  return s == 0 ? volume : KoeficientKuryZpetJehlicnan(static_cast<double>(volume), w.Jehlicnan(drZkr)) - s + 5;
}
std::int64_t zpet(Walk& w, std::int64_t volume, const std::string& drZkr, int s) {
  return s == 0 ? volume : KoeficientKuryZpetJehlicnan(static_cast<double>(volume), w.Jehlicnan(drZkr));
}

// The values of a species without its felling row: all at hand, written at once.
void bezTV(TDrevina& d) {
  const std::string none;
  PropertyWrites(d)
      .integer("DR_TV", 0)
      .integer("N_ProcentoTV", 0)
      .integer("N_ObjemHaTV", 0)
      .text("ZpZadTV", none)
      .text("TV_STAV_ZPRAC", none);
}

void bezTO(TDrevina& d) {
  const std::string none;
  PropertyWrites(d)
      .integer("DR_TO", 0)
      .text("ZpZadTO", none)
      .integer("DR_TVYB", 0)
      .text("TO_STAV_ZPRAC", none)
      .boolean("JedinaProTO_P", false);
}

void nactiTV(Walk& w, RadkyTezby& tezby, TDrevina& d, const std::string& drZkr, PoradiTezby poradi) {
  Table& view = w.form.TB_NAVRH;
  if (!tezby.maRadky() || !najdiTezbu(w, tezby, "DTZ_NAVRH", "11", drZkr, poradi)) {
    bezTV(d);
    return;
  }
  const SloupceNavrhu& c = w.sloupce().tv;
  try {
    const std::string stav = Text(view, c.stav);
    const int s = DigitsToInt(stav);
    RowValues v;
    v.integer("DR_TV", zpetCelkem(w, Int(view, c.objem), drZkr, s));
    v.integer("N_ProcentoTV", Int(view, c.procento));
    v.integer("N_ObjemHaTV", zpet(w, Int(view, c.objemHa), drZkr, s));
    v.text("ZpZadTV", Text(view, c.zpZad)).text("TV_STAV_ZPRAC", stav);
    v.boolean("JedinaProTV_P", Num(view, c.plocha) > 0.001);
    v.applyTo(d);
  } catch (const std::exception&) {
    ShowMessage("Chyba při načítání těžby výchovné : " + Oznaceni(d));
    bezTV(d);
  }
}

void nactiTO(Walk& w, RadkyTezby& tezby, TDrevina& d, const std::string& drZkr, PoradiTezby poradi) {
  Table& view = w.form.TB_TEZOB;
  if (!tezby.maRadky()) {
    bezTO(d);
    return;
  }
  if (!najdiTezbu(w, tezby, "DTZ_TEZOB", "10", drZkr, poradi)) {
    ShowMessage(Oznaceni(d) + " chybí v TO dřevina. Zruš TO a navrhni jej znovu.");
    bezTO(d);
    return;
  }
  const SloupceNavrhu& c = w.sloupce().to;
  try {
    const std::string stav = Text(view, c.stav);
    RowValues v;
    v.integer("DR_TO", zpetCelkem(w, Int(view, c.objem), drZkr, DigitsToInt(stav)));
    v.text("ZpZadTO", Text(view, c.zpZad)).integer("DR_TVYB", 0).text("TO_STAV_ZPRAC", stav);
    v.boolean("JedinaProTO_P", Num(view, c.plocha) > 0.001);
    v.applyTo(d);
  } catch (const std::exception&) {
    ShowMessage("Chyba při načítání těžby obnovní : " + Oznaceni(d));
    bezTO(d);
  }
}

// ---- species rows --------------------------------------------------------------------

// The species row's own values, read whole before any is written. The
// volumes are written as stored (the model converts no bark on them).
RowValues radekDreviny(Walk& w, const Radek& r, const SloupceDreviny& c, const std::string& drZkr) {
  // The processing state comes first: the stock columns written before it
  // depend on it.
  const std::string stav = r.Text(c.stav);
  std::int64_t zasHa = r.Int(c.zasHa);
  std::int64_t zasCel = r.Int(c.zasCelk);
  if (const int s = DigitsToInt(stav); s != 0) {
    zasCel = zpetCelkem(w, zasCel, drZkr, s);
    zasHa = zpet(w, zasHa, drZkr, s);
  }
  RowValues v;
  v.identity(r, c.id, c.vazba, drZkr).text("DR_ZKR", drZkr);
  c.mapa.prenes(v, r);
  v.integer("DR_ZAS_HA", zasHa).integer("DR_ZAS_CEL", zasCel);
  c.mapaPoZasobach.prenes(v, r);
  v.text("DR_STAV_ZPRAC", stav);
  return v;
}

// The row's PROC_SOUS, 0 when it cannot be read (the row's own read then says so).
std::int64_t procentoSouse(const Radek& r, const SloupceDreviny& c) {
  try {
    return r.Int(c.procSous);
  } catch (const std::exception&) {
    return 0;
  }
}

// Selects the species element for the current row, or nil for a duplicate.
// A species repeated in the layer loads a second time when one of the two
// rows is its own 100 % (PROC_SOUS 100): the earlier row of 100 % gives up
// its key, or this row of 100 % takes the key with "s".
TDrevina* drevinaRadku(TDrevinaMN& set, const Radek& r, const SloupceDreviny& c, const std::string& drZkr,
                       std::string& name) {
  set.SetNovyPrvek(drZkr);
  if (TDrevina* d = set.Drevina()) {
    name = d->Name();
    return d;
  }
  set.SetJmenoAktualnihoPrvku(drZkr);
  if (TDrevina* existing = set.Drevina(); existing && existing->ReadPropertyAsInteger("PROC_SOUS") == 100) {
    existing->SetName(drZkr + "s DREV");
    set.SetNovyPrvek(drZkr);
    if (TDrevina* d = set.Drevina()) {
      name = d->Name();
      return d;
    }
  }
  // Only when the rule above made no element: a second one would be left
  // empty in the layer.
  if (procentoSouse(r, c) == 100) {
    set.SetNovyPrvek(drZkr + "s");
    if (TDrevina* d = set.Drevina()) {
      name = d->Name();
      return d;
    }
  }
  return nullptr;
}

void nactiPoskozeni(Walk& w, TDrevina& d) {
  // Most species rows have no damage: the set is made by the first row that goes into it.
  TPoskozeniMN* set = nullptr;
  Table& t = w.form.Tb_Poskoz;
  const SloupcePoskozeni& c = w.sloupce().poskoz;
  for (t.first(); !t.eof(); t.next()) {
    const Radek r(t);
    const std::int64_t kod = r.Int(c.druh);
    if (kod == 0 && r.Int(c.stupen) == 0) continue;
    const std::string druh = r.Text(c.druh);
    if (!set) set = d.PoskozeniMN();
    set->SetNovyPrvek(druh);
    TPoskozeni* p = set->Poskozeni();
    if (!p) {
      ShowMessage(Oznaceni(d) + druh + " vyskytuje se duplicitní označení poškození. " + VazbaId(t));
      continue;
    }
    const std::string name = p->Name();
    try {
      // Every value read before the first write.
      const std::int64_t vazba = r.Int(c.vazba);
      const std::int64_t stupen = r.Int(c.stupen);
      PropertyWrites(*p)
          .integer("RId", 0)
          .integer("Vazba", vazba)
          .integer("POSKOZ_D", kod)
          .integer("POSKOZ_R", stupen)
          .text("Puvodni_oznaceni", std::to_string(kod));
      PodrzJmeno(*p, name);
    } catch (const std::exception&) {
      ShowMessage("Chyba při načítání poškození : " + Oznaceni(*p));
      Zahod(*set, p);
    }
  }
}

void nactiDreviny(Walk& w, TEtaz& e) {
  TDrevinaMN* set = e.DrevinaMN();
  Table& t = w.form.TB_DR;
  const SloupcePodSkupinou& s = w.sloupce();
  const SloupceDreviny& c = s.dr;
  RadkyTezby tv(w.form.TB_NAVRH, s.tv), to(w.form.TB_TEZOB, s.to);
  // The layer's species rows, once for all rows: how often each
  // abbreviation is there (as the species finder counts them) and in which
  // order. Only the felling rows ask.
  RadkyDrevin radky;
  if (tv.maRadky() || to.maRadky()) {
    for (t.first(); !t.eof(); t.next()) radky.push_back({Text(t, c.drZkr), std::nullopt});
  }
  std::size_t row = 0;
  for (t.first(); !t.eof(); t.next(), ++row) {
    const Radek r(t);
    if (row < radky.size()) {
      try {
        radky[row].id = r.Int(c.id);
      } catch (const std::exception&) {
        // Its own read reports the row.
      }
    }
    const std::string drZkr = r.Text(c.drZkr);
    std::string name;
    TDrevina* d = drevinaRadku(*set, r, c, drZkr, name);
    if (!d) {
      ShowMessage(Oznaceni(e) + drZkr + " vyskytuje se duplicitní drevina. " + VazbaId(t));
      continue;
    }
    PoradiTezby poradi;
    try {
      const std::int64_t id = r.Int(c.id);
      radekDreviny(w, r, c, drZkr).applyTo(*d);
      poradi.same = pocetDreviny(radky, drZkr);
      if (poradi.same > 1) poradi.k = poradiDreviny(radky, drZkr, id);
    } catch (const std::exception&) {
      d->SetDR_ZKR(drZkr);
      ShowMessage("Chyba při načítání dřeviny : " + Oznaceni(*d));
      Zahod(*set, d);
      continue;
    }
    nactiTV(w, tv, *d, drZkr, poradi);
    nactiTO(w, to, *d, drZkr, poradi);
    PodrzJmeno(*d, name);
    nactiPoskozeni(w, *d);
  }
  if (set->Count() > 0) set->SetAktualniPrvek(set->GetElement(0));
}

}  // namespace

void NactiEtaze(Walk& w, TPorostniSkupina& g) {
  TEtazMN* set = g.EtazMN();
  Table& t = w.form.TB_ETAZ;
  for (t.first(); !t.eof(); t.next()) {
    // The intervention views follow the layer row.
    w.form.NastavRozsahyNavrhu();
    const std::string etaz = Text(t, w.sloupce().etaz.etaz);
    set->SetNovyPrvek(etaz);
    TEtaz* e = set->Etaz();
    if (!e) {
      ShowMessage(Oznaceni(g) + etaz + " vyskytuje se duplicitní označení etáže." + VazbaId(t));
      continue;
    }
    const std::string name = e->Name();
    nactiEtaz(w, *e, etaz);
    PodrzJmeno(*e, name);
    nactiZalesneni(w, *e);
    nactiDreviny(w, *e);
  }
}

}  // namespace lhp::sources::loader98
