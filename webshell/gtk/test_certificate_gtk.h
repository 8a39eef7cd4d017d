// Test builds only (WEBSHELL_TEST_CERT_ENABLED): the web view trusts the build's test
// certificate for every host. A release build compiles none of this. UI thread only.
#pragma once

#if defined(WEBSHELL_TEST_CERT_ENABLED)

#include <webkit2/webkit2.h>

#include <string_view>

namespace webshell::gtk {

extern const std::string_view kTestCertificatePem;  // embedded by the build

// Trusts the certificate for each DNS name and address it names, and tells every network
// process that replaces an ended one of all the hosts trusted so far.
void trust_test_certificate(WebKitWebContext* context);
// A load that fails only because of that certificate is allowed for its host and retried.
void retry_with_test_certificate(WebKitWebView* webview);

}  // namespace webshell::gtk

#endif
