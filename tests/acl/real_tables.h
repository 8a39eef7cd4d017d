// The access table as the shell builds it: the built-in modules' tables, the shell's own
// permission table and its capability (written for app.orlix.io and orlix.io), all embedded
// into the test program from the real data files. Any thread.
#pragma once

#include <expected>
#include <string>

#include "webshell/acl.h"

namespace acl_test {

std::expected<webshell::acl::AccessTable, std::string> build_real_table();

}  // namespace acl_test
