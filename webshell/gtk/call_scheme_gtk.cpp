// Page calls over the call scheme.
//
// WebKitGTK 2.50 crashes inside webkit_uri_scheme_request_get_http_body when the body is a
// Blob or a FormData holding one (measured: SIGSEGV in the UI process, also when the stream
// is never read). Method, headers and web view are safe to read for every body kind, and no
// header the engine sets tells the body kinds apart. So the body is fetched only for requests
// that carry the bridge key in their URL, which only the script bundle knows and which it sends
// with string and ArrayBuffer bodies alone; every other request is answered from its headers.
//
// Replies (bridge::reply_to): a string value (every error is one) goes as text/plain, any other
// value as application/json.
#include "gtk/call_scheme_gtk.h"

#include <libsoup/soup.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <new>

#include "gtk/owned_gtk.h"
#include "gtk/reply_gtk.h"
#include "webshell/args.h"
#include "webshell/config.h"
#include "webshell/invoke.h"

namespace webshell::gtk {

namespace {

// Bodies up to this size are read and parsed at once on the UI thread (fast: WebKit holds
// them in memory). A larger body is read and parsed by a GIO worker, so no call blocks the
// loop for long.
constexpr gsize kReadAtOnce = gsize{256} << 10;
constexpr gsize kChunk = gsize{1} << 20;
// The room a large body is read into. WebKit's body stream cannot tell its size, and a buffer
// grown by doubling holds the old and the new copy at once and leaves freed blocks of every
// size behind in the worker's heap. Room this large is mapped by malloc on its own (it is
// beyond glibc's largest mmap threshold) and costs only the pages the body fills: read
// without copies, and returned to the system as soon as the call is done with it.
constexpr gsize kLargeBodyRoom = gsize{64} << 20;
// A large room is read in pieces of this size, each piece's pages made resident by one call
// before the read (a page fault for each 4 KiB page costs more than the copy into it). At the
// end of a body at most one piece's pages are resident and unused.
constexpr gsize kPrefaulted = gsize{64} << 10;

// One header as the engine set it, or null; the text lives as long as the request.
const char* header(SoupMessageHeaders* headers, const char* name) {
  return headers ? soup_message_headers_get_one(headers, name) : nullptr;
}

// The bytes a body stream has left when it can tell (a seekable stream), else 0. nullopt when
// the stream could not be put back where it was, so that no body is read short.
std::optional<gsize> remaining_size(GInputStream* stream) {
  if (!G_IS_SEEKABLE(stream) || !g_seekable_can_seek(G_SEEKABLE(stream))) return 0;
  GSeekable* seekable = G_SEEKABLE(stream);
  const goffset at = g_seekable_tell(seekable);
  const bool seen = g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr);
  const goffset end = g_seekable_tell(seekable);
  if (end != at && !g_seekable_seek(seekable, at, G_SEEK_SET, nullptr, nullptr))
    return std::nullopt;
  return seen && end > at ? static_cast<gsize>(end - at) : 0;
}

// Makes the pages of [from, from + length) resident and writable in one call, where the system
// can (Linux 5.14 and later); elsewhere the reads fault them in as before.
void prefault(char* from, gsize length) {
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::size_t into_page = reinterpret_cast<std::uintptr_t>(from) & (page - 1);
  if (length > 0) madvise(from - into_page, length + into_page, MADV_POPULATE_WRITE);
}

// Appends `stream` to `into` until its end or `limit` bytes; false, with `error`, when a read
// fails. A stream that tells its size is read into one buffer of that size; otherwise reads
// start small and grow, so a tiny body costs no large buffer. The string keeps the spare
// capacity that the JSON parser reads past the end, so the text is parsed where it lies.
// `in_pieces`: `into` is a large room, read piece by piece with its pages made resident first.
bool read_into(GInputStream* stream, std::string& into, gsize limit, std::string& error,
               bool in_pieces = false) {
  constexpr gsize kPadding = kJsonPadding;
  gsize read = 0;
  gsize chunk = 4096;
  // One byte more than the size, so the read that sees the end needs no larger buffer.
  const std::optional<gsize> size = remaining_size(stream);
  if (!size) {
    error = "the call's arguments could not be read: the body stream lost its place";
    return false;
  }
  if (*size > 0) into.reserve(into.size() + std::min(*size, limit) + 1 + kPadding);
  while (read < limit) {
    const std::size_t used = into.size();
    if (into.capacity() <= used + kPadding) {
      into.reserve(used + chunk + kPadding);
      chunk = std::min(chunk * 2, kChunk);
    }
    gsize want = std::min<gsize>(into.capacity() - used - kPadding, limit - read);
    if (in_pieces) {
      want = std::min(want, kPrefaulted);
      prefault(into.data() + used, want);
    }
    GError* failure = nullptr;  // owned by `failed` once the read is done
    gssize n = 0;
    // Read into the spare capacity as it is: a resize would first fill it with zeros, which
    // makes every page of a large room resident.
    into.resize_and_overwrite(used + want, [&](char* text, std::size_t) {
      n = g_input_stream_read(stream, text + used, want, nullptr, &failure);
      return used + static_cast<std::size_t>(std::max<gssize>(n, 0));
    });
    const OwnedError failed(failure);
    if (n < 0) {
      error = std::string("the call's arguments could not be read: ") +
              (failed ? failed->message : "unknown error");
      return false;
    }
    if (n == 0) return true;
    read += static_cast<gsize>(n);
  }
  return true;
}

}  // namespace

