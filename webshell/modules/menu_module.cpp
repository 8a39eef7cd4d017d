// plugin:menu: menus and items that pages build, change, pop up and set as the application's
// or a window's menu bar. Every menu and item is a resource of kind "menu"; a menu holds its
// items, so an item lives on while a menu holds it even after its handle is released. The
// backend (MenuBackend) shows them; an activated item is reported to the web view that made
// it as the event "webshell://menu-activated" with {id, rid}.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "core/event_hub.h"
#include "modules/accelerator_text.h"
#include "webshell/command_args.h"
#include "modules/menu_module.h"
#include "modules/module_commands.h"
#include "modules/resource_args.h"
#include "modules/resources.h"
#include "webshell/backend.h"

namespace webshell::modules {

namespace {

using Node = std::shared_ptr<MenuNode>;
using command_args::required_id;
using command_args::required_string;

// Keeps menus as trees of shared MenuNode objects that the page edits through handles. A command
// resolves its handles with node_at or a narrower form of it, checks its arguments, changes the
// node and calls the backend's changed so that bars on screen follow. A container owns its items,
// and each item points back weakly; insertable guards the shape of the tree, while adopt and the
// removing commands keep both directions in step. Activation runs the other way: the backend calls
// the function made by menu_activation, which flips a check mark and emits the event.
constexpr std::string_view kMenu = "menu";

// Returns an unexpected rather than a string, so the same return statement fits CommandResult and
// the expected types of the helpers.
std::unexpected<std::string> fail(const Invocation& call, std::string_view text) {
  return std::unexpected(std::string(call.command) + ": " + std::string(text));
}

// Like fail, but for one bad argument, which key names.
std::unexpected<std::string> invalid(const Invocation& call, std::string_view key,
                                     std::string_view reason) {
  return std::unexpected(bridge_error::invalid_argument(call.command, key, reason));
}

// The kinds whose items list is used; container_at and make refuse items for the rest.
bool holds_items(const MenuNode& node) {
  return node.kind == MenuKind::menu || node.kind == MenuKind::submenu;
}

// A submenu counts, as its text is its title, so set_accelerator has to exclude submenus itself.
// Through texted_at this also decides which nodes have an enabled flag the page can read or set.
bool has_text(const MenuNode& node) {
  return node.kind != MenuKind::menu && node.kind != MenuKind::separator;
}

// The levels of submenus under `node` (0 for an item or an empty menu). Trees are never
// deeper than kMaxMenuDepth, so the recursion is bounded.
std::size_t height(const MenuNode& node) {
  std::size_t levels = 0;
  // Each item adds a level, plain ones too: a menu holding a submenu that holds one plain item has
  // height 2, and the submenu alone has height 1.
  for (const Node& item : node.items) levels = std::max(levels, height(*item) + 1);
  return levels;
}

// The lookup uses the calling web view's label and the menu tag. The shared pointer returned keeps
// the node alive for the rest of the command, whatever happens to its handle.
std::expected<Node, std::string> node_at(const Invocation& call, ModuleContext& context,
                                         std::string_view key) {
  auto id = required_id(call, key);
  if (!id) return std::unexpected(id.error());
  auto node =
      context.resources.use<MenuNode>(call.webview_label, *id, kMenu, "a menu or menu item");
  if (!node) return fail(call, node.error());
  return *node;
}

// The node, which must be a menu or a submenu.
std::expected<Node, std::string> container_at(const Invocation& call, ModuleContext& context) {
  auto node = node_at(call, context, "rid");
  if (!node) return node;
  if (!holds_items(**node)) return fail(call, "the resource is a menu item, not a menu");
  return node;
}

// The page's handle on `node`: the one it holds, or a new one.
std::uint64_t handle_for(const Invocation& call, ModuleContext& context, const Node& node) {
  // Asking for an existing handle first keeps repeated calls of items and get from piling up
  // handles, and gives the page the same rid each time. A new one is made for a node whose handle
  // was released, or for one inside a default menu that never had any.
  if (auto id = context.resources.handle_of(call.webview_label, node.get())) return *id;
  return context.resources.add(call.webview_label, node, std::string(kMenu));
}

// Describing a node is not free of effects: it may add a handle to the resource table.
Json item_json(const Invocation& call, ModuleContext& context, const Node& node) {
  return {{"rid", handle_for(call, context, node)},
          {"kind", menu_kind_name(node->kind)},
          {"id", node->id}};
}

// Null where the platform has no menus, so a command must test it before it calls changed or
// anything else on it.
MenuBackend* backend(ModuleContext& context) { return context.platform.native_ui().menus; }

std::string not_supported(const Invocation& call) {
  return std::string(call.command) + ": not supported on this platform yet";
}

// Sets the accelerator from the page's text; an empty optional clears it.
std::expected<void, std::string> apply_accelerator(const Invocation& call, MenuBackend& menus,
                                                   MenuNode& node,
                                                   const std::optional<std::string>& text) {
  if (!text) {
    node.accelerator.reset();
    node.accelerator_text.clear();
    return {};
  }
  // Both checks come before the first assignment, so refused text leaves the earlier accelerator
  // in place. The page's spelling is converted first, since the backend understands only the GTK
  // form: "CmdOrCtrl+Z" is "<Control>z" there.
  auto gtk = gtk_accelerator_text(*text);
  if (!gtk) return invalid(call, "accelerator", gtk.error());
  if (!menus.parses_accelerator(*gtk))
    return invalid(call, "accelerator", "the key of \"" + *text + "\" is unknown");
  node.accelerator = std::move(*gtk);
  node.accelerator_text = *text;
  return {};
}

// Takes the id as a parameter because the icon is optional and the callers have already read it.
// The tag "image" has to match the one the image module files its images under. The node then
// shares the image, so an icon outlives the release of the image's handle.
std::expected<std::shared_ptr<const Image>, std::string> image_at(const Invocation& call,
                                                                  ModuleContext& context,
                                                                  std::uint64_t id) {
  auto image = context.resources.use<Image>(call.webview_label, id, "image", "an image");
  if (!image) return fail(call, image.error());
  return std::shared_ptr<const Image>(*image);
}

// Checks that every one of `ids` may go into `target`, and gives their nodes. Menus stay
// trees (an item is in one menu at a time) no deeper than kMaxMenuDepth, so showing one is
// linear in its size.
std::expected<std::vector<Node>, std::string> insertable(const Invocation& call,
                                                         ModuleContext& context,
                                                         const Node& target) {
  auto ids = resource_args::required_ids(call, "items");
  if (!ids) return std::unexpected(ids.error());
  // Counts the containers above the target: 0 for a top menu or a submenu not placed yet, 1 for a
  // submenu directly inside a menu. The walk ends where parent no longer locks, at the root or
  // below a menu that is gone.
  std::size_t depth = 0;  // of `target` below its top menu
  for (Node up = target->parent.lock(); up; up = up->parent.lock()) ++depth;
  std::vector<Node> nodes;
  // Nothing is changed while the list is checked, so one bad id refuses the whole list and leaves
  // every menu as it was.
  for (std::uint64_t id : *ids) {
    auto node =
        context.resources.use<MenuNode>(call.webview_label, id, kMenu, "a menu or menu item");
    if (!node) return fail(call, node.error());
    // Because of this a node of kind menu is the root of its tree.
    if ((*node)->kind == MenuKind::menu)
      return fail(call, "a menu cannot be an item; make it a submenu");
    // The walk starts at the target itself and goes up to the root. Inserting one of these nodes
    // would close a cycle, in which height and find_id would never end and the shared pointers
    // would never be freed.
    for (Node up = target; up; up = up->parent.lock())
      if (up == *node) return fail(call, "a submenu cannot be put inside itself");
    // A parent that has been destroyed counts as expired, so items left over from a released menu
    // can be used again. The second test catches a node listed twice, as in [7, 7]: parents are
    // set only after the whole list has passed, so the first test would miss it.
    if (!(*node)->parent.expired() || std::find(nodes.begin(), nodes.end(), *node) != nodes.end())
      return fail(call, "the item is in a menu already; remove it from there first");
    // The node's own level and all below it are added to the target's depth. For a target at depth
    // 1, a plain item gives 1 + 1 + 0 = 2, while a submenu of height 15 gives 17 and is refused.
    if (depth + 1 + height(**node) > kMaxMenuDepth)
      return fail(call, "menus may nest at most " + std::to_string(kMaxMenuDepth) + " deep");
    nodes.push_back(*node);
  }
  return nodes;
}

// Sets only the upward half of the link; the caller fills the items list. Both are needed, since
// insertable judges by parent while remove and find_id go by the list.
void adopt(const Node& menu, const std::vector<Node>& items) {
  for (const Node& item : items) item->parent = menu;
}

// Common body of append, prepend and insert. The position comes from a function because append
// needs the length of a target that is known only after the lookup. The tree is touched after the
// last check, so a refused call changes nothing.
CommandResult put(const Invocation& call, ModuleContext& context,
                  std::function<std::size_t(const MenuNode&)> where) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto target = container_at(call, context);
  if (!target) return std::unexpected(target.error());
  auto nodes = insertable(call, context, *target);
  if (!nodes) return std::unexpected(nodes.error());
  const std::size_t at = where(**target);
  // A position equal to the size is allowed and means the end: with 3 items, 0 to 3 pass and 4 is
  // refused. Beyond that the iterator below would be out of range.
  if (at > (*target)->items.size())
    return invalid(
        call, "position",
        "beyond the end of the menu (" + std::to_string((*target)->items.size()) + " items)");
  auto& items = (*target)->items;
  // The new items go in as one block in the page's order: [a, b] at position 1 of [x, y] gives [x,
  // a, b, y].
  items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), nodes->begin(), nodes->end());
  adopt(*target, *nodes);
  backend(context)->changed();
  return Json(nullptr);
}

