// The text of the assistant's two locks (the running requests and the
// guide slot) once a holder has left one of them by an exception. It is the
// same in every interface language.
#pragma once

namespace sondrel {

inline constexpr const char* kAssistantLockPoisoned = "assistant lock poisoned";

}  // namespace sondrel