struct CallBridge::Call {
  Owned<WebKitURISchemeRequest> request;  // referenced until answered
  std::string command;
  std::string label;
  const char* origin = nullptr;  // in the request's headers, which live as long as it does
  bridge::CallType kind;         // its key a view into the URL, which the request holds
  std::string body;
  std::optional<Args> args;  // set once the body is read and parsed
  std::optional<std::string> read_error;
  bool ready = false;
};

namespace {

struct BodyRead {
  CallBridge* bridge;
  std::shared_ptr<void> call;  // keeps the call alive while a worker reads its body
  Owned<GInputStream> stream;
  std::string* body;
  bridge::CallType* kind;
  std::optional<Args> args;
  std::string error;
};

}  // namespace

void CallBridge::register_scheme(WebKitWebContext* context) {
  const std::string scheme(bridge::kCallScheme);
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
                        const char* origin) {
  finish_call(request, bridge::failure_reply(status, text), origin);
}

void CallBridge::handle(WebKitURISchemeRequest* request) {
  try {
    // Judge first, from what the engine tells us: the URL, the Origin it set, the web view.
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
    const char* origin = header(headers, "Origin");
    std::optional<std::string> command = bridge::command_from_call_url(uri ? uri : "");
    std::optional<std::string> label =
        host_.label_of(webkit_uri_scheme_request_get_web_view(request));
    const std::optional<std::string_view> caller =
        origin ? std::optional<std::string_view>(origin) : std::nullopt;
    if (!command || !label || !host_.config().access.allows(*command, *label, *label, caller)) {
      refuse(request, 403, bridge_error::not_allowed(command.value_or(uri ? uri : "")), origin);
      return;
    }
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    if (!method || std::string_view(method) != "POST") {
      refuse(request, 405, "the command bridge takes POST requests only", origin);
      return;
    }
    bridge::CallType type = bridge::parse_call_query(uri ? uri : "");
    if (!bridge::same_bridge_key(type.key, host_.bridge_key())) {
      refuse(request, 400, "the call did not come through the script interface", origin);
      return;
    }

    auto call = std::make_shared<Call>();
    call->request = adopt(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)));
    call->command = std::move(*command);
    call->label = std::move(*label);
    call->origin = origin;
    call->kind = std::move(type);
    queue_.push_back(call);
    // Safe here: the key proves that the script bundle sent this body (a string or bytes).
    read_body(call, adopt(webkit_uri_scheme_request_get_http_body(request)));
  } catch (...) {  // nothing may escape into GLib; an unanswered request would hang the page
    try {
      refuse(request, 500, "the command bridge failed", nullptr);
    } catch (...) {
    }
  }
}

