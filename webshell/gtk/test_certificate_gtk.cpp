// Trust for the test certificate: per host named in the certificate up front, and for any
// other host the first time a load fails on exactly that certificate.
#include "gtk/test_certificate_gtk.h"

#if defined(WEBSHELL_TEST_CERT_ENABLED)

#include <string>

namespace webshell::gtk {

namespace {

GTlsCertificate* test_certificate() {
  static GTlsCertificate* certificate = [] {
    GError* error = nullptr;
    GTlsCertificate* c = g_tls_certificate_new_from_pem(
        kTestCertificatePem.data(), static_cast<gssize>(kTestCertificatePem.size()), &error);
    g_clear_error(&error);
    return c;
  }();
  return certificate;
}

gboolean on_tls_error(WebKitWebView* webview, gchar* failing_uri, GTlsCertificate* certificate,
                      GTlsCertificateFlags, gpointer) {
  GTlsCertificate* trusted = test_certificate();
  if (!trusted || !certificate || !g_tls_certificate_is_same(trusted, certificate)) return FALSE;
  GUri* uri = g_uri_parse(failing_uri, G_URI_FLAGS_NONE, nullptr);
  if (!uri) return FALSE;
  const std::string host = g_uri_get_host(uri) ? g_uri_get_host(uri) : "";
  g_uri_unref(uri);
  if (host.empty()) return FALSE;
  webkit_web_context_allow_tls_certificate_for_host(webkit_web_view_get_context(webview),
                                                    certificate, host.c_str());
  webkit_web_view_load_uri(webview, failing_uri);
  return TRUE;
}

}  // namespace

void trust_test_certificate(WebKitWebContext* context) {
  GTlsCertificate* certificate = test_certificate();
  if (!certificate) return;
  if (GPtrArray* names = g_tls_certificate_get_dns_names(certificate)) {
    for (guint i = 0; i < names->len; ++i) {
      auto* name = static_cast<GBytes*>(g_ptr_array_index(names, i));
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(name, &size));
      const std::string host(data, size);
      webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
    }
    g_ptr_array_unref(names);
  }
  if (GPtrArray* addresses = g_tls_certificate_get_ip_addresses(certificate)) {
    for (guint i = 0; i < addresses->len; ++i) {
      gchar* text = g_inet_address_to_string(G_INET_ADDRESS(g_ptr_array_index(addresses, i)));
      webkit_web_context_allow_tls_certificate_for_host(context, certificate, text);
      g_free(text);
    }
    g_ptr_array_unref(addresses);
  }
}

void retry_with_test_certificate(WebKitWebView* webview) {
  g_signal_connect(webview, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), nullptr);
}

}  // namespace webshell::gtk

#endif
