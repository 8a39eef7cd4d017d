// The arguments of one page call as the command bridge received them: a JSON object (the
// usual case, sent by `invoke`) or a raw byte body. Created by the bridge (on the UI thread, or
// for a body of 256 KiB or more on the GIO worker that read it, which hands it over whole) and
// then read on the UI thread by the command handler; never used by two threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "webshell/json_view.h"

namespace webshell {

struct JsonParser;  // a parser and the document it holds (core/args.cpp)

// The spare bytes past a body's end that the JSON parser reads: a body read into a string
// with at least this much spare capacity is parsed where it lies.
inline constexpr std::size_t kJsonPadding = 64;

class Args {
 public:
  // Parses a JSON body. Lone-surrogate escapes (\uD800 without its pair, a low surrogate
  // alone) are mended to U+FFFD before parsing, so such text is never rejected. The text is
  // parsed where it lies when the string has kJsonPadding bytes of spare capacity
  // (else it is copied once), and a large body is never held twice. Long strings at the top level
  // of the object, written as plain ASCII without escapes (such as Base64 text), are not copied
  // into the parsed document: the body is kept and long_string hands them out as they stand in it.
  // Otherwise the body is released once parsed.
  static Args from_json_text(std::string body);
  // A call whose long string travels apart from the JSON text, as the whole body: `json` is
  // the argument object with member `member` written as "" and `text` that member's value,
  // UTF-8 as the engine wrote it from a page string (not checked again here: get writes any
  // ill-formed byte as U+FFFD, and a reply text is checked before it goes out). long_string
  // hands the value out without a copy. It is an error when the object has no such member.
  static Args from_json_and_text(std::string json, std::string_view member, std::string text);
  // A body that reached the bridge as raw bytes rather than JSON text.
  static Args from_bytes(std::vector<std::uint8_t> bytes);

  bool is_raw() const { return raw_.has_value(); }
  const std::vector<std::uint8_t>& raw() const { return *raw_; }

  // Looks up one member of the argument object. nullopt: the key is absent (a JSON null is
  // handed out as the null element; callers that treat null as absent check for it). Error:
  // the body is raw bytes, is not valid JSON, or is not a JSON object (the text says which).
  std::expected<std::optional<JsonValue>, std::string> get(std::string_view key) const;

  // The text of member `key` when it is one of the long plain strings kept in the body (see
  // from_json_text), without a copy; nullopt for any other member, which get reads. (get also
  // reads a kept string, but copies it into a document of its own on first use.)
  std::optional<std::string_view> long_string(std::string_view key) const;
  // The same text as a string of the caller's: a value that came as the whole body is moved
  // out (no copy; the member then reads as the "" that the JSON text holds), any other kept
  // string is copied. nullopt as for long_string.
  std::optional<std::string> take_long_string(std::string_view key);

  Args(Args&&) noexcept;
  Args& operator=(Args&&) noexcept;
  ~Args();

 private:
  Args();
  std::optional<std::vector<std::uint8_t>> raw_;
  // keep_long_strings: long plain strings stay in the text (see from_json_text).
  void parse(std::string text, bool keep_long_strings = true);

  // A long plain string of the top-level object, left out of the parsed document: the
  // member's place among the object's members, its text in `text_` (or, `whole`, all of
  // `text_`: a value that came apart from the JSON text), and the document that get builds
  // for it on first use.
  struct KeptString {
    std::size_t member;
    std::string_view text;
    std::unique_ptr<JsonParser> parsed;
    JsonValue root;
    bool whole = false;
  };
  std::string_view kept_text(const KeptString& kept) const {
    return kept.whole ? std::string_view(text_) : kept.text;
  }
  void parse_document(std::string text);
  std::optional<std::size_t> kept_index(std::string_view key) const;

  std::unique_ptr<JsonParser> parser_;
  JsonValue root_;     // an object once parsed
  std::string error_;  // non-empty when the JSON body did not parse to an object
  std::string text_;   // the body, kept only while kept_ points into it
  mutable std::vector<KeptString> kept_;
};

}  // namespace webshell
