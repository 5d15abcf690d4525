/*
 * Serves the application's scheme to WebKit. Each request becomes a GTask, whose worker thread
 * calls the SchemeHandler. The result is turned into a WebKit response in finish_on_main, run in
 * the context that created the task. The handler sits in a shared SchemeServer, so each job keeps
 * it alive while it runs. A thrown exception and an empty answer both finish the request with an
 * error.
 */
#include "webview/gtk/app_scheme.hpp"

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "webview/gtk/gobject_ref.hpp"

namespace sondrel::webview {

namespace {

struct SchemeServer {
    SchemeHandler serve;
};

struct ServeJob {
    // The URI is copied as text so the worker thread never touches the request object.
    std::shared_ptr<SchemeServer> server;
    std::string uri;
};

void delete_job(gpointer data) { delete static_cast<ServeJob*>(data); }
void delete_response(gpointer data) { delete static_cast<SchemeResponse*>(data); }

void serve_in_worker(GTask* task, gpointer /*source*/, gpointer task_data, GCancellable* /*cancel*/) {
    auto* job = static_cast<ServeJob*>(task_data);
    std::optional<SchemeResponse> response;
    try {
        response = job->server->serve(job->uri);
    } catch (const std::exception& error) {
        // The exception's text becomes the request's error, with the FAILED code.
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_FAILED, "%s", error.what());
        return;
    }
    if (!response) {
        g_task_return_new_error(task, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s",
                                job->uri.c_str());
        return;
    }
    // The task owns the heap response until it is propagated; if it never is, delete_response
    // frees it.
    g_task_return_pointer(task, new SchemeResponse(std::move(*response)), delete_response);
}

void finish_on_main(GObject* source, GAsyncResult* result, gpointer /*data*/) {
    auto* request = WEBKIT_URI_SCHEME_REQUEST(source);
    GError* error = nullptr;
    // Propagating transfers the response to this function; on failure it is null and error is set.
    auto* response = static_cast<SchemeResponse*>(g_task_propagate_pointer(G_TASK(result), &error));
    if (response == nullptr) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    // Size and type are read now, because once the GBytes takes the response it is freed with the
    // last reference to the bytes.
    const auto size = static_cast<gssize>(response->body.size());
    const std::string content_type = response->content_type;
    // The bytes stay in the response's vector until WebKit has read them.
    GBytes* bytes = g_bytes_new_with_free_func(response->body.data(), response->body.size(),
                                               delete_response, response);
    // The stream holds its own reference to the bytes, so dropping ours next does not free them.
    auto stream = GObjectRef<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes));
    g_bytes_unref(bytes);
    auto answer = GObjectRef<WebKitURISchemeResponse>::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    if (!content_type.empty()) {
        // The MIME type alone feeds WebKit's own handling; the page's fetch
        // sees only headers, so the type goes into a Content-Type header too.
        webkit_uri_scheme_response_set_content_type(answer.get(), content_type.c_str());
        SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        soup_message_headers_replace(headers, "Content-Type", content_type.c_str());
        webkit_uri_scheme_response_set_http_headers(answer.get(), headers);  // takes the headers
    }
    // The request is finished with the response, and our reference to the response is released
    // when this function returns.
    webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
    auto* server = static_cast<std::shared_ptr<SchemeServer>*>(data);
    // The task holds the request until it is finished.
    auto task = GObjectRef<GTask>::adopt(g_task_new(request, nullptr, finish_on_main, nullptr));
    // Each job holds its own copy of the shared pointer.
    g_task_set_task_data(task.get(), new ServeJob{*server, webkit_uri_scheme_request_get_uri(request)},
                         delete_job);
    g_task_run_in_thread(task.get(), serve_in_worker);
}

void delete_server(gpointer data) { delete static_cast<std::shared_ptr<SchemeServer>*>(data); }

}  // namespace

void register_app_scheme(WebKitWebContext* context, SchemeHandler serve) {
    // GLib user data is a raw pointer, so the shared pointer itself lives on the heap; WebKit
    // calls delete_server when it drops the registration.
    auto* server = new std::shared_ptr<SchemeServer>(
        std::make_shared<SchemeServer>(SchemeServer{std::move(serve)}));
    webkit_web_context_register_uri_scheme(context, kAppScheme, on_scheme_request, server,
                                           delete_server);
    // The pages of the application are a secure context of their own.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    // Marked as both secure and CORS-enabled, so the pages get secure-context features and may
    // fetch the scheme across origins.
    webkit_security_manager_register_uri_scheme_as_secure(security, kAppScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kAppScheme);
}

}  // namespace sondrel::webview
