// Which addresses leave the page: the maker-domain rule of the browser
// links, the payment window and the API proxy, the regulation allow-list,
// and the payment window's navigation rule. Tricky addresses (backslashes,
// user information, escapes and letters outside ASCII in the host, ports)
// are also read by Node's WHATWG parser, as the page and a browser read
// them: whatever is accepted here must name the same host there.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core_api/desktop_api.hpp"
#include "pay_window/link_rules.hpp"
#include "pay_window/pay_navigation.hpp"
#include "support/temp_dir.hpp"

namespace sondrel {
namespace {

// The rule trims surrounding white space, lower-cases the host and drops the default port 443 but
// keeps others. It refuses plain http, any user information (even an empty one), look-alike or
// suffixed domains, non-ASCII hosts and schemes other than https. An escaped dot in the host is
// decoded before the domain check.
TEST(MakerUrl, AcceptsOnlyHttpsPagesOnTheMakersDomain) {
    struct Case {
        std::string text;
        std::optional<std::string> opened;  // none: refused
    };
    const std::vector<Case> cases = {
        {"  https://halvoria.com/plans \n", "https://halvoria.com/plans"},
        {"https://Pay.Halvoria.COM:8443/checkout?plan=pro#top", "https://pay.halvoria.com:8443/checkout?plan=pro#top"},
        {"https://halvoria.com:443/x", "https://halvoria.com/x"},
        {"https://evilhalvoria.com/", std::nullopt},
        {"https://halvoria.com.example.net/", std::nullopt},
        {"http://halvoria.com/", std::nullopt},
        {"https://user@halvoria.com/", std::nullopt},
        {"https://:pw@halvoria.com/", std::nullopt},
        {"https://@halvoria.com/", std::nullopt},
        {"https://halvoria.com@example.net/", std::nullopt},
        {"https://example.net\\@halvoria.com/", std::nullopt},
        // Read as "halvoria.com" by libcurl and by a browser alike.
        {"https://halvoria%2Ecom/", "https://halvoria.com/"},
        {"https://hälvoria.com/", std::nullopt},
        {"javascript:alert(1)//halvoria.com", std::nullopt},
        {"halvoria.com/plans", std::nullopt},
        {"", std::nullopt},
    };
    // Where a case expects acceptance, the normalised text must equal the expected address
    // exactly.
    for (const Case& c : cases) {
        const auto parts = check_maker_url(c.text);
        if (!c.opened) {
            EXPECT_FALSE(parts) << c.text;
        } else {
            ASSERT_TRUE(parts) << c.text;
            EXPECT_EQ(parts->text, *c.opened) << c.text;
        }
    }
}

// Port 443 is accepted and dropped, and host case is ignored. Any other port, an extra or missing
// subdomain, user information, plain http and a leading space are all refused. Unlike the maker
// rule, this one does not trim.
TEST(RegulationUrl, AcceptsTheFourSitesWithoutPortOrUser) {
    EXPECT_TRUE(check_regulation_url("https://www.fisheries.go.th/law/closed-season"));
    EXPECT_TRUE(check_regulation_url("https://tongcucthuysan.gov.vn/vi-vn/van-ban"));
    EXPECT_TRUE(check_regulation_url("https://www.dmcr.go.th:443/detailLib/5"));
    EXPECT_TRUE(check_regulation_url("https://WWW4.Fisheries.go.th/index.php"));
    for (const char* refused : {
             "https://www.dmcr.go.th:8443/detailLib/5",
             "https://sub.www.fisheries.go.th/",
             "https://fisheries.go.th/",
             "http://www.fisheries.go.th/",
             "https://user@www.fisheries.go.th/",
             "https://www.fisheries.go.th.example.net/",
             " https://www.fisheries.go.th/",
             "https://www.fisheries.go.th\\@example.net/",
             "not an address",
         }) {
        EXPECT_FALSE(check_regulation_url(refused)) << refused;
    }
}

TEST(PayNavigation, AllowsPublicHttpsAndThePagesOwnDocuments) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://pay.halvoria.com/checkout", true},
        {"https://3ds.bank.example/acs?x=1", true},
        {"https://8.8.8.8/", true},
        {"https://[2001:db8::1]/", true},
        {"https://172.32.0.1/", true},
        {"https://100.64.0.1/", true},
        {"about:blank", true},
        {"ABOUT:srcdoc", true},
        {"data:text/html,<p>ok</p>", true},
        {"blob:https://pay.halvoria.com/6f1c", true},
        {"http://pay.halvoria.com/", false},
        {"file:///etc/passwd", false},
        {"sondrel://localhost/index.html", false},
        {"mailto:support@halvoria.com", false},
        {"javascript:alert(1)", false},
        {"https://localhost/", false},
        {"https://LOCALHOST:8443/", false},
        {"https://localhost./", false},
        {"https://printer.localhost/", false},
        {"https://127.0.0.1/", false},
        {"https://127.1/", false},
        {"https://0x7f000001/", false},
        {"https://0.0.0.0/", false},
        {"https://10.1.2.3/", false},
        {"https://172.16.0.1/", false},
        {"https://172.31.255.255/", false},
        {"https://192.168.1.1/admin", false},
        {"https://169.254.169.254/latest/meta-data", false},
        {"https://[::1]/", false},
        {"https://[::]/", false},
        {"https://[fd12:3456::1]/", false},
        {"https://[fc00::1]/", false},
        {"https://[fe80::1]/", false},
        {"https://[::ffff:192.168.1.1]/", false},
        {"https://[::ffff:7f00:1]/", false},
        {"https://", false},
        {"", false},
        {"no scheme at all", false},
    };
    for (const Case& c : cases) EXPECT_EQ(pay_navigation_allowed(c.url), c.allowed) << c.url;
}

