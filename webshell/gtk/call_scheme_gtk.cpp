// Page calls over the call scheme.
//
// WebKitGTK 2.50 crashes inside webkit_uri_scheme_request_get_http_body when the body is a
// Blob or a FormData holding one (measured: SIGSEGV in the UI process, also when the stream
// is never read). Method, headers and web view are safe to read for every body kind, and no
// header tells the body kinds apart. So the body is fetched only for requests that carry the
// bridge key, which only the script bundle knows and which it sends with string and
// ArrayBuffer bodies alone; every other request is answered from its headers.
#include "gtk/call_scheme_gtk.h"

#include <libsoup/soup.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
static double now_ms(){return std::chrono::duration<double,std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();}

#include "core/json_text.h"
#include "gtk/reply_gtk.h"
#include "webshell/config.h"
#include "webshell/invoke.h"

namespace webshell::gtk {

namespace {

// Bodies up to this size are read at once on the UI thread (fast: WebKit holds them in
// memory); the rest of a larger body is read by a GIO worker, so no call blocks the loop.
constexpr gsize kReadAtOnce = 256 * 1024;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<std::string> header(SoupMessageHeaders* headers, const char* name) {
  if (!headers) return std::nullopt;
  const char* value = soup_message_headers_get_one(headers, name);
  if (!value) return std::nullopt;
  return std::string(value);
}

}  // namespace

std::optional<std::string> command_from_call_url(std::string_view url) {
  if (!url.starts_with(kCallUrl)) return std::nullopt;
  const std::string_view encoded = url.substr(kCallUrl.size());
  std::string command;
  command.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '?' || c == '#' || c == '/') return std::nullopt;  // the bundle sends none
    if (c != '%') {
      command += c;
      continue;
    }
    if (i + 2 >= encoded.size()) return std::nullopt;
    const int high = hex_digit(encoded[i + 1]);
    const int low = hex_digit(encoded[i + 2]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    command += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return command;
}

bool same_bridge_key(std::string_view given, std::string_view key) {
  if (given.size() != key.size() || key.empty()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < key.size(); ++i)
    difference |= static_cast<unsigned char>(given[i] ^ key[i]);
  return difference == 0;
}

struct CallBridge::Call {
  WebKitURISchemeRequest* request = nullptr;  // referenced until answered
  std::string command;
  std::string label;
  std::optional<std::string> origin;
  bool raw = false;
  GMemoryOutputStream* body = nullptr;        // nullptr: empty body
  bool ready = false;
  std::optional<std::string> read_error;
  double t0 = 0, t_body = 0, t_read = 0;

  ~Call() {
    if (body) g_object_unref(body);
    if (request) g_object_unref(request);
  }
};

void CallBridge::register_scheme(WebKitWebContext* context) {
  const std::string scheme(kCallScheme);
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer self) {
        static_cast<CallBridge*>(self)->handle(request);
      },
      this, nullptr);
  // A page served over https may fetch only from a scheme registered as secure.
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), scheme.c_str());
}

void CallBridge::refuse(WebKitURISchemeRequest* request, unsigned status, std::string_view text,
                        const std::optional<std::string>& origin) {
  Reply reply{status, "application/json", json_string_text(text), {}};
  if (origin) reply.headers.emplace_back("Access-Control-Allow-Origin", *origin);
  finish_request(request, std::move(reply));
}

void CallBridge::handle(WebKitURISchemeRequest* request) {
  try {
    // Judge first, from what the engine tells us: the URL, the Origin it set, the web view.
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const std::optional<std::string> origin = header(headers, "Origin");
    const std::optional<std::string> command = command_from_call_url(uri ? uri : "");
    const std::optional<std::string> label =
        host_.label_of(webkit_uri_scheme_request_get_web_view(request));
    const std::string name = command.value_or(uri ? uri : "");
    if (!command || !label ||
        !host_.config().access.allows(*command, *label, *label, origin)) {
      refuse(request, 403, bridge_error::not_allowed(name), origin);
      return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::string_view(method) != "POST") {
      refuse(request, 405, "the command bridge takes POST requests only", origin);
      return;
    }
    const auto key = header(headers, kBridgeKeyHeader.data());
    if (!key || !same_bridge_key(*key, host_.bridge_key())) {
      refuse(request, 400, "the call did not come through the script interface", origin);
      return;
    }

    auto call = std::make_shared<Call>();
    call->t0 = now_ms();
    call->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
    call->command = *command;
    call->label = *label;
    call->origin = origin;
    const auto type = header(headers, "Content-Type");
    call->raw = type && type->starts_with("application/octet-stream");
    queue_.push_back(call);
    // Safe here: the key proves that the script bundle sent this body (a string or bytes).
    read_body(call, webkit_uri_scheme_request_get_http_body(request));
  } catch (...) {  // nothing may escape into GLib; an unanswered request would hang the page
    refuse(request, 500, "the command bridge failed", std::nullopt);
  }
}

