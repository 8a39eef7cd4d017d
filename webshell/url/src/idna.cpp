// Domain to ASCII: UTS #46 through ICU with the URL Standard's options, and the forbidden
// domain code point check. ASCII domains (unless strict) are only lower-cased and never reach
// ICU; "xn--" labels in them are kept as they are.
#include <unicode/uidna.h>

#include <memory>

#include "url_detail.h"
#include "webshell/url/url.h"

namespace webshell::url {
namespace {

struct IdnaCloser {
  void operator()(UIDNA* idna) const { uidna_close(idna); }
};

// ICU's UTS #46 objects are immutable after creation and may be shared between threads.
const UIDNA* uts46(bool be_strict) {
  static const auto make = [](bool strict) {
    std::uint32_t options = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ |
                            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE;
    if (strict) options |= UIDNA_USE_STD3_RULES;
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(options, &status);
    if (U_FAILURE(status)) return std::unique_ptr<UIDNA, IdnaCloser>{};
    return std::unique_ptr<UIDNA, IdnaCloser>{idna};
  };
  static const std::unique_ptr<UIDNA, IdnaCloser> lenient = make(false);
  static const std::unique_ptr<UIDNA, IdnaCloser> strict = make(true);
  return be_strict ? strict.get() : lenient.get();
}

// Errors that the URL Standard's options turn off unless beStrict: CheckHyphens and
// VerifyDnsLength follow beStrict.
std::uint32_t ignored_errors(bool be_strict) {
  if (be_strict) return 0;
  return UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
         UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
}

bool is_ascii(std::string_view domain) {
  for (const char c : domain) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::expected<std::string, ParseError> run_uts46(std::string_view domain, bool be_strict) {
  const UIDNA* idna = uts46(be_strict);
  if (idna == nullptr) return std::unexpected(ParseError{"IDNA is not available"});
  std::string out(domain.size() * 2 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t len =
        uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                               static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(len) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::unexpected(ParseError{"invalid domain"});
    if ((info.errors & ~ignored_errors(be_strict)) != 0) {
      return std::unexpected(ParseError{"invalid domain"});
    }
    out.resize(static_cast<std::size_t>(len));
    return out;
  }
  return std::unexpected(ParseError{"invalid domain"});
}

}  // namespace

std::expected<std::string, ParseError> domain_to_ascii(std::string_view domain, bool be_strict) {
  if (domain.size() > (std::size_t{1} << 30)) return std::unexpected(ParseError{"invalid domain"});
  std::string result;
  if (!be_strict && is_ascii(domain)) {
    // An ASCII domain is only lower-cased; its "xn--" labels are kept as they are.
    if (!detail::ascii_domain_to_ascii(domain, result)) {
      return std::unexpected(ParseError{"invalid domain"});
    }
    return result;
  }
  auto mapped = run_uts46(domain, be_strict);
  if (!mapped) return mapped;
  result = std::move(*mapped);
  if (result.empty()) return std::unexpected(ParseError{"invalid domain"});
  for (const char c : result) {
    if (detail::is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected(ParseError{"invalid domain"});
    }
  }
  return result;
}

namespace detail {

bool ascii_domain_to_ascii(std::string_view input, std::string& out) {
  if (input.empty()) return false;
  out.resize(input.size());
  std::uint16_t seen = 0;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto c = static_cast<unsigned char>(input[i]);
    const std::uint16_t cls = kByteClasses[c];
    seen |= cls;
    out[i] = static_cast<char>(c | ((cls & kUpperAlpha) << 3));
  }
  return (seen & kForbiddenDomain) == 0;
}

}  // namespace detail

}  // namespace webshell::url