// {kind, id?, text?, enabled?, checked?, accelerator?, icon?, items?}: {rid, id, kind}
CommandResult make(const Invocation& call, ModuleContext& context) {
  MenuBackend* menus = backend(context);
  if (!menus) return std::unexpected(not_supported(call));
  auto kind_text = required_string(call, "kind");
  if (!kind_text) return std::unexpected(kind_text.error());
  auto kind = menu_kind_from_name(*kind_text);
  if (!kind)
    return invalid(call, "kind", "expected Menu, Submenu, MenuItem, Check, Icon or Separator");
  // The node stays local until all arguments have passed, so an early return drops it without
  // leaving a handle behind.
  auto node = std::make_shared<MenuNode>();
  node->kind = *kind;
  node->owner = std::string(call.webview_label);

  // Checked here with the other arguments but stored only at the end, because its default is the
  // handle, which does not exist yet.
  auto id = command_args::optional_string(call, "id");
  if (!id) return std::unexpected(id.error());
  auto text = command_args::optional_string(call, "text");
  if (!text) return std::unexpected(text.error());
  // The outer value tells whether the argument was well formed, the inner one whether it was
  // given. The options below are read in the same two steps.
  if (*text) node->text = std::move(**text);
  auto enabled = resource_args::optional_bool(call, "enabled");
  if (!enabled) return std::unexpected(enabled.error());
  if (*enabled) node->enabled = **enabled;
  auto checked = resource_args::optional_bool(call, "checked");
  if (!checked) return std::unexpected(checked.error());
  if (*checked) {
    // The test is on presence, not on the value, so an explicit false is refused for other kinds
    // too.
    if (*kind != MenuKind::check) return invalid(call, "checked", "only check items have a mark");
    node->checked = **checked;
  }
  auto accelerator = command_args::optional_string(call, "accelerator");
  if (!accelerator) return std::unexpected(accelerator.error());
  if (*accelerator) {
    // Check and icon items may have one, like plain items; set_accelerator draws the same line.
    if (*kind == MenuKind::menu || *kind == MenuKind::submenu || *kind == MenuKind::separator)
      return invalid(call, "accelerator", "only items have accelerators");
    if (auto set = apply_accelerator(call, *menus, *node, *accelerator); !set)
      return std::unexpected(set.error());
  }
  auto icon = resource_args::optional_id(call, "icon");
  if (!icon) return std::unexpected(icon.error());
  if (*icon) {
    if (*kind != MenuKind::icon) return invalid(call, "icon", "only icon items have an icon");
    auto image = image_at(call, context, **icon);
    if (!image) return std::unexpected(image.error());
    node->icon = std::move(*image);
  }
  auto given = call.args.get("items");
  std::vector<Node> items;
  if (given && *given && !(*given)->is_null()) {
    if (!holds_items(*node)) return invalid(call, "items", "only menus and submenus have items");
    // The new node has no parent, so its depth is 0 and only the height of the items counts: 0 + 1
    // + 15 = 16 still fits, a submenu of height 16 does not.
    auto nodes = insertable(call, context, node);
    if (!nodes) return std::unexpected(nodes.error());
    // Has to come before the move, which takes the list out of nodes.
    adopt(node, *nodes);
    node->items = std::move(*nodes);
  }
  const auto rid = context.resources.add(call.webview_label, node, std::string(kMenu));
  // Without an id from the page the node is named after its handle, so handle 12 gives the id
  // "12". That is why the resource is added first.
  node->id = *id ? std::move(**id) : std::to_string(rid);
  return Json{{"rid", rid}, {"id", node->id}, {"kind", menu_kind_name(node->kind)}};
}

