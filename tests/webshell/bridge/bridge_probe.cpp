// A small window-shell application whose page drives the command bridge with every kind of
// request body (see bridge_page.html). It starts its own Xvfb and web profile, prints one
// line per check and exits 0 when every check passed.
#include <brotli/encode.h>
#include <glib.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "private_session.h"
#include "webshell/app.h"
#include "webshell/permissions.h"
#include "webshell/window.h"

namespace probe {
extern const std::string_view kPage;
}

namespace {


// Joins the built-in tables with one table of the probe's own. Each name in the loop gives a
// permission and a grant: "touch" becomes "allow-touch", which lists the command touch and is
// added to the capability for window "main". A command added to handle needs its name in this list
// to be granted too.
std::expected<webshell::acl::AccessTable, std::string> probe_access() {
  auto tables = webshell::permissions::parse_builtin_tables();
  if (!tables) return std::unexpected(tables.error());
  webshell::acl::PermissionTable own;
  webshell::acl::Capability capability;
  capability.identifier = "probe";
  capability.windows = {"main"};
  capability.local = true;
  capability.permissions = {"core:event:default"};
  for (const char* command : {"touch", "runs", "echo", "length", "value", "fail",
                              "unknown_granted", "emit_ticks", "report"}) {
    const std::string permission = std::string("allow-") + command;
    own.permissions.push_back({permission, {command}, {}});
    capability.permissions.push_back(permission);
  }
  // The own table keeps its default identifier, and the capability names its permissions without a
  // prefix, unlike "core:event:default".
  tables->push_back(std::move(own));
  const webshell::acl::Capability capabilities[] = {capability};
  return webshell::acl::AccessTable::build(*tables, capabilities);
}

// Returns the text, or nullopt with the reason in error. On success error is left as it was.
std::optional<std::string> text_arg(const webshell::Args& args, std::string_view key,
                                    std::string& error) {
  auto value = args.get(key);
  if (!value) {
    error = value.error();
    return std::nullopt;
  }
  // The lookup can fail, succeed without a value, or hold a value that is not a string. The last
  // two both end in the "no text in" message.
  const auto text = *value ? (*value)->as_string() : std::nullopt;
  if (!text) {
    error = std::string("no text in ") + std::string(key);
    return std::nullopt;
  }
  return std::string(*text);
}

// Goes up by one for each touch that reaches handle, so a caller can compare runs before and after
// a call to see whether the command was really run.
std::atomic<int> runs{0};

// The return value has three forms: a JSON value for success, an unexpected string for a command
// that failed, and nullopt for a command this handler does not know.
std::optional<webshell::CommandResult> handle(const webshell::Invocation& call) {
  using json = webshell::Json;
  const std::string_view command = call.command;
  std::string error;
  if (command == "touch") {
    ++runs;
    return json(nullptr);
  }
  if (command == "runs") return json(runs.load());
  if (command == "value") return json{{"n", 1.5}, {"list", {true, nullptr, "s"}}};
  if (command == "fail") return std::unexpected(std::string("it failed"));
  if (command == "echo" || command == "length") {
    // Raw bodies must be dealt with before the "data" argument is looked up. The prefix tells the
    // two apart: a raw body of 5 bytes answers "raw:5", a text of 5 bytes the number 5.
    if (command == "length" && call.args.is_raw())
      return json("raw:" + std::to_string(call.args.raw().size()));
    auto text = text_arg(call.args, "data", error);
    if (!text)
      return std::unexpected(webshell::bridge_error::invalid_argument(command, "data", error));
    if (command == "length") return json(text->size());
    return json(std::move(*text));
  }
  if (command == "emit_ticks") {
    auto count = call.args.get("count");
    const auto read = count && *count ? (*count)->as_int64() : std::nullopt;
    if (!read) return std::unexpected(std::string("count"));
    const std::int64_t n = *read;
    webshell::AppHandle app = call.app;
    // Emits from a second thread, so the handle is used away from the thread that runs this
    // handler. A count of 3 sends {"n":0} to {"n":2}; zero or less sends nothing. The join below
    // makes sure that all emit calls are done before the command answers.
    std::thread emitter([app, n] {
      for (std::int64_t i = 0; i < n; ++i)
        app.emit("test://tick", "{\"n\":" + std::to_string(i) + "}");
    });
    emitter.join();
    return json(nullptr);
  }
  if (command == "report") {
    auto results = call.args.get("results");
    // One bad entry turns this false for good. An empty list leaves it true, which is why count
    // must also be above zero for a pass.
    bool all = true;
    int count = 0;
    const auto list = results && *results ? (*results)->as_array() : std::nullopt;
    if (!list) {
      std::printf("FAIL report without results\n");
      all = false;
    } else {
      for (const webshell::JsonValue entry : *list) {
        const auto field = [&](std::string_view name) {
          return entry.find(name).value_or(webshell::JsonValue());
        };
        const auto passed = field("ok").as_bool();
        const auto named = field("name").as_string();
        const auto said = field("detail").as_string();
        // An entry passes only if all three fields are there with the right type and ok is true.
        // The value of passed is read last, after the test that it has one.
        const bool ok = passed && named && said && *passed;
        const std::string_view name = named.value_or(""), detail = said.value_or("");
        // The views need not end in a zero byte, so their lengths are passed along. For a passed
        // check the detail gets length 0 and is not shown.
        std::printf("%s %.*s%s%.*s\n", ok ? "ok  " : "FAIL", static_cast<int>(name.size()),
                    name.data(), ok ? "" : ": ", ok ? 0 : static_cast<int>(detail.size()),
                    detail.data());
        all = all && ok;
        ++count;
      }
    }
    std::printf("%d checks, %s\n", count, all && count > 0 ? "all passed" : "FAILED");
    std::fflush(stdout);
    call.app.request_exit(all && count > 0 ? 0 : 1);
    return json(nullptr);
  }
  return std::nullopt;  // unknown_granted
}

}  // namespace

int main() {
  // Exit code 2 means that the probe could not be set up, 1 that a check failed and 3 that the
  // page never reported.
  if (!test_support::start_private_session("webshell-bridge-probe", /*reuse_display=*/false)) {
    std::fprintf(stderr, "cannot start Xvfb or make a temporary profile\n");
    return 2;
  }

  // Static, so the packed bytes outlive config and the application, even if the asset only refers
  // to them.
  static const std::string page = test_support::brotli_compress(probe::kPage);
  webshell::Config config;
  config.identifier = "org.webshell.BridgeProbe";
  config.assets.add({"/index.html", "text/html", page});
  auto access = probe_access();
  if (!access) {
    std::fprintf(stderr, "access table: %s\n", access.error().c_str());
    return 2;
  }
  config.access = std::move(*access);

  webshell::Builder builder;
  builder.invoke_handler(handle).setup([](webshell::Application& app) {
    // Without this timer a page that never sends its report would leave the probe running forever.
    // _Exit does not flush the C streams, hence the flush before it.
    g_timeout_add_seconds(
        120,
        [](gpointer) -> gboolean {
          std::printf("FAIL the page did not report within 120 s\n");
          std::fflush(stdout);
          std::_Exit(3);
        },
        nullptr);
    // The label must be "main", the window that the capability in probe_access names.
    return webshell::WindowBuilder(app, "main", webshell::WindowUrl::asset("index.html"))
        .inner_size(800, 600)
        .build();
  });
  auto app = std::move(builder).build(std::move(config));
  if (!app) {
    std::fprintf(stderr, "cannot start: %s\n", app.error().c_str());
    return 2;
  }
  app->run();
}
