// The engine's network process, watched: when it ends (a crash, or the system ended it) the
// engine starts a new one for the next load, which knows only what the engine itself hands
// every new network process. What the shell told the old one at start-up must be told again;
// this watch says when. UI thread only.
#pragma once

#include <functional>

namespace webshell::gtk {

// Calls `restore` on the UI thread each time this process's network process has ended: at
// once, and again as soon as the new one is seen (a message sent before the engine has noticed
// the end goes nowhere). Loads made in between go out without what restore tells. Watches for
// the life of the process; call once, after the web context exists.
void watch_network_process(std::function<void()> restore);

}  // namespace webshell::gtk
