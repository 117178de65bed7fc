#pragma once
// The point after each row the transfer writes or deletes, where tests may
// stop the process (TransferEngine::SetWriteHook).

#include <functional>

namespace lhp::transfer {

std::function<void()>& WriteHook();
inline void NoteWrite() {
  if (auto& hook = WriteHook()) hook();
}

}  // namespace lhp::transfer
