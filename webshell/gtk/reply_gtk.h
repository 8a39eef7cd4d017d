// Finishing a custom-scheme request with a complete reply (status, headers, body). UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webshell::gtk {

struct Reply {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

void finish_request(WebKitURISchemeRequest* request, Reply reply);

}  // namespace webshell::gtk
