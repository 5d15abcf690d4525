#include "shell/run_app.hpp"

#include <glib.h>
#include <pthread.h>

#include <chrono>
#include <exception>
#include <memory>
#include <string>

#include "lib/app_setup.hpp"
#include "lib/asset_serving.hpp"
#include "lib/invoke_handler.hpp"
#include "lib/process_basics.hpp"
#include "product/backend_address.hpp"
#include "product/product_identity.hpp"
#include "sondrel_auth/auth_state.hpp"
#include "sondrel_auth/session_refresh.hpp"
#include "updater/http_update_fetcher.hpp"
#include "updater/update_state.hpp"
#include "webview/fatal_exit.hpp"
#include "webview/program_restart.hpp"
#include "webview/web_process_environment.hpp"

namespace sondrel {

namespace {

constexpr std::size_t kStartupThreadStack = 8 * 1024 * 1024;

struct ContextJob {
    std::unique_ptr<AppContext> context;
    std::string failure;
};

void* build_context_job(void* data) {
    auto* job = static_cast<ContextJob*>(data);
    try {
        job->context = std::make_unique<AppContext>(build_context());
    } catch (const std::exception& error) {
        job->failure = error.what();
    }
    return nullptr;
}

}  // namespace

updater::Updater application_updater() {
    updater::Updater updater;
    updater.settings.pubkey = updater_config().pubkey;
    updater.settings.current_version = std::string(kProductVersion);
    updater.settings.backend_base = std::string(kBuiltInBackendBaseUrl);
    // Without the program's path (no /proc) an install is refused as one
    // outside an application folder.
    if (auto program = webview::installed_program_path()) updater.settings.program = *program;
    auto fetcher = updater::HttpUpdateFetcher::create();
    if (!fetcher) webview::fatal_exit("Halvoria Sondrel failed to start: " + fetcher.error());
    updater.fetcher = std::move(fetcher).value();
    return updater;
}

webview::AppBuilder assemble_app(updater::Updater updater) {
    webview::AppBuilder builder;
    builder.manage(std::make_shared<updater::Updater>(std::move(updater)));
    builder.manage(std::make_shared<UpdateState>());
    builder.manage(std::make_shared<AuthState>());
    builder.setup(app_setup);
    builder.invoke_handler(invoke_handler);
    return builder;
}

AppContext build_context_on_startup_thread() {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    ContextJob job;
    pthread_t thread{};
    const bool started = pthread_attr_setstacksize(&attributes, kStartupThreadStack) == 0 &&
                         pthread_create(&thread, &attributes, build_context_job, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) webview::fatal_exit("unable to create thread with 8MiB stack");
    pthread_join(thread, nullptr);
    if (!job.context) {
        webview::fatal_exit("failed to build the application context: " + job.failure);
    }
    return std::move(*job.context);
}

webview::AppSettings app_settings(const AppContext& context) {
    webview::AppSettings settings;
    settings.name = context.config.product_name;
    settings.version = context.config.version;
    settings.identifier = context.config.identifier;
    for (const auto& window : context.config.windows) {
        if (window.create_at_startup) settings.windows.push_back(window.options);
    }
    for (const auto& capability : context.config.capabilities) settings.capabilities.push_back(capability.grant);
    const AssetMap* assets = context.assets;
    settings.serve = [assets](const std::string& uri) -> std::optional<webview::SchemeResponse> {
        if (assets == nullptr) return std::nullopt;
        auto served = serve_asset_request(*assets, uri);
        if (!served) return std::nullopt;
        return webview::SchemeResponse{std::move(served->body), std::move(served->content_type)};
    };
    const RgbaIcon& icon = context.default_window_icon;
    if (icon.width > 0 && icon.height > 0) {
        settings.icon = webview::WindowIcon{static_cast<int>(icon.width),
                                            static_cast<int>(icon.height), icon.rgba};
    }
    return settings;
}

void run_app() {
    prepare_process_basics();
    webview::set_web_process_environment();

    // The name the desktop shows for the process and its windows.
    g_set_prgname("halvoria-sondrel");
    g_set_application_name("Halvoria Sondrel");

    webview::AppBuilder builder = assemble_app(application_updater());
    const AppContext context = build_context_on_startup_thread();

    auto built = std::move(builder).build(app_settings(context));
    if (!built) webview::fatal_exit("Halvoria Sondrel failed to start: " + built.error());
    std::unique_ptr<webview::RunningApp> app = std::move(built).value();

    const int code = app->run();
    end_of_run(*app);
    // The end is bounded by end_of_run: the session's background work gets
    // kClosingGrace, then a second or so to give up its requests (plus the
    // keychain write of a refresh answered in time); nothing else is waited
    // for. The process then ends without destructors, which threads still
    // finishing their work (a command in flight) might otherwise run into.
    webview::quick_exit_process(code);
}

void end_of_run(webview::RunningApp& running) {
    // The shell's own reference: commands still in flight may hold the
    // state too, and the work must get its time whoever lets go last.
    if (const std::shared_ptr<AuthState> auth = running.app().state<AuthState>()) {
        end_background_work(*auth, std::chrono::steady_clock::now() + kClosingGrace);
    }
    // Dropping the state tells the threads that hold it to stop (the links
    // supervisor).
    running.release_state();
}

}  // namespace sondrel
