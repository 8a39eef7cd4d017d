// URLPattern: construction from a string or a dictionary, and test/exec.
#include "webshell/url/url_pattern.h"

#include <array>

#include "url_pattern_canonicalize.h"
#include "url_pattern_component.h"
#include "url_pattern_constructor_string.h"
#include "url_pattern_init.h"
#include "webshell/url/url.h"

namespace webshell::url {

using pattern::Component;

// Builds a URL pattern as an array of compiled components, one per URL part, and matches URLs
// against it. A pattern text goes through parse_constructor_string() into a URLPatternInit, and
// the dictionary overload of create() then normalises the values, fills gaps with "*" and compiles
// them into Impl. For matching, input_values() reduces an input to one string per component, while
// the text overload of test() reads the parsed Url directly. The order of ComponentIndex is shared
// by Impl, Values, members() and the result table in exec(), so they must change together.
enum ComponentIndex : std::size_t {
  kProtocol,
  kUsername,
  kPassword,
  kHostname,
  kPort,
  kPathname,
  kSearch,
  kHash,
  kComponentCount,
};

// Filled once by create(); test(), exec() and the getters only read it afterwards.
struct URLPattern::Impl {
  std::array<Component, kComponentCount> components;
};

namespace {

using Values = std::array<std::string, kComponentCount>;

// Lets callers loop over the named fields by ComponentIndex. The pointers lead into init, so it
// must outlive them, and base_url is left out because it is not a component.
std::array<std::optional<std::string>*, kComponentCount> members(URLPatternInit& init) {
  return {&init.protocol, &init.username, &init.password, &init.hostname,
          &init.port,     &init.pathname, &init.search,   &init.hash};
}

// Looks only at the start of the pattern: "[::1]", "{[::1]}" and "\[::1]" all count as IPv6, and a
// single "[" does not. create() uses the answer to choose the hostname encoder.
bool hostname_is_ipv6(std::string_view input) {
  if (input.size() < 2) return false;
  return input[0] == '[' || ((input[0] == '{' || input[0] == '\\') && input[1] == '[');
}

// Unset fields pass. The limit is inclusive: 65536 bytes are accepted and 65537 are not.
bool too_long(const URLPatternInit& init) {
  // members() needs a mutable reference, so the loop walks a copy of the const argument.
  URLPatternInit copy = init;
  for (auto* m : members(copy)) {
    if (*m && (*m)->size() > pattern::kMaxPatternLength) return true;
  }
  return init.base_url && init.base_url->size() > pattern::kMaxPatternLength;
}

// The component values of a URL, as a URLPattern matches them.
Values url_values(const Url& url) {
  Values v;
  v[kProtocol] = url.scheme();
  v[kUsername] = url.username();
  v[kPassword] = url.password();
  v[kHostname] = url.hostname();
  v[kPort] = url.port();
  v[kPathname] = url.pathname();
  const std::string_view search = url.search();
  // Patterns are written without the leading "?", so "?q=1" becomes "q=1". The empty case is kept
  // apart because substr(1) on an empty view throws.
  v[kSearch] = search.empty() ? search : search.substr(1);
  const std::string_view hash = url.hash();
  v[kHash] = hash.empty() ? hash : hash.substr(1);
  return v;
}

// The values an input stands for; nullopt when it cannot match anything.
std::expected<std::optional<Values>, std::string> input_values(const URLPatternInput& input) {
  // There are three outcomes: an error for misuse of the arguments, an empty optional for input
  // that is no valid URL, and otherwise the eight values. Callers must check both layers before
  // reading.
  if (!input.url) {
    if (input.base_url) return std::unexpected("a base URL may only come with a URL text");
    auto applied = pattern::process_init(input.init, pattern::InitType::url);
    // A dictionary that cannot be processed counts as "no match", not as an error, just like a URL
    // text that does not parse.
    if (!applied) return std::optional<Values>();
    Values v;
    auto m = members(*applied);
    // On the input side an unset member means the empty string, whereas create() turns an unset
    // pattern member into "*".
    for (std::size_t i = 0; i < kComponentCount; ++i) v[i] = m[i]->value_or("");
    return std::optional<Values>(std::move(v));
  }
  std::optional<Url> base;
  if (input.base_url) {
    auto parsed = parse(*input.base_url);
    if (!parsed) return std::optional<Values>();
    base = std::move(*parsed);
  }
  auto url = parse(*input.url, base ? &*base : nullptr);
  if (!url) return std::optional<Values>();
  return std::optional<Values>(url_values(*url));
}

}  // namespace

std::expected<URLPatternInit, std::string> URLPattern::parse_constructor_string(
    std::string_view pattern, std::optional<std::string_view> base_url) {
  auto init = pattern::parse_constructor_string(pattern);
  if (!init) return init;
  if (base_url) {
    init->base_url = std::string(*base_url);
  } else if (!init->protocol) {
    return std::unexpected("a relative pattern needs a base URL");
  }
  return init;
}

std::expected<URLPattern, std::string> URLPattern::create(std::string_view pattern,
                                                          std::optional<std::string_view> base_url,
                                                          URLPatternOptions options) {
  // Checked before the text is copied into the init, and reported with its own message rather than
  // the general one from the dictionary overload.
  if (base_url && base_url->size() > pattern::kMaxPatternLength) {
    return std::unexpected("base URL too long");
  }
  auto init = parse_constructor_string(pattern, base_url);
  if (!init) return std::unexpected(std::move(init.error()));
  return create(*init, options);
}

std::expected<URLPattern, std::string> URLPattern::create(const URLPatternInit& init,
                                                          URLPatternOptions options) {
  using namespace pattern;
  if (too_long(init)) return std::unexpected("pattern too long");
  auto processed = process_init(init, InitType::pattern);
  if (!processed) return std::unexpected(std::move(processed.error()));
  // From here on every component holds a value, which is what makes the unchecked dereferences
  // below valid.
  for (auto* m : members(*processed)) {
    if (!*m) *m = "*";
  }
  // A port that equals the scheme's default is dropped, as the URL parser does for real URLs:
  // "https" with "443" gets the port pattern "", which matches the empty port of a parsed https
  // URL. This compares plain text, so a protocol pattern such as "http{s}?" is left alone.
  if (is_special_scheme(*processed->protocol)) {
    const auto port = default_port(*processed->protocol);
    if (port && std::to_string(*port) == *processed->port) processed->port = "";
  }
  auto impl = std::make_shared<Impl>();
  auto& c = impl->components;
  // Returns the error text, with an empty string meaning success, and writes to out only on
  // success. That lets the calls below chain with || and stop at the first failure, whose text
  // stays in error.
  const auto compile = [](Component& out, const std::string& input, const EncodingCallback& encode,
                          const PatternOptions& o) -> std::string {
    auto compiled = compile_component(input, encode, o);
    if (!compiled) return std::move(compiled.error());
    out = std::move(*compiled);
    return {};
  };
  std::string error;
  if (!(error =
            compile(c[kProtocol], *processed->protocol, canonicalize_protocol, default_options()))
           .empty() ||
      !(error =
            compile(c[kUsername], *processed->username, canonicalize_username, default_options()))
           .empty() ||
      !(error =
            compile(c[kPassword], *processed->password, canonicalize_password, default_options()))
           .empty() ||
      !(error = compile(c[kHostname], *processed->hostname,
                        hostname_is_ipv6(*processed->hostname)
                            ? EncodingCallback(canonicalize_ipv6_hostname)
                            : EncodingCallback(canonicalize_hostname),
                        hostname_options()))
           .empty() ||
      !(error = compile(
            c[kPort], *processed->port, [](std::string_view v) { return canonicalize_port(v); },
            default_options()))
           .empty()) {
    return std::unexpected(std::move(error));
  }
  // options.ignore_case reaches only the pathname, search and hash; the components compiled above
  // do not take it.
  PatternOptions compile_options = default_options();
  compile_options.ignore_case = options.ignore_case;
  // Needs the compiled protocol, so the pathname must come after it. A protocol of "*" also
  // matches the special schemes and therefore gets the hierarchical path rules; one that matches
  // none of them, such as "data", gets the opaque ones.
  if (protocol_component_matches_special_scheme(c[kProtocol])) {
    PatternOptions path_options = pathname_options();
    path_options.ignore_case = options.ignore_case;
    error = compile(c[kPathname], *processed->pathname, canonicalize_pathname, path_options);
  } else {
    error =
        compile(c[kPathname], *processed->pathname, canonicalize_opaque_pathname, compile_options);
  }
  if (error.empty()) {
    error = compile(c[kSearch], *processed->search, canonicalize_search, compile_options);
  }
  if (error.empty()) {
    error = compile(c[kHash], *processed->hash, canonicalize_hash, compile_options);
  }
  if (!error.empty()) return std::unexpected(std::move(error));
  return URLPattern(std::move(impl));
}

// Works on views into the parsed Url and so avoids building a Values array. An unparsable url or
// base_url gives false, not an error.
bool URLPattern::test(std::string_view url, std::optional<std::string_view> base_url) const {
  std::optional<Url> base;
  if (base_url) {
    auto parsed = parse(*base_url);
    if (!parsed) return false;
    base = std::move(*parsed);
  }
  auto parsed = parse(url, base ? &*base : nullptr);
  if (!parsed) return false;
  const Url& u = *parsed;
  const auto& c = impl_->components;
  // Cheapest and most selective components first. A "*" component is skipped: it rejects only
  // line terminators, which the URL parser never leaves in a component (it drops tabs and
  // newlines and percent-encodes U+2028 and U+2029).
  if (!c[kProtocol].test(u.scheme())) return false;
  if (c[kHostname].shape != Component::Shape::any && !c[kHostname].test(u.hostname())) {
    return false;
  }
  if (c[kPort].shape != Component::Shape::any && !c[kPort].test(u.port())) return false;
  if (c[kUsername].shape != Component::Shape::any && !c[kUsername].test(u.username())) {
    return false;
  }
  if (c[kPassword].shape != Component::Shape::any && !c[kPassword].test(u.password())) {
    return false;
  }
  if (c[kPathname].shape != Component::Shape::any && !c[kPathname].test(u.pathname())) {
    return false;
  }
  if (c[kSearch].shape != Component::Shape::any) {
    const std::string_view s = u.search();
    if (!c[kSearch].test(s.empty() ? s : s.substr(1))) {
      return false;
    }
  }
  if (c[kHash].shape != Component::Shape::any) {
    const std::string_view h = u.hash();
    if (!c[kHash].test(h.empty() ? h : h.substr(1))) {
      return false;
    }
  }
  return true;
}

// Takes dictionaries as well as texts, and unlike the overload above it can report an error,
// namely when a base URL comes without a URL text.
std::expected<bool, std::string> URLPattern::test(const URLPatternInput& input) const {
  auto values = input_values(input);
  if (!values) return std::unexpected(std::move(values.error()));
  // The outer layer holds the error and the inner one says whether there are values to compare.
  if (!*values) return false;
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    if (!impl_->components[i].test((**values)[i])) return false;
  }
  return true;
}

