// Packaged assets through the asset scheme. Only host "localhost" is served; other hosts and
// unknown paths get 404.
#include "gtk/asset_scheme_gtk.h"

#include <string>

#include "gtk/owned_gtk.h"
#include "gtk/reply_gtk.h"

namespace webshell::gtk {

namespace {

// Packaged text is UTF-8; saying so keeps WebKit from guessing another encoding.
std::string with_charset(const std::string& mime_type) {
  const bool text = mime_type.starts_with("text/") || mime_type == "application/javascript" ||
                    mime_type == "application/json" || mime_type == "image/svg+xml";
  // A type that already names a charset is passed through, so none is appended twice: "text/html"
  // becomes "text/html; charset=utf-8", while "image/png" stays as it is.
  if (!text || mime_type.find("charset") != std::string::npos) return mime_type;
  return mime_type + "; charset=utf-8";
}

void serve_asset(WebKitURISchemeRequest* request, gpointer data) {
  const auto& config = *static_cast<const Config*>(data);
  Reply reply;
  try {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const char* path = webkit_uri_scheme_request_get_path(request);
    const Owned<GUri, g_uri_unref> parsed(g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr));
    // A URI that does not parse gives null, and a parsed one may have no host; both are tested
    // before the string_view is built, since building one from null is undefined.
    const bool local = parsed && g_uri_get_host(parsed.get()) &&
                       std::string_view(g_uri_get_host(parsed.get())) == "localhost";
    std::string wanted = path ? path : "/";
    if (wanted == "/") wanted = "/index.html";
    const Asset* asset = local ? config.assets.find(wanted) : nullptr;
    std::optional<std::string> content;
    if (asset) content = decompress_asset(*asset);
    if (content) {
      reply.content_type = with_charset(asset->mime_type);
      reply.body = std::move(*content);
      if (!config.content_security_policy.empty())
        reply.headers.emplace_back("Content-Security-Policy", config.content_security_policy);
    } else {
      reply.status = 404;
      reply.content_type = "text/plain";
      // Both cases answer 404, and only the text tells an asset that is listed but does not
      // decompress from a path that is not listed.
      reply.body = asset ? "damaged asset: " + wanted : "no such asset: " + wanted;
    }
  } catch (...) {  // nothing may escape into GLib
    // The whole reply is replaced, so no header or body set before the exception goes out with the
    // 500.
    reply = Reply{500, "text/plain", "asset unavailable", {}};
  }
  finish_request(request, std::move(reply));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const Config& config) {
  const std::string scheme(kAssetScheme);
  // The cast only fits the gpointer parameter; serve_asset reads the config as const again. With
  // no destroy function, the context never frees it.
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_asset,
                                         const_cast<Config*>(&config), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace webshell::gtk
