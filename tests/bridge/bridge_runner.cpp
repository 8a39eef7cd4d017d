// Runs the desktop bridge script alone in a headless web view: a private Xvfb, one web view,
// the bridge added as a top-frame document-start user script, and the case page loaded once
// per case (each case gets a fresh document and so a fresh bridge). The page reports through
// the "report" script message handler; this program prints one line per case and exits 0
// only when every case passed.
//
//   bridge_runner <bridge-script.js> <case-page.html> [case-name...]
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

extern char** environ;

namespace {

using json = nlohmann::json;

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// An Xvfb of our own on a display number that it picks itself (-displayfd).
class PrivateDisplay {
 public:
  bool start() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string fd_text = std::to_string(fds[1]);
    std::vector<std::string> argv{"Xvfb",        "-displayfd", fd_text, "-screen", "0",
                                  "1024x768x24", "-nolisten",  "tcp",   "-noreset"};
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&pid_, raw[0], &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
      close(fds[0]);
      pid_ = -1;
      return false;
    }
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    return true;
  }

  const std::string& name() const { return display_; }

  ~PrivateDisplay() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

struct Runner {
  WebKitUserContentManager* content = nullptr;
  WebKitWebView* view = nullptr;
  std::string bridge;
  std::string page;
  std::optional<json> report;
  GMainLoop* loop = nullptr;

  static void on_report(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self) {
    auto* runner = static_cast<Runner*>(self);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    gchar* text = jsc_value_to_string(value);
    runner->report = json::parse(text, nullptr, /*allow_exceptions=*/false);
    g_free(text);
    g_main_loop_quit(runner->loop);
  }

  static gboolean on_timeout(gpointer self) {
    g_main_loop_quit(static_cast<Runner*>(self)->loop);
    return G_SOURCE_REMOVE;
  }

  // Loads the page for one case (an empty name asks for the list of cases) and waits for its
  // report, at most 15 s.
  std::optional<json> run(const std::string& name, const std::optional<std::string>& url,
                          bool twice) {
    webkit_user_content_manager_remove_all_scripts(content);
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
      WebKitUserScript* script =
          webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, script);
      webkit_user_script_unref(script);
    }
    report.reset();
    const std::string html = replace_all(page, "%CASE%", name);
    webkit_web_view_load_html(view, html.c_str(), url ? url->c_str() : nullptr);
    const guint timer = g_timeout_add_seconds(15, on_timeout, this);
    g_main_loop_run(loop);
    if (report) g_source_remove(timer);
    return report;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: bridge_runner <bridge-script.js> <case-page.html> [case...]\n";
    return 2;
  }
  const auto bridge = read_file(argv[1]);
  const auto page = read_file(argv[2]);
  if (!bridge || !page) {
    std::cerr << "cannot read " << (bridge ? argv[2] : argv[1]) << "\n";
    return 2;
  }
  const std::set<std::string> only(argv + 3, argv + argc);

  PrivateDisplay display;
  if (!display.start()) {
    std::cerr << "skipped: cannot start Xvfb\n";
    return 77;
  }
  setenv("DISPLAY", display.name().c_str(), 1);
  // No session bus: GLib would otherwise start one (and accessibility daemons) that outlive us.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  unsetenv("WAYLAND_DISPLAY");
  if (!gtk_init_check(&argc, &argv)) {
    std::cerr << "cannot open display " << display.name() << "\n";
    return 1;
  }

  Runner runner;
  runner.bridge = *bridge;
  runner.page = *page;
  runner.loop = g_main_loop_new(nullptr, FALSE);
  runner.content = webkit_user_content_manager_new();
  g_signal_connect(runner.content, "script-message-received::report", G_CALLBACK(Runner::on_report),
                   &runner);
  webkit_user_content_manager_register_script_message_handler(runner.content, "report");
  runner.view = WEBKIT_WEB_VIEW(webkit_web_view_new_with_user_content_manager(runner.content));
  GtkWidget* window = gtk_offscreen_window_new();
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(runner.view));
  gtk_widget_show_all(window);

  const auto listing = runner.run("", "https://localhost/", false);
  if (!listing || !listing->is_array()) {
    std::cerr << "the case page did not list its cases\n";
    return 1;
  }
  int passed = 0;
  int failed = 0;
  for (const auto& entry : *listing) {
    const std::string name = entry.value("name", "");
    if (!only.empty() && !only.contains(name)) continue;
    std::optional<std::string> url;
    if (entry["url"].is_string()) url = entry["url"].get<std::string>();
    const auto result = runner.run(name, url, entry.value("twice", false));
    if (result && result->value("ok", false)) {
      ++passed;
      std::cout << "PASS " << name << "\n";
    } else {
      ++failed;
      std::cout << "FAIL " << name << ": "
                << (result ? result->value("detail", "no detail") : "no report within 15 s")
                << "\n";
    }
  }
  std::cout << passed << " passed, " << failed << " failed\n" << std::flush;

  gtk_widget_destroy(window);
  g_main_loop_unref(runner.loop);
  g_object_unref(runner.content);
  return failed == 0 && passed > 0 ? 0 : 1;
}
