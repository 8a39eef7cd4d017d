// Page accelerator text to GTK's accelerator syntax.
#include "modules/accelerator_text.h"

#include <array>
#include <utility>

namespace webshell::modules {

namespace {

// Changes ASCII letters only, byte by byte and whatever the locale, so the bytes of a non-ASCII
// character pass through unchanged and match no name in the tables below.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The modifier's GTK name, or empty when `part` is no modifier.
std::string_view modifier(std::string_view part) {
  // The page names must stand here in lower case, because the part is lowered before the
  // comparison. Several spellings share one GTK name, which lets the caller drop a modifier given
  // twice.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> names{{
      {"cmdorctrl", "<Control>"},
      {"commandorcontrol", "<Control>"},
      {"ctrl", "<Control>"},
      {"control", "<Control>"},
      {"cmd", "<Super>"},
      {"command", "<Super>"},
      {"super", "<Super>"},
      {"meta", "<Meta>"},
      {"alt", "<Alt>"},
      {"option", "<Alt>"},
      {"altgr", "<Mod5>"},
      {"shift", "<Shift>"},
  }};
  const std::string name = lower(part);
  for (const auto& [page, gtk] : names)
    if (name == page) return gtk;
  return {};
}

// GTK's key name, or empty when `part` names no key.
std::string key(std::string_view part) {
  // A single character is settled in this branch and never reaches the named keys. A "+" cannot
  // arrive here, since the caller splits the text on it; pages write the word "plus" instead,
  // matched at the end.
  if (part.size() == 1) {
    const char c = part[0];
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return std::string(1, c);
    if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 'a'));
    static constexpr std::array<std::pair<char, std::string_view>, 11> punctuation{{
        {',', "comma"},
        {'.', "period"},
        {'-', "minus"},
        {'=', "equal"},
        {'/', "slash"},
        {';', "semicolon"},
        {'\'', "apostrophe"},
        {'[', "bracketleft"},
        {']', "bracketright"},
        {'\\', "backslash"},
        {'`', "grave"},
    }};
    for (const auto& [mark, name] : punctuation)
      if (c == mark) return std::string(name);
    return {};
  }
  const std::string name = lower(part);
  // The length limit leaves at most two digits, so the number cannot overflow. A name of this
  // length that starts with "f" is refused here unless digits follow, before the named keys are
  // tried.
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
    int number = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (name[i] < '0' || name[i] > '9') return {};
      number = number * 10 + (name[i] - '0');
    }
    // Refusing a leading zero gives each key one spelling: "f5" becomes "F5", while "f05", "f0"
    // and "f25" are refused.
    if (name[1] == '0' || number < 1 || number > 24) return {};
    return "F" + std::to_string(number);
  }
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> named{{
      {"enter", "Return"},
      {"return", "Return"},
      {"escape", "Escape"},
      {"esc", "Escape"},
      {"space", "space"},
      {"tab", "Tab"},
      {"backspace", "BackSpace"},
      {"delete", "Delete"},
      {"del", "Delete"},
      {"insert", "Insert"},
      {"home", "Home"},
      {"end", "End"},
      {"pageup", "Page_Up"},
      {"pagedown", "Page_Down"},
      {"up", "Up"},
      {"down", "Down"},
      {"left", "Left"},
      {"right", "Right"},
  }};
  for (const auto& [page, gtk] : named)
    if (name == page) return std::string(gtk);
  if (name == "plus") return "plus";
  return {};
}

}  // namespace

std::expected<std::string, std::string> gtk_accelerator_text(std::string_view text) {
  const std::string quoted = "the accelerator \"" + std::string(text) + "\"";
  if (text.empty()) return std::unexpected(quoted + " is empty");
  std::string modifiers;
  std::string key_name;
  std::size_t start = 0;
  // The bound includes the end of the text so that a trailing "+" counts as an empty part. With
  // "Ctrl+", start becomes 5, equal to the size, and the last part is refused; with "Ctrl" it also
  // becomes 5, past the size of 4, and the loop ends.
  while (start <= text.size()) {
    std::size_t plus = text.find('+', start);
    if (plus == std::string_view::npos) plus = text.size();
    const std::string_view part = text.substr(start, plus - start);
    start = plus + 1;
    if (part.empty()) return std::unexpected(quoted + " has an empty part");
    // Tested before the part is looked up, so the key must come last: "N+Ctrl" is refused with
    // this text too, although its second part is a modifier.
    if (!key_name.empty()) return std::unexpected(quoted + " has more than one key");
    if (std::string_view gtk = modifier(part); !gtk.empty()) {
      // "Ctrl+Control+N" therefore gives "<Control>n". The angle brackets keep one modifier's name
      // from being found inside another's.
      if (modifiers.find(gtk) == std::string::npos) modifiers += gtk;
      continue;
    }
    key_name = key(part);
    if (key_name.empty())
      return std::unexpected(quoted + ": \"" + std::string(part) + "\" is no key or modifier");
  }
  if (key_name.empty()) return std::unexpected(quoted + " names no key");
  return modifiers + key_name;
}

}  // namespace webshell::modules
