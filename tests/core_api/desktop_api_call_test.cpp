// The maker commands as the page reaches them: through the dispatcher,
// with the DesktopApiCall record read strictly, refusals worded as the
// dispatcher words them, the asynchronous ones answered from their task.
// Every call here is refused before anything is sent.
#include <gtest/gtest.h>

#include <string>

#include "dispatch/fake_app.hpp"
#include "dispatch/page_call.hpp"

namespace sondrel {
namespace {

class MakerCommands : public ::testing::Test {
protected:
    std::string call(const std::string& command, const std::string& args_text) { return caller_.call(command, args_text); }

    testing::FakeApp app_;
    testing::PageCaller caller_{app_};
};

TEST_F(MakerCommands, TheCallRecordIsReadStrictly) {
    struct Case {
        const char* args;
        const char* answer;
    };
    const Case cases[] = {
        {R"({"call":{"url":"https://halvoria.com/x"}})",
         R"("invalid args `call` for command `desktop_api`: missing field `method`")"},
        {R"({"call":{"url":"http://halvoria.com/x","method":"GET","url":"http://a"}})",
         R"("invalid args `call` for command `desktop_api`: duplicate field `url`")"},
        {R"({"call":["http://halvoria.com/x","GET"]})",
         R"("invalid args `call` for command `desktop_api`: invalid length 2, expected struct DesktopApiCall with 5 elements")"},
        {R"({"call":"http://halvoria.com/x"})",
         R"("invalid args `call` for command `desktop_api`: invalid type: string \"http://halvoria.com/x\", expected struct DesktopApiCall")"},
        {R"({"call":{"url":"https://halvoria.com/x","method":"GET","token":5}})",
         R"("invalid args `call` for command `desktop_api`: invalid type: integer `5`, expected a string")"},
        {R"({})", R"("invalid args `call` for command `desktop_api`: command desktop_api missing required key call")"},
        // Read whole, the record reaches the body, which refuses the address.
        {R"({"call":["http://halvoria.com/x","GET",null,null,null]})", R"("Chỉ gọi HTTPS của Halvoria")"},
        {R"({"call":{"url":"https://halvoria.com/x","method":"TRACE","body":null,"extra":1}})",
         R"("Phương thức không được phép")"},
    };
    for (const Case& c : cases) EXPECT_EQ(call("desktop_api", c.args), c.answer) << c.args;
}

TEST_F(MakerCommands, ArgumentsOfTheOtherCommands) {
    EXPECT_EQ(call("desktop_login", R"({"usr":"a","pwd":"b"})"),
              R"("invalid args `deviceInfo` for command `desktop_login`: command desktop_login missing required key deviceInfo")");
    EXPECT_EQ(call("desktop_login", R"({"usr":" ","pwd":"b","deviceInfo":"page"})"), R"("Thiếu username hoặc mật khẩu")");
    EXPECT_EQ(call("open_external", R"({"url":"http://halvoria.com"})"), R"("This address cannot be opened")");
    EXPECT_EQ(call("open_fishing_zone_source", R"({"url":"https://example.net"})"),
              R"("Unknown fishing regulation source")");
    EXPECT_EQ(call("open_pay_window", R"({"url":"https://halvoria.com","title":3})"),
              R"("invalid args `title` for command `open_pay_window`: invalid type: integer `3`, expected a string")");
    // The fake application makes no windows: its own refusal is the answer.
    EXPECT_EQ(call("open_pay_window", R"({"url":"https://halvoria.com","title":null})"), R"("no windows here")");
    EXPECT_EQ(call("close_pay_window", "{}"), "null");
}

}  // namespace
}  // namespace sondrel
