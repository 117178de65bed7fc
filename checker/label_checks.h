#pragma once
// The label checks of sub-compartments and stands (1-6, 8, 84) and the
// letter series their labels follow.

#include <optional>
#include <string>
#include <string_view>

#include "checker/built_checks.h"

namespace lhp::checker {

// The letter before a one-letter label in the series of labels: capitals
// (A-Z) for sub-compartments, small letters (a-z) for stands, without the
// letters that labels must not use (I, Q; i, q; CH is no single letter).
// Labels are judged by their cp1250 codes, so a letter with a diacritic is
// no letter here. Nothing for the first letter of the series and for a label
// that is not one letter of its series.
std::optional<std::string> PredchoziDilec(std::string_view dil);
std::optional<std::string> PredchoziPorost(std::string_view por);

}  // namespace lhp::checker
