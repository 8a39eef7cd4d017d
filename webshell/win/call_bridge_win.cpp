// Page calls and packaged assets over WebView2's WebResourceRequested.
//
// A call is judged from what the engine tells us before its body is touched: the URI, the
// Origin header that the engine sets (page script cannot), and the web view whose event fired.
// Refusals are answered at once; a granted call takes a deferral and is answered when its
// command has run, in arrival order: a call whose body is still being read holds the ones
// behind it, a command that answers later does not.
//
// Bodies: the request's stream is read on the UI thread up to kReadAtOnce bytes; the rest of a
// larger body is read and parsed by a worker of its own, which gets the stream marshaled into
// its apartment (the SDK does not promise the stream is agile) and hands the parsed arguments
// back through Host::post_to_ui. No COM object of a call is touched off the UI thread.
#include "win/call_bridge_win.h"

#include <objbase.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <utility>

#include "webshell/args.h"
#include "webshell/config.h"
#include "webshell/invoke.h"
#include "win/com_win.h"
#include "win/text_win.h"

namespace webshell::win {

namespace {

constexpr std::size_t kReadAtOnce = std::size_t{256} << 10;
constexpr ULONG kChunk = ULONG{1} << 20;

constexpr std::wstring_view kPlainText = L"text/plain;charset=UTF-8";
constexpr std::wstring_view kJson = L"application/json";

std::string hresult_text(std::string_view step, HRESULT result) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(step) + " failed (" + code + ")";
}

const wchar_t* reason_phrase(unsigned status) {
  switch (status) {
    case 200: return L"OK";
    case 203: return L"Non-Authoritative Information";
    case 400: return L"Bad Request";
    case 403: return L"Forbidden";
    case 404: return L"Not Found";
    case 405: return L"Method Not Allowed";
    case 500: return L"Internal Server Error";
    default: return status < 400 ? L"OK" : L"Error";
  }
}

// A header value that can go into the engine's newline-separated header text as it is.
bool fits_header(std::string_view value) {
  return std::none_of(value.begin(), value.end(),
                      [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// One response header line list: "Name: value" lines joined by newlines.
void add_header(std::wstring& headers, std::wstring_view name, std::string_view value) {
  if (!fits_header(value)) return;
  if (!headers.empty()) headers += L'\n';
  headers.append(name).append(L": ").append(wide(value));
}

// Puts a complete response on `event`: the body copied into a memory stream, the status with
// its reason phrase, and `headers` ("Name: value" lines).
HRESULT respond(ICoreWebView2WebResourceRequestedEventArgs* event,
                ICoreWebView2Environment* environment, unsigned status,
                const std::wstring& headers, std::string_view body) {
  if (body.size() > UINT_MAX) return E_OUTOFMEMORY;
  const ComPtr<IStream> content = ComPtr<IStream>::adopt(SHCreateMemStream(
      reinterpret_cast<const BYTE*>(body.data()), static_cast<UINT>(body.size())));
  if (!content) return E_OUTOFMEMORY;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  HRESULT result = environment->CreateWebResourceResponse(
      content.get(), static_cast<int>(status), reason_phrase(status), headers.c_str(),
      response.put());
  if (SUCCEEDED(result)) result = event->put_Response(response.get());
  return result;
}

// The reply to a page call: its kind's type, and the caller's origin allowed to read it.
HRESULT respond_to_call(ICoreWebView2WebResourceRequestedEventArgs* event,
                        ICoreWebView2Environment* environment, const bridge::Reply& reply,
                        const std::optional<std::string>& origin) {
  std::wstring headers(L"Content-Type: ");
  headers += reply.json ? kJson : kPlainText;
  if (origin) add_header(headers, L"Access-Control-Allow-Origin", *origin);
  return respond(event, environment, reply.status, headers, reply.body);
}

// A string the request hands out, as UTF-8; nullopt when it could not be read.
template <typename Getter>
std::optional<std::string> read_string(Getter get) {
  CoTaskString text;
  if (FAILED(get(text.put()))) return std::nullopt;
  return utf8(text.view());
}

// The request's header `name` as the engine set it; nullopt when it has none.
std::optional<std::string> request_header(ICoreWebView2WebResourceRequest* request,
                                          const wchar_t* name) {
  ComPtr<ICoreWebView2HttpRequestHeaders> headers;
  if (FAILED(request->get_Headers(headers.put())) || !headers) return std::nullopt;
  BOOL contains = FALSE;
  if (FAILED(headers->Contains(name, &contains)) || !contains) return std::nullopt;
  return read_string([&](LPWSTR* value) { return headers->GetHeader(name, value); });
}

// The URI's scheme, lowercased ("webshell-ipc"); empty when it has none.
std::string scheme_of(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  for (char& c : scheme)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return scheme;
}

// Appends what `stream` has left to `into`, up to `limit` bytes, keeping the spare capacity
// that the JSON parser reads past the end. False, with `error`, when a read fails.
bool read_into(IStream* stream, std::string& into, std::size_t limit, std::string& error) {
  constexpr std::size_t kPadding = kJsonPadding;
  STATSTG stat{};
  if (SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME))) {
    LARGE_INTEGER zero{};
    ULARGE_INTEGER at{};
    if (SUCCEEDED(stream->Seek(zero, STREAM_SEEK_CUR, &at)) && stat.cbSize.QuadPart > at.QuadPart)
      into.reserve(into.size() +
                   static_cast<std::size_t>(std::min<ULONGLONG>(
                       stat.cbSize.QuadPart - at.QuadPart, limit)) + 1 + kPadding);
  }
  std::size_t read = 0;
  std::size_t chunk = 4096;
  while (read < limit) {
    const std::size_t used = into.size();
    if (into.capacity() <= used + kPadding) {
      into.reserve(used + chunk + kPadding);
      chunk = std::min<std::size_t>(chunk * 2, kChunk);
    }
    const ULONG want = static_cast<ULONG>(
        std::min({into.capacity() - used - kPadding, limit - read, std::size_t{kChunk}}));
    ULONG got = 0;
    HRESULT result = S_OK;
    into.resize_and_overwrite(used + want, [&](char* text, std::size_t) {
      result = stream->Read(text + used, want, &got);
      return used + (SUCCEEDED(result) ? std::min(got, want) : 0);
    });
    if (FAILED(result)) {
      error = "the call's arguments could not be read: " + hresult_text("reading the body", result);
      return false;
    }
    read += std::min(got, want);
    // Only a read that gives nothing ends the body: S_FALSE may come with the last bytes
    // or, from some streams, with a short read before more.
    if (got == 0) return true;
  }
  return true;
}

// Packaged text is UTF-8; saying so keeps the engine from guessing another encoding.
std::string asset_type(const std::string& mime_type) {
  constexpr std::string_view kTextTypes[] = {"application/javascript", "application/json",
                                             "image/svg+xml"};
  const bool text = mime_type.starts_with("text/") ||
                    std::find(std::begin(kTextTypes), std::end(kTextTypes), mime_type) !=
                        std::end(kTextTypes);
  if (text && mime_type.find("charset") == std::string::npos) return mime_type + ";charset=UTF-8";
  return mime_type;
}

// Host and path of "webshell://<host><path>?<query>#<fragment>" (the path as sent, "/" when
// empty).
std::pair<std::string_view, std::string_view> host_and_path(std::string_view uri) {
  const std::size_t start = uri.find("://");
  if (start == std::string_view::npos) return {};
  std::string_view rest = uri.substr(start + 3);
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return {rest, "/"};
  return {rest.substr(0, slash), rest.substr(slash)};
}

bool is_localhost(std::string_view host) {
  constexpr std::string_view kLocal = "localhost";
  return host.size() == kLocal.size() &&
         std::equal(host.begin(), host.end(), kLocal.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; });
}

// The packaged asset that `uri` names, answered at once: 200 with its type, 404 for an unknown
// path, another host or a damaged asset, 405 for anything but GET.
HRESULT serve_asset(const Config& config, ICoreWebView2WebResourceRequestedEventArgs* event,
                    ICoreWebView2Environment* environment, std::string_view uri,
                    std::string_view method) {
  std::wstring headers(L"Content-Type: ");
  headers += kPlainText;
  if (method != "GET")
    return respond(event, environment, 405, headers, "the asset scheme takes GET requests only");
  const auto [host, path] = host_and_path(uri);
  std::string wanted(path);
  if (wanted == "/") wanted = "/index.html";
  const Asset* asset = is_localhost(host) ? config.assets.find(wanted) : nullptr;
  std::optional<std::string> content;
  if (asset) content = decompress_asset(*asset);
  if (!content)
    return respond(event, environment, 404, headers,
                   (asset ? "damaged asset: " : "no such asset: ") + wanted);
  headers.clear();
  add_header(headers, L"Content-Type", asset_type(asset->mime_type));
  if (!config.content_security_policy.empty())
    add_header(headers, L"Content-Security-Policy", config.content_security_policy);
  return respond(event, environment, 200, headers, *content);
}

// The handler object that the web view calls for each filtered request.
class RequestHandler final
    : public ComObject<ICoreWebView2WebResourceRequestedEventHandler,
                       IID_ICoreWebView2WebResourceRequestedEventHandler> {
 public:
  RequestHandler(CallBridge* bridge, ComPtr<ICoreWebView2Environment> environment)
      : bridge_(bridge), environment_(std::move(environment)) {}
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                   ICoreWebView2WebResourceRequestedEventArgs* args) override {
    if (!bridge_) return S_OK;  // the bridge is gone; the engine answers the request itself
    return bridge_->handle(sender, args, environment_.get());
  }
  void forget_bridge() { bridge_ = nullptr; }

