/*
 * Copies the shared index reference while the guard holds the guide lock.
 */
#include "assistant/guide/guide_slot.hpp"

namespace sondrel {

GuideSnapshot snapshot_guide(PoisoningMutex<GuideSnapshot>::Guard guard) { return *guard; }

}  // namespace sondrel
