#pragma once
// The entry methods of a species row's values: which of the stock values the
// inventory measured (the others are computed from it) and which of the
// thinning values was given. Both are published as enumerations over stored
// texts: ZPZADZAS holds the stock method's ordinal as a digit, ZpZadTV the
// thinning method's ordinal + 1.

#include "framework/core/reflected_values.h"

namespace lhp {

enum class TZpZadZas : int {
  dleZast,       // the share; stocks come from the growth tables
  dleVsHA,       // stock per hectare
  dleVsCel,      // total stock
  DleKmenu,      // number of stems
  DleKrZak,      // basal area
  dleZastVolne,  // the share, free to absorb rounding
  dleNevim,      // none recorded
};

enum class TZpZadTV : int {
  TVDleProc,  // thinning percentage
  TVDleHA,    // thinning volume per hectare
  TVDleCEL,   // total thinning volume
};

}  // namespace lhp

LHP_ENUM(lhp::TZpZadZas, "dleZast", "dleVsHA", "dleVsCel", "DleKmenu", "DleKrZak", "dleZastVolne", "dleNevim")
LHP_ENUM(lhp::TZpZadTV, "TVDleProc", "TVDleHA", "TVDleCEL")
