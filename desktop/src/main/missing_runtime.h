// What a Windows user who started the program from the desktop sees when the WebView2 runtime
// is missing: the start-up failure goes to standard error as everywhere, and when that goes
// nowhere a message box says it first. Windows builds only (missing_runtime_win.cpp); main
// thread.
#pragma once

#include <string>
#include <string_view>

namespace orlix {

// Whether `standard_error` (a HANDLE, as GetStdHandle gives it) leads nowhere: no handle at
// all, as for a GUI program started from the desktop or from a console without redirection,
// or one that the system does not know. A console, pipe, file or the NUL device that the
// starter chose all count as somewhere.
bool standard_error_goes_nowhere(void* standard_error);

// Shows, and waits for the user to close, a message box saying that the runtime is missing,
// where to get it, and `reason` (web_view_runtime_version's text) as the detail.
void show_missing_runtime_box(std::string_view reason);

// The message box's text; a missing loader (a broken installation) is told apart.
std::wstring missing_runtime_text(std::string_view reason);

}  // namespace orlix
