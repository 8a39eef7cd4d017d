// Small COM helpers for the WebView2 objects: an owning interface pointer, and completion and
// event handlers made from a function (mingw-w64 has no WRL Callback). Any thread; a handler
// runs on the thread that WebView2 calls it on, the UI thread.
#pragma once

#include <windows.h>

#include <objbase.h>  // IUnknown and IID_IUnknown, which the lean windows.h leaves out

#include <atomic>
#include <functional>
#include <utility>

namespace webshell::win {

// Holds one reference to `T` and releases it when replaced or destroyed.
template <typename T>
class Com {
 public:
  Com() = default;
  // Takes over a reference that the caller owns (as an out parameter leaves it).
  static Com adopt(T* p) {
    Com c;
    c.p_ = p;
    return c;
  }
  // Adds a reference of its own.
  static Com share(T* p) {
    if (p) p->AddRef();
    return adopt(p);
  }
  Com(const Com& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  Com(Com&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Com& operator=(Com o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Com() {
    if (p_) p_->Release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For an out parameter: drops what is held first.
  T** put() {
    *this = Com();
    return &p_;
  }
  // The object's interface `U` (with its IID), or nothing.
  template <typename U>
  Com<U> query(const IID& id) const {
    Com<U> out;
    if (p_) p_->QueryInterface(id, reinterpret_cast<void**>(out.put()));
    return out;
  }

 private:
  T* p_ = nullptr;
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
class Handler<Interface, kId, HRESULT(A...)> final : public Interface {
 public:
  explicit Handler(std::function<HRESULT(A...)> body) : body_(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE Invoke(A... args) override {
    try {
      return body_(args...);
    } catch (...) {  // nothing may escape into the web view
      return E_UNEXPECTED;
    }
  }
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

 private:
  ~Handler() = default;
  std::function<HRESULT(A...)> body_;
  std::atomic<ULONG> references_{1};
};

}  // namespace detail

// A handler object of `Interface` (its IID `kId`) whose Invoke calls `body`; the caller owns
// the one reference it starts with. An exception from `body` becomes E_UNEXPECTED.
template <typename Interface, const IID& kId, typename Body>
Com<Interface> handler(Body body) {
  using Signature = typename detail::InvokeSignature<decltype(&Interface::Invoke)>::type;
  return Com<Interface>::adopt(new detail::Handler<Interface, kId, Signature>(std::move(body)));
}

}  // namespace webshell::win
