// Finishing a custom-scheme request with a complete reply (status, headers, body). UI thread.
#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/bridge_protocol.h"

namespace webshell::gtk {

struct Reply {
  unsigned status = 200;
  std::string content_type;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

void finish_request(WebKitURISchemeRequest* request, Reply reply);

// The answer to a page call, finished with the least work per call: the body is handed over
// without a copy, the type is "text/plain; charset=utf-8" or (json) "application/json", and
// Access-Control-Allow-Origin names `allow_origin` when it is not null.
void finish_call(WebKitURISchemeRequest* request, bridge::Reply reply, const char* allow_origin);

}  // namespace webshell::gtk
