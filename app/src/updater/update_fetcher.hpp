// What the updater needs of the network: one GET of the update service's
// answer and one streamed GET of a release archive. The implementation over
// the project's HTTP client is http_update_fetcher; the update commands only
// see this interface.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace sondrel::updater {

struct ServiceAnswer {
    int status = 0;
    std::string body;
};

// Called for every piece of a download as it arrives, with the download's
// length when the response states one.
using DownloadPiece = std::function<void(std::size_t length, std::optional<std::uint64_t> content_length)>;

class UpdateFetcher {
public:
    virtual ~UpdateFetcher() = default;

    // GET with "Accept: application/json"; any status is an answer, only a
    // transport failure is an error.
    virtual Result<ServiceAnswer> fetch_answer(const std::string& url) = 0;

    // GET with "Accept: application/octet-stream"; the whole body, or an
    // error (a status outside 200 to 299 reads "Download request failed
    // with status: " and the status with its reason phrase).
    virtual Result<std::string> download(const std::string& url, const DownloadPiece& on_piece) = 0;
};

}  // namespace sondrel::updater
