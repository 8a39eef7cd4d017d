// The module fixture with a backend that has image decoding, menus and tray icons: stand-ins
// that record what the modules ask of them.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "module_fixture.h"
#include "webshell/backend.h"

namespace modules_test {

// Decodes the bytes "2x1" to a 2x1 image of pixels 1..8; refuses everything else.
class StandInCodec : public ImageCodec {
 public:
  // The whole input must equal the three characters, so an empty span or one extra byte is refused
  // too.
  std::expected<Image, std::string> decode(std::span<const std::uint8_t> bytes) override {
    if (std::string(bytes.begin(), bytes.end()) != "2x1")
      return std::unexpected("the bytes are not an image");
    // Two pixels of four bytes each, 2 x 1 x 4 = 8, so the eight values fill the image exactly.
    return Image{2, 1, {1, 2, 3, 4, 5, 6, 7, 8}};
  }
};

// Shows nothing: each request is appended to a list together with its callback, so a test can read
// the menu tree and invoke activated itself to play the user's choice.
class RecordingMenus : public MenuBackend {
 public:
  struct Shown {
    std::string window;
    std::shared_ptr<MenuNode> menu;
    // Holds the position passed to popup, which may be empty; for a window menu it is always
    // empty.
    std::optional<Point> at;
    MenuActivated activated;
  };
  std::vector<Shown> popups, bars;
  int changes = 0;

  std::expected<void, std::string> popup(std::string_view window, std::shared_ptr<MenuNode> menu,
                                         std::optional<Point> at,
                                         MenuActivated activated) override {
    // The two labels stand for the windows that exist. The check comes before the push_back, so a
    // refused popup leaves no entry behind.
    if (window != "main" && window != "side") return std::unexpected("no such window");
    popups.push_back({std::string(window), std::move(menu), at, std::move(activated)});
    return {};
  }
  std::expected<void, std::string> set_window_menu(std::string_view window,
                                                   std::shared_ptr<MenuNode> menu,
                                                   MenuActivated activated) override {
    bars.push_back({std::string(window), std::move(menu), std::nullopt, std::move(activated)});
    return {};
  }
  void changed() override { ++changes; }
  bool parses_accelerator(const std::string& accelerator) override {
    // Matches anywhere in the text: Ctrl+F24 is refused, while any string without F24, even an
    // empty one, is accepted.
    return accelerator.find("F24") == std::string::npos;  // stands for a key GTK lacks
  }
};

class RecordingTrays : public TrayBackend {
 public:
  // Keeps every state it was given, oldest first: front is the state at creation, back is the
  // latest one.
  struct Icon : TrayIcon {
    std::vector<TrayState> states;
    // Points at last_gone of the RecordingTrays that made the icon, and the destructor writes
    // through it, so that object must outlive its icons.
    bool* gone;
    explicit Icon(bool* gone_flag) : gone(gone_flag) {}
    ~Icon() override { *gone = true; }
    void update(const TrayState& state) override { states.push_back(state); }
  };
  bool host = true;
  // Not owning: the caller of create owns the icon. Once it is destroyed this pointer dangles, so
  // look at last_gone before following it.
  Icon* last = nullptr;
  // One flag shared by all icons of this backend. Destroying an earlier icon sets it as well, so
  // it is meaningful for a test that keeps a single icon.
  bool last_gone = false;
  std::function<void(const TrayClick&)> clicked;

  std::expected<std::unique_ptr<TrayIcon>, std::string> create(
      const TrayState& state, std::function<void(const TrayClick&)> on_click,
      MenuActivated) override {
    // Refuses before anything is stored, so last, last_gone and clicked keep their earlier values.
    if (!host) return std::unexpected("no tray host is running");
    auto icon = std::make_unique<Icon>(&last_gone);
    // Recorded by hand because creation does not go through update; without it states.front()
    // would be the first change instead.
    icon->states.push_back(state);
    last = icon.get();
    last_gone = false;
    clicked = std::move(on_click);
    return icon;
  }
};

class NativePlatform : public RecordingPlatform {
 public:
  StandInCodec codec;
  RecordingMenus menus;
  RecordingTrays trays;
  NativeUi native_ui() override { return {&codec, &menus, &trays}; }
};

class NativeModuleTest : public ::testing::Test {
 protected:
  // Declared before the resource table on purpose of lifetime: members are destroyed in reverse
  // order, so icons still held by the table die while the flag they write to exists.
  NativePlatform platform;
  webshell::EventHub events{platform};
  ResourceTable resources;
  AppInfo app{"Writing", "1.0.0", "io.example.writing", "deb"};
  ModuleContext context{platform, events, resources, app};
  webshell::AppHandle handle{std::make_shared<NullBackend>()};

  // Runs one command as the page in label would. Dispatch gives two layers, whether the command is
  // known and what it returned; both are flattened here, so an unknown name looks like an ordinary
  // command error.
  webshell::CommandResult call(std::string_view command, std::string_view body = "{}",
                               std::string_view label = "main") {
    auto args = webshell::Args::from_json_text(std::string(body));
    const webshell::Invocation invocation{command, args, handle, label, label};
    auto result = dispatch_builtin(invocation, context);
    if (!result) return std::unexpected(std::string("unknown command"));
    return std::move(*result);
  }
  // A failed command is reported as a test failure but does not stop the test: the caller gets
  // null and goes on. Null is also a legitimate result, and the recorded failure tells the two
  // apart.
  nlohmann::json ok(std::string_view command, std::string_view body = "{}",
                    std::string_view label = "main") {
    auto result = call(command, body, label);
    if (!result) {
      ADD_FAILURE() << command << " " << body << ": " << result.error();
      return nullptr;
    }
    return nlohmann::json::parse(result->text());  // as the page reads it
  }
  std::string error(std::string_view command, std::string_view body = "{}",
                    std::string_view label = "main") {
    auto result = call(command, body, label);
    if (result) {
      ADD_FAILURE() << command << " " << body << ": succeeded with " << result->text();
      return {};
    }
    return result.error();
  }
  // The scripts delivered to `label` that carry `event`.
  std::vector<std::string> deliveries(std::string_view label, std::string_view event) const {
    std::vector<std::string> found;
    // The label must match exactly, but the event is searched as a substring of the script, so an
    // event name that begins another one would match both.
    for (const auto& [to, script] : platform.scripts)
      if (to == label && script.find(event) != std::string::npos) found.push_back(script);
    return found;
  }
};

}  // namespace modules_test
