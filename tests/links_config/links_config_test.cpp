// The links configuration as the file and the interface give it: the reader
// (object and array forms, defaults, refusals with their texts), the
// normalization of validate_sources, and the two written forms.
#include <gtest/gtest.h>

#include "json/json_parser.hpp"
#include "links/links_config_reader.hpp"
#include "links/links_config_writer.hpp"
#include "links/validate_sources.hpp"

namespace sondrel::links {
namespace {

// Tests the links configuration in three stages. parse_links_config_text reads file text into a
// LinksConfig, accepting either an object keyed by field names or an array giving the fields in
// order, and it refuses bad input with a text that names the line and column. validate_sources
// then removes repeats from the port, baud and host lists, bounds them, and completes, trims and
// checks each manual source. The writer turns a config back into a pretty-printed file form or a
// compact one. parse_ok and parse_error wrap the reader so that a failing case still prints its
// input. The last test parses written text back to close the loop.
LinksConfig parse_ok(std::string_view text) {
    auto config = parse_links_config_text(text);
    EXPECT_TRUE(config.ok()) << text << ": " << config.error();
    // A failed parse has already been recorded by the EXPECT. Returning an empty LinksConfig makes
    // the caller's comparison fail as well, instead of reading a value that is not there.
    return config.ok() ? *config : LinksConfig{};
}

std::string parse_error(std::string_view text) {
    auto config = parse_links_config_text(text);
    EXPECT_FALSE(config.ok()) << text;
    // Likewise, an unexpected success returns an empty string, so the caller's expected error
    // cannot match.
    return config.ok() ? "" : config.error();
}

// This is the gpsd source as validate_sources completes an empty one: host and port filled in, and
// an id built as kind:host:port.
ManualSource gpsd_default_source() {
    ManualSource source;
    source.id = "gpsd:127.0.0.1:2947";
    source.kind = LinkKind::Gpsd;
    source.host = "127.0.0.1";
    source.port = 2947;
    return source;
}

TEST(LinksConfigReader, EmptyRecordsGiveTheDefaults) {
    // The last input shows that unknown keys are skipped with whatever they hold, even nested
    // values, rather than refused.
    for (const char* text : {"{}", "[]", "  {}  \n", "{\"unknown\": [1, {\"x\": null}]}"}) {
        EXPECT_EQ(parse_ok(text), links_config_default()) << text;
    }
}

TEST(LinksConfigReader, ObjectAndArrayForms) {
    LinksConfig expected = links_config_default();
    expected.auto_connect = false;
    expected.udp_ports = {5000};
    // Object keys may come in any order. The array form below gives the fields by position
    // (autoConnect, autoUdp, udpPorts, ...), and a shorter array leaves the later fields at their
    // defaults.
    EXPECT_EQ(parse_ok(R"({"udpPorts":[5000],"autoConnect":false})"), expected);
    EXPECT_EQ(parse_ok(R"([false, true, [5000]])"), expected);

    LinksConfig all;
    all.auto_connect = false;
    all.auto_udp = false;
    all.udp_ports = {};
    all.auto_serial = false;
    all.serial_bauds = {4800};
    all.auto_network = false;
    all.tcp_ports = {1};
    all.extra_hosts = {"h"};
    ManualSource source;
    source.kind = LinkKind::Serial;
    source.path = "/dev/ttyUSB0";
    source.baud = 4800;
    source.enabled = false;
    all.sources = {source};
    // All nine top-level positions are given here. The source is itself an array in the order id,
    // kind, enabled, host, port, path, baud. It has seven elements, so the label is left out and
    // stays absent.
    EXPECT_EQ(parse_ok(R"([false,false,[],false,[4800],false,[1],["h"],)"
                       R"([["", "serial", false, null, null, "/dev/ttyUSB0", 4800]]])"),
              all);
}

TEST(LinksConfigReader, SourceFields) {
    const LinksConfig config = parse_ok(R"({"sources":[
        {"kind":"gpsd"},
        {"kind":{"tcp":null},"host":null,"port":10110,"label":"Máy AIS","id":" x ","extra":1},
        ["a","udp"]]})");
    ASSERT_EQ(config.sources.size(), 3u);
    ManualSource gpsd;
    gpsd.kind = LinkKind::Gpsd;
    // Only kind was given, so every other field keeps its plain default. The reader does not fill
    // in host or port; that is left to validate_sources.
    EXPECT_EQ(config.sources[0], gpsd);
    // kind may also be an object whose single key names the variant. A null host gives an empty
    // optional, the id is kept untrimmed, and an unknown key such as extra is ignored.
    EXPECT_EQ(config.sources[1].kind, LinkKind::Tcp);
    EXPECT_FALSE(config.sources[1].host);
    EXPECT_EQ(config.sources[1].port, 10110);
    EXPECT_EQ(config.sources[1].label, "Máy AIS");
    EXPECT_EQ(config.sources[1].id, " x ");
    EXPECT_TRUE(config.sources[1].enabled);
    // A two-element array source gives just the id and the kind.
    EXPECT_EQ(config.sources[2].id, "a");
    EXPECT_EQ(config.sources[2].kind, LinkKind::Udp);
}

