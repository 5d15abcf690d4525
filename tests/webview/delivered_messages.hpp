// The messages an outbox would hand to the page, read back from its
// delivery script.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "webview/page_outbox.hpp"

namespace sondrel::webview {

inline std::vector<nlohmann::json> delivered_messages(PageOutbox& outbox) {
    const std::string script = outbox.take_script();
    if (script.empty()) return {};
    const std::string batch = script.substr(
        kDeliveryPrefix.size() - 1, script.size() - kDeliveryPrefix.size() - kDeliverySuffix.size() + 2);
    return nlohmann::json::parse(batch).get<std::vector<nlohmann::json>>();
}

}  // namespace sondrel::webview
