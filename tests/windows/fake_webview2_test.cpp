// The WebView2 fakes as the backend's request handling will read them: through the SDK's
// interfaces, with the strings freed by the reader and the references given back.
#include "fake_webview2.h"

#include <gtest/gtest.h>

#include <string>

namespace orlix::test {
namespace {

// What a handler reads of a request before it decides: URI, method and Origin (empty when
// the request carries none).
struct Seen {
  std::wstring uri, method, origin;
  bool has_origin = false;
};

Seen read_request(ICoreWebView2WebResourceRequest* request) {
  Seen seen;
  LPWSTR text = nullptr;
  if (SUCCEEDED(request->get_Uri(&text))) seen.uri = text;
  CoTaskMemFree(text);
  text = nullptr;
  if (SUCCEEDED(request->get_Method(&text))) seen.method = text;
  CoTaskMemFree(text);
  ICoreWebView2HttpRequestHeaders* headers = nullptr;
  if (SUCCEEDED(request->get_Headers(&headers))) {
    BOOL contains = FALSE;
    headers->Contains(L"Origin", &contains);
    text = nullptr;
    if (contains && SUCCEEDED(headers->GetHeader(L"Origin", &text))) {
      seen.has_origin = true;
      seen.origin = text;
    }
    CoTaskMemFree(text);
    headers->Release();
  }
  return seen;
}

TEST(FakeWebView2, RequestsReadThroughTheSdkInterfaces) {
  const struct {
    const wchar_t* uri;
    const wchar_t* method;
    const wchar_t* origin_header;  // name as sent, or nullptr for none
    const wchar_t* origin;
  } cases[] = {
      {L"ipc://localhost/plugin%3Aapp%7Cversion", L"POST", L"Origin", L"https://app.orlix.io"},
      {L"ipc://localhost/x", L"POST", L"origin", L"null"},  // names match without case
      {L"asset://localhost/index.html", L"GET", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    auto* request = new FakeRequest(c.uri, c.method);
    if (c.origin_header) request->headers().SetHeader(c.origin_header, c.origin);
    const Seen seen = read_request(request);
    EXPECT_EQ(seen.uri, c.uri);
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.has_origin, c.origin_header != nullptr) << seen.uri;
    EXPECT_EQ(seen.origin, c.origin ? c.origin : L"");
    EXPECT_EQ(request->content_reads(), 0) << "the body is not read to decide";
    EXPECT_EQ(request->Release(), 0u) << "a reference was not given back";
  }
}

}  // namespace
}  // namespace orlix::test
