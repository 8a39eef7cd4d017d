// The name-value list of a URL's query as URLSearchParams keeps it: read by the
// application/x-www-form-urlencoded parser and written by its serialiser. A plain value: copy it
// freely; a const UrlSearchParams may be read from any number of threads.
//
// Names and values are UTF-8; invalid UTF-8 given to a setter is stored with U+FFFD in its
// place, as a string crossing into a web page would be. To change a URL's query through it:
//   UrlSearchParams params(url.search());
//   params.append("page", "2");
//   url.set_search(params.to_string());   // "" drops the query, as the standard's update does
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace webshell::url {

class UrlSearchParams {
 public:
  using Entry = std::pair<std::string, std::string>;
  using const_iterator = std::vector<Entry>::const_iterator;

  UrlSearchParams() = default;
  // Parses `query` as application/x-www-form-urlencoded; one leading "?" is dropped.
  explicit UrlSearchParams(std::string_view query);
  // The given pairs, in order.
  explicit UrlSearchParams(std::vector<Entry> entries);

  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

  void append(std::string_view name, std::string_view value);
  // Removes every pair with this name (and, when `value` is given, this value).
  void remove(std::string_view name, std::optional<std::string_view> value = std::nullopt);
  // The value of the first pair with this name.
  std::optional<std::string> get(std::string_view name) const;
  std::vector<std::string> get_all(std::string_view name) const;
  bool has(std::string_view name, std::optional<std::string_view> value = std::nullopt) const;
  // Gives the first pair with this name the value and removes the others; appends when none.
  void set(std::string_view name, std::string_view value);
  // Stable sort by name, names compared by their UTF-16 code units (as a web page sees them).
  void sort();

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const std::vector<Entry>& entries() const { return entries_; }

  // The application/x-www-form-urlencoded serialisation ("a=b+c&d=%26"), without "?".
  std::string to_string() const;

  friend bool operator==(const UrlSearchParams&, const UrlSearchParams&) = default;

 private:
  std::vector<Entry> entries_;
};

// The application/x-www-form-urlencoded parser and serialiser on their own.
std::vector<UrlSearchParams::Entry> parse_form_urlencoded(std::string_view input);
std::string serialize_form_urlencoded(const std::vector<UrlSearchParams::Entry>& entries);

}  // namespace webshell::url
