#pragma once
// The data-entry rules of the plan tables of a data form: they run whenever
// a row is inserted, edited or posted through the form's components,
// whoever does it (the transfer's writes, a bound control). They give new
// intervention rows their defaults and identifiers, round areas to
// hundredths, store "vv" for a stand group without designation, refuse
// afforestation rows that cannot be stored and second damage rows of one
// kind, keep the intervention views on the current layer and make every
// post durable at once, so other programs on the same data set see it.
//
// A refused row reaches its poster as lhp::EAbort after the message; the
// rules' other errors (a locked table, a key violation) propagate as the
// engine raised them, and the user's row stays in its buffer.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/table.h"
#include "framework/data/dataset_events.h"

namespace lhp::sources {

class TOvr98;

// True when the data set is closed or has no rows.
bool IsDataSetEmpty(engine::Table& table);
// The value rounded to hundredths, a half going to the even hundredth.
double RoundTo2(double value);

class Ovr98Rules {
 public:
  // Attaches the rules to the form's components; the form outlives them.
  explicit Ovr98Rules(TOvr98& form);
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

  TOvr98& f_;
  std::vector<std::unique_ptr<DatasetEvents>> events_;
  // The key a damage row had when its edit began (its own row is no duplicate).
  std::optional<std::pair<std::string, std::string>> damageKeyEdited_;
  // A second cursor over POSKOZ.DB for the duplicate look-up: moving the
  // form's component would post the row being checked.
  engine::Table damageLookup_;
};

}  // namespace lhp::sources
