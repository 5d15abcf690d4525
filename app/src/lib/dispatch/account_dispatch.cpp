// The account, sign-up, saved-zone and backend API commands. All of them
// wait on the backend, so each runs as a task of the async runtime: the
// task reads the arguments in the order given, runs the body and answers.
// Every call's messages are in the language of its optional "language".
#include "lib/dispatch/command_table.hpp"

#include <array>

#include "assistant/assistant_state.hpp"
#include "assistant/turn/running_requests.hpp"
#include "lib/dispatch/async_command.hpp"
#include "lib/dispatch/command_answer.hpp"
#include "lib/dispatch/command_args.hpp"
#include "sondrel_auth/account_commands.hpp"
#include "sondrel_auth/api_command.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/registration_commands.hpp"
#include "sondrel_zones/zone_commands.hpp"

namespace sondrel {

namespace {

using webview::Invocation;

// The sign-up commands reject with their FieldError object.
void answer_signup(const Invocation& call, const SignupResult& result) {
    if (result) {
        call.responder.resolve_ordered(*result);
    } else {
        call.responder.reject(serialize_field_error(result.error()));
    }
}

// Reads "language" (optional) and gives the interface language, or answers
// the refusal and gives nothing.
std::optional<UiLanguage> language_arg(const Invocation& call, const CommandArgs& args) {
    auto code = args.optional_text("language");
    if (refused(call, code)) return std::nullopt;
    if (*code) return ui_language_from_code(std::string_view(**code));
    return ui_language_from_code(std::nullopt);
}

void sondrel_session_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer(call, sondrel_session(**auth, *language));
}

void sondrel_login_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto login = args.text("login");
    if (refused(call, login)) return;
    auto password = args.text("password");
    if (refused(call, password)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer(call, sondrel_login(**auth, *login, *password, *language));
}

// Signing out stops every running answer. The flags are set before the
// session goes, so that a turn waiting for a token refresh gives the wait
// up and starts no refresh of its own, and again once it is gone, for a
// question registered in between, which may have had its token just
// before. Without the assistant's state (not registered yet) no answer
// runs.
void sondrel_logout_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    const auto assistant = args.state<AssistantState>("state");
    const auto stop_answers = [&assistant] {
        // A poisoned lock, which no cancel gets past either, does not keep
        // the user from signing out.
        if (assistant) (void)cancel_all_requests((*assistant)->running_requests);
    };
    stop_answers();
    sondrel_logout(**auth, stop_answers);
    answer(call, nlohmann::ordered_json(nullptr));
}

void sondrel_change_password_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto current = args.text("currentPassword");
    if (refused(call, current)) return;
    auto next = args.text("newPassword");
    if (refused(call, next)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer(call, sondrel_change_password(**auth, *current, *next, *language));
}

void sondrel_public_catalog_command(Invocation& call) {
    const CommandArgs args(call);
    const auto language = language_arg(call, args);
    if (!language) return;
    answer(call, sondrel_public_catalog(*language));
}

void sondrel_register_command(Invocation& call) {
    const CommandArgs args(call);
    auto form = args.record("form", read_signup_form);
    if (refused(call, form)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer_signup(call, sondrel_register(*form, *language));
}

void sondrel_register_resend_command(Invocation& call) {
    const CommandArgs args(call);
    auto email = args.text("email");
    if (refused(call, email)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer_signup(call, sondrel_register_resend(*email, *language));
}

void sondrel_register_verify_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto email = args.text("email");
    if (refused(call, email)) return;
    auto code = args.text("code");
    if (refused(call, code)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer_signup(call, sondrel_register_verify(**auth, *email, *code, *language));
}

void sondrel_api_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto method = args.text("method");
    if (refused(call, method)) return;
    auto path = args.text("path");
    if (refused(call, path)) return;
    auto body = args.optional_json_value("body");
    if (refused(call, body)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer(call, sondrel_api(**auth, *method, *path, *body, *language));
}

void sondrel_zones_list_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    answer(call, sondrel_zones_list(**auth, *language));
}

void sondrel_zone_create_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto zone = args.json_value("zone");
    if (refused(call, zone)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    Result<nlohmann::json> created = sondrel_zone_create(**auth, *zone, *language);
    if (!created) return answer(call, Error{created.error()});
    answer(call, nlohmann::ordered_json(*created));
}

void sondrel_zone_archive_command(Invocation& call) {
    const CommandArgs args(call);
    auto auth = args.state<AuthState>("auth");
    if (refused(call, auth)) return;
    auto id = args.text("id");
    if (refused(call, id)) return;
    const auto language = language_arg(call, args);
    if (!language) return;
    Result<bool> archived = sondrel_zone_archive(**auth, *id, *language);
    if (!archived) return answer(call, Error{archived.error()});
    answer(call, nlohmann::ordered_json(*archived));
}

constexpr std::array kAccountCommands = {
    CommandEntry{"sondrel_session", run_async<sondrel_session_command>},
    CommandEntry{"sondrel_login", run_async<sondrel_login_command>},
    CommandEntry{"sondrel_logout", run_async<sondrel_logout_command>},
    CommandEntry{"sondrel_change_password", run_async<sondrel_change_password_command>},
    CommandEntry{"sondrel_public_catalog", run_async<sondrel_public_catalog_command>},
    CommandEntry{"sondrel_register", run_async<sondrel_register_command>},
    CommandEntry{"sondrel_register_resend", run_async<sondrel_register_resend_command>},
    CommandEntry{"sondrel_register_verify", run_async<sondrel_register_verify_command>},
    CommandEntry{"sondrel_api", run_async<sondrel_api_command>},
    CommandEntry{"sondrel_zones_list", run_async<sondrel_zones_list_command>},
    CommandEntry{"sondrel_zone_create", run_async<sondrel_zone_create_command>},
    CommandEntry{"sondrel_zone_archive", run_async<sondrel_zone_archive_command>},
};

}  // namespace

std::span<const CommandEntry> account_commands() { return kAccountCommands; }

}  // namespace sondrel
