// Trust for the test certificate: per host named in the certificate up front, and for any
// other host the first time a load fails on exactly that certificate. The engine's network
// process holds that trust, so it is given again to each network process that replaces one.
//
// Test builds only: this file is the target webshell_test_certificate, which the build links
// into its executables when WEBSHELL_TEST_CERT names a certificate; it adds itself to the
// backend's view hooks. A release build compiles none of it. UI thread only.
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "gtk/network_process_gtk.h"
#include "gtk/owned_gtk.h"
#include "gtk/view_hooks_gtk.h"

namespace webshell::gtk {

extern const std::string_view kTestCertificatePem;  // embedded by the build

namespace {

GTlsCertificate* test_certificate() {
  static GTlsCertificate* certificate = [] {
    return g_tls_certificate_new_from_pem(kTestCertificatePem.data(),
                                          static_cast<gssize>(kTestCertificatePem.size()), nullptr);
  }();
  return certificate;
}

// The hosts trusted so far, in the order they were; UI thread.
std::vector<std::string>& trusted_hosts() {
  static std::vector<std::string> hosts;
  return hosts;
}

void trust_for_host(WebKitWebContext* context, GTlsCertificate* certificate,
                    const std::string& host) {
  auto& hosts = trusted_hosts();
  if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
  webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
}

gboolean on_tls_error(WebKitWebView* webview, gchar* failing_uri, GTlsCertificate* certificate,
                      GTlsCertificateFlags, gpointer) {
  GTlsCertificate* trusted = test_certificate();
  if (!trusted || !certificate || !g_tls_certificate_is_same(trusted, certificate)) return FALSE;
  const Owned<GUri, g_uri_unref> uri(g_uri_parse(failing_uri, G_URI_FLAGS_NONE, nullptr));
  if (!uri) return FALSE;
  const std::string host = g_uri_get_host(uri.get()) ? g_uri_get_host(uri.get()) : "";
  if (host.empty()) return FALSE;
  trust_for_host(webkit_web_view_get_context(webview), certificate, host);
  webkit_web_view_load_uri(webview, failing_uri);
  return TRUE;
}

// Trusts the certificate for each DNS name and address it names, and tells every network
// process that replaces an ended one of all the hosts trusted so far.
void trust_test_certificate(WebKitWebContext* context) {
  GTlsCertificate* certificate = test_certificate();
  if (!certificate) return;
  if (const Owned<GPtrArray, g_ptr_array_unref> names{
          g_tls_certificate_get_dns_names(certificate)}) {
    for (guint i = 0; i < names->len; ++i) {
      auto* name = static_cast<GBytes*>(g_ptr_array_index(names.get(), i));
      gsize size = 0;
      const auto* data = static_cast<const char*>(g_bytes_get_data(name, &size));
      trust_for_host(context, certificate, std::string(data, size));
    }
  }
  if (const Owned<GPtrArray, g_ptr_array_unref> addresses{
          g_tls_certificate_get_ip_addresses(certificate)}) {
    for (guint i = 0; i < addresses->len; ++i) {
      const Owned<gchar, g_free> text(
          g_inet_address_to_string(G_INET_ADDRESS(g_ptr_array_index(addresses.get(), i))));
      trust_for_host(context, certificate, text.get());
    }
  }
  // A new network process starts without it: without this, every https load of a page that
  // is already open fails until something navigates the main frame again.
  g_object_ref(context);
  watch_network_process([context, certificate] {
    for (const auto& host : trusted_hosts())
      webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
  });
}

// A load that fails only because of that certificate is allowed for its host and retried.
void retry_with_test_certificate(WebKitWebView* webview) {
  g_signal_connect(webview, "load-failed-with-tls-errors", G_CALLBACK(on_tls_error), nullptr);
}

[[maybe_unused]] const bool kHooked = add_view_hooks(
    {.context_made = trust_test_certificate, .view_made = retry_with_test_certificate});

}  // namespace

}  // namespace webshell::gtk
