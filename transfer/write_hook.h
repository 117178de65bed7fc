#pragma once
// The point after each row the transfer writes or deletes, where tests may
// stop the process (TransferEngine::SetWriteHook).

#include <functional>

namespace lhp::transfer {

std::function<void()>& WriteHook();
// On: a subtree copied whole goes through the target form row by row too,
// as its fallback does (tests compare the two ways).
bool& RowByRowOnly();
// On: the source rows below a subtree copied whole are read one parent at
// a time, as its fallback does (tests compare the two ways).
bool& ParentByParentReads();
inline void NoteWrite() {
  if (auto& hook = WriteHook()) hook();
}

}  // namespace lhp::transfer
