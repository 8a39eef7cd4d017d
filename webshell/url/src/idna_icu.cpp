// The UTS #46 step of domain to ASCII on ICU, with the URL Standard's options: nontransitional
// processing, CheckBidi and CheckJoiners on, UseSTD3ASCIIRules, CheckHyphens and
// VerifyDnsLength only when beStrict.
#include <unicode/uidna.h>

#include <cstdint>
#include <memory>

#include "uts46.h"

namespace webshell::url::detail {
namespace {

// Opens one lenient and one strict ICU instance on first use and shares them between all later
// calls. Both conversions take the same path: fetch an instance, guess an output size, call ICU,
// retry once with the exact size on overflow, then fail on any error bit that ignored_errors does
// not excuse. ICU reports a bad domain in info.errors and a failed call in the status, so a result
// counts only once both have been checked.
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
  // Function-local statics are initialised once, even when threads race here. The first call opens
  // both instances, whichever it asked for; a failed open stays null for the life of the process,
  // so callers test the pointer.
  static const std::unique_ptr<UIDNA, IdnaCloser> lenient = make(false);
  static const std::unique_ptr<UIDNA, IdnaCloser> strict = make(true);
  return be_strict ? strict.get() : lenient.get();
}

// Errors that the URL Standard's options turn off unless beStrict: CheckHyphens and
// VerifyDnsLength follow beStrict.
std::uint32_t ignored_errors(bool be_strict) {
  if (be_strict) return 0;
  // No open option in uts46 controls these checks: ICU reports them regardless, so the lenient
  // mode has to mask them out afterwards.
  return UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4 |
         UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
}

}  // namespace

std::expected<std::string, ParseError> uts46_to_ascii(std::string_view domain, bool be_strict) {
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
      // On overflow ICU returns the full length needed. The extra byte leaves room for the
      // terminator, and a second overflow falls through to the failure test below.
      out.assign(static_cast<std::size_t>(len) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::unexpected(ParseError{"invalid domain"});
    if ((info.errors & ~ignored_errors(be_strict)) != 0) {
      return std::unexpected(ParseError{"invalid domain"});
    }
    // The buffer was a guess with room to spare, so the unused zero bytes are cut off here.
    out.resize(static_cast<std::size_t>(len));
    return out;
  }
  return std::unexpected(ParseError{"invalid domain"});
}

std::optional<std::string> uts46_label_to_unicode(std::string_view label) {
  const UIDNA* idna = uts46(false);
  if (idna == nullptr || label.size() > (std::size_t{1} << 30)) return std::nullopt;
  std::string out(label.size() * 4 + 16, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    const int32_t len =
        uidna_labelToUnicodeUTF8(idna, label.data(), static_cast<int32_t>(label.size()),
                                 out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR && attempt == 0) {
      out.assign(static_cast<std::size_t>(len) + 1, '\0');
      continue;
    }
    // Always judged by the lenient rules. An empty optional makes domain_to_unicode keep the
    // label, merely lower-cased.
    if (U_FAILURE(status) || (info.errors & ~ignored_errors(false)) != 0) return std::nullopt;
    out.resize(static_cast<std::size_t>(len));
    return out;
  }
  return std::nullopt;
}

}  // namespace webshell::url::detail
