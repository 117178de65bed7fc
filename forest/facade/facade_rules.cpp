// Colour-mark helpers, the commands' year, the parsed-condition cache and the
// terrain-group tables of the facade's commands.

#include "forest/facade/facade_rules.h"

#include <map>
#include <memory>

#include "forest/base/field_states.h"
#include "forest/facade/presentation_facade.h"
#include "framework/conditions/condition.h"
#include "framework/conditions/condition_operators.h"
#include "framework/core/class_info.h"
#include "framework/tools/general_helpers.h"

namespace lhp {

bool ZadanoRucne(const TObecnyLesniPrvek* e, std::string_view property) {
  return e && BarvaNaAN(BarvaProperty(e, property));
}

void OznacVypocteno(TObecnyLesniPrvek* e, std::string_view property) { OznacBarvou(e, property, clInfoBk); }

void OznacBarvou(TObecnyLesniPrvek* e, std::string_view property, std::uint32_t colour) {
  if (e && e->Vlastnosti()) NastavBarvuProperty(e, property, colour);
}

// ---- the year ----

namespace {
FacadeYearSource gYearSource = nullptr;
}  // namespace

void SetFacadeYearSource(FacadeYearSource source) { gYearSource = source; }

std::int32_t FacadeYear() { return gYearSource ? gYearSource() : CurrentCalendarYear(); }

// ---- parsed conditions ----

namespace {

struct ParsedCondition {
  std::unique_ptr<TCondition> tree;  // nullptr: the text yields no condition
  // Stays true when tree is null, because a text without a condition gives the same answer for all
  // rows.
  bool sameForEveryRow = true;
};

struct ConditionCache {
  // Map nodes do not move when texts are added, so references and tree pointers handed out stay
  // valid until Clear.
  std::map<std::string, ParsedCondition, std::less<>> trees;
  int parses = 0;
};

ConditionCache& cache() {
  static ConditionCache c;
  return c;
}

// Whether the node reads only constants and the facade's values of the layer
// and the levels above it. Reads of other properties (species and damage
// rows, tests, commands, the owner finders), nodes of other contexts and
// kinds not known here count as reading the rows.
bool readsNoRows(const TOperator* node, const ClassInfo& facade) {
  // A missing operand reads nothing; true leaves the verdict to the parent's other operand.
  if (!node) return true;
  if (node->ContextIndex() != 0) return false;
  if (dynamic_cast<const TConstOperator*>(node)) return true;
  if (const auto* read = dynamic_cast<const TReadPropOperator*>(node)) {
    FacadeLevelKind level{};
    // level has a meaning only after FacadeValueLevel has accepted the name; a property that is no
    // facade value ends here.
    if (read->PropName().empty() || !FacadeValueLevel(facade.find(read->PropName()), level)) return false;
    switch (level) {
      case FacadeLevelKind::Unit:
      case FacadeLevelKind::Compartment:
      case FacadeLevelKind::SubCompartment:
      case FacadeLevelKind::Stand:
      case FacadeLevelKind::StandGroup:
      case FacadeLevelKind::Layer: return true;
      case FacadeLevelKind::Species:
      case FacadeLevelKind::Damage:
      case FacadeLevelKind::Afforestation:
      case FacadeLevelKind::OtherLand:
      case FacadeLevelKind::OtherArea:
      case FacadeLevelKind::Unstocked:
      case FacadeLevelKind::Record: return false;
    }
    return false;
  }
  if (const auto* two = dynamic_cast<const TTwoPtrOperator*>(node)) {
    return readsNoRows(two->GetOperand1(), facade) && readsNoRows(two->GetOperand2(), facade);
  }
  // Class tests, functions, minus and NOT: one operand, the context's class.
  if (const auto* one = dynamic_cast<const TOnePtrOperator*>(node)) return readsNoRows(one->GetOperand1(), facade);
  // An unknown node has to answer false: a wrong true would let one row's answer stand for the
  // others, while a wrong false costs no more than repeated evaluation.
  return false;
}

// The key is the exact text, so two texts that differ in spacing are parsed and counted
// separately. Blank and failing texts are stored too, with a null tree, and are not tried again.
const ParsedCondition& parsed(const std::string& text) {
  ConditionCache& c = cache();
  if (auto it = c.trees.find(text); it != c.trees.end()) return it->second;
  ++c.parses;
  ParsedCondition entry;
  if (!RemoveSpaces(text).empty()) {
    try {
      // A syntax error becomes an entry without a tree. Another exception leaves before emplace,
      // so nothing is stored for the text.
      entry.tree = CreateCondition(text);
    } catch (const SyntaxExcept&) {
      entry.tree.reset();
    }
  }
  if (entry.tree) entry.sameForEveryRow = readsNoRows(entry.tree->Root(), TLHCPrezCele::staticClass());
  return c.trees.emplace(text, std::move(entry)).first->second;
}

}  // namespace

TCondition* FacadeConditions::Find(const std::string& text) { return parsed(text).tree.get(); }

bool FacadeConditions::SameForEveryRow(const std::string& text) { return parsed(text).sameForEveryRow; }

bool FacadeConditions::Holds(const std::string& text, TElement& context) {
  return EvaluateCondition(&context, Find(text));
}

int FacadeConditions::ParseCount() { return cache().parses; }

// Destroys the trees, so pointers taken from Find before this call must no longer be used.
void FacadeConditions::Clear() {
  cache().trees.clear();
  cache().parses = 0;
}

// ---- terrain group ----

std::string TerenniSkupinaZTypu(std::string_view terTyp, bool verzeProSLPMalvin, const std::string& previous) {
  // Tested before the number is taken, because a blank type must empty the group even in the
  // edition that otherwise keeps previous.
  if (RemoveSpaces(terTyp).empty()) return std::string();
  const std::int32_t t = DigitsToInt(terTyp);
  if (verzeProSLPMalvin) {
    switch (t) {
      case 11: case 21: return "U";
      case 12: case 22: case 32: return "S";
      case 13: case 23: case 31: case 33: return "F";
      case 15: case 16: case 25: case 26: case 35: case 36: case 45: case 46: return "L";
      case 29: case 39: case 49: case 59: case 69: return "E";
      case 41: case 42: case 43: return "K";
      // Type 14 has no case here, so a group "S" stays "S"; in the other table 14 gives "B"
      // whatever came before.
      default: return previous;
    }
  }
  // The ranges leave gaps: 25 gives "D", while 26 matches none and empties the group.
  if (t >= 11 && t <= 13) return "A";
  if (t == 14) return "B";
  if (t == 15) return "C";
  if (t >= 21 && t <= 25) return "D";
  if (t >= 31 && t <= 35) return "E";
  return std::string();
}

}  // namespace lhp
