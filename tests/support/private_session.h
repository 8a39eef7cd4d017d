// A private world for test and benchmark programs that run a real web view: their own Xvfb
// and a fresh temporary profile, both ended and removed when the process exits. Call once,
// from main, before any GTK call.
#pragma once

#include <string>
#include <string_view>

namespace test_support {

// Starts Xvfb on a display number that it picks itself (unless `reuse_display` and DISPLAY
// names one already), makes a fresh directory /tmp/<name>-XXXXXX for XDG_DATA_HOME and
// XDG_CACHE_HOME, turns the session bus off, and arranges for both to go at exit (Xvfb is
// ended by its pid). False when the display or the directory cannot be had.
bool start_private_session(std::string_view name, bool reuse_display);

// The text compressed with Brotli, as packaged assets are.
std::string brotli_compress(std::string_view text);

}  // namespace test_support
