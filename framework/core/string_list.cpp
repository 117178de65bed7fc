// A plain list of text lines as a class-kind property value.
#include "framework/core/string_list.h"

namespace lhp {

LHP_DEFINE_CLASS_NOPROPS(TStringList)

}  // namespace lhp