 private:
  CallBridge* bridge_;
  ComPtr<ICoreWebView2Environment> environment_;
};

}  // namespace

struct CallBridge::Call {
  ComPtr<ICoreWebView2WebResourceRequestedEventArgs> event;
  ComPtr<ICoreWebView2Deferral> deferral;
  ComPtr<ICoreWebView2Environment> environment;
  std::string command;
  std::string label;
  std::optional<std::string> origin;
  bridge::CallType kind;  // its key cleared once checked: it viewed the URI's text
  std::string body;
  std::optional<Args> args;  // set once the body is read and parsed
  std::optional<std::string> read_error;
  bool ready = false;
  bool answered = false;

  // Puts the reply on the request and completes its deferral; once only.
  void finish(const bridge::Reply& reply) {
    if (answered) return;
    answered = true;
    respond_to_call(event.get(), environment.get(), reply, origin);
    if (deferral) deferral->Complete();
    event.reset();
    deferral.reset();
  }

  void answer(bridge::Answer answer) {
    bridge::Reply reply;
    try {
      reply = bridge::reply_to(std::move(answer), [this] { args.reset(); });
    } catch (...) {
      reply = {500, false, "the command failed unexpectedly"};
    }
    finish(reply);
    args.reset();
  }
};

struct CallBridge::Attached {
  ComPtr<ICoreWebView2> webview;
  ComPtr<RequestHandler> handler;
  EventRegistrationToken token{};
  bool registered = false;

