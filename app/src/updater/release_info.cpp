/*
 * Builds this release's facts as an ordered JSON object from the product constants, with a fixed
 * "stable" channel and a null update.
 */
#include "updater/release_info.hpp"

#include <string>

#include "product/product_identity.hpp"

namespace sondrel::updater {

nlohmann::ordered_json release_info_json() {
    nlohmann::ordered_json info = nlohmann::ordered_json::object();
    info["name"] = std::string(kProductName);
    info["version"] = std::string(kProductVersion);
    info["identifier"] = std::string(kProductIdentifier);
    info["channel"] = "stable";
    info["update"] = nullptr;
    return info;
}

}  // namespace sondrel::updater
