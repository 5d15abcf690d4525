// Where the assistant keeps the page's user guide between turns: the latest
// index behind the assistant's guide lock. Setting a guide swaps the whole
// index under the lock; a turn copies the shared reference under it and then
// reads without it.
#pragma once

#include "assistant/guide/guide_index.hpp"
#include "assistant/turn/assistant_lock.hpp"
#include "core/poisoning_mutex.hpp"

namespace sondrel {

class GuideSlot {
public:
    GuideSlot() : slot_(GuideSnapshot{}, kAssistantLockPoisoned) {}

    Result<PoisoningMutex<GuideSnapshot>::Guard> lock() { return slot_.lock(); }

private:
    PoisoningMutex<GuideSnapshot> slot_;
};

// A new reference to the slot's index (none before the first guide); the
// guide lock is released when the guard goes, here.
GuideSnapshot snapshot_guide(PoisoningMutex<GuideSnapshot>::Guard guard);

}  // namespace sondrel
