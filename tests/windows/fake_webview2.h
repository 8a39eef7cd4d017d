// Fakes of the WebView2 objects that the Windows backend's request handling reads, for tests
// that drive its logic without a runtime: a web resource request with chosen URI, method,
// headers (an Origin among them, or none) and body stream; its event arguments with a
// deferral that records its completion; an environment whose responses record status, reason,
// headers and body; environment options that keep the custom schemes given to them; and a web
// view that records request filters and handlers. They follow the SDK's conventions: strings
// come back allocated with CoTaskMemAlloc for the caller to free, header names match without
// regard to case, and every object counts its references and deletes itself at the last
// Release. One thread (the test's), like the UI thread they stand in for, except the body
// stream, which is agile and records the threads that read it.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "win/com_win.h"

namespace orlix::test {

using webshell::win::co_task_copy;
using webshell::win::ComObject;
using webshell::win::ComPtr;

// A property's string handed out as the SDK does, and a property set.
inline HRESULT give_copy(const std::wstring& text, LPWSTR* out) {
  *out = co_task_copy(text);
  return *out ? S_OK : E_OUTOFMEMORY;
}
template <typename Slot, typename Value>
HRESULT keep(Slot& slot, Value value) {
  slot = value;
  return S_OK;
}

class FakeRequestHeaders final
    : public ComObject<ICoreWebView2HttpRequestHeaders, IID_ICoreWebView2HttpRequestHeaders> {
 public:
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    const auto found = headers_.find(name);
    if (found == headers_.end()) return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    *value = co_task_copy(found->second);
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE GetHeaders(LPCWSTR,
                                       ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* value) override {
    *value = headers_.contains(name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    headers_[name] = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override {
    headers_.erase(name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) override {
    return E_NOTIMPL;
  }

 private:
  struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const {
      return _wcsicmp(a.c_str(), b.c_str()) < 0;
    }
  };
  std::map<std::wstring, std::wstring, NoCase> headers_;
};

// A body stream over chosen bytes, agile (the free-threaded marshaler) as a stream that may be
// read on a worker must be. Records every thread that read it; `fail_reads` makes each Read
// fail.
class FakeStream final : public ComObject<IStream, IID_IStream> {
 public:
  explicit FakeStream(std::string bytes, bool fail_reads = false)
      : bytes_(std::move(bytes)), fail_reads_(fail_reads) {
    CoCreateFreeThreadedMarshaler(static_cast<IStream*>(this), marshaler_.put());
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (out && IsEqualIID(id, IID_ISequentialStream)) {
      *out = static_cast<ISequentialStream*>(this);
      AddRef();
      return S_OK;
    }
    if (out && IsEqualIID(id, IID_IMarshal) && marshaler_)
      return marshaler_->QueryInterface(id, out);
    return ComObject::QueryInterface(id, out);
  }
  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
    readers_.push_back(std::this_thread::get_id());
    if (fail_reads_) return STG_E_READFAULT;
    const std::size_t n = std::min<std::size_t>(size, bytes_.size() - at_);
    std::memcpy(into, bytes_.data() + at_, n);
    at_ += n;
    if (read) *read = static_cast<ULONG>(n);
    return n < size ? S_FALSE : S_OK;
  }
  HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* at) override {
    if (origin != STREAM_SEEK_CUR || move.QuadPart != 0) return E_NOTIMPL;
    if (at) at->QuadPart = at_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*,
                                   ULARGE_INTEGER*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD) override {
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;
    stat->cbSize.QuadPart = bytes_.size();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

  // The threads that called Read, in order (read only once the readers are done).
  const std::vector<std::thread::id>& readers() const { return readers_; }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
  bool fail_reads_;
  ComPtr<IUnknown> marshaler_;
  std::vector<std::thread::id> readers_;
};

class FakeRequest final
    : public ComObject<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
 public:
  FakeRequest(std::wstring uri, std::wstring method)
      : uri_(std::move(uri)), method_(std::move(method)) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    return give_copy(uri_, uri);
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override { return keep(uri_, uri); }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    return give_copy(method_, method);
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override { return keep(method_, method); }
  // The body set with set_content, or none (null, as the SDK says for no content).
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    ++content_reads_;
    *content = ComPtr<FakeStream>(content_).detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = ComPtr<FakeRequestHeaders>(headers_).detach();
    return S_OK;
  }

  FakeRequestHeaders& headers() { return *headers_.get(); }
  void set_content(ComPtr<FakeStream> content) { content_ = std::move(content); }
  // How often the body was asked for.
  int content_reads() const { return content_reads_; }

 private:
  std::wstring uri_;
  std::wstring method_;
  ComPtr<FakeRequestHeaders> headers_ = ComPtr<FakeRequestHeaders>::adopt(new FakeRequestHeaders);
  ComPtr<FakeStream> content_;
  int content_reads_ = 0;
};