TEST(LinksConfigReader, Refusals) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The column counts characters read up to the point of failure; for example, "{} x" fails at
    // column 4, on the x. Variant names are case-sensitive. A source needs kind whether it is an
    // object or an array. Arrays that are too long are refused, both for a source and for the top
    // level. Null is refused wherever a boolean or a string is required. A repeated key is
    // reported at the position of the second occurrence.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        {"{} x", "trailing characters at line 1 column 4"},
        {R"({"udpPorts":null})", "invalid type: null, expected a sequence at line 1 column 16"},
        {R"({"autoUdp":1})", "invalid type: integer `1`, expected a boolean at line 1 column 12"},
        {R"({"udpPorts":[70000]})", "invalid value: integer `70000`, expected u16 at line 1 column 18"},
        {R"({"udpPorts":[10.0]})", "invalid type: floating point `10.0`, expected u16 at line 1 column 17"},
        {R"({"serialBauds":[-1]})", "invalid value: integer `-1`, expected u32 at line 1 column 18"},
        {R"({"sources":[{"kind":"UDP"}]})",
         "unknown variant `UDP`, expected one of `udp`, `tcp`, `serial`, `gpsd` at line 1 column 25"},
        {R"({"sources":[{"id":"a"}]})", "missing field `kind` at line 1 column 22"},
        {R"({"sources":[["a"]]})",
         "invalid length 1, expected struct ManualSource with 8 elements at line 1 column 17"},
        {R"({"sources":[[]]})",
         "invalid length 1, expected struct ManualSource with 8 elements at line 1 column 14"},
        {R"({"sources":[["a","udp",true,null,1,null,null,null,9]]})",
         "invalid length 9, expected fewer elements in array at line 1 column 52"},
        {R"([true,true,[],true,[],true,[],[],[],1])",
         "invalid length 10, expected fewer elements in array at line 1 column 38"},
        {R"({"sources":[{"kind":"udp","enabled":null}]})",
         "invalid type: null, expected a boolean at line 1 column 40"},
        {R"({"sources":[{"kind":"udp","id":null}]})", "invalid type: null, expected a string at line 1 column 35"},
        {"{\"autoUdp\":true,\n \"autoUdp\":false}", "duplicate field `autoUdp` at line 2 column 10"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.error) << c.text;
}

TEST(LinksConfigReader, CommandValuesCarryNoPosition) {
    auto value = json::parse_json(R"({"sources":[{"id":"a"}]})");
    ASSERT_TRUE(value.ok());
    // A ReadContext built with no text carries no position, so the same refusal comes back with no
    // line and column.
    auto config = read_links_config(*value, json::ReadContext{});
    ASSERT_FALSE(config.ok());
    EXPECT_EQ(config.error(), "missing field `kind`");
}

LinksConfig with_sources(std::vector<ManualSource> sources) {
    LinksConfig config;
    config.sources = std::move(sources);
    return config;
}

ManualSource source_of(LinkKind kind) {
    ManualSource source;
    source.kind = kind;
    return source;
}