std::expected<std::optional<URLPatternResult>, std::string> URLPattern::exec(
    const URLPatternInput& input) const {
  auto values = input_values(input);
  if (!values) return std::unexpected(std::move(values.error()));
  if (!*values) return std::optional<URLPatternResult>();
  URLPatternResult result;
  // Only text inputs are recorded here; for a dictionary, result.inputs stays empty.
  if (input.url) {
    result.inputs.push_back(*input.url);
    if (input.base_url) result.inputs.push_back(*input.base_url);
  }
  // Must list the fields in ComponentIndex order, since the loop pairs out[i] with components[i].
  std::array<URLPatternComponentResult*, kComponentCount> out = {
      &result.protocol, &result.username, &result.password, &result.hostname,
      &result.port,     &result.pathname, &result.search,   &result.hash};
  std::vector<std::optional<std::string>> groups;
  for (std::size_t i = 0; i < kComponentCount; ++i) {
    const Component& c = impl_->components[i];
    const std::string& value = (**values)[i];
    // Runs the regular expression even for components that have a shortcut shape, because
    // Component::test() yields no groups. The first mismatch discards what has been gathered so
    // far.
    if (!c.regexp.match(value, &groups)) return std::optional<URLPatternResult>();
    out[i]->input = value;
    // Names and captured groups are paired by position, and the double bound keeps the index
    // inside both vectors. A group that took no part in the match stays nullopt.
    for (std::size_t g = 0; g < c.group_names.size() && g < groups.size(); ++g) {
      out[i]->groups[c.group_names[g]] = std::move(groups[g]);
    }
  }
  return std::optional<URLPatternResult>(std::move(result));
}

// The getters return the normalised pattern text generated from the parsed parts, not the caller's
// input. An https pattern given port "443" thus reports "". The references point into Impl.
const std::string& URLPattern::protocol() const { return impl_->components[kProtocol].pattern; }
const std::string& URLPattern::username() const { return impl_->components[kUsername].pattern; }
const std::string& URLPattern::password() const { return impl_->components[kPassword].pattern; }
const std::string& URLPattern::hostname() const { return impl_->components[kHostname].pattern; }
const std::string& URLPattern::port() const { return impl_->components[kPort].pattern; }
const std::string& URLPattern::pathname() const { return impl_->components[kPathname].pattern; }
const std::string& URLPattern::search() const { return impl_->components[kSearch].pattern; }
const std::string& URLPattern::hash() const { return impl_->components[kHash].pattern; }

// Counts only components with a custom regular expression part; a plain "*" does not make this
// true.
bool URLPattern::has_regexp_groups() const {
  for (const Component& c : impl_->components) {
    if (c.has_regexp_groups) return true;
  }
  return false;
}

}  // namespace webshell::url
