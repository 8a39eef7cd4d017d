// Spelling as the user types, in the user's languages plus Persian and English. The engine asks
// enchant for the dictionaries (hunspell's fa_IR and en_US on Debian) and skips those that are
// not installed; its context menu offers the suggestions.
#include <algorithm>
#include <string>
#include <vector>

#include "gtk/window_defaults_gtk.h"

namespace webshell::gtk {

void enable_spelling(WebKitWebContext* context) {
  std::vector<std::string> languages;
  auto add = [&](const std::string& tag) {
    if (std::find(languages.begin(), languages.end(), tag) == languages.end())
      languages.push_back(tag);
  };
  // "fa_IR.UTF-8", "fa_IR", "fa", "C": the plain language and territory forms only.
  for (const gchar* const* name = g_get_language_names(); *name; ++name) {
    const std::string tag = *name;
    if (tag == "C" || tag == "POSIX" || tag.find_first_of(".@") != std::string::npos) continue;
    add(tag);
  }
  add("fa_IR");
  add("en_US");
  std::vector<const gchar*> list;
  for (const auto& tag : languages) list.push_back(tag.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
  webkit_web_context_set_spell_checking_languages(context, list.data());
}

}  // namespace webshell::gtk
