// Owners, owners' stands and the rows of the owner transformation.

#include "forest/owners.h"

namespace lhp {

LHP_DEFINE_CLASS_NOPROPS(Tmajetky)
LHP_DEFINE_CLASS_NOPROPS(TmajetkyMN)
LHP_DEFINE_CLASS_NOPROPS(TMajPoPorostech)
LHP_DEFINE_CLASS_NOPROPS(TMajPoPorostechMN)
LHP_DEFINE_CLASS_NOPROPS(TTransforDleMajitele)
LHP_DEFINE_CLASS_NOPROPS(TTransforDleMajiteleMN)

}  // namespace lhp
