#pragma once
// Areas of the plan tree and their rescaling. A stand group's area change
// carries its layers along: the layer area ETAZ_PS, the intervention areas,
// the afforestation area and the stocks follow, except the values the user
// entered by hand (aqua marks), and the partial areas ETAZ_PP are spread
// again. Where a hand-entered value and the new area conflict the user is
// asked (framework/core/questions.h); an answer "for all" holds for one
// operation: a caller that rescales many groups keeps a ScopedAreaQuestions
// for its whole run, otherwise every single rescaling is its own operation.
//
// Also the stand sums, a stand's cadastral table, the intervention areas of
// the felling map (P0135) and the merging of groups listed as "1/2".
// The methods are those of the plan-tree classes (plan_tree.h).

#include <string>

#include "framework/core/class_builder.h"

namespace lhp {

class QuestionBatch;
class TDilec;
class TLesniSlozenyPrvek;
class TBezlesi;
class TJinyPozemek;
class TOstatni;
class TPorost;
class TPorostniSkupina;
class TEtaz;

// The question kinds of the rescaling.
inline constexpr const char* kOtazkaPlochaTO = "PlochaTO";
inline constexpr const char* kOtazkaParcialniPlocha = "ParcialniPlocha";

// One operation's answers to the rescaling questions. Nested scopes share
// the outermost one.
class ScopedAreaQuestions {
 public:
  ScopedAreaQuestions();
  ~ScopedAreaQuestions();
  ScopedAreaQuestions(const ScopedAreaQuestions&) = delete;
  ScopedAreaQuestions& operator=(const ScopedAreaQuestions&) = delete;
  // The batch in force.
  QuestionBatch& batch();

 private:
  QuestionBatch* own_ = nullptr;
};

// The checker gives a group's single layer the new group area unrounded;
// the editor and the transfer round it to hundredths like every layer.
void SetSingleLayerTakesExactArea(bool exact);
bool SingleLayerTakesExactArea();

// Merges the stand groups that the text lists ("1/2/3": into group 1 of the
// first stand of the sub-compartment that has it); with recomputeArea the
// merged group's area becomes the sum of its partial areas.
void SlouceniSkupin(TDilec& dilec, std::string list, bool recomputeArea);

// The published area properties of each class.
void PublishAreas(ClassBuilder<TLesniSlozenyPrvek>& b);
void PublishAreas(ClassBuilder<TBezlesi>& b);
void PublishAreas(ClassBuilder<TJinyPozemek>& b);
void PublishAreas(ClassBuilder<TOstatni>& b);
void PublishAreas(ClassBuilder<TPorost>& b);
void PublishAreas(ClassBuilder<TPorostniSkupina>& b);
void PublishAreas(ClassBuilder<TEtaz>& b);

}  // namespace lhp