// Node's hostname of each address, or null where its parser refuses one.
std::vector<nlohmann::json> node_hosts(const std::vector<std::string>& addresses) {
    // The addresses travel in a JSON file, so quotes, backslashes and line breaks in them never
    // pass through the shell command.
    testing::TempDir dir;
    const std::string input = dir.file("addresses.json");
    std::ofstream(input) << nlohmann::json(addresses).dump();
    const std::string script =
        "const a=JSON.parse(require('fs').readFileSync(process.argv[1],'utf8'));"
        "console.log(JSON.stringify(a.map(t=>{try{return new URL(t.trim()).hostname}catch(e){return null}})))";
    const std::string command = std::string(SONDREL_NODE) + " -e \"" + script + "\" " + input;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
    // Parsing without exceptions turns bad output into a discarded value. That fails is_array, and
    // the empty result then trips the size check in the test.
    const auto parsed = nlohmann::json::parse(output, nullptr, false);
    if (!parsed.is_array()) return {};
    return parsed.get<std::vector<nlohmann::json>>();
}

TEST(AddressReaders, AcceptOnlyWhatABrowserReadsAsTheSameHost) {
    // SONDREL_NODE is empty when the build found no Node, and the comparison is then skipped.
    if (std::string(SONDREL_NODE).empty()) GTEST_SKIP() << "node is not installed";
    const std::vector<std::string> addresses = {
        "https://halvoria.com/",
        "https://tiles.halvoria.com:8443/api?x=1",
        "HTTPS://TILES.HALVORIA.COM/",
        "https://example.net\\@halvoria.com/",
        "https://example.net\\.halvoria.com/",
        "https://halvoria.com\\@example.net/",
        "https://user:pw@halvoria.com/",
        "https://halvoria.com:pw@example.net/",
        "https://halvoria.com%40example.net/",
        "https://halvoria%2Ecom/",
        "https://%68alvoria.com/",
        "https://example.net%2F.halvoria.com/",
        "https://example.net%23.halvoria.com/",
        "https://example.net#.halvoria.com/",
        "https://example.net?.halvoria.com/",
        "https://example.net/.halvoria.com/",
        "https://hälvoria.com/",
        "https://tiles.hälvoria.com/",
        "https://xn--hlvoria-cxa.com/",
        "https://ｈａｌｖｏｒｉａ.com/",
        "https://halvoria。com/",
        "https://halvoria.com./",
        "https://tiles.halvoria.com:0443/",
        "https://tiles.halvoria.com:99999/",
        "https://tiles.halvoria.com:-1/",
        "https:/halvoria.com/",
        "https:///halvoria.com/",
        "https:\\\\halvoria.com/",
        "https://[::1]/",
        "https://127.0.0.1/",
        "https://www.fisheries.go.th/",
        "https://www.fisheries.go.th:443/",
        "https://www.fisheries.go.th\\@example.net/",
        "https://www.fisheries%2Ego.th/",
        "https://WWW.FISHERIES.GO.TH./",
        " https://halvoria.com/ ",
        "https://halvo\tria.com/",
        "https://halvo\nria.com/",
    };
    // One Node run reads every address, and result i belongs to address i.
    const std::vector<nlohmann::json> hosts = node_hosts(addresses);
    ASSERT_EQ(hosts.size(), addresses.size());
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        const std::string& address = addresses[i];
        std::vector<std::pair<const char*, std::string>> accepted;
        if (auto parts = check_maker_url(address)) accepted.emplace_back("maker page", parts->host);
        if (auto parts = check_regulation_url(address)) accepted.emplace_back("regulation page", parts->host);
        if (auto parts = judge_desktop_api_address(address)) accepted.emplace_back("proxy", parts->host);
        // Only accepting rules are checked: each must give the same host Node gives, and must not
        // accept what Node refuses. Addresses that every rule refuses are not compared.
        for (const auto& [rule, host] : accepted) {
            ASSERT_TRUE(hosts[i].is_string()) << rule << " accepts what Node refuses: " << address;
            EXPECT_EQ(host, hosts[i].get<std::string>()) << rule << ": " << address;
        }
    }
}

}  // namespace
}  // namespace sondrel
