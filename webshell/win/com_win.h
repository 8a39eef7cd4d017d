// Small owners for COM: ComPtr holds one reference to an interface and gives it back when it
// goes; CoTaskString frees a string that a COM method handed out with CoTaskMemAlloc;
// ComObject implements IUnknown for an object of ours that implements one interface (a
// registration), and handler() makes a completion or event handler from a function (mingw-w64
// has no WRL Callback). An owner belongs to the thread (apartment) that holds it; ComObject's
// count may be touched from any thread; a handler runs on the thread that WebView2 calls it on,
// the UI thread.
#pragma once

#include <windows.h>

#include <objbase.h>  // IUnknown and IID_IUnknown, which the lean windows.h leaves out

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace webshell::win {

template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference that the caller already holds.
  static ComPtr adopt(T* pointer) {
    ComPtr owner;
    owner.pointer_ = pointer;
    return owner;
  }
  // Adds a reference of its own.
  static ComPtr share(T* pointer) {
    if (pointer) pointer->AddRef();
    return adopt(pointer);
  }
  ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
    if (pointer_) pointer_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }
  // For an out parameter: lets go of what is held and hands out the slot to fill.
  T** put() {
    reset();
    return &pointer_;
  }
  T* detach() { return std::exchange(pointer_, nullptr); }
  void reset() {
    if (T* held = std::exchange(pointer_, nullptr)) held->Release();
  }

  // The same object through interface `Other` (`id` its IID: mingw's __uuidof does not know
  // the SDK's interfaces); empty when it has none.
  template <typename Other>
  ComPtr<Other> query(const IID& id) const {
    ComPtr<Other> other;
    if (pointer_) pointer_->QueryInterface(id, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* pointer_ = nullptr;
};

class CoTaskString {
 public:
  CoTaskString() = default;
  CoTaskString(const CoTaskString&) = delete;
  CoTaskString& operator=(const CoTaskString&) = delete;
  ~CoTaskString() { CoTaskMemFree(text_); }
  LPWSTR* put() {
    CoTaskMemFree(text_);
    text_ = nullptr;
    return &text_;
  }
  std::wstring_view view() const { return text_ ? std::wstring_view(text_) : std::wstring_view(); }
  explicit operator bool() const { return text_ != nullptr; }

 private:
  LPWSTR text_ = nullptr;
};

// A copy of `text` in CoTaskMemAlloc'ed memory, as COM methods hand out strings; null when
// memory ran out.
inline LPWSTR co_task_copy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  text.copy(copy, text.size());
  copy[text.size()] = L'\0';
  return copy;
}

// IUnknown for an object of ours implementing `Interface` (`kId` its IID). It starts with one
// reference, the creator's, and deletes itself at the last Release.
template <typename Interface, const IID& kId>
class ComObject : public Interface {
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
  ComObject() = default;
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

namespace detail {

template <typename Method>
struct InvokeSignature;
template <typename Class, typename... A>
struct InvokeSignature<HRESULT (STDMETHODCALLTYPE Class::*)(A...)> {
  using type = HRESULT(A...);
};

template <typename Interface, const IID& kId, typename Signature>
class Handler;

template <typename Interface, const IID& kId, typename... A>
class Handler<Interface, kId, HRESULT(A...)> final : public ComObject<Interface, kId> {
 public:
  explicit Handler(std::function<HRESULT(A...)> body) : body_(std::move(body)) {}
  HRESULT STDMETHODCALLTYPE Invoke(A... args) override {
    try {
      return body_(args...);
    } catch (...) {  // nothing may escape into the web view
      return E_UNEXPECTED;
    }
  }

 private:
  ~Handler() override = default;
  std::function<HRESULT(A...)> body_;
};

}  // namespace detail

// A handler object of `Interface` (its IID `kId`) whose Invoke calls `body`; the caller owns
// the one reference it starts with. An exception from `body` becomes E_UNEXPECTED.
template <typename Interface, const IID& kId, typename Body>
ComPtr<Interface> handler(Body body) {
  using Signature = typename detail::InvokeSignature<decltype(&Interface::Invoke)>::type;
  return ComPtr<Interface>::adopt(new detail::Handler<Interface, kId, Signature>(std::move(body)));
}

}  // namespace webshell::win
