// The two ways a command body's outcome reaches the page: a refused argument
// or state is answered with its error, a body's result with its value in the
// order its keys were written, or with its error.
#pragma once

#include <nlohmann/json.hpp>

#include "core/result.hpp"
#include "webview/invocation.hpp"

namespace sondrel {

// True (and the call answered with the error) when `read` failed.
template <class T>
bool refused(const webview::Invocation& call, const Result<T>& read) {
    if (read) return false;
    call.responder.reject(nlohmann::json(read.error()));
    return true;
}

// A body that answers nothing: null on success.
inline void answer_status(const webview::Invocation& call, const Status& result) {
    if (result) {
        call.responder.resolve(nullptr);
    } else {
        call.responder.reject(nlohmann::json(result.error()));
    }
}

inline void answer(const webview::Invocation& call, const Result<nlohmann::ordered_json>& result) {
    if (result) {
        call.responder.resolve_ordered(*result);
    } else {
        call.responder.reject(nlohmann::json(result.error()));
    }
}

}  // namespace sondrel