class FakeDeferral final : public ComObject<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
 public:
  // `sequence` (optional) numbers completions across deferrals: completed_as says which
  // completion this one was.
  explicit FakeDeferral(int* sequence = nullptr) : sequence_(sequence) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completions_;
    if (completions_ == 1 && sequence_) completed_as_ = ++*sequence_;
    return completions_ == 1 ? S_OK : E_UNEXPECTED;
  }
  int completions() const { return completions_; }
  int completed_as() const { return completed_as_; }

 private:
  int* sequence_;
  int completions_ = 0;
  int completed_as_ = 0;
};

// A response as the fake environment made it: what the backend gave, the body read whole.
class FakeResponse final
    : public ComObject<ICoreWebView2WebResourceResponse, IID_ICoreWebView2WebResourceResponse> {
 public:
  FakeResponse(int status, std::wstring reason, std::wstring headers, std::string body)
      : status(status), reason(std::move(reason)), headers(std::move(headers)),
        body(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE get_Content(IStream**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpResponseHeaders**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_StatusCode(int* value) override {
    *value = status;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_StatusCode(int value) override { return keep(status, value); }
  HRESULT STDMETHODCALLTYPE get_ReasonPhrase(LPWSTR* value) override {
    return give_copy(reason, value);
  }
  HRESULT STDMETHODCALLTYPE put_ReasonPhrase(LPCWSTR value) override { return keep(reason, value); }

  // One header's value from the "Name: value" lines; empty when absent.
  std::wstring header(std::wstring_view name) const {
    std::size_t at = 0;
    while (at <= headers.size()) {
      const std::size_t end = std::min(headers.find(L'\n', at), headers.size());
      const std::wstring_view line = std::wstring_view(headers).substr(at, end - at);
      const std::size_t colon = line.find(L':');
      if (colon != std::wstring_view::npos && colon == name.size() &&
          _wcsnicmp(line.data(), name.data(), name.size()) == 0)
        return std::wstring(line.substr(colon + 1 + (line.size() > colon + 1 &&
                                                     line[colon + 1] == L' ')));
      at = end + 1;
    }
    return {};
  }

  int status;
  std::wstring reason;
  std::wstring headers;
  std::string body;
};

class FakeEnvironment final
    : public ComObject<ICoreWebView2Environment, IID_ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(
      IStream* content, int status, LPCWSTR reason, LPCWSTR headers,
      ICoreWebView2WebResourceResponse** response) override {
    std::string body;
    if (content) {
      char chunk[4096];
      ULONG read = 0;
      while (SUCCEEDED(content->Read(chunk, sizeof chunk, &read)) && read > 0)
        body.append(chunk, read);
    }
    *response = new FakeResponse(status, reason ? reason : L"", headers ? headers : L"",
                                 std::move(body));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_NewBrowserVersionAvailable(
      ICoreWebView2NewBrowserVersionAvailableEventHandler*, EventRegistrationToken*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE remove_NewBrowserVersionAvailable(EventRegistrationToken) override {
    return E_NOTIMPL;
  }
};

class FakeRequestEvent final
    : public ComObject<ICoreWebView2WebResourceRequestedEventArgs,
                       IID_ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit FakeRequestEvent(ComPtr<FakeRequest> request, int* completion_sequence = nullptr)
      : request_(std::move(request)), sequence_(completion_sequence) {}

  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = ComPtr<FakeRequest>(request_).detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Response(ICoreWebView2WebResourceResponse** response) override {
    *response = ComPtr<FakeResponse>(response_).detach();
    return S_OK;
  }
  // Only the fake environment's responses reach here.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = ComPtr<FakeResponse>::share(static_cast<FakeResponse*>(response));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    deferral_ = ComPtr<FakeDeferral>::adopt(new FakeDeferral(sequence_));
    *deferral = ComPtr<FakeDeferral>(deferral_).detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    *context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_FETCH;
    return S_OK;
  }

  FakeRequest& request() { return *request_.get(); }
  // The response put on the request, or null.
  const FakeResponse* response() const { return response_.get(); }
  // The deferral taken, or null.
  const FakeDeferral* deferral() const { return deferral_.get(); }

 private:
  ComPtr<FakeRequest> request_;
  int* sequence_;
  ComPtr<FakeResponse> response_;
  ComPtr<FakeDeferral> deferral_;
};

// Environment options that keep the custom schemes given to them.
class FakeEnvironmentOptions final
    : public ComObject<ICoreWebView2EnvironmentOptions, IID_ICoreWebView2EnvironmentOptions>,
      public ICoreWebView2EnvironmentOptions4 {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!IsEqualIID(id, IID_ICoreWebView2EnvironmentOptions4) || !with_schemes_)
      return ComObject::QueryInterface(id, out);
    *out = static_cast<ICoreWebView2EnvironmentOptions4*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ComObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return ComObject::Release(); }
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32*, ICoreWebView2CustomSchemeRegistration***) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) override {
    schemes.clear();
    for (UINT32 i = 0; i < count; ++i)
      schemes.push_back(ComPtr<ICoreWebView2CustomSchemeRegistration>::share(registrations[i]));
    return S_OK;
  }

  // Options of a runtime too old for custom schemes answer no Options4.
  void without_schemes() { with_schemes_ = false; }
  std::vector<ComPtr<ICoreWebView2CustomSchemeRegistration>> schemes;

 private:
  bool with_schemes_ = true;
};

