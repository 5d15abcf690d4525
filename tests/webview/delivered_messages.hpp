// The messages an outbox would hand to the page, read back from its
// delivery batch.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "webview/page_outbox.hpp"

namespace sondrel::webview {

inline std::vector<nlohmann::json> delivered_messages(PageOutbox& outbox) {
    const std::string batch = outbox.take_batch();
    if (batch.empty()) return {};
    return nlohmann::json::parse(batch).get<std::vector<nlohmann::json>>();
}

}  // namespace sondrel::webview