TEST(ValidateSources, ListsAreNormalized) {
    struct Case {
        std::vector<std::uint16_t> udp;
        std::vector<std::uint16_t> tcp;
        std::vector<std::uint32_t> bauds;
        std::vector<std::string> hosts;
        std::vector<std::uint16_t> udp_out;
        std::vector<std::uint16_t> tcp_out;
        std::vector<std::uint32_t> bauds_out;
        std::vector<std::string> hosts_out;
    };
    // Zero ports are dropped and repeats are removed, keeping the order of first appearance. Bauds
    // outside 300 to 4000000 are dropped. Hosts are trimmed of ASCII and Unicode spaces, and empty
    // ones are dropped. When the baud list ends up empty, the default four bauds are used: in the
    // first case both 100 and 5000000 are dropped. Port lists that end up empty stay empty.
    const Case cases[] = {
        {{2000, 0, 2000, 10110}, {}, {100, 5000000}, {" 192.168.1.50 ", "192.168.1.50", ""},
         {2000, 10110}, {}, {38400, 4800, 9600, 115200}, {"192.168.1.50"}},
        {{0}, {1456, 1456, 0, 2000}, {9600, 9600, 4800}, {"\u00A0a\u3000", "\t", "b", "a"},
         {}, {1456, 2000}, {9600, 4800}, {"a", "b"}},
        {{}, {}, {300, 4000000, 299, 4000001}, {}, {}, {}, {300, 4000000}, {}},
        // Hosts are the same only byte for byte: neither letter case nor a
        // letter's two Unicode spellings make a repeat.
        {{7, 8, 7}, {9, 8, 9, 8}, {4800, 9600, 4800},
         {"Host.lan", "c\u00e1", "host.lan", "ca\u0301", "Host.lan", "c\u00e1"},
         {7, 8}, {9, 8}, {4800, 9600}, {"Host.lan", "c\u00e1", "host.lan", "ca\u0301"}},
    };
    for (const auto& c : cases) {
        LinksConfig config;
        config.udp_ports = c.udp;
        config.tcp_ports = c.tcp;
        config.serial_bauds = c.bauds;
        config.extra_hosts = c.hosts;
        auto valid = validate_sources(config);
        ASSERT_TRUE(valid.ok()) << valid.error();
        EXPECT_EQ(valid->udp_ports, c.udp_out);
        EXPECT_EQ(valid->tcp_ports, c.tcp_out);
        EXPECT_EQ(valid->serial_bauds, c.bauds_out);
        EXPECT_EQ(valid->extra_hosts, c.hosts_out);
    }
}

TEST(ValidateSources, SourcesAreCompletedAndTrimmed) {
    ManualSource tcp = source_of(LinkKind::Tcp);
    tcp.host = "  192.168.1.20 ";
    tcp.port = 10110;
    tcp.label = "  ";
    ManualSource serial = source_of(LinkKind::Serial);
    serial.path = " /dev/ttyUSB0";
    serial.baud = 0;
    serial.id = " mine ";
    ManualSource udp = source_of(LinkKind::Udp);
    udp.port = 2000;
    udp.host = " unused ";
    udp.enabled = false;
    ManualSource twin = udp;

    // In order, the sources are a bare gpsd source, a tcp source with padded host and blank label,
    // a serial source with its own padded id and baud 0, and two identical disabled udp sources.
    auto valid = validate_sources(with_sources({source_of(LinkKind::Gpsd), tcp, serial, udp, twin}));
    ASSERT_TRUE(valid.ok()) << valid.error();
    const auto& sources = valid->sources;
    ASSERT_EQ(sources.size(), 5u);
    EXPECT_EQ(sources[0], gpsd_default_source());
    // The built id uses the trimmed host.
    EXPECT_EQ(sources[1].id, "tcp:192.168.1.20:10110");
    EXPECT_EQ(sources[1].host, "192.168.1.20");
    // A label that is only spaces becomes absent.
    EXPECT_FALSE(sources[1].label);
    EXPECT_EQ(sources[2].id, "mine");
    EXPECT_EQ(sources[2].path, "/dev/ttyUSB0");
    // A baud of 0 on a source passes through unchanged, although 0 lies below the range kept in
    // the baud list.
    EXPECT_EQ(sources[2].baud, 0u);
    // A udp id is built from the port alone, without the host.
    EXPECT_EQ(sources[3].id, "udp:2000");
    EXPECT_EQ(sources[3].host, "unused");  // kept, trimmed, though udp does not use it
    EXPECT_FALSE(sources[3].enabled);
    EXPECT_EQ(sources[4].id, "udp:2000");  // two sources with one id both stay
}

