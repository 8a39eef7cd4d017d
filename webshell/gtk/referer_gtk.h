// The Referer of a request the engine makes, as the navigation and download rules read it to
// tell which document a link was followed from. UI thread (the engine's signals).
#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <string>

namespace webshell::gtk {

// The Referer header of `request`; "" when there is none (no request, no headers, or a
// no-referrer policy).
inline std::string referer_of(WebKitURIRequest* request) {
  SoupMessageHeaders* headers = request ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referer = headers ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referer ? referer : "";
}

}  // namespace webshell::gtk
