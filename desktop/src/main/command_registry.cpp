#include "command_registry.h"

#include <array>
#include <exception>
#include <expected>
#include <limits>
#include <memory>
#include <utility>

#include "speech.h"
#include "update.h"
#include "webshell/command_args.h"

namespace orlix {

namespace {

using webshell::CommandResult;
using webshell::Invocation;
using webshell::JsonValue;

// Either the decoded value or the bridge's error text that ends the call.
using webshell::command_args::Read;

std::string_view json_type_name(JsonValue::Type type) {
  switch (type) {
    case JsonValue::Type::array:
      return "an array";
    case JsonValue::Type::object:
      return "an object";
    case JsonValue::Type::int64:
    case JsonValue::Type::uint64:
    case JsonValue::Type::double_number:
      return "a number";
    case JsonValue::Type::string:
      return "a string";
    case JsonValue::Type::boolean:
      return "a boolean";
    case JsonValue::Type::null:
      return "null";
  }
  return "an unknown value";
}

// Reads the page's arguments of one call, key by key, in the order the command declares them.
class ArgumentReader {
 public:
  explicit ArgumentReader(const Invocation& call) : call_(call) {}

  Read<UpdateSlot*> slot() const {
    auto* slot = call_.app.state().get<UpdateSlot>();
    if (slot == nullptr)
      return std::unexpected(webshell::bridge_error::missing_state(call_.command, "slot"));
    return slot;
  }

  Read<std::string> required_string(std::string_view key) const {
    auto text = required_string_view(key);
    if (!text) return std::unexpected(text.error());
    return std::string(*text);
  }

  // The text stays inside the call's arguments, which outlive the command body: large
  // arguments (installer chunks) reach the body without a copy.
  Read<std::string_view> required_string_view(std::string_view key) const {
    if (const auto kept = call_.args.long_string(key)) return *kept;  // no copy at all
    auto value = member(key);
    if (!value) return std::unexpected(value.error());
    if (!*value)
      return std::unexpected(invalid(key, "a string is required and the key is missing or null"));
    return string_of(key, **value);
  }