// Builds a node without the checks of make and without a handle, so the caller must pass a valid
// GTK accelerator. The page's spelling comes before the GTK form in the parameters; if the GTK
// form is empty, neither is stored.
Node item(MenuKind kind, std::string owner, std::string id, std::string text,
          std::string accelerator_text = {}, std::string accelerator = {}) {
  auto node = std::make_shared<MenuNode>();
  node->kind = kind;
  node->owner = std::move(owner);
  node->id = std::move(id);
  node->text = std::move(text);
  if (!accelerator.empty()) {
    node->accelerator = std::move(accelerator);
    node->accelerator_text = std::move(accelerator_text);
  }
  return node;
}

// {}: a menu with the usual Edit submenu. Its items report their ids ("undo", "redo", "cut",
// "copy", "paste", "select_all") like any other item.
CommandResult make_default(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  const std::string owner(call.webview_label);
  auto edit = item(MenuKind::submenu, owner, "edit", "Edit");
  edit->items = {
      item(MenuKind::item, owner, "undo", "Undo", "CmdOrCtrl+Z", "<Control>z"),
      item(MenuKind::item, owner, "redo", "Redo", "CmdOrCtrl+Shift+Z", "<Control><Shift>z"),
      item(MenuKind::separator, owner, "separator", ""),
      item(MenuKind::item, owner, "cut", "Cut", "CmdOrCtrl+X", "<Control>x"),
      item(MenuKind::item, owner, "copy", "Copy", "CmdOrCtrl+C", "<Control>c"),
      item(MenuKind::item, owner, "paste", "Paste", "CmdOrCtrl+V", "<Control>v"),
      item(MenuKind::item, owner, "select_all", "Select All", "CmdOrCtrl+A", "<Control>a"),
  };
  // Without the parent links these items would count as free, and insertable would let them into a
  // second menu.
  adopt(edit, edit->items);
  auto menu = item(MenuKind::menu, owner, "", "");
  menu->items = {edit};
  adopt(menu, menu->items);
  // Only the top menu gets a handle. The Edit submenu and its items live through it, and receive
  // handles when items or get hands them out.
  const auto rid = context.resources.add(call.webview_label, menu, std::string(kMenu));
  menu->id = std::to_string(rid);
  return Json{{"rid", rid}, {"id", menu->id}, {"kind", "Menu"}};
}

