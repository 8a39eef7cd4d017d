// plugin:window: reading window state, monitors and the cursor, and the maximize toggle of
// the title bar.
#include <array>

#include "webshell/command_args.h"
#include "modules/module_commands.h"
#include "modules/state_json.h"

namespace webshell::modules {

namespace {

using json = webshell::Json;

// The window named by the optional `label` argument, by default the calling window.
std::expected<WindowState, std::string> target_window(const Invocation& call,
                                                      ModuleContext& context) {
  // A label of the wrong type is an error of its own; only a missing one falls back to the calling
  // window.
  auto label = command_args::optional_string(call, "label");
  if (!label) return std::unexpected(label.error());
  const std::string wanted = label->value_or(std::string(call.window_label));
  // The state is looked up anew for each command, so the answer describes the window as the
  // platform lists it now. A label that matches nothing ends in the error below.
  for (auto& window : context.platform.windows())
    if (window.label == wanted) return std::move(window);
  return std::unexpected("window \"" + wanted + "\" not found");
}

// A command that answers one field of the target window's state.
template <auto Field>
CommandResult read(const Invocation& call, ModuleContext& context) {
  // Field is one of the small functions below, given as a template argument. Each read<...> is
  // thereby a function of its own with the signature the command table expects, and finding the
  // window and reporting errors are written once.
  auto window = target_window(call, context);
  if (!window) return std::unexpected(window.error());
  return json(Field(*window));
}

// These readers see a window that was already found, so they cannot fail. To add a readable field,
// write one here and enter it in the table as read<name>.
json scale_factor(const WindowState& w) { return w.scale_factor; }
json inner_position(const WindowState& w) { return to_json(w.inner_position); }
json outer_position(const WindowState& w) { return to_json(w.outer_position); }
json inner_size(const WindowState& w) { return to_json(w.inner_size); }
json outer_size(const WindowState& w) { return to_json(w.outer_size); }
json is_fullscreen(const WindowState& w) { return w.fullscreen; }
json is_minimized(const WindowState& w) { return w.minimized; }
json is_maximized(const WindowState& w) { return w.maximized; }
json is_focused(const WindowState& w) { return w.focused; }
json is_decorated(const WindowState& w) { return w.decorated; }
json is_resizable(const WindowState& w) { return w.resizable; }
json is_maximizable(const WindowState& w) { return w.maximizable; }
json is_minimizable(const WindowState& w) { return w.minimizable; }
json is_closable(const WindowState& w) { return w.closable; }
json is_visible(const WindowState& w) { return w.visible; }
json is_enabled(const WindowState& w) { return w.enabled; }
json is_always_on_top(const WindowState& w) { return w.always_on_top; }
json title(const WindowState& w) { return w.title; }
// A window without a theme of its own answers null rather than an error.
json theme(const WindowState& w) { return w.theme ? json(*w.theme) : json(nullptr); }
json current_monitor(const WindowState& w) { return to_json(w.current_monitor); }

CommandResult get_all_windows(const Invocation&, ModuleContext& context) {
  // Begins as an array, so the answer is a list even when there is nothing to put in it.
  json labels = json::array();
  for (const auto& window : context.platform.windows()) labels.push_back(window.label);
  return labels;
}

CommandResult primary_monitor(const Invocation&, ModuleContext& context) {
  return to_json(context.platform.primary_monitor());
}

CommandResult available_monitors(const Invocation&, ModuleContext& context) {
  json monitors = json::array();
  // Each monitor gets the same shape that the single-monitor commands answer with.
  for (const auto& monitor : context.platform.monitors()) monitors.push_back(to_json(monitor));
  return monitors;
}

// {x, y} in physical pixels: the monitor that holds the point, or null.
CommandResult monitor_from_point(const Invocation& call, ModuleContext& context) {
  auto x = command_args::required_number(call, "x");
  if (!x) return std::unexpected(x.error());
  auto y = command_args::required_number(call, "y");
  if (!y) return std::unexpected(y.error());
  // Where monitors overlap, as mirrored ones do, the first in the platform's order is the answer.
  for (const auto& m : context.platform.monitors()) {
    // The left and top edges belong to a monitor, the right and bottom ones do not, so neighbours
    // never both claim a point. With two monitors 1920 wide at x 0 and 1920, the point x = 1920
    // fails 1920 < 1920 on the first and falls on the second.
    if (*x >= m.position.x && *x < m.position.x + m.size.width && *y >= m.position.y &&
        *y < m.position.y + m.size.height)
      return to_json(m);
  }
  // A point in a gap or outside the desktop is a valid question, so it gets null and not an error.
  return json(nullptr);
}

CommandResult cursor_position(const Invocation&, ModuleContext& context) {
  auto position = context.platform.cursor_position();
  // Unlike a missing monitor, an unknown cursor position is an error, so a page that gets an
  // answer can rely on x and y being there.
  if (!position) return std::unexpected(std::string("the cursor position is not known"));
  return to_json(*position);
}

// Android activities and iOS scenes do not exist on this platform.
CommandResult activity_name(const Invocation& call, ModuleContext&) {
  // The command stays in the table so that a page calling it gets this explanation.
  return std::unexpected(std::string(call.command) + ": only available on Android");
}
CommandResult scene_identifier(const Invocation& call, ModuleContext&) {
  return std::unexpected(std::string(call.command) + ": only available on iOS");
}

// The title bar's double click: maximizes or restores the target window.
CommandResult internal_toggle_maximize(const Invocation& call, ModuleContext& context) {
  auto window = target_window(call, context);
  if (!window) return std::unexpected(window.error());
  // A window that may not be resized or maximized is left alone, and the page still gets the
  // normal null answer. The title bar can thus send each double click without asking first.
  if (!window->resizable || !window->maximizable) return json(nullptr);
  // Uses the label of the window that was found, which may be the default one. The toggle can
  // still fail after the lookup succeeded, and this is then reported like a window that was not
  // found.
  if (!context.platform.toggle_maximize(window->label))
    return std::unexpected("window \"" + window->label + "\" not found");
  return json(nullptr);
}

}  // namespace

// Ties the command names to their functions. The size is part of the type, so a new entry needs
// the 28 raised with it; a number that is too high would leave empty entries at the end.
std::span<const ModuleCommand> window_commands() {
  static constexpr std::array<ModuleCommand, 28> commands{{
      {"get_all_windows", get_all_windows},
      {"scale_factor", read<scale_factor>},
      {"inner_position", read<inner_position>},
      {"outer_position", read<outer_position>},
      {"inner_size", read<inner_size>},
      {"outer_size", read<outer_size>},
      {"is_fullscreen", read<is_fullscreen>},
      {"is_minimized", read<is_minimized>},
      {"is_maximized", read<is_maximized>},
      {"is_focused", read<is_focused>},
      {"is_decorated", read<is_decorated>},
      {"is_resizable", read<is_resizable>},
      {"is_maximizable", read<is_maximizable>},
      {"is_minimizable", read<is_minimizable>},
      {"is_closable", read<is_closable>},
      {"is_visible", read<is_visible>},
      {"is_enabled", read<is_enabled>},
      {"is_always_on_top", read<is_always_on_top>},
      {"title", read<title>},
      {"theme", read<theme>},
      {"current_monitor", read<current_monitor>},
      {"primary_monitor", primary_monitor},
      {"monitor_from_point", monitor_from_point},
      {"available_monitors", available_monitors},
      {"cursor_position", cursor_position},
      {"activity_name", activity_name},
      {"scene_identifier", scene_identifier},
      {"internal_toggle_maximize", internal_toggle_maximize},
      // Changes to windows: in the tables, granted by no default set, not built yet.
  }};
  // The span refers to the static array, so it stays valid for the life of the program.
  return commands;
}

}  // namespace webshell::modules
