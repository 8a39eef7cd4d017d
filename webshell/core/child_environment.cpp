// The engine variables this process set for itself, and the environment without them.
#include "webshell/child_environment.h"

#include <cstdlib>
#include <mutex>

#ifdef _WIN32
// The C runtime's copy of the environment; the Windows backend sets no engine variables, so
// only an application's own calls add any.
#define environ _environ
namespace {
int setenv(const char* name, const char* value, int /*overwrite*/) {
  return ::_putenv_s(name, value);
}
}  // namespace
#else
extern char** environ;
#endif

namespace webshell {

namespace {

// Names added by set_engine_variable; written before other threads exist, read afterwards.
// The mutex keeps the record itself sound should a later call come from another thread.
struct AddedNames {
  std::mutex mutex;
  std::vector<std::string> names;
};

AddedNames& added() {
  static AddedNames record;
  return record;
}

bool is_added(std::string_view entry, const std::vector<std::string>& names) {
  const auto eq = entry.find('=');
  const std::string_view name = entry.substr(0, eq);
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

void set_engine_variable(std::string_view name, std::string_view value) {
  const std::string n(name);
  if (n.empty() || n.find('=') != std::string::npos || std::getenv(n.c_str()) != nullptr) return;
  const std::string v(value);
  if (setenv(n.c_str(), v.c_str(), 0) != 0) return;
  AddedNames& record = added();
  std::lock_guard lock(record.mutex);
  record.names.push_back(n);
}

std::vector<std::string> child_environment() {
  AddedNames& record = added();
  std::lock_guard lock(record.mutex);
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    if (!is_added(*entry, record.names)) out.emplace_back(*entry);
  }
  return out;
}

}  // namespace webshell