// {rid, items: [rid, ...]}
CommandResult append(const Invocation& call, ModuleContext& context) {
  // Evaluated inside put against the target, so several items land after the present last one.
  return put(call, context, [](const MenuNode& menu) { return menu.items.size(); });
}

// Position 0 is valid for an empty menu too. Several items keep their order: prepending [a, b] to
// [x] gives [a, b, x].
CommandResult prepend(const Invocation& call, ModuleContext& context) {
  return put(call, context, [](const MenuNode&) { return std::size_t{0}; });
}

// {rid, items, position}
CommandResult insert(const Invocation& call, ModuleContext& context) {
  // Read before put runs, so a bad position is reported ahead of a bad rid. Whether it lies within
  // the menu is left to put.
  auto position = required_id(call, "position");
  if (!position) return std::unexpected(position.error());
  const std::size_t at = static_cast<std::size_t>(*position);
  return put(call, context, [at](const MenuNode&) { return at; });
}

// {rid, item}: takes the item out of the menu (its first place there).
CommandResult remove(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto target = container_at(call, context);
  if (!target) return std::unexpected(target.error());
  auto node = node_at(call, context, "item");
  if (!node) return std::unexpected(node.error());
  auto& items = (*target)->items;
  // Compares node pointers, not ids or texts, and looks only at direct items: one inside a submenu
  // has to be removed through that submenu.
  auto it = std::find(items.begin(), items.end(), *node);
  if (it == items.end()) return fail(call, "the item is not in this menu");
  (*it)->parent.reset();
  // The parent is cleared first because it is reached through the iterator, which erase
  // invalidates. Once cleared, the item can be inserted again, here or elsewhere.
  items.erase(it);
  backend(context)->changed();
  return Json(nullptr);
}

