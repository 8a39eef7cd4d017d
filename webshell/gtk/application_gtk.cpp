// The GTK application: one GtkApplication named after the configuration's identifier, the
// web profile, the schemes, and the run of the main loop until the process ends.
#include "gtk/application_gtk.h"

#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/builders.h"
#include "gtk/asset_scheme_gtk.h"
#include "gtk/image_gtk.h"
#include "gtk/owned_gtk.h"
#include "gtk/script_bundle_gtk.h"
#include "gtk/single_instance_gtk.h"
#include "gtk/software_drawing_gtk.h"
#include "gtk/view_hooks_gtk.h"
#include "gtk/window_defaults_gtk.h"

namespace webshell {

using gtk::WindowEntry;

WindowEntry* Application::Impl::find_window(std::string_view label) {
  for (auto& entry : windows)
    if (entry->label == label) return entry.get();
  return nullptr;
}

WindowEntry* Application::Impl::find_window(const WebKitWebView* webview) {
  if (!webview) return nullptr;
  for (auto& entry : windows)
    if (entry->webview == webview) return entry.get();
  return nullptr;
}

void Application::Impl::forget_window(GtkWindow* window) noexcept {
  for (auto it = windows.begin(); it != windows.end(); ++it) {
    if ((*it)->window != window) continue;
    const std::string label = (*it)->label;
    windows.erase(it);
    if (events) events->forget_webview(label);
    resources.forget_webview(label);
    return;
  }
}

namespace {

// First activation: the loop is ready, the setup hook runs. Later activations come from a
// second start of the program: the running window is brought forward instead.
void on_activate(GApplication*, gpointer data) {
  auto* impl = static_cast<Application::Impl*>(data);
  if (impl->setup_done) {
    if (!impl->windows.empty()) gtk_window_present(impl->windows.front()->window);
    return;
  }
  impl->setup_done = true;
  Application app(impl->self.lock());
  run_setup_hook(impl->setup, app);
}

void set_default_icon(const std::vector<std::uint8_t>& rgba) {
  if (const auto icon = gtk::default_icon_pixbuf(rgba)) gtk_window_set_default_icon(icon.get());
}

// Call bodies of several MiB are read and parsed on GIO worker threads and freed on the UI
// thread. glibc gives each thread that meets a busy arena a heap of its own, and every heap
// keeps the large blocks freed into it, so a stream of large calls left one set of them
// resident per worker. Two arenas bound that, at no measurable cost to the calls.
// (A fixed mmap threshold, which would unmap each large block when freed, costs 4 MiB calls
// about 15 % in page faults, so glibc's own threshold stays.)
void share_malloc_arenas() { mallopt(M_ARENA_MAX, 2); }

std::string display_name() {
  const char* display = std::getenv("DISPLAY");
  return display && *display ? display : "(DISPLAY is not set)";
}

}  // namespace

std::expected<Application, std::string> Builder::build(Config config) && {
  if (!g_application_id_is_valid(config.identifier.c_str()))
    return std::unexpected("\"" + config.identifier + "\" is not a valid application identifier");
  share_malloc_arenas();
  gtk::draw_without_gl();
  if (!gtk_init_check(nullptr, nullptr))
    return std::unexpected("cannot open the display " + display_name());

  auto impl = std::make_shared<Application::Impl>();
  impl->self = impl;
  impl->config = std::move(config);
  impl->setup = std::move(setup_);
  impl->handler = std::move(handler_);
  impl->backend = std::make_shared<gtk::ApplicationBackend>(impl);
  const Config& cfg = impl->config;

  // One process per user: GtkApplication makes a second start hand its activation to the
  // first over the session bus.
  impl->gtk_app = gtk_application_new(cfg.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(impl->gtk_app), nullptr, &error)) {
    const gtk::OwnedError owned(error);
    return std::unexpected(std::string("cannot register the application: ") + owned->message);
  }
  if (g_application_get_is_remote(G_APPLICATION(impl->gtk_app))) {
    impl->secondary = true;
    return Application(impl);
  }
  // Without a session bus GtkApplication is not unique; the profile lock then keeps a second
  // process off the profile (it is taken in every case, so two processes never share one).
  impl->profile = gtk::profile_directories(cfg.identifier);
  if (g_mkdir_with_parents(impl->profile.data_dir.c_str(), 0700) != 0)
    return std::unexpected("cannot create " + impl->profile.data_dir);
  auto lock = gtk::lock_profile(impl->profile.data_dir);
  if (!lock) return std::unexpected(lock.error());
  if (*lock < 0) {
    impl->secondary = true;
    return Application(impl);
  }
  impl->instance_lock = *lock;

  if (auto opened = gtk::open_profile(impl->profile); !opened)
    return std::unexpected(opened.error());
  auto key = gtk::make_bridge_key();
  if (!key) return std::unexpected(key.error());
  impl->bridge_key = std::move(*key);
  impl->script_bundle =
      gtk::script_bundle_text(impl->bridge_key, bridge::kCallUrl, cfg.freeze_prototype);

  Application::Impl* raw = impl.get();
  impl->platform = std::make_unique<gtk::PlatformGtk>([raw] {
    std::vector<WindowEntry*> list;
    for (auto& entry : raw->windows) list.push_back(entry.get());
    return list;
  });
  impl->events = std::make_unique<EventHub>(*impl->platform);
  impl->app_info = {cfg.package.product_name, cfg.package.version.to_string(), cfg.identifier,
                    cfg.packaging_kind};
  impl->runner = std::make_unique<gtk::CommandRunner>(*impl);
  impl->calls = std::make_unique<gtk::CallBridge>(*impl->runner);

  gtk::register_asset_scheme(impl->profile.context, impl->config);
  impl->calls->register_scheme(impl->profile.context);
  impl->downloads = std::make_unique<gtk::Downloads>(impl->gtk_app, impl->config,
                                                     impl->profile.context);
  gtk::enable_spelling(impl->profile.context);
  gtk::run_context_hooks(impl->profile.context);
  set_default_icon(cfg.default_icon_rgba);
  g_signal_connect(impl->gtk_app, "activate", G_CALLBACK(on_activate), impl.get());
  return Application(impl);
}

Application::Application(std::shared_ptr<Impl> impl) : impl_(std::move(impl)) {}

ManagedState& Application::state() { return impl_->backend->state(); }

AppHandle Application::handle() const { return AppHandle(impl_->backend); }

void Application::run() {
  Impl& impl = *impl_;
  int status = 0;
  // A second start with a session bus: the activation goes to the running process, which
  // presents its window. Without a bus there is no one to tell; the second start just ends.
  if (!impl.secondary || g_application_get_is_remote(G_APPLICATION(impl.gtk_app)))
    status = g_application_run(G_APPLICATION(impl.gtk_app), 0, nullptr);
  impl.backend->close();
  std::fflush(nullptr);
  std::exit(impl.exit_code.value_or(status));
}

}  // namespace webshell

namespace webshell::gtk {

void request_exit_now(Application::Impl& app, int code) noexcept {
  if (!app.exit_code) app.exit_code = code;
  // Each destroy removes its entry from app.windows, so take the first until none is left.
  while (!app.windows.empty()) {
    GtkWindow* window = app.windows.front()->window;
    gtk_widget_destroy(GTK_WIDGET(window));
    if (!app.windows.empty() && app.windows.front()->window == window) app.forget_window(window);
  }
  g_application_quit(G_APPLICATION(app.gtk_app));
}

}  // namespace webshell::gtk
