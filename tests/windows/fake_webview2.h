// Fakes of the WebView2 objects that the Windows backend's request handling reads, for tests
// that drive its logic without a runtime: a web resource request with chosen URI, method and
// headers (an Origin among them, or none), and a deferral that records its completion. They
// follow the SDK's conventions: strings come back allocated with CoTaskMemAlloc for the caller
// to free, header names match without regard to case, and every object counts its
// references and deletes itself at the last Release. One thread (the test's), like the UI
// thread they stand in for.
#pragma once

#include <windows.h>

#include <WebView2.h>

#include <atomic>
#include <cwchar>
#include <map>
#include <string>
#include <utility>

namespace orlix::test {

// IUnknown for one interface: QueryInterface answers IUnknown and `Interface` (`kId`; mingw's
// __uuidof does not know the SDK's interfaces).
template <typename Interface, const IID& kId>
class FakeUnknown : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, kId)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~FakeUnknown() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// A copy of `text` that the caller frees with CoTaskMemFree, as the SDK hands out strings.
inline LPWSTR co_task_copy(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy) std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

class FakeRequestHeaders final
    : public FakeUnknown<ICoreWebView2HttpRequestHeaders, IID_ICoreWebView2HttpRequestHeaders> {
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

class FakeRequest final
    : public FakeUnknown<ICoreWebView2WebResourceRequest, IID_ICoreWebView2WebResourceRequest> {
 public:
  FakeRequest(std::wstring uri, std::wstring method)
      : uri_(std::move(uri)), method_(std::move(method)) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_task_copy(uri_);
    return *uri ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_Uri(LPCWSTR uri) override {
    uri_ = uri;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = co_task_copy(method_);
    return *method ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE put_Method(LPCWSTR method) override {
    method_ = method;
    return S_OK;
  }
  // No body: the backend must decide on the headers before it reads one.
  HRESULT STDMETHODCALLTYPE get_Content(IStream** content) override {
    ++content_reads_;
    *content = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Content(IStream*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    headers_->AddRef();
    *headers = headers_;
    return S_OK;
  }

  FakeRequestHeaders& headers() { return *headers_; }
  // How often the body was asked for.
  int content_reads() const { return content_reads_; }

 private:
  ~FakeRequest() override { headers_->Release(); }

  std::wstring uri_;
  std::wstring method_;
  FakeRequestHeaders* headers_ = new FakeRequestHeaders;
  int content_reads_ = 0;
};

class FakeDeferral final : public FakeUnknown<ICoreWebView2Deferral, IID_ICoreWebView2Deferral> {
 public:
  HRESULT STDMETHODCALLTYPE Complete() override {
    ++completions_;
    return completions_ == 1 ? S_OK : E_UNEXPECTED;
  }
  int completions() const { return completions_; }

 private:
  int completions_ = 0;
};

}  // namespace orlix::test