// {rid, position}: the item taken out ({rid, kind, id}), or null when there is none there.
CommandResult remove_at(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto target = container_at(call, context);
  if (!target) return std::unexpected(target.error());
  auto position = required_id(call, "position");
  if (!position) return std::unexpected(position.error());
  auto& items = (*target)->items;
  // Unlike in put, a position equal to the size is out of range: with 3 items the last valid one
  // is 2. Nothing has changed at this point, so the backend is not told.
  if (*position >= items.size()) return Json(nullptr);
  // Holds the node across the erase, which may drop the last other reference when the page has
  // released its handle. item_json still needs it, and gives the page a handle so that the item
  // can be used again.
  Node node = items[static_cast<std::size_t>(*position)];
  node->parent.reset();
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(*position));
  backend(context)->changed();
  return item_json(call, context, node);
}

// {rid}: [{rid, kind, id}, ...]
CommandResult items(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto target = container_at(call, context);
  if (!target) return std::unexpected(target.error());
  Json list = Json::array();
  // Items come in menu order, and each one without a handle gets one on the way.
  for (const Node& node : (*target)->items) list.push_back(item_json(call, context, node));
  return list;
}

// Goes depth first: a node is compared, then everything inside it, then its next sibling, so a
// match deep in the first submenu wins over a later item at the top. The menu the search starts
// from is not compared. Ids need not be unique.
Node find_id(const MenuNode& menu, std::string_view id) {
  for (const Node& node : menu.items) {
    if (node->id == id) return node;
    if (Node inner = find_id(*node, id)) return inner;
  }
  return nullptr;
}

