// A reply body handed to WebKit without a copy: the GBytes owns the string.
#include "gtk/reply_gtk.h"

#include <libsoup/soup.h>

#include "gtk/owned_gtk.h"

namespace webshell::gtk {

namespace {

const char* reason_phrase(unsigned status) {
  switch (status) {
    case 200: return "OK";
    case 203: return "Non-Authoritative Information";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    default: return status < 400 ? "OK" : "Error";
  }
}

// A response whose body stream owns `text`. Short bodies are copied into the GBytes (one
// allocation instead of two); longer ones are adopted as they are.
Owned<WebKitURISchemeResponse> response_with_body(unsigned status, std::string text) {
  constexpr std::size_t kCopiedBelow = 4096;
  Owned<GBytes, g_bytes_unref> bytes;
  if (text.size() < kCopiedBelow) {
    bytes = adopt<g_bytes_unref>(g_bytes_new(text.data(), text.size()));
  } else {
    auto* body = new std::string(std::move(text));
    bytes = adopt<g_bytes_unref>(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer s) { delete static_cast<std::string*>(s); }, body));
  }
  const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
  auto response = adopt(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  if (status != 200)  // the default
    webkit_uri_scheme_response_set_status(response.get(), status, reason_phrase(status));
  return response;
}

}  // namespace

void finish_call(WebKitURISchemeRequest* request, bridge::Reply reply, const char* allow_origin) {
  const bool json = reply.json;
  const auto response = response_with_body(reply.status, std::move(reply.body));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // WebKit takes the mime type from the response and shows pages only the header list.
  webkit_uri_scheme_response_set_content_type(response.get(),
                                              json ? "application/json" : "text/plain");
  soup_message_headers_append(headers, "Content-Type",
                              json ? "application/json" : "text/plain; charset=utf-8");
  if (allow_origin)
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin);
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void finish_request(WebKitURISchemeRequest* request, Reply reply) {
  const auto response = response_with_body(reply.status, std::move(reply.body));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!reply.content_type.empty()) {
    // WebKit takes the mime type from here and shows pages only the header list, so the type
    // goes into both (the parameters, such as the charset, only into the header).
    const std::string mime = reply.content_type.substr(0, reply.content_type.find(';'));
    webkit_uri_scheme_response_set_content_type(response.get(), mime.c_str());
    soup_message_headers_append(headers, "Content-Type", reply.content_type.c_str());
  }
  for (const auto& [name, value] : reply.headers)
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace webshell::gtk
