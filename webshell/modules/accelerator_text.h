// Keyboard accelerators as pages write them ("CmdOrCtrl+Shift+N", "Alt+F4", "Ctrl+=") turned
// into GTK's accelerator syntax ("<Control><Shift>n"). Pure functions; any thread.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace webshell::modules {

// Modifiers (any order, any case): CmdOrCtrl, CommandOrControl, Ctrl, Control, Cmd, Command,
// Super, Meta, Alt, Option, AltGr, Shift. Then exactly one key: a letter, a digit, F1..F24, a
// named key (Enter, Escape, Space, Tab, Backspace, Delete, Insert, Home, End, PageUp, PageDown,
// Up, Down, Left, Right, Plus) or one of , . - = / ; ' [ ] \ `.
// Refused, with a text that says why: empty parts, no key, two keys, an unknown name.
std::expected<std::string, std::string> gtk_accelerator_text(std::string_view text);

}  // namespace webshell::modules
