// plugin:webview: listing web views, reading their position and size, and the developer
// tools of the calling web view.
#include <array>

#include "webshell/command_args.h"
#include "modules/module_commands.h"
#include "modules/state_json.h"

namespace webshell::modules {

namespace {

using json = webshell::Json;

// The web view named by the optional `label` argument, by default the calling one.
std::expected<WebviewState, std::string> target_webview(const Invocation& call,
                                                        ModuleContext& context) {
  auto label = command_args::optional_string(call, "label");
  if (!label) return std::unexpected(label.error());
  const std::string wanted = label->value_or(std::string(call.webview_label));
  for (auto& webview : context.platform.webviews())
    if (webview.label == wanted) return std::move(webview);
  return std::unexpected("web view \"" + wanted + "\" not found");
}

CommandResult get_all_webviews(const Invocation&, ModuleContext& context) {
  json list = json::array();
  for (const auto& webview : context.platform.webviews())
    list.push_back({{"label", webview.label}, {"windowLabel", webview.window_label}});
  return list;
}

CommandResult webview_position(const Invocation& call, ModuleContext& context) {
  auto webview = target_webview(call, context);
  if (!webview) return std::unexpected(webview.error());
  return to_json(webview->position);
}

CommandResult webview_size(const Invocation& call, ModuleContext& context) {
  auto webview = target_webview(call, context);
  if (!webview) return std::unexpected(webview.error());
  return to_json(webview->size);
}

// Only the calling web view's own tools: a page cannot open another page's inspector.
CommandResult internal_toggle_devtools(const Invocation& call, ModuleContext& context) {
  if (!context.platform.toggle_devtools(call.webview_label))
    return std::unexpected("web view \"" + std::string(call.webview_label) +
                           "\" has no developer tools");
  return json(nullptr);
}

}  // namespace

std::span<const ModuleCommand> webview_commands() {
  static constexpr std::array<ModuleCommand, 4> commands{{
      {"get_all_webviews", get_all_webviews},
      {"webview_position", webview_position},
      {"webview_size", webview_size},
      {"internal_toggle_devtools", internal_toggle_devtools},
      // Changes to web views: in the tables, granted by no default set, not built yet.
  }};
  return commands;
}

}  // namespace webshell::modules