  ~Attached() {
    if (handler) handler->forget_bridge();
    if (registered && webview) webview->remove_WebResourceRequested(token);
  }
};

CallBridge::CallBridge(Host& host) : host_(host), alive_(std::make_shared<CallBridge*>(this)) {}

CallBridge::~CallBridge() {
  attached_.clear();
  *alive_ = nullptr;  // workers still reading find no bridge to hand their bodies to
}

std::expected<void, std::string> CallBridge::attach(ICoreWebView2* webview,
                                                    ICoreWebView2Environment* environment) {
  if (!webview || !environment) return std::unexpected("no web view to attach the bridge to");
  const std::wstring filters[] = {wide(bridge::kCallScheme) + L"://*",
                                  wide(kAssetScheme) + L"://*"};
  // Documents only where the runtime can tell request sources apart: workers get no bridge.
  const auto with_kinds = ComPtr<ICoreWebView2>::share(webview).query<ICoreWebView2_22>(
      IID_ICoreWebView2_22);
  for (const std::wstring& filter : filters) {
    const HRESULT result =
        with_kinds ? with_kinds->AddWebResourceRequestedFilterWithRequestSourceKinds(
                         filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
                         COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_DOCUMENT)
                   : webview->AddWebResourceRequestedFilter(filter.c_str(),
                                                            COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    if (FAILED(result))
      return std::unexpected(hresult_text("adding the request filter " + utf8(filter), result));
  }
  auto attached = std::make_unique<Attached>();
  attached->webview = ComPtr<ICoreWebView2>::share(webview);
  attached->handler = ComPtr<RequestHandler>::adopt(
      new RequestHandler(this, ComPtr<ICoreWebView2Environment>::share(environment)));
  const HRESULT result =
      webview->add_WebResourceRequested(attached->handler.get(), &attached->token);
  if (FAILED(result)) return std::unexpected(hresult_text("add_WebResourceRequested", result));
  attached->registered = true;
  attached_.push_back(std::move(attached));
  return {};
}

HRESULT CallBridge::handle(ICoreWebView2* sender, ICoreWebView2WebResourceRequestedEventArgs* args,
                           ICoreWebView2Environment* environment) {
  if (!args || !environment) return E_POINTER;
  std::optional<std::string> origin;
  try {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    HRESULT result = args->get_Request(request.put());
    if (FAILED(result) || !request) return FAILED(result) ? result : E_POINTER;
    const std::string uri =
        read_string([&](LPWSTR* text) { return request->get_Uri(text); }).value_or("");
    const std::string method =
        read_string([&](LPWSTR* text) { return request->get_Method(text); }).value_or("");
    if (scheme_of(uri) == kAssetScheme)
      return serve_asset(host_.config(), args, environment, uri, method);

    // Judge first, from what the engine tells us: the URI, the Origin it set, the web view.
    origin = request_header(request.get(), L"Origin");
    std::optional<std::string> command = bridge::command_from_call_url(uri);
    std::optional<std::string> label = host_.label_of(sender);
    const auto refuse = [&](unsigned status, std::string_view text) {
      return respond_to_call(args, environment, bridge::failure_reply(status, text), origin);
    };
    if (!command || !label ||
        !host_.config().access.allows(*command, *label, *label,
                                      origin ? std::optional<std::string_view>(*origin)
                                             : std::nullopt))
      return refuse(403, bridge_error::not_allowed(command.value_or(uri)));
    if (method != "POST") return refuse(405, "the command bridge takes POST requests only");
    bridge::CallType kind = bridge::parse_call_query(uri);
    if (!bridge::same_bridge_key(kind.key, host_.bridge_key()))
      return refuse(400, "the call did not come through the script interface");
    kind.key = {};

    auto call = std::make_shared<Call>();
    result = args->GetDeferral(call->deferral.put());
    if (FAILED(result)) return refuse(500, "the call could not be deferred");
    call->event = ComPtr<ICoreWebView2WebResourceRequestedEventArgs>::share(args);
    call->environment = ComPtr<ICoreWebView2Environment>::share(environment);
    call->command = std::move(*command);
    call->label = std::move(*label);
    call->origin = origin;
    call->kind = std::move(kind);
    queue_.push_back(call);

    // Safe here: the key proves that the script bundle sent this body (a string or bytes).
    ComPtr<IStream> stream;
    result = request->get_Content(stream.put());
    if (FAILED(result)) call->read_error = hresult_text("reading the call's body", result);
    read_body(call, stream.get());
    return S_OK;
  } catch (...) {  // nothing may escape into the engine; an unanswered request hangs the page
    try {
      return respond_to_call(args, environment,
                             bridge::failure_reply(500, "the command bridge failed"), origin);
    } catch (...) {
      return E_FAIL;
    }
  }
}

void CallBridge::read_body(const std::shared_ptr<Call>& call, IStream* stream) {
  std::string error;
  if (stream && !call->read_error && !read_into(stream, call->body, kReadAtOnce, error))
    call->read_error = error;
  // A body that ends within the first part is done here; a larger one goes to a worker, as
  // does the stream, marshaled for the worker's apartment.
  IStream* marshaled = nullptr;
  if (!stream || call->read_error || call->body.size() < kReadAtOnce ||
      FAILED(CoMarshalInterThreadInterfaceInStream(IID_IStream, stream, &marshaled))) {
    if (stream && !call->read_error && call->body.size() >= kReadAtOnce &&
        !read_into(stream, call->body, SIZE_MAX, error))
      call->read_error = error;  // could not be marshaled: read here after all
    if (!call->read_error) call->args = bridge::args_of_body(call->kind, call->body);
    call->body.clear();
    call->ready = true;
    answer_ready_calls();
    return;
  }
  struct Job {
    IStream* marshaled;
    std::string body;
    bridge::CallType kind;
    std::weak_ptr<Call> call;
    std::weak_ptr<CallBridge*> bridge;
    Host* host;  // the application, which outlives every worker of its bridges
  };
  auto job = std::make_unique<Job>(Job{marshaled, std::move(call->body), std::move(call->kind),
                                       call, alive_, &host_});
  call->body = {};
  try {
    std::thread([job = std::move(job)]() mutable {
      const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
      std::optional<Args> args;
      std::string error;
      {
        ComPtr<IStream> stream;
        if (FAILED(CoGetInterfaceAndReleaseStream(job->marshaled, IID_IStream,
                                                  reinterpret_cast<void**>(stream.put())))) {
          error = "the call's arguments could not be read: the body stream was not reachable";
        } else {
          try {
            if (read_into(stream.get(), job->body, SIZE_MAX, error))
              args = bridge::args_of_body(job->kind, job->body);
          } catch (...) {
            args.reset();
            error = "the call's arguments could not be read";
          }
        }
        job->body = {};
      }
      if (com) CoUninitialize();
      // Only the parsed arguments go back; the call's COM objects stay on the UI thread.
      // (std::function wants a copyable target; Args moves only.)
      auto parsed = std::make_shared<std::optional<Args>>(std::move(args));
      auto done = [call = job->call, bridge = job->bridge, parsed = std::move(parsed),
                   error = std::move(error)] {
        const auto held_bridge = bridge.lock();
        const auto held = call.lock();
        if (!held_bridge || !*held_bridge || !held) return;
        if (*parsed)
          held->args = std::move(*parsed);
        else
          held->read_error = error;
        held->ready = true;
        (*held_bridge)->answer_ready_calls();
      };
      job->host->post_to_ui(std::move(done));
    }).detach();
  } catch (...) {  // no thread to be had: release what the worker would have taken
    CoReleaseMarshalData(job->marshaled);
    job->marshaled->Release();
    call->read_error = "the call's arguments could not be read: no worker thread";
    call->ready = true;
    answer_ready_calls();
  }
}

void CallBridge::answer_ready_calls() {
  if (answering_) return;  // a command body that spins the loop: the outer pass continues
  answering_ = true;
  while (!queue_.empty() && queue_.front()->ready) {
    std::shared_ptr<Call> call = queue_.front();
    queue_.pop_front();
    if (call->read_error || !call->args) {
      call->finish(bridge::failure_reply(
          400, call->read_error.value_or("the call's arguments were lost")));
      call->args.reset();
      continue;
    }
    try {
      // The call (its request and deferral) stays alive until a later answer has gone out.
      bridge::Answer answer =
          host_.run(call->command, call->label, *call->args,
                    [call](bridge::Answer later) { call->answer(std::move(later)); });
      if (answer.later) {
        call->args.reset();
        continue;
      }
      call->answer(std::move(answer));
    } catch (...) {
      call->finish({500, false, "the command failed unexpectedly"});
      call->args.reset();
    }
  }
  answering_ = false;
}

namespace {

// One custom scheme as the environment options take it.
class SchemeRegistration final
    : public ComObject<ICoreWebView2CustomSchemeRegistration,
                       IID_ICoreWebView2CustomSchemeRegistration> {
 public:
  SchemeRegistration(std::wstring name, std::vector<std::wstring> origins)
      : name_(std::move(name)), origins_(std::move(origins)) {}

  HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) override {
    if (!name) return E_POINTER;
    *name = co_task_copy(name_);
    return *name ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) override { return give(secure_, value); }
  HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) override { return take(secure_, value); }
  HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) override {
    if (!count || !origins) return E_POINTER;
    *count = 0;
    *origins = nullptr;
    if (origins_.empty()) return S_OK;
    auto* list = static_cast<LPWSTR*>(CoTaskMemAlloc(origins_.size() * sizeof(LPWSTR)));
    if (!list) return E_OUTOFMEMORY;
    for (std::size_t i = 0; i < origins_.size(); ++i) {
      list[i] = co_task_copy(origins_[i]);
      if (!list[i]) {
        for (std::size_t j = 0; j < i; ++j) CoTaskMemFree(list[j]);
        CoTaskMemFree(list);
        return E_OUTOFMEMORY;
      }
    }
    *count = static_cast<UINT32>(origins_.size());
    *origins = list;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) override {
    if (count > 0 && !origins) return E_POINTER;
    origins_.assign(origins, origins + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) override {
    return give(authority_, value);
  }
  HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) override {
    return take(authority_, value);
  }

 private:
  static HRESULT give(BOOL flag, BOOL* out) {
    if (!out) return E_POINTER;
    *out = flag;
    return S_OK;
  }
  static HRESULT take(BOOL& flag, BOOL value) {
    flag = value;
    return S_OK;
  }

  std::wstring name_;
  std::vector<std::wstring> origins_;
  BOOL secure_ = TRUE;
  BOOL authority_ = TRUE;
};

}  // namespace