TEST(ValidateSources, RefusedSources) {
    struct Case {
        ManualSource source;
        const char* error;
    };
    // Builds a source of the given kind, then lets the lambda set the fields each case needs.
    auto make = [](LinkKind kind, auto&& fill) {
        ManualSource source = source_of(kind);
        fill(source);
        return source;
    };
    // The message names the source by its trimmed label. Without one it uses the id exactly as
    // given, spaces included (" b "), and with neither it uses the fixed word for a new source. A
    // tcp source needs both a host with no inner space and a nonzero port. A serial source needs a
    // non-blank path and a baud from 300 to 4000000; for example, 200 and 4000001 are refused.
    const Case cases[] = {
        {make(LinkKind::Udp, [](ManualSource& s) { s.port = 0; s.label = "  "; }),
         "Nguồn UDP \"mới\" cần số cổng từ 1 đến 65535"},
        {make(LinkKind::Udp, [](ManualSource& s) { s.port = 0; s.label = "  "; s.id = "a"; }),
         "Nguồn UDP \"a\" cần số cổng từ 1 đến 65535"},
        {make(LinkKind::Udp, [](ManualSource& s) { s.id = " b "; }), "Nguồn UDP \" b \" cần số cổng từ 1 đến 65535"},
        {make(LinkKind::Tcp, [](ManualSource& s) { s.host = "192.168. 1.1"; s.port = 1; s.label = " Cầu "; }),
         "Nguồn TCP \"Cầu\" cần địa chỉ máy (host) và cổng"},
        {make(LinkKind::Tcp, [](ManualSource& s) { s.host = "h"; }), "Nguồn TCP \"mới\" cần địa chỉ máy (host) và cổng"},
        {make(LinkKind::Tcp, [](ManualSource& s) { s.host = " "; s.port = 5; }),
         "Nguồn TCP \"mới\" cần địa chỉ máy (host) và cổng"},
        {make(LinkKind::Serial, [](ManualSource& s) { s.path = " "; }),
         "Nguồn serial \"mới\" cần đường dẫn cổng (ví dụ /dev/cu.usbserial-110 hoặc COM3)"},
        {make(LinkKind::Serial, [](ManualSource& s) { s.path = "/dev/ttyS0"; s.baud = 200; }),
         "Tốc độ baud 200 không hợp lệ"},
        {make(LinkKind::Serial, [](ManualSource& s) { s.path = "/dev/ttyS0"; s.baud = 4000001; }),
         "Tốc độ baud 4000001 không hợp lệ"},
    };
    for (const auto& c : cases) {
        // A disabled source is checked like an enabled one.
        ManualSource disabled = c.source;
        disabled.enabled = false;
        for (const ManualSource& source : {c.source, disabled}) {
            // The valid gpsd source placed first shows that a refusal later in the list is still
            // reported.
            auto valid = validate_sources(with_sources({gpsd_default_source(), source}));
            ASSERT_FALSE(valid.ok());
            EXPECT_EQ(valid.error(), c.error);
        }
    }
}

TEST(LinksConfigWriter, FileFormOfTheDefaults) {
    // The file form indents by two spaces and puts each array element on its own line. Empty
    // arrays are written as [], keys come in a fixed order, and no newline follows the closing
    // brace.
    EXPECT_EQ(links_config_file_text(links_config_default()),
              "{\n"
              "  \"autoConnect\": true,\n"
              "  \"autoUdp\": true,\n"
              "  \"udpPorts\": [\n"
              "    10110,\n"
              "    2000\n"
              "  ],\n"
              "  \"autoSerial\": true,\n"
              "  \"serialBauds\": [\n"
              "    38400,\n"
              "    4800,\n"
              "    9600,\n"
              "    115200\n"
              "  ],\n"
              "  \"autoNetwork\": true,\n"
              "  \"tcpPorts\": [\n"
              "    10110,\n"
              "    2000,\n"
              "    39150,\n"
              "    1456\n"
              "  ],\n"
              "  \"extraHosts\": [],\n"
              "  \"sources\": []\n"
              "}");
}

TEST(LinksConfigWriter, SourcesAndCompactForm) {
    LinksConfig config;
    config.udp_ports = {};
    config.extra_hosts = {"máy \"A\"\n"};
    ManualSource source = gpsd_default_source();
    source.label = std::string("bad \xFF byte");
    config.sources = {source};
    // The compact form has no spaces. Quotes and newlines in strings are escaped, non-ASCII
    // letters stay as UTF-8, an invalid byte becomes the replacement character, and absent
    // optionals are written as null.
    EXPECT_EQ(links_config_compact_text(config),
              R"({"autoConnect":true,"autoUdp":true,"udpPorts":[],"autoSerial":true,)"
              R"("serialBauds":[38400,4800,9600,115200],"autoNetwork":true,"tcpPorts":[10110,2000,39150,1456],)"
              R"("extraHosts":["máy \"A\"\n"],"sources":[{"id":"gpsd:127.0.0.1:2947","kind":"gpsd",)"
              R"("enabled":true,"host":"127.0.0.1","port":2947,"path":null,"baud":null,"label":"bad � byte"}]})");
    const std::string file = links_config_file_text(config);
    EXPECT_NE(file.find("  \"sources\": [\n    {\n      \"id\": \"gpsd:127.0.0.1:2947\",\n"), std::string::npos);
    EXPECT_NE(file.find("\"path\": null,"), std::string::npos);
    // What is written reads back as the same configuration (the bad byte replaced).
    LinksConfig expected = config;
    // These are the UTF-8 bytes of the replacement character the writer put in place of the 0xFF
    // byte.
    expected.sources[0].label = "bad \xEF\xBF\xBD byte";
    EXPECT_EQ(parse_ok(file), expected);
}

}  // namespace
}  // namespace sondrel::links
