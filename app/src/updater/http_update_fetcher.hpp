// The updater's requests over the project's HTTP client. A release is code
// the program will run, so: TLS verification stays on, every redirect hop is
// checked before it is followed (https, or http on loopback, as for the first
// address), a connection that cannot be made in time and a download that
// stalls are given up, and an archive is held in memory only up to 512 MiB
// (the service's answer up to 1 MiB).
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "http/http_client.hpp"
#include "updater/update_fetcher.hpp"

namespace sondrel::updater {

inline constexpr std::size_t kMaxArchiveBytes = std::size_t{512} << 20;
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;
inline constexpr std::chrono::seconds kConnectTimeout{30};
inline constexpr std::chrono::seconds kCheckTimeout{60};
inline constexpr std::chrono::seconds kDownloadStall{60};
inline constexpr int kMaxRedirects = 5;

struct HttpFetcherOptions {
    // For tests: trust the certificates of this file instead of the system's.
    std::string ca_file;
    std::size_t max_archive_bytes = kMaxArchiveBytes;
    std::chrono::seconds download_stall = kDownloadStall;
};

class HttpUpdateFetcher : public UpdateFetcher {
public:
    static Result<std::shared_ptr<HttpUpdateFetcher>> create(HttpFetcherOptions options = {});

    Result<ServiceAnswer> fetch_answer(const std::string& url) override;
    Result<std::string> download(const std::string& url, const DownloadPiece& on_piece) override;

private:
    HttpUpdateFetcher(std::shared_ptr<http::Client> client, const HttpFetcherOptions& options)
        : client_(std::move(client)),
          max_archive_bytes_(options.max_archive_bytes),
          download_stall_(options.download_stall) {}

    std::shared_ptr<http::Client> client_;
    std::size_t max_archive_bytes_;
    std::chrono::seconds download_stall_;
};

}  // namespace sondrel::updater