// {rid, id}: the first item with that id, at any depth, or null.
CommandResult get(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto target = container_at(call, context);
  if (!target) return std::unexpected(target.error());
  auto id = required_string(call, "id");
  if (!id) return std::unexpected(id.error());
  Node node = find_id(**target, *id);
  if (!node) return Json(nullptr);
  return item_json(call, context, node);
}

// The error text is written only when nullopt is returned. A label that names no window still
// passes here; the backend refuses it when it is used.
std::optional<std::string> window_of(const Invocation& call, std::string& error) {
  auto window = command_args::optional_string(call, "window");
  if (!window) {
    error = window.error();
    return std::nullopt;
  }
  return *window ? std::move(**window) : std::string(call.window_label);
}

// {rid, window?, at?: {x, y}}: the menu pops up over the window (the caller's by default).
CommandResult popup(const Invocation& call, ModuleContext& context) {
  MenuBackend* menus = backend(context);
  if (!menus) return std::unexpected(not_supported(call));
  auto target = container_at(call, context);
  if (!target) return std::unexpected(target.error());
  std::string error;
  auto window = window_of(call, error);
  if (!window) return std::unexpected(error);
  std::optional<Point> at;
  auto given = call.args.get("at");
  // A null counts as absent, which leaves the point empty and the choice of place to the backend.
  if (given && *given && !(*given)->is_null()) {
    // A missing member and one that is not a number both give nullopt, so the single test below
    // covers them.
    const auto coordinate = [&](std::string_view name) -> std::optional<double> {
      const std::optional<JsonValue> member = (*given)->find(name);
      return member ? member->as_double() : std::nullopt;
    };
    const std::optional<double> x = coordinate("x");
    const std::optional<double> y = coordinate("y");
    if (!x || !y || !std::isfinite(*x) || !std::isfinite(*y))
      return invalid(call, "at", "expected {x, y} with numbers");
    at = Point{*x, *y};
  }
  // The backend receives the shared pointer itself, so it can keep the menu alive while it is
  // shown, even if the page releases the handle meanwhile.
  if (auto shown = menus->popup(*window, *target, at, menu_activation(context)); !shown)
    return fail(call, shown.error());
  return Json(nullptr);
}

// Stricter than container_at: a submenu can be popped up on its own, but only a top menu can
// become a menu bar.
std::expected<Node, std::string> top_menu_at(const Invocation& call, ModuleContext& context) {
  auto node = node_at(call, context, "rid");
  if (!node) return node;
  if ((*node)->kind != MenuKind::menu) return fail(call, "the resource is not a menu");
  return node;
}

// {rid}: the menu bar of every open window.
CommandResult set_as_app_menu(const Invocation& call, ModuleContext& context) {
  MenuBackend* menus = backend(context);
  if (!menus) return std::unexpected(not_supported(call));
  auto menu = top_menu_at(call, context);
  if (!menu) return std::unexpected(menu.error());
  // Covers the windows that exist at the time of the call. All of them share one tree, so a later
  // change to the menu concerns every bar.
  for (const WindowState& window : context.platform.windows())
    if (auto set = menus->set_window_menu(window.label, *menu, menu_activation(context)); !set)
      return fail(call, set.error());
  return Json(nullptr);
}

// {rid, window?}: the menu bar of that window (the caller's by default).
CommandResult set_as_window_menu(const Invocation& call, ModuleContext& context) {
  MenuBackend* menus = backend(context);
  if (!menus) return std::unexpected(not_supported(call));
  auto menu = top_menu_at(call, context);
  if (!menu) return std::unexpected(menu.error());
  std::string error;
  auto window = window_of(call, error);
  if (!window) return std::unexpected(error);
  if (auto set = menus->set_window_menu(*window, *menu, menu_activation(context)); !set)
    return fail(call, set.error());
  return Json(nullptr);
}

// {rid}: the macOS Window and Help menu roles. The handle must be a submenu; nothing else
// happens on this platform.
CommandResult macos_role(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = node_at(call, context, "rid");
  if (!node) return std::unexpected(node.error());
  if ((*node)->kind != MenuKind::submenu) return fail(call, "the resource is not a submenu");
  return Json(nullptr);
}