void CallBridge::read_body(const std::shared_ptr<Call>& call, Owned<GInputStream> stream) {
  std::string error;
  if (stream && !read_into(stream.get(), call->body, kReadAtOnce, error)) call->read_error = error;
  if (!stream || call->read_error || call->body.size() < kReadAtOnce) {
    if (!call->read_error) call->args = bridge::args_of_body(call->kind, call->body);
    call->ready = true;
    answer_ready_calls();
    return;
  }
  // The rest is read, and the whole parsed, by a worker (WebKit's body streams only block).
  auto* job =
      new BodyRead{this, call, std::move(stream), &call->body, &call->kind, std::nullopt, {}};
  const auto task = adopt(g_task_new(
      nullptr, nullptr,
      [](GObject*, GAsyncResult*, gpointer data) {
        std::unique_ptr<BodyRead> job(static_cast<BodyRead*>(data));
        auto call = std::static_pointer_cast<Call>(job->call);
        if (job->args)
          call->args = std::move(job->args);
        else
          call->read_error = job->error;
        call->body.clear();
        call->body.shrink_to_fit();
        call->ready = true;
        try {
          job->bridge->answer_ready_calls();
        } catch (...) {
        }
      },
      job));
  g_task_set_task_data(task.get(), job, nullptr);
  g_task_run_in_thread(task.get(), [](GTask* task, gpointer, gpointer data, GCancellable*) {
    auto* job = static_cast<BodyRead*>(data);
    try {  // nothing may escape into GLib's worker
      job->body->reserve(kLargeBodyRoom);
    } catch (const std::bad_alloc&) {  // no room that large: the body grows as it is read
    }
    try {
      if (read_into(job->stream.get(), *job->body, G_MAXSIZE, job->error,
                    job->body->capacity() >= kLargeBodyRoom))
        job->args = bridge::args_of_body(*job->kind, *job->body);
    } catch (const std::bad_alloc&) {
      job->args.reset();
      job->error = "the call's arguments could not be read: out of memory";
    } catch (...) {
      job->args.reset();
      job->error = "the call's arguments could not be read";
    }
    g_task_return_boolean(task, TRUE);
  });
}

void CallBridge::answer_call(Call& call, bridge::Answer answer) {
  bridge::Reply reply;
  try {
    // A string value's arguments are let go once the reply is on its way (releasing a large
    // body takes a while, and the page need not wait for it); any other value's before its
    // JSON text is built beside it.
    reply = bridge::reply_to(std::move(answer), [&call] { call.args.reset(); });
  } catch (...) {
    reply = {500, false, "the command failed unexpectedly"};
  }
  finish_call(call.request.get(), std::move(reply), call.origin);
  call.args.reset();
}

void CallBridge::answer_ready_calls() {
  if (answering_) return;  // a command body that spins the loop: the outer pass continues
  answering_ = true;
  while (!queue_.empty() && queue_.front()->ready) {
    std::shared_ptr<Call> call = queue_.front();
    queue_.pop_front();
    if (call->read_error || !call->args) {
      finish_call(call->request.get(),
                  bridge::failure_reply(400, call->read_error.value_or("the call's arguments were lost")),
                  call->origin);
      call->args.reset();
      continue;
    }
    try {
      // The call (its request and origin) stays alive until a later answer has gone out.
      auto answer = host_.run_deferrable(call->command, call->label, *call->args,
                                         [call](bridge::Answer later) mutable {
                                           answer_call(*call, std::move(later));
                                         });
      if (answer.later) {
        call->args.reset();
        continue;
      }
      answer_call(*call, std::move(answer));
    } catch (...) {
      finish_call(call->request.get(), {500, false, "the command failed unexpectedly"},
                  call->origin);
      call->args.reset();
    }
  }
  answering_ = false;
}

}  // namespace webshell::gtk
