// The maker's services on loopback: TLS fakes whose certificates name
// hosts under the maker's domain (or elsewhere), and a client with the
// proxy's own settings that trusts those certificates and connects those
// names to the fakes (libcurl's connect-to), so that the addresses a test
// sends are the real ones and only the connection is bent.
#pragma once

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core_api/maker_api_client.hpp"
#include "http/http_client.hpp"
#include "support/fake_backend.hpp"
#include "support/temp_dir.hpp"

namespace sondrel::testing {

// A redirect answer pointing at `location`.
inline FakeAnswer redirect_to(int status, std::string location) {
    FakeAnswer answer;
    answer.status = status;
    answer.content_type = "text/plain";
    answer.headers = {{"Location", std::move(location)}};
    return answer;
}

struct MakerClient {
    TempDir dir;
    std::shared_ptr<http::Client> client;
};

// `routes`: "host:port" and the fake that answers for it.
inline std::unique_ptr<MakerClient> maker_client_for(
    const std::vector<std::pair<std::string, const FakeBackend*>>& routes) {
    auto made = std::make_unique<MakerClient>();
    http::ClientOptions options = maker_client_options();
    options.ca_file = made->dir.file("trusted.pem");
    std::ofstream bundle(options.ca_file, std::ios::binary);
    std::vector<const FakeBackend*> trusted;
    for (const auto& [host_port, backend] : routes) {
        options.connect_to.push_back(host_port + ":127.0.0.1:" + std::to_string(backend->port()));
        if (std::find(trusted.begin(), trusted.end(), backend) != trusted.end()) continue;
        trusted.push_back(backend);
        std::ifstream pem(backend->ca_file(), std::ios::binary);
        bundle << pem.rdbuf() << "\n";
    }
    bundle.close();
    auto client = http::Client::create(std::move(options));
    if (client) made->client = *client;
    return made;
}

}  // namespace sondrel::testing
