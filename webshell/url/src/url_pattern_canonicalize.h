// Canonicalisation of URL pattern components: each runs the URL parser (with a state override
// on a dummy URL) the way a URL's own component would be canonicalised. Pure functions; safe
// from any thread. Errors are TypeError-like texts.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace webshell::url::pattern {

std::expected<std::string, std::string> canonicalize_protocol(std::string_view value);
std::expected<std::string, std::string> canonicalize_username(std::string_view value);
std::expected<std::string, std::string> canonicalize_password(std::string_view value);
std::expected<std::string, std::string> canonicalize_hostname(std::string_view value);
std::expected<std::string, std::string> canonicalize_ipv6_hostname(std::string_view value);
std::expected<std::string, std::string> canonicalize_port(
    std::string_view value, std::optional<std::string_view> protocol = std::nullopt);
std::expected<std::string, std::string> canonicalize_pathname(std::string_view value);
std::expected<std::string, std::string> canonicalize_opaque_pathname(std::string_view value);
std::expected<std::string, std::string> canonicalize_search(std::string_view value);
std::expected<std::string, std::string> canonicalize_hash(std::string_view value);

}  // namespace webshell::url::pattern
