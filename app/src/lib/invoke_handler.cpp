#include "lib/invoke_handler.hpp"

namespace sondrel {

bool invoke_handler(webview::Invocation& /*invocation*/) {
    // The command table is filled in by the command dispatch; until then no
    // name is known.
    return false;
}

}  // namespace sondrel
