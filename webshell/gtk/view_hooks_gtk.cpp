#include "gtk/view_hooks_gtk.h"

#include <vector>

namespace webshell::gtk {

namespace {

// A function's static, so that a hook added from another file's static initialiser finds it
// made whatever the order of initialisation.
std::vector<ViewHooks>& hooks() {
  static std::vector<ViewHooks> list;
  return list;
}

}  // namespace

bool add_view_hooks(ViewHooks added) {
  hooks().push_back(added);
  return true;
}

void run_context_hooks(WebKitWebContext* context) {
  for (const ViewHooks& h : hooks())
    if (h.context_made) h.context_made(context);
}

void run_view_hooks(WebKitWebView* view) {
  for (const ViewHooks& h : hooks())
    if (h.view_made) h.view_made(view);
}

}  // namespace webshell::gtk
