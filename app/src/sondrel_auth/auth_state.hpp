// The state of the account commands, registered at start-up right after the
// update state so that every account command finds it from the first call.
// Its members (the session and whether the stored refresh token has been
// looked for) come with the account service.
#pragma once

namespace sondrel {

struct AuthState {};

}  // namespace sondrel