std::expected<void, std::string> register_schemes(ICoreWebView2EnvironmentOptions* options,
                                                  const std::vector<std::wstring>& call_origins) {
  if (!options) return std::unexpected("no environment options to register the schemes with");
  const auto with_schemes = ComPtr<ICoreWebView2EnvironmentOptions>::share(options)
                                .query<ICoreWebView2EnvironmentOptions4>(
                                    IID_ICoreWebView2EnvironmentOptions4);
  if (!with_schemes)
    return std::unexpected(hresult_text("the environment options' custom schemes", E_NOINTERFACE));
  const std::wstring asset_origin = wide(kAssetOrigin);
  std::vector<std::wstring> callers = call_origins;
  if (std::find(callers.begin(), callers.end(), asset_origin) == callers.end())
    callers.push_back(asset_origin);
  // A POST always carries an Origin, so the call scheme names every caller, the asset
  // documents included; the asset scheme is fetched by its own documents only.
  const ComPtr<ICoreWebView2CustomSchemeRegistration> schemes[] = {
      ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
          new SchemeRegistration(wide(bridge::kCallScheme), std::move(callers))),
      ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(
          new SchemeRegistration(wide(kAssetScheme), {asset_origin})),
  };
  ICoreWebView2CustomSchemeRegistration* list[] = {schemes[0].get(), schemes[1].get()};
  const HRESULT result = with_schemes->SetCustomSchemeRegistrations(2, list);
  if (FAILED(result)) return std::unexpected(hresult_text("SetCustomSchemeRegistrations", result));
  return {};
}

std::wstring top_frame_only(std::string_view script) {
  // The line break before the closing brace ends a line comment that the script may end with.
  std::wstring wrapped = L"if (window.self === window.top) {\n";
  wrapped += wide(script);
  wrapped += L"\n}\n";
  return wrapped;
}

}  // namespace webshell::win