// A web view of which only what the bridge's attach uses is real: QueryInterface (for
// ICoreWebView2 and, unless `modern` is false, ICoreWebView2_22), the two ways of adding a
// request filter, and adding and removing the WebResourceRequested handler. Every other
// method answers E_NOTIMPL. ICoreWebView2_22 has some three hundred methods, so the object
// carries a table of its own in the place of the interface's virtual table: its slots are
// found from member function pointers, which under this compiler's C++ ABI hold one plus
// the slot's offset in the table. Used only through the interface pointer that view() gives.
class FakeWebView {
  void* const* table_;  // first: where the interface's virtual table pointer stands
  bool modern_;
  ULONG references_ = 1;

 public:
  struct Filter {
    std::wstring uri;
    COREWEBVIEW2_WEB_RESOURCE_CONTEXT context;
    std::optional<COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS> kinds;  // none: plain filter
  };

  static FakeWebView* make(bool modern) { return new FakeWebView(modern); }
  ICoreWebView2* view() { return reinterpret_cast<ICoreWebView2*>(this); }
  ULONG add_ref() { return ++references_; }
  ULONG release() {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  std::vector<Filter> filters;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> handler;
  std::vector<std::int64_t> removed_tokens;
  static constexpr std::int64_t kToken = 41;

 private:
  explicit FakeWebView(bool modern) : table_(slots().data()), modern_(modern) {}
  ~FakeWebView() = default;

  template <typename Method>
  static std::size_t slot(Method method) {
    struct {
      std::uintptr_t pointer;
      std::ptrdiff_t adjust;
    } raw;
    static_assert(sizeof(Method) == sizeof(raw));
    std::memcpy(&raw, &method, sizeof raw);
    return (raw.pointer - 1) / sizeof(void*);
  }

  template <typename Method, typename Function>
  static void put(std::vector<void*>& table, Method method, Function* function) {
    const std::size_t at = slot(method);
    if (table.size() <= at) table.resize(at + 1, reinterpret_cast<void*>(&not_implemented));
    table[at] = reinterpret_cast<void*>(function);
  }

  static const std::vector<void*>& slots() {
    static const std::vector<void*> table = [] {
      // IUnknown's three come first in every COM table.
      std::vector<void*> t = {reinterpret_cast<void*>(&query),
                              reinterpret_cast<void*>(&add_ref_slot),
                              reinterpret_cast<void*>(&release_slot)};
      put(t, &ICoreWebView2_22::AddWebResourceRequestedFilter, &add_filter);
      put(t, &ICoreWebView2_22::AddWebResourceRequestedFilterWithRequestSourceKinds,
          &add_filter_with_kinds);
      put(t, &ICoreWebView2_22::add_WebResourceRequested, &add_handler);
      put(t, &ICoreWebView2_22::remove_WebResourceRequested, &remove_handler);
      put(t, &ICoreWebView2_22::RemoveWebResourceRequestedFilterWithRequestSourceKinds,
          &not_implemented);  // the last slot of the interface
      return t;
    }();
    return table;
  }

  static HRESULT STDMETHODCALLTYPE not_implemented() { return E_NOTIMPL; }
  static HRESULT STDMETHODCALLTYPE query(FakeWebView* self, REFIID id, void** out) {
    const bool known = IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_ICoreWebView2) ||
                       (self->modern_ && IsEqualIID(id, IID_ICoreWebView2_22));
    if (!known) return *out = nullptr, E_NOINTERFACE;
    *out = self;
    self->add_ref();
    return S_OK;
  }
  static ULONG STDMETHODCALLTYPE add_ref_slot(FakeWebView* self) { return self->add_ref(); }
  static ULONG STDMETHODCALLTYPE release_slot(FakeWebView* self) { return self->release(); }
  static HRESULT STDMETHODCALLTYPE add_filter(FakeWebView* self, LPCWSTR uri,
                                              COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
    self->filters.push_back({uri, context, std::nullopt});
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE add_filter_with_kinds(
      FakeWebView* self, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context,
      COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) {
    self->filters.push_back({uri, context, kinds});
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE add_handler(
      FakeWebView* self, ICoreWebView2WebResourceRequestedEventHandler* handler,
      EventRegistrationToken* token) {
    self->handler = ComPtr<ICoreWebView2WebResourceRequestedEventHandler>::share(handler);
    token->value = kToken;
    return S_OK;
  }
  static HRESULT STDMETHODCALLTYPE remove_handler(FakeWebView* self,
                                                  EventRegistrationToken token) {
    self->removed_tokens.push_back(token.value);
    self->handler.reset();
    return S_OK;
  }

};

}  // namespace orlix::test
