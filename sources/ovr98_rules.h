#pragma once
// The data-entry rules of the plan tables of a data form: they run whenever
// a row is inserted, edited or posted through the form's components,
// whoever does it (a bound control, the transfer's writes; the transfer
// writes a subtree it copies whole past the components, with the rules
// before a post applied to its records by StandGroupBeforePost and
// LayerBeforePost, unless the other rules would act on it). They give new
// intervention rows their defaults and identifiers, round areas to
// hundredths, store "vv" for a stand group without designation, refuse
// afforestation rows that cannot be stored and second damage rows of one
// kind, keep the intervention views on the current layer and make every
// post durable at once, so other programs on the same data set see it.
//
// A refused row reaches its poster as lhp::EAbort after the message; the
// rules' other errors (a locked table, a key violation) propagate as the
// engine raised them, and the user's row stays in its buffer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/table.h"
#include "framework/data/dataset_events.h"

namespace lhp::sources {

class TOvr98;

// The components of a data form the rules attach to, with the form's own
// look-ups. Both plan data forms (1997 and 1998) carry the same rules; the
// older one adds three of its own (older).
struct RuleTables {
  engine::Session* session = nullptr;
  engine::Table *odd = nullptr, *dl = nullptr, *porost = nullptr, *id = nullptr, *sk = nullptr, *etaz = nullptr,
                *dr = nullptr, *tezob = nullptr, *navrh = nullptr, *zal = nullptr, *poskoz = nullptr;
  std::function<void()> nastavRozsahyNavrhu;
  std::function<bool(std::string_view)> existujeNavrhTV, existujeNavrhTO;
  // The 1997 form: no more felling or tending rows than species rows, a
  // layer's management-set values follow its HS from TAB_HS.DB (hs), and
  // an afforestation row records whether its percentage or its area was
  // entered (ZpZadTV "1" or "2").
  bool older = false;
  engine::Table* hs = nullptr;
};
RuleTables RuleTablesOf(TOvr98& form);

// True when the data set is closed or has no rows.
bool IsDataSetEmpty(engine::Table& table);
// The value rounded to hundredths, a half going to the even hundredth.
double RoundTo2(double value);

// The rules before a post of the stand groups (PS.DB: "vv" for a blank
// designation, areas in hundredths) and of the layers (ETAZ.DB: areas in
// hundredths), applied to a new row held as a record in the table's field
// order instead of a cursor's buffer, for a writer that posts many rows at
// once. False, the record as it may be half changed, when the row holds
// something these would read otherwise than the cursor's rules do (a field
// missing, a value of another kind): the row then goes through the form.
bool StandGroupBeforePost(const std::vector<engine::FieldDef>& fields, std::vector<engine::Value>& record);
bool LayerBeforePost(const std::vector<engine::FieldDef>& fields, std::vector<engine::Value>& record);

// One of those rules with its columns looked up once, for the records of
// one table: apply() acts on a record as the function does.
class BeforePostRule {
 public:
  static BeforePostRule StandGroup(const std::vector<engine::FieldDef>& fields);
  static BeforePostRule Layer(const std::vector<engine::FieldDef>& fields);
  bool apply(std::vector<engine::Value>& record) const;
  // The fields apply() may change, in the order it changes them.
  const std::vector<int>& changes() const { return changes_; }

 private:
  BeforePostRule() = default;
  std::size_t fieldCount_ = 0;
  bool usable_ = true;     // false: every record is refused
  int designation_ = -1;   // PSK: "vv" when blank (-1: none)
  std::vector<int> changes_;  // the designation first, then the areas rounded
  std::vector<engine::FieldDef> defs_;  // of changes_
};

class Ovr98Rules {
 public:
  // Attaches the rules to the form's components; the form outlives them.
  explicit Ovr98Rules(TOvr98& form);
  explicit Ovr98Rules(RuleTables tables);
  ~Ovr98Rules();
  Ovr98Rules(const Ovr98Rules&) = delete;
  Ovr98Rules& operator=(const Ovr98Rules&) = delete;

 private:
  DatasetEvents& events(engine::Table& t);
  void writeThrough(engine::Table& t);
  void standGroupBeforePost(engine::Table& t);
  void layerBeforePost(engine::Table& t);
  void speciesBeforeInsert(engine::Table& t);
  void speciesAfterPost(engine::Table& t);
  void interventionBeforeInsert(engine::Table& t);
  void interventionAfterInsert(engine::Table& t, int kind);
  void afforestationBeforePost(engine::Table& t);
  void damageBeforePost(engine::Table& t);
  [[noreturn]] void refuse(engine::Table& t);
  // The rules only the 1997 form has.
  void attachOlder();
  void layerValuesFollowHs(engine::Table& t);
  void afforestationEntryKind(engine::Table& t);

  RuleTables f_;
  // The layer's and the afforestation row's values when their edit began,
  // to tell which fields the post changes.
  std::vector<engine::Value> layerAtEdit_, afforestationAtEdit_;
  std::vector<std::unique_ptr<DatasetEvents>> events_;
  // The key a damage row had when its edit began (its own row is no duplicate).
  std::optional<std::pair<std::string, std::string>> damageKeyEdited_;
  // A second cursor over POSKOZ.DB for the duplicate look-up: moving the
  // form's component would post the row being checked.
  engine::Table damageLookup_;
};

}  // namespace lhp::sources
