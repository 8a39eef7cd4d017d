// plugin:tray: tray icons that pages create, find, change and remove. Each icon is a resource
// of kind "tray"; releasing its handle (or removing it by id, or replacing the page) takes it
// out of the tray. Clicks reach the web view that made it as the event "webshell://tray-click"
// with {id, rid, button, position: {x, y}}.
#include <array>

#include "core/event_hub.h"
#include "webshell/command_args.h"
#include "modules/image_file.h"
#include "modules/menu_module.h"
#include "modules/module_commands.h"
#include "modules/resource_args.h"
#include "modules/resources.h"
#include "modules/state_json.h"
#include "modules/tray_module.h"
#include "webshell/backend.h"

namespace webshell::modules {

namespace {

// Turns page commands into changes of a TrayState and hands that state to the platform's tray
// backend. Making an icon gathers the arguments into a new entry, puts it in the context's
// ResourceTable for a handle, and only then asks the backend for the native icon. Later commands
// find the entry again by handle or by id, edit its state and push the whole state to the native
// icon. The table's reference is what keeps an icon in the tray between commands. Clicks travel
// the other way, through a callback that looks the handle up afresh and emits an event.
constexpr std::string_view kTray = "tray";

// What a handle of kind "tray" points to. The state is the full description that update()
// receives, so a setter changes one field and the others stay as they were. Members are destroyed
// in reverse order, so the native icon goes before the state it was made from.
struct TrayEntry {
  TrayState state;
  std::unique_ptr<TrayIcon> native;
};

std::unexpected<std::string> fail(const Invocation& call, std::string_view text) {
  return std::unexpected(std::string(call.command) + ": " + std::string(text));
}

std::string not_supported(const Invocation& call) {
  return std::string(call.command) + ": not supported on this platform yet";
}

// Null where the platform has no tray; each command checks this before it reads its arguments.
TrayBackend* backend(ModuleContext& context) { return context.platform.native_ui().trays; }

std::expected<std::shared_ptr<const Image>, std::string> image_at(const Invocation& call,
                                                                  ModuleContext& context,
                                                                  std::string_view key) {
  auto id = command_args::required_id(call, key);
  if (!id) return std::unexpected(id.error());
  // The table stores untyped pointers, so the kind string "image" is what makes the cast to Image
  // valid. A handle of another web view or of another kind ends here with the table's text.
  auto image = context.resources.use<Image>(call.webview_label, *id, "image", "an image");
  if (!image) return fail(call, image.error());
  return std::shared_ptr<const Image>(*image);
}

std::expected<std::shared_ptr<MenuNode>, std::string> menu_at(const Invocation& call,
                                                              ModuleContext& context,
                                                              std::string_view key) {
  auto id = command_args::required_id(call, key);
  if (!id) return std::unexpected(id.error());
  auto menu = context.resources.use<MenuNode>(call.webview_label, *id, "menu", "a menu");
  if (!menu) return fail(call, menu.error());
  // Single menu items are stored under the kind "menu" as well, so the kind check alone does not
  // tell them from menus. Only a node that can hold items may hang on an icon.
  if ((*menu)->kind != MenuKind::menu && (*menu)->kind != MenuKind::submenu)
    return fail(call, "the resource is a menu item, not a menu");
  return *menu;
}

// Looks at the icons of every web view, because ids are unique in the process. A page can
// therefore be refused an id that find_id, which sees only the caller's icons, would not find for
// it.
bool id_taken(ModuleContext& context, std::string_view id) {
  for (const auto& held : context.resources.all_of_kind(kTray))
    if (std::static_pointer_cast<TrayEntry>(held.resource)->state.id == id) return true;
  return false;
}

// {id?, icon?, menu?, tooltip?, title?, showMenuOnLeftClick?, iconAsTemplate?, tempDirPath?}:
// {rid, id}
CommandResult make(const Invocation& call, ModuleContext& context) {
  TrayBackend* trays = backend(context);
  if (!trays) return std::unexpected(not_supported(call));
  // Shared from the start, since the table and this function both hold the entry until the command
  // returns. An early return before add() simply drops it, with nothing to undo.
  auto entry = std::make_shared<TrayEntry>();
  TrayState& state = entry->state;
  auto id = command_args::optional_string(call, "id");
  if (!id) return std::unexpected(id.error());
  // An id that is given but empty is refused, while a missing id is fine and gets a default below.
  if (*id && (*id)->empty())
    return std::unexpected(bridge_error::invalid_argument(call.command, "id", "empty"));
  if (*id && id_taken(context, **id))
    return fail(call, "a tray icon with the id \"" + **id + "\" exists");
  auto icon = resource_args::optional_id(call, "icon");
  if (!icon) return std::unexpected(icon.error());
  // The first read tells a missing argument from a malformed one; image_at then reads the same key
  // again as a required id and resolves it.
  if (*icon) {
    auto image = image_at(call, context, "icon");
    if (!image) return std::unexpected(image.error());
    state.icon = std::move(*image);
  }
  auto menu = resource_args::optional_id(call, "menu");
  if (!menu) return std::unexpected(menu.error());
  if (*menu) {
    auto node = menu_at(call, context, "menu");
    if (!node) return std::unexpected(node.error());
    // The state shares ownership of the node, so the menu outlives the release of its own handle
    // for as long as the icon uses it.
    state.menu = std::move(*node);
  }
  // Pairs each argument name with the field it fills. A missing text leaves its field without a
  // value.
  for (auto [key, field] : {std::pair{"tooltip", &state.tooltip}, std::pair{"title", &state.title},
                            std::pair{"tempDirPath", &state.temp_dir_path}}) {
    auto text = command_args::optional_string(call, key);
    if (!text) return std::unexpected(text.error());
    *field = std::move(*text);
  }
  for (auto [key, field] : {std::pair{"showMenuOnLeftClick", &state.menu_on_left_click},
                            std::pair{"iconAsTemplate", &state.icon_as_template}}) {
    auto flag = resource_args::optional_bool(call, key);
    if (!flag) return std::unexpected(flag.error());
    // A missing flag keeps the default of TrayState: the menu opens on a left click, and the icon
    // is not a template. There is no argument for visible, so a new icon starts out visible.
    if (*flag) *field = **flag;
  }
  // The handle first: a default id is made from it.
  const auto rid = context.resources.add(call.webview_label, entry, std::string(kTray));
  // With handle 5 and no id given, the icon is called "tray-5". The id must be final before the
  // next statement, because the click reporter takes its own copy of it.
  state.id = *id ? std::move(**id) : "tray-" + std::to_string(rid);
  auto native = trays->create(state, tray_click_reporter(context, call.webview_label, state.id),
                              menu_activation(context));
  // Without a native icon the entry must leave the table again; otherwise its id would stay taken
  // by an icon that nobody can see and whose handle no page was told.
  if (!native) {
    (void)context.resources.close(call.webview_label, rid);
    return fail(call, native.error());
  }
  // From here on the entry owns the native icon, and the table keeps the entry after this function
  // returns.
  entry->native = std::move(*native);
  return Json{{"rid", rid}, {"id", state.id}};
}

// The caller's handle on the icon with that id, and the icon.
std::optional<std::pair<ResourceTable::Id, std::shared_ptr<TrayEntry>>> find_id(
    const Invocation& call, ModuleContext& context, std::string_view id) {
  for (const auto& held : context.resources.all_of_kind(kTray)) {
    auto entry = std::static_pointer_cast<TrayEntry>(held.resource);
    // Both tests are needed: the id alone could match an icon of another web view, whose handle
    // the caller may not use.
    if (held.owner == call.webview_label && entry->state.id == id) return std::pair{held.id, entry};
  }
  return std::nullopt;
}

// {id}: the handle of the caller's icon with that id, or null.
CommandResult get_by_id(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto id = command_args::required_string(call, "id");
  if (!id) return std::unexpected(id.error());
  auto found = find_id(call, context, *id);
  if (!found) return Json(nullptr);
  return Json(found->first);
}

// {id}: takes the caller's icon with that id out of the tray; false when there is none.
CommandResult remove_by_id(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto id = command_args::required_string(call, "id");
  if (!id) return std::unexpected(id.error());
  auto found = find_id(call, context, *id);
  // An unknown id is an answer, not an error, so removing the same icon twice gives true and then
  // false.
  if (!found) return Json(false);
  (void)context.resources.close(call.webview_label, found->first);
  // The local result still shares the entry, so the native icon is destroyed when this function
  // returns, not inside close().
  return Json(true);
}

// Runs `change` on the icon of {rid} and hands the new state to the tray.
template <class Change>
CommandResult change(const Invocation& call, ModuleContext& context, Change change) {
  // The order matters: the handle is resolved before the callback runs, so a refused handle costs
  // no further work, and the callback runs before update(), so an error from it leaves the tray
  // showing what it showed.
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto rid = command_args::required_id(call, "rid");
  if (!rid) return std::unexpected(rid.error());
  auto entry = context.resources.use<TrayEntry>(call.webview_label, *rid, kTray, "a tray icon");
  if (!entry) return fail(call, entry.error());
  if (auto changed = change((*entry)->state); !changed) return std::unexpected(changed.error());
  // The native icon is missing from the moment make() adds the entry until the backend has created
  // it. In that span only the state changes.
  if ((*entry)->native) (*entry)->native->update((*entry)->state);
  return Json(nullptr);
}

using command_args::Read;

// Leaving out the icon argument clears the icon. The state is assigned only once the image has
// been resolved, so a refused handle keeps the old one.
CommandResult set_icon(const Invocation& call, ModuleContext& context) {
  return change(call, context, [&](TrayState& state) -> Read<void> {
    auto icon = resource_args::optional_id(call, "icon");
    if (!icon) return std::unexpected(icon.error());
    if (!*icon) {
      state.icon.reset();
      return {};
    }
    auto image = image_at(call, context, "icon");
    if (!image) return std::unexpected(image.error());
    state.icon = std::move(*image);
    return {};
  });
}

CommandResult set_icon_from_path(const Invocation& call, ModuleContext& context) {
  // Checked before the handle, because decoding needs the codec whatever icon is meant.
  ImageCodec* codec = context.platform.native_ui().images;
  if (!codec) return std::unexpected(not_supported(call));
  return change(call, context, [&](TrayState& state) -> Read<void> {
    auto path = command_args::required_string(call, "path");
    if (!path) return std::unexpected(path.error());
    // Runs inside the callback, so the file is read only after the caller's handle has been
    // accepted. A failed read or decode returns before the icon is replaced.
    auto bytes = read_image_file(*path);
    if (!bytes) return fail(call, bytes.error());
    auto image = codec->decode(*bytes);
    if (!image) return fail(call, image.error());
    state.icon = std::make_shared<const Image>(std::move(*image));
    return {};
  });
}

CommandResult set_menu(const Invocation& call, ModuleContext& context) {
  return change(call, context, [&](TrayState& state) -> Read<void> {
    auto menu = resource_args::optional_id(call, "menu");
    if (!menu) return std::unexpected(menu.error());
    // No menu argument takes the menu off the icon, in the same way as set_icon does with the
    // image.
    if (!*menu) {
      state.menu.reset();
      return {};
    }
    auto node = menu_at(call, context, "menu");
    if (!node) return std::unexpected(node.error());
    state.menu = std::move(*node);
    return {};
  });
}

// The field is a template argument and the key an ordinary one, because the same field can go by
// different argument names: the temp path is "tempDirPath" when an icon is made and "path" in its
// setter. A missing text clears the field.
template <std::optional<std::string> TrayState::*field>
CommandResult set_text(const Invocation& call, ModuleContext& context, std::string_view key) {
  return change(call, context, [&](TrayState& state) -> Read<void> {
    auto text = command_args::optional_string(call, key);
    if (!text) return std::unexpected(text.error());
    state.*field = std::move(*text);
    return {};
  });
}

// The flag is required here, unlike in make(), since a setter has no default to fall back on.
template <bool TrayState::*field>
CommandResult set_flag(const Invocation& call, ModuleContext& context, std::string_view key) {
  return change(call, context, [&](TrayState& state) -> Read<void> {
    auto flag = resource_args::required_bool(call, key);
    if (!flag) return std::unexpected(flag.error());
    state.*field = *flag;
    return {};
  });
}

CommandResult set_tooltip(const Invocation& call, ModuleContext& context) {
  return set_text<&TrayState::tooltip>(call, context, "tooltip");
}
CommandResult set_title(const Invocation& call, ModuleContext& context) {
  return set_text<&TrayState::title>(call, context, "title");
}
CommandResult set_temp_dir_path(const Invocation& call, ModuleContext& context) {
  return set_text<&TrayState::temp_dir_path>(call, context, "path");
}
CommandResult set_visible(const Invocation& call, ModuleContext& context) {
  return set_flag<&TrayState::visible>(call, context, "visible");
}
CommandResult set_show_menu_on_left_click(const Invocation& call, ModuleContext& context) {
  return set_flag<&TrayState::menu_on_left_click>(call, context, "onLeft");
}
CommandResult set_icon_as_template(const Invocation& call, ModuleContext& context) {
  return set_flag<&TrayState::icon_as_template>(call, context, "asTemplate");
}

}  // namespace

// Keeps plain pointers to the event hub and the resource table, so both must outlive the returned
// callback. It holds the icon's id rather than the entry: a callback that owned the entry, itself
// kept by the native icon, would form a cycle and the icon would never leave the tray.
std::function<void(const TrayClick&)> tray_click_reporter(ModuleContext& context,
                                                          std::string_view webview,
                                                          std::string tray_id) {
  EventHub* events = &context.events;
  ResourceTable* resources = &context.resources;
  // The web view's label arrives as a view and is copied, as clicks come long after the command's
  // arguments are gone.
  return [events, resources, owner = std::string(webview),
          id = std::move(tray_id)](const TrayClick& click) {
    Json payload{{"id", id},
                           {"rid", nullptr},
                           {"button", click.button},
                           {"position", to_json(click.position)}};
    // The handle is looked up at click time. When no entry of this owner has the id any more, rid
    // stays null and the click is still reported.
    for (const auto& held : resources->all_of_kind(kTray))
      if (held.owner == owner && std::static_pointer_cast<TrayEntry>(held.resource)->state.id == id)
        payload["rid"] = held.id;
    events->emit(kTrayClickEvent,
                 payload.text(), owner);
  };
}

// The array is static, so the returned span stays valid after the call. Its size is written out:
// adding a command means raising the 12, or the table does not compile.
std::span<const ModuleCommand> tray_commands() {
  static constexpr std::array<ModuleCommand, 12> commands{{
      {"new", make},
      {"get_by_id", get_by_id},
      {"remove_by_id", remove_by_id},
      {"set_icon", set_icon},
      {"set_icon_from_path", set_icon_from_path},
      {"set_icon_as_template", set_icon_as_template},
      {"set_menu", set_menu},
      {"set_tooltip", set_tooltip},
      {"set_title", set_title},
      {"set_visible", set_visible},
      {"set_show_menu_on_left_click", set_show_menu_on_left_click},
      {"set_temp_dir_path", set_temp_dir_path},
  }};
  return commands;
}

}  // namespace webshell::modules