  Read<std::optional<std::string>> optional_string(std::string_view key) const {
    auto value = member(key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return std::optional<std::string>();
    auto text = string_of(key, **value);
    if (!text) return std::unexpected(text.error());
    return std::optional<std::string>(*text);
  }

  // Any JSON number, integer or fraction, negative included, held as float.
  Read<float> number_as_float(std::string_view key, float absent) const {
    auto value = member(key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return absent;
    const JsonValue& e = **value;
    switch (e.type()) {
      case JsonValue::Type::int64:
        return static_cast<float>(*e.as_int64());
      case JsonValue::Type::uint64:
        return static_cast<float>(*e.as_uint64());
      case JsonValue::Type::double_number: {
        // A double beyond float's range does not convert (undefined behaviour): it becomes the
        // infinity of its sign, which the rate rules clamp like any large value.
        const double d = *e.as_double();
        if (d > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
        if (d < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
        return static_cast<float>(d);
      }
      default:
        return std::unexpected(invalid(key, expected_got("a number", e)));
    }
  }

  // A number written as a whole number from 0 to 2^64-1, without fraction or exponent. The
  // parser types such a token as a 64-bit integer; one with a fraction or an exponent (1.5,
  // 1e3, 1000.0), or one beyond 64 bits, as a double, which is refused whatever its value.
  Read<std::uint64_t> whole_number(std::string_view key, std::uint64_t absent) const {
    auto value = member(key);
    if (!value) return std::unexpected(value.error());
    if (!*value) return absent;
    const JsonValue& e = **value;
    switch (e.type()) {
      case JsonValue::Type::uint64:
        return *e.as_uint64();
      case JsonValue::Type::int64: {
        const std::int64_t n = *e.as_int64();
        if (n < 0) return std::unexpected(invalid(key, "a negative number is out of range"));
        return static_cast<std::uint64_t>(n);
      }
      case JsonValue::Type::double_number:
        return std::unexpected(invalid(
            key,
            "expected a whole number from 0 to 18446744073709551615 written without fraction or "
            "exponent"));
      default:
        return std::unexpected(invalid(key, expected_got("a whole number", e)));
    }
  }

 private:
  // nullopt: absent or null, which the page arguments treat alike.
  Read<std::optional<JsonValue>> member(std::string_view key) const {
    return webshell::command_args::member(call_, key);
  }

  Read<std::string_view> string_of(std::string_view key, const JsonValue& e) const {
    const std::optional<std::string_view> text = e.as_string();
    if (!text) return std::unexpected(invalid(key, expected_got("a string", e)));
    return *text;
  }

  static std::string expected_got(std::string_view wanted, const JsonValue& e) {
    return "expected " + std::string(wanted) + ", got " + std::string(json_type_name(e.type()));
  }

  std::string invalid(std::string_view key, std::string_view reason) const {
    return webshell::command_args::invalid(call_, key, reason).error();
  }

  const Invocation& call_;
};

// Each command: its decoding order, then its body. A decoding failure answers at once.
using CommandRunner = std::function<CommandResult(const Invocation&)>;

struct Command {
  std::string_view name;
  CommandRunner run;
};

// The speech bodies wait for outside programs: where the bridge lets a call answer later, they
// run on the speech thread, one after another in the order the calls came, and each answers
// when its body is done. Arguments are decoded before, on the calling thread.
CommandResult on_speech_thread(const Invocation& call, std::function<CommandResult()> body) {
  if (!call.answer_later) return body();
  webshell::Responder respond = call.answer_later();
  run_speech_job([body = std::move(body), respond = std::move(respond)] {
    CommandResult result;
    try {
      result = body();
    } catch (const std::exception& e) {
      result = CommandResult(std::unexpect, std::string("unexpected failure: ") + e.what());
    } catch (...) {
      result = CommandResult(std::unexpect, std::string("unexpected failure"));
    }
    respond(std::move(result));
  });
  return webshell::Json(nullptr);  // not used: the responder answers
}

std::array<Command, 6> command_table(std::shared_ptr<const CommandBodies> bodies) {
  return {{
      {"tts_available",
       [bodies](const Invocation& call) {
         return on_speech_thread(call, [bodies] { return bodies->tts_available(); });
       }},
      {"tts_speak",
       [bodies](const Invocation& call) -> CommandResult {
         const ArgumentReader args(call);
         auto text = args.required_string("text");
         if (!text) return std::unexpected(text.error());
         auto lang = args.optional_string("lang");
         if (!lang) return std::unexpected(lang.error());
         auto rate = args.number_as_float("rate", 1.0F);
         if (!rate) return std::unexpected(rate.error());
         return on_speech_thread(
             call, [bodies, text = std::move(*text), lang = std::move(*lang), rate = *rate] {
               return bodies->tts_speak(text, lang, rate);
             });
       }},
      {"tts_stop",
       [bodies](const Invocation& call) {
         return on_speech_thread(call, [bodies] { return bodies->tts_stop(); });
       }},
      {"orlix_update_begin",
       [bodies](const Invocation& call) -> CommandResult {
         const ArgumentReader args(call);
         auto slot = args.slot();
         if (!slot) return std::unexpected(slot.error());
         auto filename = args.required_string("filename");
         if (!filename) return std::unexpected(filename.error());
         auto total = args.whole_number("total", 0);
         if (!total) return std::unexpected(total.error());
         return bodies->orlix_update_begin(**slot, *filename, *total);
       }},
      {"orlix_update_chunk",
       [bodies](const Invocation& call) -> CommandResult {
         const ArgumentReader args(call);
         auto slot = args.slot();
         if (!slot) return std::unexpected(slot.error());
         auto data = args.required_string_view("data");
         if (!data) return std::unexpected(data.error());
         return bodies->orlix_update_chunk(call.app, **slot, *data);
       }},
      {"orlix_update_install",
       [bodies](const Invocation& call) -> CommandResult {
         const ArgumentReader args(call);
         auto slot = args.slot();
         if (!slot) return std::unexpected(slot.error());
         return bodies->orlix_update_install(call.app, **slot);
       }},
  }};
}

}  // namespace

CommandBodies shell_command_bodies() {
  return {
      .tts_available = tts_available,
      .tts_speak = tts_speak,
      .tts_stop = tts_stop,
      .orlix_update_begin = orlix_update_begin,
      .orlix_update_chunk = orlix_update_chunk,
      .orlix_update_install = orlix_update_install,
  };
}

webshell::CommandHandler make_command_handler(CommandBodies bodies) {
  auto table = std::make_shared<const std::array<Command, 6>>(
      command_table(std::make_shared<const CommandBodies>(std::move(bodies))));
  return [table](const Invocation& call) -> std::optional<CommandResult> {
    for (const Command& command : *table) {
      if (command.name != call.command) continue;  // byte for byte: no folding, no trimming
      // Nothing thrown below may reach the bridge; a throw answers as a failure text.
      try {
        return command.run(call);
      } catch (const std::exception& e) {
        return CommandResult(std::unexpect, std::string("unexpected failure: ") + e.what());
      } catch (...) {
        return CommandResult(std::unexpect, std::string("unexpected failure"));
      }
    }
    return std::nullopt;
  };
}

}  // namespace orlix
