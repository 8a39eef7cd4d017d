// Included first in every Windows test file, so that the Linux tests' own sources build for
// Windows: the POSIX environment calls they use, over the C runtime's. _putenv_s removes a
// variable set to the empty text, so setenv(name, "") unsets it here.
#pragma once

#ifdef __cplusplus
#include <cstdlib>
#else
#include <stdlib.h>
#endif

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name) != nullptr) return 0;
  return ::_putenv_s(name, value);
}
inline int unsetenv(const char* name) { return ::_putenv_s(name, ""); }
