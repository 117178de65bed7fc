// Data-entry rules of the plan tables of the 1998 data form.
#include "sources/ovr98_rules.h"

#include <cmath>
#include <string_view>

#include "base/codepage.h"
#include "base/string_helpers.h"
#include "engine/value_util.h"
#include "forest/growth/species_tables.h"
#include "framework/core/ui_services.h"
#include "sources/id_counter.h"
#include "sources/ovr98.h"

namespace lhp::sources {

using engine::Table;
using engine::TableEvent;
using engine::TableState;
using engine::Value;

bool IsDataSetEmpty(Table& table) { return !table.active() || table.isEmpty(); }

double RoundTo2(double value) { return std::nearbyint(value * 100.0) / 100.0; }

namespace {

bool editing(const Table& t) { return t.state() == TableState::Edit || t.state() == TableState::Insert; }

std::string text(Table& t, std::string_view field) {
  return t.active() && t.hasField(field) ? TrimBlanks(t.asString(field)) : std::string();
}

void roundField(Table& t, std::string_view field) {
  if (!t.hasField(field) || t.isNull(field)) return;
  t.setFloat(field, RoundTo2(t.asFloat(field)));
}

// A species row holding nothing but its identifier and its link.
bool blankSpeciesRow(Table& t) {
  for (int i = 0; i < t.fieldCount(); ++i) {
    const std::string& name = t.fieldDef(i).name;
    if (SameTextAscii(name, "ID") || SameTextAscii(name, "VAZBA")) continue;
    Value v = t.value(i);
    if (engine::isNull(v)) continue;
    if (const auto* s = std::get_if<std::string>(&v); s && TrimBlanks(*s).empty()) continue;
    return false;
  }
  return true;
}

// The field of the name (ignoring case, as the cursor finds it); -1 none.
int fieldOf(const std::vector<engine::FieldDef>& fields, std::string_view name) {
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (SameTextAscii(fields[i].name, name)) return static_cast<int>(i);
  return -1;
}

}  // namespace

BeforePostRule BeforePostRule::StandGroup(const std::vector<engine::FieldDef>& fields) {
  BeforePostRule r;
  r.fieldCount_ = fields.size();
  r.designation_ = fieldOf(fields, "PSK");
  if (r.designation_ < 0) r.usable_ = false;
  if (r.designation_ >= 0) r.changes_.push_back(r.designation_);
  for (std::string_view f : {"PSK_P0", "PSK_V", "PSK_P"})
    if (const int at = fieldOf(fields, f); at >= 0) r.changes_.push_back(at);
  for (int f : r.changes_) r.defs_.push_back(fields[static_cast<std::size_t>(f)]);
  return r;
}

BeforePostRule BeforePostRule::Layer(const std::vector<engine::FieldDef>& fields) {
  BeforePostRule r;
  r.fieldCount_ = fields.size();
  for (std::string_view f : {"ETAZ_PP", "ETAZ_PS"})
    if (const int at = fieldOf(fields, f); at >= 0) r.changes_.push_back(at);
  for (int f : r.changes_) r.defs_.push_back(fields[static_cast<std::size_t>(f)]);
  return r;
}

bool BeforePostRule::apply(std::vector<Value>& record) const {
  if (record.size() != fieldCount_ || !usable_) return false;
  std::size_t k = 0;
  if (designation_ >= 0) {
    Value& v = record[static_cast<std::size_t>(designation_)];
    const auto* s = std::get_if<std::string>(&v);
    if (!s && !engine::isNull(v)) return false;
    if (!s || TrimBlanksView(*s).empty()) {
      try {
        v = engine::coerceValue(Value{std::string("vv")}, defs_[0]);
      } catch (const std::exception&) {
        return false;
      }
    }
    k = 1;
  }
  // The areas: a number rounded and stored as setFloat stores it.
  for (; k < changes_.size(); ++k) {
    Value& v = record[static_cast<std::size_t>(changes_[k])];
    if (engine::isNull(v)) continue;
    const auto* d = std::get_if<double>(&v);
    if (!d) return false;
    try {
      v = engine::coerceValue(Value{RoundTo2(*d)}, defs_[k]);
    } catch (const std::exception&) {
      return false;
    }
  }
  return true;
}

bool StandGroupBeforePost(const std::vector<engine::FieldDef>& fields, std::vector<Value>& record) {
  return BeforePostRule::StandGroup(fields).apply(record);
}

bool LayerBeforePost(const std::vector<engine::FieldDef>& fields, std::vector<Value>& record) {
  return BeforePostRule::Layer(fields).apply(record);
}

DatasetEvents& Ovr98Rules::events(Table& t) {
  for (auto& e : events_) {
    if (&e->table() == &t) return *e;
  }
  return *events_.emplace_back(std::make_unique<DatasetEvents>(t));
}

RuleTables RuleTablesOf(TOvr98& form) {
  RuleTables r;
  r.session = &form.Session();
  r.odd = &form.TB_ODD;
  r.dl = &form.TB_DL;
  r.porost = &form.TB_Porost;
  r.id = &form.TB_ID;
  r.sk = &form.TB_SK;
  r.etaz = &form.TB_ETAZ;
  r.dr = &form.TB_DR;
  r.tezob = &form.TB_TEZOB;
  r.navrh = &form.TB_NAVRH;
  r.zal = &form.TB_ZAL;
  r.poskoz = &form.Tb_Poskoz;
  r.nastavRozsahyNavrhu = [&form] { form.NastavRozsahyNavrhu(); };
  r.existujeNavrhTV = [&form](std::string_view s) { return form.ExistujeNavrhTV(s); };
  r.existujeNavrhTO = [&form](std::string_view s) { return form.ExistujeNavrhTO(s); };
  return r;
}

Ovr98Rules::Ovr98Rules(TOvr98& form) : Ovr98Rules(RuleTablesOf(form)) {}

Ovr98Rules::Ovr98Rules(RuleTables tables) : f_(std::move(tables)), damageLookup_(f_.session) {
  // Their rules before the shared ones: what was entered is told before
  // the rounding changes it.
  if (f_.older) attachOlder();
  for (Table* t : {f_.odd, f_.dl, f_.porost, f_.id, f_.sk, f_.etaz, f_.poskoz})
    events(*t).on(TableEvent::AfterPost, [this](Table& tb) { writeThrough(tb); });
  // Each of them is flushed after every post: the post syncs under its own lock.
  for (Table* t : {f_.odd, f_.dl, f_.porost, f_.id, f_.sk, f_.etaz, f_.poskoz, f_.dr, f_.tezob, f_.navrh, f_.zal})
    t->setWriteThrough(true);
  events(*f_.sk).on(TableEvent::BeforePost, [this](Table& t) { standGroupBeforePost(t); });
  DatasetEvents& layer = events(*f_.etaz);
  layer.on(TableEvent::BeforePost, [this](Table& t) { layerBeforePost(t); });
  for (TableEvent e : {TableEvent::BeforeEdit, TableEvent::AfterEdit, TableEvent::AfterPost}) {
    layer.on(e, [this](Table& t) {
      f_.nastavRozsahyNavrhu();
      if (t.active()) t.flushBuffers();
    });
  }
  for (Table* t : {f_.dr, f_.tezob, f_.navrh, f_.zal})
    events(*t).on(TableEvent::AfterOpen, [this](Table&) { f_.nastavRozsahyNavrhu(); });
  events(*f_.dr).on(TableEvent::BeforeInsert, [this](Table& t) { speciesBeforeInsert(t); });
  events(*f_.dr).on(TableEvent::AfterPost, [this](Table& t) { speciesAfterPost(t); });
  for (Table* t : {f_.tezob, f_.navrh}) {
    const int kind = t == f_.navrh ? 11 : 10;
    events(*t).on(TableEvent::BeforeInsert, [this](Table& tb) { interventionBeforeInsert(tb); });
    events(*t).on(TableEvent::AfterInsert, [this, kind](Table& tb) { interventionAfterInsert(tb, kind); });
    events(*t).on(TableEvent::AfterPost, [this](Table& tb) { writeThrough(tb); });
  }
  events(*f_.zal).on(TableEvent::BeforePost, [this](Table& t) { afforestationBeforePost(t); });
  events(*f_.zal).on(TableEvent::AfterPost, [this](Table& t) { writeThrough(t); });
  DatasetEvents& damage = events(*f_.poskoz);
  damage.on(TableEvent::AfterInsert, [this](Table& t) {
    damageKeyEdited_.reset();
    if (f_.dr->active() && !f_.dr->isEmpty()) t.setValue("VAZBA", f_.dr->value("ID"));
  });
  damage.on(TableEvent::BeforeEdit, [this](Table& t) {
    damageKeyEdited_.emplace(text(t, "VAZBA"), text(t, "DRUH_POSKOZENI"));
  });
  damage.on(TableEvent::BeforePost, [this](Table& t) { damageBeforePost(t); });
}

Ovr98Rules::~Ovr98Rules() = default;

void Ovr98Rules::writeThrough(Table& t) {
  // The counter drawn for the row goes to disk with it.
  if (&t == f_.dr || &t == f_.tezob || &t == f_.navrh || &t == f_.zal) {
    if (f_.id->active()) PostujKdyzSeEdituje(*f_.id);
  }
  t.flushBuffers();
}

void Ovr98Rules::standGroupBeforePost(Table& t) {
  if (text(t, "PSK").empty()) t.setString("PSK", "vv");
  for (std::string_view f : {"PSK_P0", "PSK_V", "PSK_P"}) roundField(t, f);
}

void Ovr98Rules::layerBeforePost(Table& t) {
  for (std::string_view f : {"ETAZ_PP", "ETAZ_PS"}) roundField(t, f);
}

void Ovr98Rules::speciesBeforeInsert(Table& t) {
  // A species row left without an abbreviation is dropped before the next
  // one is begun -- but only when nothing at all was entered in it.
  if (t.state() != TableState::Browse || IsDataSetEmpty(t)) return;
  if (text(t, "DR_ZKR").empty() && blankSpeciesRow(t)) t.remove();
}

void Ovr98Rules::speciesAfterPost(Table& t) {
  // A tending (regeneration) felling planned for some species of the layer
  // is planned for the new one too -- only when it has none of its own yet.
  const std::string species = text(t, "DR_ZKR");
  const std::int64_t speciesRows = t.recordCount();
  struct View {
    Table* view;
    const std::function<bool(std::string_view)>* exists;
  };
  for (View v : {View{f_.navrh, &f_.existujeNavrhTV}, View{f_.tezob, &f_.existujeNavrhTO}}) {
    Table& view = *v.view;
    if (species.empty() || !view.active() || editing(view)) continue;
    const std::int64_t rows = view.recordCount();
    if (rows < 1 || rows >= speciesRows) continue;
    if ((*v.exists)(species)) continue;
    view.insert();
  }
  writeThrough(t);
}

void Ovr98Rules::interventionBeforeInsert(Table& t) {
  if (t.state() != TableState::Browse || IsDataSetEmpty(t)) return;
  if (text(t, "N_ZKRATKA_DREVINY").empty()) t.remove();
}

void Ovr98Rules::interventionAfterInsert(Table& t, int kind) {
  const bool tending = kind == 11;
  // Each species of the layer has at most one felling row of a kind.
  if (f_.older && t.recordCount() >= f_.dr->recordCount()) {
    ShowMessage("Nelze přidávat, chybí další dřevina.");
    refuse(t);
  }
  t.setValue("VAZBA", f_.etaz->value("ID"));
  t.setString("N_ZKRATKA_DREVINY", f_.dr->active() ? f_.dr->asString("DR_ZKR") : std::string());
  t.setString("N_DRUH_VYKONU", tending ? "11" : "10");
  std::string urgency = "2";
  if (tending && !f_.etaz->isNull("VEK") && f_.etaz->asFloat("VEK") < 41) urgency = "1";
  t.setString("N_NALEHAVOST", urgency);
  t.setString("N_OBJEM", "0");
  t.setString("N_PLOCHA", "0");
  t.setString("POCET_ZASAHU", "1");
  t.setString("DUVOD", "0");
  if (!tending && t.hasField("ZPZADTV")) t.setString("ZPZADTV", "1");
  PridelDalsiID(*f_.id, t, "NAVRH", tending ? "TB_NAVRH" : "TB_TEZOB");
}

void Ovr98Rules::refuse(Table& t) {
  t.cancel();
  if (!IsDataSetEmpty(t)) t.edit();
  throw EAbort();
}

void Ovr98Rules::afforestationBeforePost(Table& t) {
  roundField(t, "N_PLOCHA");
  const std::string kindText = text(t, "N_DRUH_VYKONU");
  const std::int64_t kind = t.isNull("N_DRUH_VYKONU") ? -1 : t.asInteger("N_DRUH_VYKONU");
  if (kind >= 1 && kind <= 5) {
    const std::string species = text(t, "N_ZKRATKA_DREVINY");
    if (species.empty() || RustovaSkupinaDreviny(species) != kModelUnknown) return;
    ShowMessage("Chybně zales.dřevina " + text(*f_.odd, "ODD") + text(*f_.dl, "DIL") +
                text(*f_.porost, "POR") + " " + text(*f_.etaz, "ETAZ") + " \"" + species + "\"");
    refuse(t);
  }
  // The other kinds the view shows cannot be stored through it; the user
  // is told instead of the row vanishing.
  ShowMessage("Druh zalesnění \"" + kindText + "\" nelze uložit, povolené druhy jsou 1 až 5.");
  refuse(t);
}

void Ovr98Rules::damageBeforePost(Table& t) {
  // An edit that kept the row's own key is no duplicate (a new row has none to keep).
  if (t.state() == TableState::Edit && damageKeyEdited_ &&
      *damageKeyEdited_ == std::pair{text(t, "VAZBA"), text(t, "DRUH_POSKOZENI")}) {
    return;
  }
  // Looked up before the post, so a post that fails for another reason
  // (a lock, a damaged file) reports that reason and keeps the user's row.
  if (!damageLookup_.active()) {
    damageLookup_.setDatabaseName(t.databaseName());
    damageLookup_.setTableName(t.tableName());
    damageLookup_.setReadOnly(true);
    // Found by a search in the order of the pair, not by a walk of every damage row.
    damageLookup_.setIndexFieldNames("VAZBA;DRUH_POSKOZENI");
    damageLookup_.open();
  } else {
    damageLookup_.refresh();
  }
  if (!damageLookup_.findKey({t.value("VAZBA"), t.value("DRUH_POSKOZENI")})) return;
  ShowMessage("U jedné dřeviny se nemůže vyskytovat dvakrát stejny druh poškozeni. Ruším poslední řádek.");
  refuse(t);
}

// ---- the rules of the 1997 form ----------------------------------------------------------

namespace {

// The named field's value now against its value when the edit began (a
// new row began blank).
bool changed(Table& t, const std::vector<Value>& atEdit, std::string_view field) {
  const int i = t.fieldIndex(field);
  if (i < 0) return false;
  const Value now = t.value(i);
  if (atEdit.empty()) return !engine::isNull(now);
  return now != atEdit[static_cast<std::size_t>(i)];
}

}  // namespace

void Ovr98Rules::attachOlder() {
  DatasetEvents& layer = events(*f_.etaz);
  layer.on(TableEvent::BeforeEdit, [this](Table& t) { layerAtEdit_ = t.record(); });
  layer.on(TableEvent::AfterInsert, [this](Table&) { layerAtEdit_.clear(); });
  layer.on(TableEvent::BeforePost, [this](Table& t) { layerValuesFollowHs(t); });
  DatasetEvents& afforestation = events(*f_.zal);
  afforestation.on(TableEvent::BeforeEdit, [this](Table& t) { afforestationAtEdit_ = t.record(); });
  afforestation.on(TableEvent::AfterInsert, [this](Table&) { afforestationAtEdit_.clear(); });
  afforestation.on(TableEvent::BeforePost, [this](Table& t) { afforestationEntryKind(t); });
}

void Ovr98Rules::layerValuesFollowHs(Table& t) {
  // A new management set brings its rotation, regeneration period and
  // start and its admixture share; a value the user entered in the same
  // edit stays. An HS the table does not know changes nothing.
  if (!f_.hs || !f_.hs->active() || !changed(t, layerAtEdit_, "HS") || t.isNull("HS")) return;
  if (!f_.hs->locate("CISLO_HS", {t.value("HS")})) return;
  const std::pair<const char*, const char*> copied[] = {
      {"OBMYTI", "OBMYTI"}, {"OBN_DOBA", "OBN_DOBA"}, {"POC_OBNOVY", "POC_OBNOVY"}, {"MZD", "POD_MEL_DR"}};
  for (const auto& [field, from] : copied) {
    if (!t.hasField(field) || !f_.hs->hasField(from) || changed(t, layerAtEdit_, field)) continue;
    t.setValue(field, f_.hs->value(from));
  }
}

void Ovr98Rules::afforestationEntryKind(Table& t) {
  // Which of the two the user entered: the area ("2") or the percentage ("1").
  if (!t.hasField("ZPZADTV")) return;
  if (changed(t, afforestationAtEdit_, "N_PLOCHA")) {
    t.setString("ZPZADTV", "2");
  } else if (changed(t, afforestationAtEdit_, "N_PROCENTO")) {
    t.setString("ZPZADTV", "1");
  }
}

}  // namespace lhp::sources
