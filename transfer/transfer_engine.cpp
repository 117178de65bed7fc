// The transfer engine: copying plan units between two 1998 data sets.
#include "transfer/transfer_engine.h"

#include "sources/ovr98.h"

namespace lhp::transfer {

TransferEngine::TransferEngine(sources::TOvr98& source, sources::TOvr98& target, ConflictDialog& dialog)
    : source_(source), target_(target), dialog_(dialog) {}

TransferEngine::~TransferEngine() = default;

int TransferEngine::NactiRadek(DataCursor&, bool) {
  (void)source_;
  (void)target_;
  (void)dialog_;
  throw Exception("Přenos jednotky zatím není k dispozici.");
}

void TransferEngine::KopirujVse() { throw Exception("Přenos všech dat zatím není k dispozici."); }

bool TransferEngine::SmazRadek(DataCursor&) { throw Exception("Mazání jednotky zatím není k dispozici."); }

}  // namespace lhp::transfer
