// Prints the throughput of page calls through the command bridge (`invoke` of an echo
// command, with access check, key check, JSON both ways) next to the bare transport (a
// custom-scheme echo without any checks), measured by one page in one run.
//
// Run it as is: without DISPLAY it starts its own Xvfb, and it keeps its web profile in a
// fresh temporary directory that it removes at the end.
#include <brotli/encode.h>
#include <fcntl.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gtk/application_gtk.h"
#include "private_session.h"
#include "webshell/app.h"
#include "webshell/window.h"

namespace bench {
extern const std::string_view kPage;
}

namespace {

// The bare transport: the body comes back as it went, nothing is checked. The reply carries
// the headers of a bridge reply (type and Access-Control-Allow-Origin), so that both kinds of
// call give the page the same to read.
void raw_echo(WebKitURISchemeRequest* request, gpointer) {
  std::string body;
  if (GInputStream* in = webkit_uri_scheme_request_get_http_body(request)) {
    char chunk[64 * 1024];
    gssize n;
    while ((n = g_input_stream_read(in, chunk, sizeof chunk, nullptr, nullptr)) > 0)
      body.append(chunk, static_cast<std::size_t>(n));
    g_object_unref(in);
  }
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer s) { delete static_cast<std::string*>(s); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "text/plain; charset=utf-8");
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_response_set_content_type(response, "text/plain");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::expected<webshell::acl::AccessTable, std::string> bench_access() {
  webshell::acl::PermissionTable table;
  table.permissions.push_back({"allow-echo", {"echo"}, {}});
  table.permissions.push_back({"allow-report", {"report"}, {}});
  webshell::acl::Capability capability;
  capability.identifier = "bench";
  capability.windows = {"main"};
  capability.local = true;
  capability.permissions = {"allow-echo", "allow-report"};
  const webshell::acl::PermissionTable tables[] = {table};
  const webshell::acl::Capability capabilities[] = {capability};
  return webshell::acl::AccessTable::build(tables, capabilities);
}

}  // namespace

int main(int argc, char** argv) {
  // An optional argument picks the cases whose names contain it ("tiny", "16 in flight").
  static const std::string only = argc > 1 ? argv[1] : "";
  if (!test_support::start_private_session("bench-bridge", /*reuse_display=*/true)) return 1;

  static const std::string page = test_support::brotli_compress(bench::kPage);
  webshell::Config config;
  config.identifier = "org.webshell.BridgeBench";
  config.assets.add({"/index.html", "text/html", page});
  auto access = bench_access();
  if (!access) {
    std::fprintf(stderr, "access table: %s\n", access.error().c_str());
    return 1;
  }
  config.access = std::move(*access);

  webshell::Builder builder;
  builder
      .invoke_handler(
          [](const webshell::Invocation& call) -> std::optional<webshell::CommandResult> {
            const char* key = call.command == "echo" ? "data" : "text";
            // The echo takes a long string as its own, as a command that keeps one would.
            if (call.command == "echo") {
              if (auto taken = call.args.take_long_string(key))
                return webshell::Json(std::move(*taken));
            }
            std::string_view text;
            // A long plain string is read where it lies in the body, as the shell's
            // own commands read theirs; anything else through the parsed document.
            if (const auto kept = call.args.long_string(key)) {
              text = *kept;
            } else {
              auto data = call.args.get(key);
              if (!data) return std::unexpected(data.error());
              const auto read = *data ? (*data)->as_string() : std::nullopt;
              if (!read) return std::unexpected(std::string("no text"));
              text = *read;
            }
            if (call.command == "echo") return webshell::Json(std::string(text));
            if (call.command != "report") return std::nullopt;
            std::printf("command bridge vs bare custom scheme\n%.*s\n",
                        static_cast<int>(text.size()), text.data());
            std::fflush(stdout);
            call.app.request_exit(0);
            return webshell::Json(nullptr);
          })
      .setup([](webshell::Application& application) {
        gchar* filter = g_uri_escape_string(only.c_str(), nullptr, FALSE);
        const std::string page_path = std::string("index.html?") + filter;
        g_free(filter);
        webkit_web_context_register_uri_scheme(application.impl().profile.context, "bench-raw",
                                               raw_echo, nullptr, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(
            webkit_web_context_get_security_manager(application.impl().profile.context),
            "bench-raw");
        return webshell::WindowBuilder(application, "main", webshell::WindowUrl::asset(page_path))
            .inner_size(800, 600)
            .build();
      });
  auto app = std::move(builder).build(std::move(config));
  if (!app) {
    std::fprintf(stderr, "cannot start: %s\n", app.error().c_str());
    return 1;
  }
  app->run();
}
