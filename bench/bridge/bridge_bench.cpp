// Prints the throughput of page calls through the command bridge (`invoke` of an echo
// command, with access check, key check, JSON both ways) next to the bare transport (a
// custom-scheme echo without any checks), measured by one page in one run.
//
// Run it as is: without DISPLAY it starts its own Xvfb, and it keeps its web profile in a
// fresh temporary directory that it removes at the end.
#include <brotli/encode.h>
#include <libsoup/soup.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "gtk/application_gtk.h"
#include "webshell/app.h"
#include "webshell/window.h"

namespace bench {
extern const std::string_view kPage;
}

namespace {

pid_t xvfb_pid = 0;
std::string temp_home;

void clean_up() {
  if (xvfb_pid > 0) {
    kill(xvfb_pid, SIGTERM);
    waitpid(xvfb_pid, nullptr, 0);
  }
  if (!temp_home.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(temp_home, ignored);
  }
}

// Starts Xvfb on a display number it picks itself, unless DISPLAY names one already.
void start_display() {
  if (const char* d = std::getenv("DISPLAY"); d && *d) return;
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return;
  xvfb_pid = fork();
  if (xvfb_pid == 0) {
    close(pipe_fds[0]);
    if (const int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, STDERR_FILENO);
    const std::string fd = std::to_string(pipe_fds[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24",
           "-nolisten", "tcp", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_fds[1]);
  std::string number;
  char c;
  while (read(pipe_fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(pipe_fds[0]);
  if (!number.empty()) setenv("DISPLAY", (":" + number).c_str(), 1);
}

std::string compress(std::string_view text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                        text.size(), reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

// The bare transport: the body comes back as it went, nothing is checked.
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
      owned->data(), owned->size(), [](gpointer s) { delete static_cast<std::string*>(s); },
      owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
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
  std::atexit(clean_up);
  start_display();
  char home_template[] = "/tmp/bench-bridge-XXXXXX";
  if (!mkdtemp(home_template)) return 1;
  temp_home = home_template;
  setenv("XDG_DATA_HOME", (temp_home + "/data").c_str(), 1);
  setenv("XDG_CACHE_HOME", (temp_home + "/cache").c_str(), 1);
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

  static const std::string page = compress(bench::kPage);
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
  builder.invoke_handler([](const webshell::Invocation& call)
                                     -> std::optional<webshell::CommandResult> {
                   auto data = call.args.get(call.command == "echo" ? "data" : "text");
                   if (!data) return std::unexpected(data.error());
                   std::string_view text;
                   if (!*data || (*data)->get_string().get(text))
                     return std::unexpected(std::string("no text"));
                   if (call.command == "echo") return nlohmann::json(std::string(text));
                   if (call.command != "report") return std::nullopt;
                   std::printf("command bridge vs bare custom scheme\n%.*s\n",
                               static_cast<int>(text.size()), text.data());
                   std::fflush(stdout);
                   call.app.request_exit(0);
                   return nlohmann::json(nullptr);
                 })
                 .setup([](webshell::Application& application) {
                   gchar* filter = g_uri_escape_string(only.c_str(), nullptr, FALSE);
                   const std::string page_path = std::string("index.html?") + filter;
                   g_free(filter);
                   webkit_web_context_register_uri_scheme(application.impl().profile.context,
                                                          "bench-raw", raw_echo, nullptr, nullptr);
                   webkit_security_manager_register_uri_scheme_as_secure(
                       webkit_web_context_get_security_manager(
                           application.impl().profile.context),
                       "bench-raw");
                   return webshell::WindowBuilder(application, "main",
                                                  webshell::WindowUrl::asset(page_path))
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