// Serves the enabled commands and set_accelerator as well, so top menus and separators are refused
// there in the same words.
std::expected<Node, std::string> texted_at(const Invocation& call, ModuleContext& context) {
  auto node = node_at(call, context, "rid");
  if (!node) return node;
  if (!has_text(**node)) return fail(call, "menus and separators have no text");
  return node;
}

// Answers from the node, not from what is on screen, so it is current even while the backend has
// yet to redraw.
CommandResult text(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = texted_at(call, context);
  if (!node) return std::unexpected(node.error());
  return Json((*node)->text);
}

// The new text is read before the old one is replaced, so a bad argument changes nothing.
CommandResult set_text(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = texted_at(call, context);
  if (!node) return std::unexpected(node.error());
  auto value = required_string(call, "text");
  if (!value) return std::unexpected(value.error());
  (*node)->text = std::move(*value);
  // changed names no node: the backend has to find the difference in the trees it was given.
  // Without the call a bar on screen could keep the old text.
  backend(context)->changed();
  return Json(nullptr);
}

// Reports the item's own flag; a disabled submenu around it does not show in the answer.
CommandResult is_enabled(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = texted_at(call, context);
  if (!node) return std::unexpected(node.error());
  return Json((*node)->enabled);
}

// Changes this node alone. The items of a submenu keep their own flags while it is disabled.
CommandResult set_enabled(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = texted_at(call, context);
  if (!node) return std::unexpected(node.error());
  auto value = resource_args::required_bool(call, "enabled");
  if (!value) return std::unexpected(value.error());
  (*node)->enabled = *value;
  backend(context)->changed();
  return Json(nullptr);
}

// Together with the same test in make, this keeps checked false on nodes of other kinds.
std::expected<Node, std::string> check_at(const Invocation& call, ModuleContext& context) {
  auto node = node_at(call, context, "rid");
  if (!node) return node;
  if ((*node)->kind != MenuKind::check) return fail(call, "the resource is not a check item");
  return node;
}

// Follows the user's clicks as well, since menu_activation flips the same field.
CommandResult is_checked(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = check_at(call, context);
  if (!node) return std::unexpected(node.error());
  return Json((*node)->checked);
}

// Sets the mark without an activation event, which is emitted only from the callback of
// menu_activation.
CommandResult set_checked(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = check_at(call, context);
  if (!node) return std::unexpected(node.error());
  auto value = resource_args::required_bool(call, "checked");
  if (!value) return std::unexpected(value.error());
  (*node)->checked = *value;
  backend(context)->changed();
  return Json(nullptr);
}

// {rid, accelerator: text or null}
CommandResult set_accelerator(const Invocation& call, ModuleContext& context) {
  MenuBackend* menus = backend(context);
  if (!menus) return std::unexpected(not_supported(call));
  auto node = texted_at(call, context);
  if (!node) return std::unexpected(node.error());
  // texted_at lets submenus through because they have a title.
  if ((*node)->kind == MenuKind::submenu) return fail(call, "submenus have no accelerator");
  auto value = command_args::optional_string(call, "accelerator");
  if (!value) return std::unexpected(value.error());
  // An empty optional is passed on as it is and clears the accelerator. A refusal returns before
  // changed is called, with the old accelerator still set.
  if (auto set = apply_accelerator(call, *menus, **node, *value); !set)
    return std::unexpected(set.error());
  menus->changed();
  return Json(nullptr);
}

