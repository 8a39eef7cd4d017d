// Spelling rules of permission identifiers, modules and commands.
#include "acl/names.h"

#include <algorithm>

namespace webshell::acl::names {

namespace {

bool lower_or_digit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

template <class Pred>
bool all_of(std::string_view text, Pred pred) {
  return !text.empty() && std::all_of(text.begin(), text.end(), pred);
}

}  // namespace

bool valid_identifier(std::string_view text) {
  return all_of(text, [](char c) { return lower_or_digit(c) || c == '-'; });
}

bool valid_qualified_identifier(std::string_view text) {
  if (text.empty() || text.front() == ':' || text.back() == ':') return false;
  if (text.find("::") != std::string_view::npos) return false;
  return all_of(text, [](char c) { return lower_or_digit(c) || c == '-' || c == ':'; });
}

bool valid_module(std::string_view text) {
  return all_of(text, [](char c) { return lower_or_digit(c) || c == '-' || c == '_'; });
}

bool valid_command(std::string_view text) {
  return all_of(text, [](char c) { return lower_or_digit(c) || c == '_'; });
}

}  // namespace webshell::acl::names
