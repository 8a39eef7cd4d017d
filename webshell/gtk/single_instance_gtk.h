// The profile lock: one process per web view profile, also when no session bus is there to
// make the GTK application unique. UI thread, during start-up.
#pragma once

#include <expected>
#include <string>

namespace webshell::gtk {

// Takes an exclusive lock on <profile_dir>/instance.lock and keeps it until the process
// ends. Answers the open descriptor, -1 when another process holds the lock, or an error
// text when the lock file cannot be opened.
std::expected<int, std::string> lock_profile(const std::string& profile_dir);

}  // namespace webshell::gtk