// {rid, icon: image rid or null}
CommandResult set_icon(const Invocation& call, ModuleContext& context) {
  if (!backend(context)) return std::unexpected(not_supported(call));
  auto node = node_at(call, context, "rid");
  if (!node) return std::unexpected(node.error());
  if ((*node)->kind != MenuKind::icon) return fail(call, "the resource is not an icon item");
  auto icon = resource_args::optional_id(call, "icon");
  if (!icon) return std::unexpected(icon.error());
  // No image takes the icon off; the image itself lives on while something else holds it.
  if (!*icon) {
    (*node)->icon.reset();
  } else {
    // Looked up before the old icon is replaced, so a bad handle leaves that one in place.
    auto image = image_at(call, context, **icon);
    if (!image) return std::unexpected(image.error());
    (*node)->icon = std::move(*image);
  }
  backend(context)->changed();
  return Json(nullptr);
}

}  // namespace

// These names are what pages send and receive, and both directions use this one table: renaming a
// kind here also changes what make accepts.
std::string_view menu_kind_name(MenuKind kind) {
  switch (kind) {
    case MenuKind::menu:
      return "Menu";
    case MenuKind::submenu:
      return "Submenu";
    case MenuKind::item:
      return "MenuItem";
    case MenuKind::check:
      return "Check";
    case MenuKind::icon:
      return "Icon";
    case MenuKind::separator:
      return "Separator";
  }
  // Reached only by a value that is none of the enumerators. With no default case, a compiler can
  // warn when a new kind is missing above.
  return "MenuItem";
}

// Tries each kind against menu_kind_name, so the two directions cannot drift apart. The match is
// exact: "Menu" is found, "menu" is not. A new kind has to be added to this list as well, or make
// will refuse it.
std::optional<MenuKind> menu_kind_from_name(std::string_view name) {
  for (MenuKind kind : {MenuKind::menu, MenuKind::submenu, MenuKind::item, MenuKind::check,
                        MenuKind::icon, MenuKind::separator})
    if (menu_kind_name(kind) == name) return kind;
  return std::nullopt;
}

// The callback captures pointers to the event hub, the resource table and the backend, not the
// context itself. All three must outlive every menu shown with it.
MenuActivated menu_activation(ModuleContext& context) {
  EventHub* events = &context.events;
  ResourceTable* resources = &context.resources;
  MenuBackend* menus = context.platform.native_ui().menus;
  return [events, resources, menus](const std::shared_ptr<MenuNode>& item) {
    if (item->kind == MenuKind::check) {
      // Flipped before the event goes out, so a page that asks is_checked on receiving it sees the
      // new mark. The backend is then told, as the same menu may be on screen in other windows.
      item->checked = !item->checked;
      if (menus) menus->changed();
    }
    Json payload{{"id", item->id}, {"rid", nullptr}};
    // rid stays null when the owner holds no handle, as for a default item that was never handed
    // out; the id still identifies it. Unlike handle_for, this adds no handle, so clicks do not
    // fill the table.
    if (auto rid = resources->handle_of(item->owner, item.get())) payload["rid"] = *rid;
    events->emit(kMenuActivatedEvent,
                 payload.text(),
                 item->owner);
  };
}

// The count is part of the array's type: an entry too many does not compile, but one too few
// leaves an empty entry at the end, so it has to change with the list.
std::span<const ModuleCommand> menu_commands() {
  static constexpr std::array<ModuleCommand, 22> commands{{
      {"new", make},
      {"new_default", make_default},
      {"append", append},
      {"prepend", prepend},
      {"insert", insert},
      {"remove", remove},
      {"remove_at", remove_at},
      {"items", items},
      {"get", get},
      {"popup", popup},
      {"set_as_app_menu", set_as_app_menu},
      {"set_as_window_menu", set_as_window_menu},
      {"set_as_macos_window_menu", macos_role},
      {"set_as_macos_help_menu", macos_role},
      {"text", text},
      {"set_text", set_text},
      {"is_enabled", is_enabled},
      {"set_enabled", set_enabled},
      {"is_checked", is_checked},
      {"set_checked", set_checked},
      {"set_accelerator", set_accelerator},
      {"set_icon", set_icon},
  }};
  return commands;
}

}  // namespace webshell::modules