void CallBridge::read_body(const std::shared_ptr<Call>& call, GInputStream* body) {
  if (!body) {
    call->ready = true;
    answer_ready_calls();
    return;
  }
  call->t_body = now_ms();
  call->body = G_MEMORY_OUTPUT_STREAM(g_memory_output_stream_new_resizable());
  std::array<char, 64 * 1024> chunk;
  gsize read_now = 0;
  GError* error = nullptr;
  for (;;) {
    const gssize n = g_input_stream_read(body, chunk.data(), chunk.size(), nullptr, &error);
    if (n < 0) break;
    if (n == 0) {
      call->ready = true;
      break;
    }
    g_output_stream_write_all(G_OUTPUT_STREAM(call->body), chunk.data(), static_cast<gsize>(n),
                              nullptr, nullptr, nullptr);
    read_now += static_cast<gsize>(n);
    if (read_now >= kReadAtOnce) break;
  }
  if (error) {
    call->read_error = std::string("the call's arguments could not be read: ") + error->message;
    call->ready = true;
    g_error_free(error);
  }
  if (call->ready) {
    g_object_unref(body);
    answer_ready_calls();
    return;
  }
  struct Pending {
    CallBridge* bridge;
    std::shared_ptr<Call> call;
  };
  g_output_stream_splice_async(
      G_OUTPUT_STREAM(call->body), body, G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE, G_PRIORITY_DEFAULT,
      nullptr,
      [](GObject* target, GAsyncResult* result, gpointer data) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
        GError* error = nullptr;
        if (g_output_stream_splice_finish(G_OUTPUT_STREAM(target), result, &error) < 0) {
          pending->call->read_error =
              std::string("the call's arguments could not be read: ") +
              (error ? error->message : "unknown error");
          g_clear_error(&error);
        }
        pending->call->ready = true;
        pending->call->t_read = now_ms();
        try {
          pending->bridge->answer_ready_calls();
        } catch (...) {
        }
      },
      new Pending{this, call});
  g_object_unref(body);  // the splice holds its own reference
}

void CallBridge::answer_ready_calls() {
  if (answering_) return;  // a command body that spins the loop: the outer pass continues
  answering_ = true;
  while (!queue_.empty() && queue_.front()->ready) {
    std::shared_ptr<Call> call = queue_.front();
    queue_.pop_front();
    Reply reply{400, "application/json", {}, {}};
    if (call->origin) reply.headers.emplace_back("Access-Control-Allow-Origin", *call->origin);
    try {
      if (call->read_error) {
        reply.body = json_string_text(*call->read_error);
      } else {
        std::string_view body;
        if (call->body) {
          g_output_stream_close(G_OUTPUT_STREAM(call->body), nullptr, nullptr);
          body = std::string_view(
              static_cast<const char*>(g_memory_output_stream_get_data(call->body)),
              g_memory_output_stream_get_data_size(call->body));
        }
        double t1 = now_ms();
        auto answer = host_.run(call->command, call->label, call->raw, body);
        double t2 = now_ms();
        if (body.size() > 1000000) std::fprintf(stderr, "get_body %.2f read %.2f queue %.2f run %.2f\n", call->t_body - call->t0, call->t_read - call->t_body, t1 - call->t_read, t2 - t1);
        reply.status = answer.status;
        reply.body = std::move(answer.json);
      }
    } catch (...) {
      reply.status = 500;
      reply.body = json_string_text("the command failed unexpectedly");
    }
    finish_request(call->request, std::move(reply));
  }
  answering_ = false;
}

}  // namespace webshell::gtk
