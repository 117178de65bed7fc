#pragma once
// Afforestation of a layer and the plan rules around regeneration: the
// afforestation area spread over the rows by their shares and balanced,
// the soil-improving species (MZD) of a management set from the code-list
// table MEL_DREV, the rules that say when a layer must carry an MZD share or
// a reason of final felling, the management set chosen by the
// management-set definitions (management_sets.h), the cancelling of a
// layer's interventions and a few small computed values. The methods are
// those of the plan-tree classes (plan_tree.h).
//
// MEL_DREV is read through its index on (Cislo_HS, Mel_DR1), the rows of
// one management set from species "AAA" to "ZZZ" (a row without Mel_DR1 is
// never read), three times with its own test on LT each:
//   1. LT contains the group's forest type,
//   2. LT contains the type's first two characters followed by a blank,
//   3. LT without blanks is empty or "X" (all types).
// An MZD of 999 means "not taken".

#include "framework/core/class_builder.h"

namespace lhp {

class TEtaz;
class TZalesneni;
class TZalesneniMN;
class TPoskozeni;
class TKategorie1MN;

void PublishAfforestation(ClassBuilder<TEtaz>& b);
void PublishAfforestation(ClassBuilder<TZalesneni>& b);
void PublishAfforestation(ClassBuilder<TZalesneniMN>& b);
void PublishAfforestation(ClassBuilder<TPoskozeni>& b);
void PublishAfforestation(ClassBuilder<TKategorie1MN>& b);

}  // namespace lhp
