/*
 * Opens, reuses and closes the single payment window labelled "pay". open_pay_window checks the
 * address with check_maker_url, trims and cuts the title, then navigates an existing window or
 * creates one from pay_window_options. Those options turn off the bridge, filter navigation
 * through pay_navigation_allowed and emit "pay-window" closed when the window is destroyed.
 */
#include "pay_window/pay_window.hpp"

#include <nlohmann/json.hpp>

#include "pay_window/link_rules.hpp"
#include "pay_window/pay_navigation.hpp"
#include "product/product_identity.hpp"
#include "text/unicode_text.hpp"

namespace sondrel {

namespace {

constexpr std::size_t kMaxTitleChars = 120;

std::optional<std::string> chosen_title(const std::optional<std::string>& title) {
    if (!title) return std::nullopt;
    // The title is trimmed before it is cut to 120 characters, and one that is empty or all white
    // space means no new title.
    const std::string_view cut = cut_chars(trim_white_space(*title), kMaxTitleChars);
    if (cut.empty()) return std::nullopt;
    return std::string(cut);
}

Status reuse(webview::Window& window, const std::string& url, const std::optional<std::string>& title) {
    // Only a failed navigation is reported; failures to set the title, un-minimise, show or focus
    // are ignored.
    if (Status navigated = window.navigate(url); !navigated) return navigated;
    // The window is there and shows the page: the rest is cosmetic.
    if (title) (void)window.set_title(*title);
    (void)window.unminimize();
    (void)window.show();
    (void)window.set_focus();
    return {};
}

}  // namespace

webview::WindowOptions pay_window_options(webview::App& app, const std::string& url, const std::string& title) {
    webview::WindowOptions options;
    options.label = kPayWindowLabel;
    options.url = url;
    options.title = title;
    options.inner_width = 520;
    options.inner_height = 780;
    options.min_width = 420;
    options.min_height = 600;
    options.bridge = false;
    options.allow_navigation = [](const std::string& target) { return pay_navigation_allowed(target); };
    webview::App* owner = &app;  // the application outlives its windows
    options.on_destroyed = [owner] { owner->emit(kPayWindowEvent, nlohmann::json{{"state", "closed"}}); };
    return options;
}

Status open_pay_window(webview::App& app, std::string_view url, const std::optional<std::string>& title) {
    const std::optional<http::UrlParts> parts = check_maker_url(url);
    if (!parts) return Error{"This address cannot be opened"};
    const std::optional<std::string> new_title = chosen_title(title);

    if (auto window = app.window(kPayWindowLabel)) return reuse(*window, parts->text, new_title);
    // A new window without a chosen title gets the product name.
    auto created = app.create_window(pay_window_options(app, parts->text, new_title.value_or(std::string(kProductName))));
    if (created) return {};
    // Another call made the window in the meantime: use that one.
    if (auto window = app.window(kPayWindowLabel)) return reuse(*window, parts->text, new_title);
    return std::move(created).take_error();
}

Status close_pay_window(webview::App& app) {
    auto window = app.window(kPayWindowLabel);
    // No window counts as success, so closing twice does nothing more.
    if (!window) return {};
    return window->close();
}

}  // namespace sondrel
