// Translation of ECMAScript "v"-flag regular expressions to PCRE2, and the compiled form.
// Character classes are evaluated here into explicit code-point sets (ICU's USet), so that
// nesting, set operations, properties and case folding follow ECMAScript, and PCRE2 only sees
// plain ranges.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "url_pattern_regexp.h"

#include <pcre2.h>
#include <unicode/uchar.h>
#include <unicode/uset.h>

#include <algorithm>
#include <cstdio>

#include "webshell/text.h"

namespace webshell::url::pattern {

namespace {

// Translates ECMAScript regular expressions to PCRE2, compiles them and matches component text.
// Translator reads the decoded source by recursive descent and appends PCRE2 text to out_ as it
// goes; classes and property escapes are first built as ICU sets and then written out as ranges.
// Regexp::compile() hands that text to PCRE2 and keeps the code with the numbers of the unnamed
// groups, which Regexp::match() uses to pick its results. The fold table and the match context are
// built once and shared by all threads, while match data is kept per thread.
constexpr int kMaxNesting = 200;
// Classes expand to explicit ranges; past this size the translation is refused rather than
// handing PCRE2 a pattern it would take long to compile (and PCRE2's own compiled-size limit,
// 64 KiB code units with Debian's build, refuses far smaller ones anyway).
constexpr std::size_t kMaxTranslatedLength = std::size_t{256} * 1024;
// These three bound the work of one pcre2_match() call. Going past one gives a negative return
// code, which Regexp::match() reports as no match. The heap figure is in KiB, so it stands for 16
// MiB.
constexpr std::uint32_t kMatchLimit = 200000;
constexpr std::uint32_t kDepthLimit = 5000;
constexpr std::uint32_t kHeapLimitKiB = 16 * 1024;

// Makes Set the sole owner of its USet. In Translator a null Set is the failure value: the
// function that returns it has already recorded an error.
struct SetCloser {
  void operator()(USet* s) const { uset_close(s); }
};
using Set = std::unique_ptr<USet, SetCloser>;

Set empty_set() { return Set(uset_openEmpty()); }
Set range_set(UChar32 lo, UChar32 hi) { return Set(uset_open(lo, hi)); }
Set clone_set(const USet* s) { return Set(uset_clone(s)); }

// Code points whose simple case folding differs from themselves, with their foldings.
struct FoldTable {
  // Holds the first member of each pair as a set, so that a class can drop all of them in one
  // call.
  Set changed;
  std::vector<std::pair<UChar32, UChar32>> pairs;
  FoldTable() : changed(empty_set()) {
    for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
      // Jumps over the surrogates D800 to DFFF, which are not characters.
      if (c == 0xD800) c = 0xE000;
      const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
      if (f != c) {
        uset_add(changed.get(), c);
        pairs.emplace_back(c, f);
      }
    }
    // The table is shared between threads; a frozen set can no longer change and may be read by
    // several at once.
    uset_freeze(changed.get());
  }
};

// Building the table visits over a million code points, so it is done on first use and kept. A
// function-local static is initialised once even if several threads arrive together.
const FoldTable& fold_table() {
  static const FoldTable table;
  return table;
}

// {scf(c) : c in s}. Additions are gathered in a set of their own and merged once: adding
// code points one by one to a large set moves its whole range list each time.
void fold_in_place(USet* s) {
  const FoldTable& t = fold_table();
  Set add = empty_set();
  // Collects the foldings before anything is removed, because the test needs the original
  // contents. {A, b} gathers "a", loses "A" as a changed code point, and ends as {a, b}.
  for (const auto& [c, f] : t.pairs) {
    if (uset_contains(s, c)) uset_add(add.get(), f);
  }
  uset_removeAll(s, t.changed.get());
  uset_addAll(s, add.get());
}

// {c : scf(c) in s}, for a set of folded code points.
void unfold_in_place(USet* s) {
  const FoldTable& t = fold_table();
  Set add = empty_set();
  // Several code points can share one folding: {k} grows to k, K and the Kelvin sign U+212A.
  for (const auto& [c, f] : t.pairs) {
    if (uset_contains(s, f)) uset_add(add.get(), c);  // increasing c: appends
  }
  uset_removeAll(s, t.changed.get());
  uset_addAll(s, add.get());
}

bool is_syntax_char(char32_t c) {
  return std::u32string_view(U"^$\\.*+?()[]{}|").find(c) != std::u32string_view::npos;
}
bool is_hex(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The value of a hex digit that is_hex accepted.
int hex_value(char32_t c) { return text::hex_digit(static_cast<char>(c)); }
bool is_digit(char32_t c) { return c >= '0' && c <= '9'; }

// The longest result, "\x{10FFFF}", has ten characters and a terminator, so the buffer is large
// enough for any code point.
void append_hex_code_point(std::string& out, UChar32 c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "\\x{%X}", static_cast<unsigned>(c));
  out += buf;
}

// Letters and digits must stay bare, since a backslash would give many of them a special meaning
// in PCRE2. Before ASCII punctuation a backslash always means the character itself. Space,
// controls and non-ASCII characters are written as hex escapes.
void append_literal(std::string& out, UChar32 c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    out.push_back(static_cast<char>(c));
  } else if (c > 0x20 && c < 0x7F) {
    out.push_back('\\');
    out.push_back(static_cast<char>(c));
  } else {
    append_hex_code_point(out, c);
  }
}

// The binary properties that ECMAScript accepts in \p{...}, by their long and short names.
constexpr std::string_view kBinaryProperties[] = {"ASCII_Hex_Digit",
                                                  "AHex",
                                                  "Alphabetic",
                                                  "Alpha",
                                                  "Bidi_Control",
                                                  "Bidi_C",
                                                  "Bidi_Mirrored",
                                                  "Bidi_M",
                                                  "Case_Ignorable",
                                                  "CI",
                                                  "Cased",
                                                  "Changes_When_Casefolded",
                                                  "CWCF",
                                                  "Changes_When_Casemapped",
                                                  "CWCM",
                                                  "Changes_When_Lowercased",
                                                  "CWL",
                                                  "Changes_When_NFKC_Casefolded",
                                                  "CWKCF",
                                                  "Changes_When_Titlecased",
                                                  "CWT",
                                                  "Changes_When_Uppercased",
                                                  "CWU",
                                                  "Dash",
                                                  "Default_Ignorable_Code_Point",
                                                  "DI",
                                                  "Deprecated",
                                                  "Dep",
                                                  "Diacritic",
                                                  "Dia",
                                                  "Emoji",
                                                  "Emoji_Component",
                                                  "EComp",
                                                  "Emoji_Modifier",
                                                  "EMod",
                                                  "Emoji_Modifier_Base",
                                                  "EBase",
                                                  "Emoji_Presentation",
                                                  "EPres",
                                                  "Extended_Pictographic",
                                                  "ExtPict",
                                                  "Extender",
                                                  "Ext",
                                                  "Grapheme_Base",
                                                  "Gr_Base",
                                                  "Grapheme_Extend",
                                                  "Gr_Ext",
                                                  "Hex_Digit",
                                                  "Hex",
                                                  "IDS_Binary_Operator",
                                                  "IDSB",
                                                  "IDS_Trinary_Operator",
                                                  "IDST",
                                                  "ID_Continue",
                                                  "IDC",
                                                  "ID_Start",
                                                  "IDS",
                                                  "Ideographic",
                                                  "Ideo",
                                                  "Join_Control",
                                                  "Join_C",
                                                  "Logical_Order_Exception",
                                                  "LOE",
                                                  "Lowercase",
                                                  "Lower",
                                                  "Math",
                                                  "Noncharacter_Code_Point",
                                                  "NChar",
                                                  "Pattern_Syntax",
                                                  "Pat_Syn",
                                                  "Pattern_White_Space",
                                                  "Pat_WS",
                                                  "Quotation_Mark",
                                                  "QMark",
                                                  "Radical",
                                                  "Regional_Indicator",
                                                  "RI",
                                                  "Sentence_Terminal",
                                                  "STerm",
                                                  "Soft_Dotted",
                                                  "SD",
                                                  "Terminal_Punctuation",
                                                  "Term",
                                                  "Unified_Ideograph",
                                                  "UIdeo",
                                                  "Uppercase",
                                                  "Upper",
                                                  "Variation_Selector",
                                                  "VS",
                                                  "White_Space",
                                                  "space",
                                                  "XID_Continue",
                                                  "XIDC",
                                                  "XID_Start",
                                                  "XIDS"};

// These match sequences of code points, which a set of single code points cannot express. They are
// listed so that property() can report them as unsupported and not as an invalid name.
constexpr std::string_view kPropertiesOfStrings[] = {"Basic_Emoji",
                                                     "Emoji_Keycap_Sequence",
                                                     "RGI_Emoji_Modifier_Sequence",
                                                     "RGI_Emoji_Flag_Sequence",
                                                     "RGI_Emoji_Tag_Sequence",
                                                     "RGI_Emoji_ZWJ_Sequence",
                                                     "RGI_Emoji"};

// ICU looks names up loosely, ignoring case and underscores, whereas ECMAScript wants the exact
// spelling. Comparing with the names ICU itself returns rejects a loose hit such as "alphabetic".
bool exact_property_name(UProperty p, const std::string& name) {
  // Choices 0 and 1 are the short and long names; further aliases, such as "space" for
  // White_Space, come after them. A null name is skipped and does not end the search, since a
  // property may lack a short name.
  for (int choice = 0; choice < 4; ++choice) {
    const char* n = u_getPropertyName(p, static_cast<UPropertyNameChoice>(choice));
    if (n && name == n) return true;
  }
  return false;
}

// The same exact check for property values: "lu" would be found by the loose lookup, but only "Lu"
// is accepted.
bool exact_value_name(UProperty p, int32_t value, const std::string& name) {
  for (int choice = 0; choice < 4; ++choice) {
    const char* n = u_getPropertyValueName(p, value, static_cast<UPropertyNameChoice>(choice));
    if (n && name == n) return true;
  }
  return false;
}

// Good for one run(), which moves out_ to the caller. src_ is a view, so the decoded source must
// outlive the object. The parsing functions return false or a null Set on failure and leave the
// message in error_. icase_, multiline_ and dot_all_ describe the flags in force at pos_.
class Translator {
 public:
  Translator(std::u32string_view src, bool ignore_case) : src_(src), icase_(ignore_case) {}

  std::expected<std::string, std::string> run() {
    // Groups are counted before translation, because references and named groups are checked
    // against groups_ and names_ while the text is read.
    const bool ok = count_groups() && disjunction(0);
    // Size is tested before the error: at_end() turns true once the output is too long, so parsing
    // stops early and may leave a misleading message such as a missing ")".
    if (out_.size() > kMaxTranslatedLength) return std::unexpected(too_large());
    if (!ok) return std::unexpected(error_);
    // alternative() stops only at "|", ")" or the end, and disjunction() consumes each "|", so
    // what is left here is a ")" without an opening bracket.
    if (pos_ < src_.size()) {
      fail(src_[pos_] == U')' ? "unmatched ')'" : "unexpected character");
      return std::unexpected(error_);
    }
    return std::move(out_);
  }

 private:
  // Keeps the first message only, since that one is nearest to the cause. Returning false lets
  // callers write "return fail(...)".
  bool fail(std::string_view what) {
    if (error_.empty()) error_ = "invalid regular expression: " + std::string(what);
    return false;
  }
  bool unsupported(std::string_view what) {
    if (error_.empty()) {
      error_ = "regular expression feature not supported: " + std::string(what);
    }
    return false;
  }

  static std::string too_large() { return "regular expression too large"; }
  // Also true when the output has grown past its limit, which makes the parsing loops wind down
  // without a check of their own.
  bool at_end() const { return pos_ >= src_.size() || out_.size() > kMaxTranslatedLength; }
  // Gives 0 past the end, which looks the same as a U+0000 in the source. Loops that could run on
  // because of this test at_end() as well.
  char32_t peek(std::size_t ahead = 0) const {
    return pos_ + ahead < src_.size() ? src_[pos_ + ahead] : 0;
  }
  bool lookahead(std::u32string_view s) const { return src_.substr(pos_).starts_with(s); }

  static bool is_name_char(char32_t c, bool first) {
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'$' || c == U'_' ||
           (!first && is_digit(c));
  }

  // Counts the capturing groups and collects the group names, in the order of their "(".
  bool count_groups() {
    // Classes nest in this syntax, so a depth is kept and not a flag: a "(" anywhere inside
    // "[[(]a]" is a literal and must not be counted.
    int class_depth = 0;
    for (std::size_t i = 0; i < src_.size(); ++i) {
      const char32_t c = src_[i];
      if (c == U'\\') {
        // Skips the escaped character, so that "\(" and "\[" neither open a group nor a class.
        ++i;
      } else if (c == U'[') {
        ++class_depth;
      } else if (c == U']' && class_depth > 0) {
        --class_depth;
      } else if (c == U'(' && class_depth == 0) {
        const std::u32string_view rest = src_.substr(i + 1);
        if (!rest.starts_with(U"?")) {
          ++groups_;
          // An empty entry keeps the positions aligned: names_[i] always belongs to group i + 1.
          names_.emplace_back();
        } else if (rest.starts_with(U"?<") && !rest.starts_with(U"?<=") &&
                   !rest.starts_with(U"?<!")) {
          std::string name;
          std::size_t j = 2;
          while (j < rest.size() && is_name_char(rest[j], name.empty())) {
            name.push_back(static_cast<char>(rest[j++]));
          }
          // group() later searches for the ">" without a bounds check, so a name that is not
          // closed has to be refused here.
          if (name.empty() || j >= rest.size() || rest[j] != U'>') {
            return fail("invalid capture group name");
          }
          for (const std::string& n : names_) {
            if (n == name) return fail("duplicate capture group name");
          }
          ++groups_;
          names_.push_back(std::move(name));
        }
      }
    }
    return true;
  }

  // Leaves pos_ on the closing ")" or at the end of the source; the caller checks which it is and
  // consumes it. Groups and classes share one depth count, so a class inside 200 nested groups is
  // refused as well.
  bool disjunction(int depth) {
    if (depth > kMaxNesting) return unsupported("groups nested too deeply");
    if (!alternative(depth)) return false;
    while (!at_end() && peek() == U'|') {
      ++pos_;
      out_ += '|';
      if (!alternative(depth)) return false;
    }
    return true;
  }

  bool alternative(int depth) {
    while (!at_end() && peek() != U'|' && peek() != U')') {
      if (!term(depth)) return false;
    }
    return true;
  }

  void emit_line_terminator_class() { out_ += "[\\n\\r\\x{2028}\\x{2029}]"; }

  bool term(int depth) {
    const char32_t c = peek();
    // Assertions (not quantifiable).
    if (c == U'^') {
      ++pos_;
      // PCRE2's own multiline mode depends on its newline setting, so the ECMAScript line
      // terminators are spelled out in a lookbehind. The plain "^" branch covers the start of the
      // subject.
      if (multiline_) {
        out_ += "(?:^|(?<=";
        emit_line_terminator_class();
        out_ += "))";
      } else {
        out_ += '^';
      }
      return no_quantifier();
    }
    if (c == U'$') {
      ++pos_;
      // Mirrors the "^" case with a lookahead. The plain "$" means the very end of the subject
      // only because the pattern is compiled with PCRE2_DOLLAR_ENDONLY.
      if (multiline_) {
        out_ += "(?:$|(?=";
        emit_line_terminator_class();
        out_ += "))";
      } else {
        out_ += '$';
      }
      return no_quantifier();
    }
    if (c == U'\\' && (peek(1) == U'b' || peek(1) == U'B')) {
      const bool negate = peek(1) == U'B';
      pos_ += 2;
      // PCRE2's "\b" without PCRE2_UCP goes by ASCII word characters, which is right only without
      // ignoreCase. Otherwise the boundary is written out: for "\b" one side is a word character
      // and the other is not, for "\B" both sides are alike.
      if (icase_) {
        // With ignoreCase, U+017F and U+212A count as word characters.
        const char* w = "[A-Za-z0-9_\\x{17F}\\x{212A}]";
        out_ += "(?:(?<=";
        if (negate) {
          out_ += std::string(w) + ")(?=" + w + ")|(?<!" + w + ")(?!" + w + "))";
        } else {
          out_ += std::string(w) + ")(?!" + w + ")|(?<!" + w + ")(?=" + w + "))";
        }
      } else {
        out_ += negate ? "\\B" : "\\b";
      }
      return no_quantifier();
    }
    // Must be tested before atom(): group() would take "(?=" for flag modifiers and "(?<=" for a
    // group name.
    if (lookahead(U"(?=") || lookahead(U"(?!") || lookahead(U"(?<=") || lookahead(U"(?<!")) {
      const bool behind = peek(2) == U'<';
      const std::size_t len = behind ? 4 : 3;
      // These openings mean the same in PCRE2 and are plain ASCII, so the source text is copied as
      // it stands.
      out_ += encode(src_.substr(pos_, len));
      pos_ += len;
      // A counter, because lookbehinds nest. While it is above zero, capturing groups and
      // back-references are refused, also inside a lookahead within the lookbehind.
      if (behind) ++lookbehind_depth_;
      const bool ok = disjunction(depth + 1);
      if (behind) --lookbehind_depth_;
      if (!ok) return false;
      if (peek() != U')') return fail("missing ')'");
      ++pos_;
      out_ += ')';
      return no_quantifier();
    }
    // Atoms.
    if (!atom(depth)) return false;
    return quantifier();
  }

  static std::string encode(std::u32string_view ascii) {
    std::string s;
    for (char32_t c : ascii) s.push_back(static_cast<char>(c));
    return s;
  }

  // Called after assertions and after complete quantifiers. It turns "^*" and "a**" into errors,
  // and also "a++", which PCRE2 would otherwise read as a possessive quantifier.
  bool no_quantifier() {
    const char32_t c = peek();
    if (c == U'*' || c == U'+' || c == U'?' || c == U'{') return fail("nothing to repeat");
    return true;
  }

  bool parse_decimal(std::uint64_t& value) {
    if (!is_digit(peek())) return false;
    value = 0;
    while (is_digit(peek())) {
      // Stops growing once the value reaches 2^53, so the 64-bit number cannot overflow however
      // many digits follow. All digits are still consumed, and such a value is far above any limit
      // the callers test.
      if (value < (1ULL << 53)) value = value * 10 + (peek() - U'0');
      ++pos_;
    }
    return true;
  }

  bool quantifier() {
    const char32_t c = peek();
    std::string q;
    if (c == U'*' || c == U'+' || c == U'?') {
      ++pos_;
      q.push_back(static_cast<char>(c));
    } else if (c == U'{') {
      ++pos_;
      std::uint64_t lo = 0;
      std::uint64_t hi = 0;
      if (!parse_decimal(lo)) return fail("incomplete quantifier");
      bool bounded = true;
      bool has_comma = false;
      if (peek() == U',') {
        ++pos_;
        has_comma = true;
        // Without digits after the comma there is no upper bound: "{2,}" leaves bounded false and
        // hi unused.
        bounded = parse_decimal(hi);
      }
      if (peek() != U'}') return fail("incomplete quantifier");
      ++pos_;
      // The order is checked before the size, so "{70000,5}" is reported as invalid and not as
      // unsupported.
      if (has_comma && bounded && hi < lo) return fail("numbers out of order in quantifier");
      // 65535 is the largest repeat count PCRE2 accepts.
      if (lo > 65535 || (has_comma && bounded && hi > 65535)) {
        return unsupported("repetition count above 65535");
      }
      // Written from the parsed numbers, so "{007}" comes out as "{7}".
      q = "{" + std::to_string(lo);
      if (has_comma) {
        q += ",";
        if (bounded) q += std::to_string(hi);
      }
      q += "}";
    } else {
      return true;
    }
    if (peek() == U'?') {
      ++pos_;
      q += '?';
    }
    out_ += q;
    return no_quantifier();
  }

  bool atom(int depth) {
    const char32_t c = peek();
    switch (c) {
      case U'*':
      case U'+':
      case U'?':
        return fail("nothing to repeat");
      case U'{':
      case U'}':
        return fail("lone quantifier brackets");
      case U']':
        return fail("lone ']'");
      case U'.':
        ++pos_;
        // The s flag is handled here and not by a PCRE2 option. Without it the dot leaves out the
        // four ECMAScript line terminators, whatever newline setting PCRE2 was built with.
        if (dot_all_) {
          out_ += "(?s:.)";
        } else {
          out_ += "[^\\n\\r\\x{2028}\\x{2029}]";
        }
        return true;
      case U'(':
        return group(depth);
      case U'[': {
        ++pos_;
        // The set has its case folding already applied, which is what emit_set() expects.
        Set s = class_contents(depth + 1);
        if (!s) return false;
        emit_set(s.get());
        return true;
      }
      case U'\\':
        return atom_escape();
      default:
        ++pos_;
        append_literal(out_, static_cast<UChar32>(c));
        return true;
    }
  }

  // A capturing group. ECMAScript rejects an iteration of a quantified group that matches the
  // empty string (so "(.*)?" leaves the group undefined rather than empty); PCRE2 accepts it.
  // When a quantifier with a minimum of zero follows, the group is wrapped with a callout that
  // fails such an iteration.
  bool capturing_group(int depth, std::size_t name_chars) {
    // ECMAScript reads a lookbehind right to left, so what its groups capture can differ from
    // PCRE2's left-to-right reading.
    if (lookbehind_depth_ > 0) return unsupported("capturing groups inside a lookbehind");
    // Follows PCRE2's own numbering: the capturing groups are emitted in source order, and every
    // bracket the translation adds is non-capturing. The number is taken before the contents are
    // read because an outer group counts before its inner ones.
    const std::size_t number = ++emitted_groups_;
    if (name_chars == 0) generated_groups_.push_back(static_cast<std::uint32_t>(number));
    pos_ += name_chars;
    const std::size_t start = out_.size();
    out_ += '(';
    if (!disjunction(depth + 1)) return false;
    if (peek() != U')') return fail("missing ')'");
    ++pos_;
    out_ += ')';
    const char32_t q = peek();
    if (q == U'?' || q == U'*' || (q == U'{' && peek(1) == U'0')) {
      // The wrapper goes in afterwards, since the quantifier is only known once the group has been
      // read. "(.*)?" becomes "(?:(.*)(?C{1}))?", where the callout's string is the group number
      // that reject_empty_iteration() reads back.
      out_.insert(start, "(?:");
      out_ += "(?C{" + std::to_string(number) + "}))";
    }
    return true;
  }

  bool group(int depth) {
    ++pos_;  // "("
    if (peek() != U'?') return capturing_group(depth, 0);
    ++pos_;  // "?"
    if (peek() == U':') {
      ++pos_;
      out_ += "(?:";
      if (!disjunction(depth + 1)) return false;
      if (peek() != U')') return fail("missing ')'");
      ++pos_;
      out_ += ')';
      return true;
    }
    if (peek() == U'<') {
      // A named group (count_groups() checked its name): captured, but not a group of the
      // component's result.
      std::size_t len = 1;
      while (peek(len) != U'>') ++len;
      // Skips "<", the name and ">": for "(?<y>a)" len ends at 2 and three characters are passed.
      // The nonzero count also keeps the group out of generated_groups_.
      return capturing_group(depth, len + 1);
    }
    // Modifiers: (?ims-ims:...)
    std::string add;
    std::string remove;
    bool minus = false;
    while (!at_end() && peek() != U':') {
      const char32_t f = peek();
      // One "-" divides the flags to set from those to clear. A second one falls through to the
      // flag test and is refused.
      if (f == U'-' && !minus) {
        minus = true;
        ++pos_;
        continue;
      }
      if (f != U'i' && f != U'm' && f != U's') return fail("invalid group");
      std::string& target = minus ? remove : add;
      // A flag may appear once in the whole list, so "(?ii:" and "(?i-i:" are both errors.
      if (add.find(static_cast<char>(f)) != std::string::npos ||
          remove.find(static_cast<char>(f)) != std::string::npos) {
        return fail("repeated flag in modifiers");
      }
      target.push_back(static_cast<char>(f));
      ++pos_;
    }
    // "(?-:" names no flag at all and is refused, while "(?i-:" is accepted.
    if (peek() != U':' || (minus && add.empty() && remove.empty())) return fail("invalid group");
    ++pos_;
    const bool saved_i = icase_;
    const bool saved_m = multiline_;
    const bool saved_s = dot_all_;
    for (char f : add) (f == 'i' ? icase_ : f == 'm' ? multiline_ : dot_all_) = true;
    for (char f : remove) (f == 'i' ? icase_ : f == 'm' ? multiline_ : dot_all_) = false;
    // Only the case flag is passed on, because literals and back-references rely on PCRE2's
    // caseless matching. The m and s flags take effect through the text that term() and atom()
    // write.
    out_ += icase_ ? "(?i:" : "(?-i:";
    const bool ok = disjunction(depth + 1);
    // Restored before the result is tested, so the flags end with the group and do not leak into
    // what follows it.
    icase_ = saved_i;
    multiline_ = saved_m;
    dot_all_ = saved_s;
    if (!ok) return false;
    if (peek() != U')') return fail("missing ')'");
    ++pos_;
    out_ += ')';
    return true;
  }

  bool atom_escape() {
    ++pos_;  // "\"
    if (at_end()) return fail("\\ at end of pattern");
    const char32_t c = peek();
    if (lookbehind_depth_ > 0 && ((c >= U'1' && c <= U'9') || c == U'k')) {
      return unsupported("back-references inside a lookbehind");
    }
    if (c >= U'1' && c <= U'9') {
      std::uint64_t n = 0;
      parse_decimal(n);
      // Compared with the total count and not with the groups seen so far, so the forward
      // reference in "\2(a)(b)" is valid.
      if (n > groups_) return fail("invalid escape (back-reference to a missing group)");
      // The braces keep later digits apart: "\1\x30" becomes "\g{1}0", where "\10" would name
      // group 10.
      out_ += "\\g{" + std::to_string(n) + "}";
      return true;
    }
    if (c == U'k') {
      ++pos_;
      std::string name;
      if (peek() == U'<') {
        ++pos_;
        while (is_name_char(peek(), name.empty()))
          name.push_back(static_cast<char>(peek())), ++pos_;
        // An unclosed name is emptied, which makes the search below find nothing and ends in the
        // error.
        if (peek() != U'>') name.clear();
        ++pos_;
      }
      for (std::size_t i = 0; i < names_.size(); ++i) {
        // Unnamed groups have empty entries in names_, so an empty name must never be compared
        // with them. A match at index i refers to group i + 1.
        if (!name.empty() && names_[i] == name) {
          out_ += "\\g{" + std::to_string(i + 1) + "}";
          return true;
        }
      }
      return fail("invalid named reference");
    }
    if (std::u32string_view(U"dDsSwWpP").find(c) != std::u32string_view::npos) {
      Set s = class_escape();
      if (!s) return false;
      emit_set(s.get());
      return true;
    }
    UChar32 cp = 0;
    if (!character_escape(false, cp)) return false;
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      out_ += "(?!)";  // a lone surrogate never occurs in UTF-8 text
    } else {
      append_literal(out_, cp);
    }
    return true;
  }

  // After "\": one escaped code point. `in_class` allows the class-only escapes.
  bool character_escape(bool in_class, UChar32& cp) {
    const char32_t c = peek();
    ++pos_;
    switch (c) {
      case U'f':
        cp = 0x0C;
        return true;
      case U'n':
        cp = 0x0A;
        return true;
      case U'r':
        cp = 0x0D;
        return true;
      case U't':
        cp = 0x09;
        return true;
      case U'v':
        cp = 0x0B;
        return true;
      case U'c': {
        const char32_t l = peek();
        if (!((l >= U'a' && l <= U'z') || (l >= U'A' && l <= U'Z'))) {
          return fail("invalid unicode escape");
        }
        ++pos_;
        // Upper and lower case give the same control character: "J" is 74 and "j" is 106, and both
        // leave 10, the line feed.
        cp = static_cast<UChar32>(l % 32);
        return true;
      }
      case U'0':
        // "\0" stands for U+0000 only on its own; with a digit after it, it would be an octal
        // escape, which this syntax does not have.
        if (is_digit(peek())) return fail("invalid decimal escape");
        cp = 0;
        return true;
      case U'x':
        if (!is_hex(peek()) || !is_hex(peek(1))) return fail("invalid escape");
        cp = hex_value(peek()) * 16 + hex_value(peek(1));
        pos_ += 2;
        return true;
      case U'u':
        return unicode_escape(cp);
      case U'b':
        // "\b" is a backspace inside a class. Outside one it is a word boundary, which term()
        // handles before an atom is read.
        if (in_class) {
          cp = 0x08;
          return true;
        }
        break;
      default:
        break;
    }
    // Only punctuation with a meaning in the syntax may be escaped to stand for itself. An unknown
    // letter escape such as "\y" is an error and not a literal "y".
    if (is_syntax_char(c) || c == U'/') {
      cp = static_cast<UChar32>(c);
      return true;
    }
    if (in_class && std::u32string_view(U"&-!#%,:;<=>@`~").find(c) != std::u32string_view::npos) {
      cp = static_cast<UChar32>(c);
      return true;
    }
    return fail("invalid escape");
  }

  bool hex4(std::uint32_t& v) {
    // Checks all four digits before consuming any, so a failure leaves pos_ where it was.
    for (int i = 0; i < 4; ++i) {
      if (!is_hex(peek(i))) return false;
    }
    v = 0;
    for (int i = 0; i < 4; ++i) v = v * 16 + hex_value(peek(i));
    pos_ += 4;
    return true;
  }

  bool unicode_escape(UChar32& cp) {
    if (peek() == U'{') {
      ++pos_;
      std::uint32_t v = 0;
      if (!is_hex(peek())) return fail("invalid unicode escape");
      while (is_hex(peek())) {
        v = v * 16 + hex_value(peek());
        // Tested after each digit, so v stays small enough for the next multiplication. Any number
        // of leading zeros is allowed.
        if (v > 0x10FFFF) return fail("invalid unicode escape");
        ++pos_;
      }
      if (peek() != U'}') return fail("invalid unicode escape");
      ++pos_;
      cp = static_cast<UChar32>(v);
      return true;
    }
    std::uint32_t v = 0;
    if (!hex4(v)) return fail("invalid unicode escape");
    if (v >= 0xD800 && v <= 0xDBFF && peek() == U'\\' && peek(1) == U'u') {
      const std::size_t save = pos_;
      pos_ += 2;
      std::uint32_t lo = 0;
      if (hex4(lo) && lo >= 0xDC00 && lo <= 0xDFFF) {
        cp = static_cast<UChar32>(0x10000 + ((v - 0xD800) << 10) + (lo - 0xDC00));
        return true;
      }
      // The second escape was not a low surrogate. Going back lets it be read again as a character
      // of its own.
      pos_ = save;
    }
    cp = static_cast<UChar32>(v);
    return true;
  }

  // The universe of characters a complement is taken in (folded characters under ignoreCase).
  Set universe() const {
    Set all = range_set(0, 0x10FFFF);
    if (icase_) uset_removeAll(all.get(), fold_table().changed.get());
    return all;
  }
  void maybe_fold(USet* s) const {
    if (icase_) fold_in_place(s);
  }
  // Expects s to be folded when ignoreCase is on; the universe then holds folded characters only,
  // and unfolded members of s would remove nothing.
  void complement_in_universe(Set& s) const {
    Set u = universe();
    uset_removeAll(u.get(), s.get());
    s = std::move(u);
  }

  // After "\", at one of d D s S w W p P: the escape's set (folded under ignoreCase).
  Set class_escape() {
    const char32_t c = peek();
    ++pos_;
    Set s = empty_set();
    const bool negate = c == U'D' || c == U'S' || c == U'W' || c == U'P';
    switch (c) {
      case U'd':
      case U'D':
        uset_addRange(s.get(), '0', '9');
        break;
      case U'w':
      case U'W':
        uset_addRange(s.get(), '0', '9');
        uset_addRange(s.get(), 'A', 'Z');
        uset_addRange(s.get(), 'a', 'z');
        uset_add(s.get(), '_');
        if (icase_) {
          uset_add(s.get(), 0x017F);
          uset_add(s.get(), 0x212A);
        }
        break;
      case U's':
      case U'S': {
        // The set is the space separators of category Zs together with the tab, line and byte
        // order mark characters listed below.
        UErrorCode status = U_ZERO_ERROR;
        uset_applyIntPropertyValue(s.get(), UCHAR_GENERAL_CATEGORY_MASK, U_GC_ZS_MASK, &status);
        for (UChar32 w : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x2028, 0x2029, 0xFEFF}) {
          uset_add(s.get(), w);
        }
        break;
      }
      default:
        if (!property(s, negate)) return nullptr;
        break;
    }
    // Folding has to come before the complement. For "\P{Lu}" under ignoreCase, "A" folds to "a",
    // the complement then lacks "a", and neither case matches. The other way round, "a" would
    // remain in the set.
    maybe_fold(s.get());
    if (negate) complement_in_universe(s);
    return s;
  }

  // After "\p" or "\P": "{Name}" or "{Name=Value}".
  bool property(Set& s, bool negated) {
    if (peek() != U'{') return fail("invalid property name");
    ++pos_;
    std::string name;
    std::string value;
    bool has_value = false;
    while (!at_end() && peek() != U'}') {
      const char32_t c = peek();
      if (c == U'=' && !has_value) {
        // The first "=" only switches the target string; a second one fails the character test and
        // is an error.
        has_value = true;
      } else if ((c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || is_digit(c) || c == U'_') {
        (has_value ? value : name).push_back(static_cast<char>(c));
      } else {
        return fail("invalid property name");
      }
      ++pos_;
    }
    if (peek() != U'}' || name.empty() || (has_value && value.empty())) {
      return fail("invalid property name");
    }
    ++pos_;
    UErrorCode status = U_ZERO_ERROR;
    if (has_value) {
      UProperty p = UCHAR_INVALID_CODE;
      if (name == "General_Category" || name == "gc") {
        // The mask form of the property also covers grouped values: "L" stands for all letter
        // categories at once.
        p = UCHAR_GENERAL_CATEGORY_MASK;
      } else if (name == "Script" || name == "sc") {
        p = UCHAR_SCRIPT;
      } else if (name == "Script_Extensions" || name == "scx") {
        p = UCHAR_SCRIPT_EXTENSIONS;
      } else {
        return fail("invalid property name");
      }
      // Script extensions take their values from the names of the Script property, so the name is
      // looked up there, while the set itself is filled by the extensions property.
      const UProperty lookup = p == UCHAR_SCRIPT_EXTENSIONS ? UCHAR_SCRIPT : p;
      const int32_t v = u_getPropertyValueEnum(lookup, value.c_str());
      if (v == UCHAR_INVALID_CODE || !exact_value_name(lookup, v, value)) {
        return fail("invalid property name");
      }
      uset_applyIntPropertyValue(s.get(), p, v, &status);
      return U_SUCCESS(status) || fail("invalid property name");
    }
    for (std::string_view strings : kPropertiesOfStrings) {
      if (name == strings) {
        if (negated) return fail("negated property of strings");
        return unsupported("property of strings \\p{" + name + "}");
      }
    }
    if (name == "Any") {
      uset_addRange(s.get(), 0, 0x10FFFF);
      return true;
    }
    if (name == "ASCII") {
      uset_addRange(s.get(), 0, 0x7F);
      return true;
    }
    if (name == "Assigned") {
      uset_applyIntPropertyValue(s.get(), UCHAR_GENERAL_CATEGORY_MASK, U_GC_CN_MASK, &status);
      // Assigned is the complement of category Cn, the unassigned code points.
      uset_complement(s.get());
      return U_SUCCESS(status) || fail("invalid property name");
    }
    bool binary = false;
    for (std::string_view b : kBinaryProperties) {
      if (name == b) binary = true;
    }
    if (binary) {
      // Being in the list is not enough: the ICU in use must know the property too, or the name is
      // reported as invalid.
      const UProperty p = u_getPropertyEnum(name.c_str());
      if (p == UCHAR_INVALID_CODE || !exact_property_name(p, name)) {
        return fail("invalid property name");
      }
      uset_applyIntPropertyValue(s.get(), p, 1, &status);
      return U_SUCCESS(status) || fail("invalid property name");
    }
    // A lone name that is no binary property is tried as a general category, so "\p{Lu}" equals
    // "\p{gc=Lu}".
    const int32_t v = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, name.c_str());
    if (v == UCHAR_INVALID_CODE || !exact_value_name(UCHAR_GENERAL_CATEGORY_MASK, v, name)) {
      return fail("invalid property name");
    }
    uset_applyIntPropertyValue(s.get(), UCHAR_GENERAL_CATEGORY_MASK, v, &status);
    return U_SUCCESS(status) || fail("invalid property name");
  }

  static bool is_class_syntax_char(char32_t c) {
    return std::u32string_view(U"()[]{}/-\\|").find(c) != std::u32string_view::npos;
  }
  static bool is_double_punctuator_char(char32_t c) {
    return std::u32string_view(U"&!#$%*+,.:;<=>?@^`~").find(c) != std::u32string_view::npos;
  }

  // One class operand. `single` is set to the code point when the operand is one character
  // (the start or end of a range).
  Set class_operand(int depth, std::optional<UChar32>& single) {
    // Stays empty for nested classes and for escapes such as "\d", which come back already folded.
    // A single character comes back unfolded, and the caller folds it once it knows whether it
    // begins a range.
    single.reset();
    const char32_t c = peek();
    if (c == U'[') {
      ++pos_;
      return class_contents(depth + 1);
    }
    if (c == U'\\') {
      ++pos_;
      // The comma records the error and then yields a null Set; fail() itself returns a bool.
      if (at_end()) return fail("\\ at end of pattern"), nullptr;
      const char32_t e = peek();
      if (std::u32string_view(U"dDsSwWpP").find(e) != std::u32string_view::npos) {
        return class_escape();
      }
      if (e == U'q') return unsupported("class strings \\q{...}"), nullptr;
      UChar32 cp = 0;
      if (!character_escape(true, cp)) return nullptr;
      single = cp;
      return range_set(cp, cp);
    }
    if (at_end()) return fail("unterminated character class"), nullptr;
    if (is_class_syntax_char(c)) return fail("invalid set operation in character class"), nullptr;
    // A doubled punctuator is reserved syntax: "[a!!]" is an error, while "[a!]" is fine.
    if (is_double_punctuator_char(c) && peek(1) == c) {
      return fail("invalid set operation in character class"), nullptr;
    }
    ++pos_;
    single = static_cast<UChar32>(c);
    return range_set(single.value(), single.value());
  }

  // After "[": the class up to and including "]", complemented if it starts with "^".
  Set class_contents(int depth) {
    if (depth > kMaxNesting) return unsupported("classes nested too deeply"), nullptr;
    const bool negated = peek() == U'^';
    if (negated) ++pos_;
    Set result = empty_set();
    // "[]" gives the empty set, which never matches, and "[^]" gives every character. The segment
    // wildcard of a component without a delimiter depends on the latter.
    if (peek() == U']') {
      ++pos_;
      if (negated) complement_in_universe(result);
      return result;
    }
    std::optional<UChar32> single;
    Set first = class_operand(depth, single);
    if (!first) return nullptr;
    // The first operand decides the kind of class. Set operations take single operands and not
    // bare ranges, so "[a-z&&b]" is an error and "[[a-z]&&b]" is the accepted form.
    if (lookahead(U"&&") || lookahead(U"--")) {
      const bool intersect = peek() == U'&';
      const std::u32string_view op = intersect ? U"&&" : U"--";
      if (single) maybe_fold(first.get());
      result = std::move(first);
      // Only the operator seen first may repeat: in "[a&&b--c]" the loop ends at "--" and the test
      // for "]" fails.
      while (lookahead(op)) {
        pos_ += 2;
        Set next = class_operand(depth, single);
        if (!next) return nullptr;
        if (single) maybe_fold(next.get());
        if (intersect) {
          uset_retainAll(result.get(), next.get());
        } else {
          uset_removeAll(result.get(), next.get());
        }
      }
      if (peek() != U']') return fail("invalid set operation in character class"), nullptr;
    } else {
      // A union of operands and ranges.
      Set operand = std::move(first);
      for (;;) {
        // Ranges are checked on unfolded endpoints. "[Z-a]" runs from 90 to 97 and is valid;
        // folded first, it would start at "z", 122, and be out of order.
        if (single && peek() == U'-' && peek(1) != U'-') {
          ++pos_;
          const UChar32 lo = *single;
          Set hi_set = class_operand(depth, single);
          if (!hi_set) return nullptr;
          // The upper end must be one character, so "[a-\d]" is refused.
          if (!single) return fail("invalid character class range"), nullptr;
          if (*single < lo) return fail("range out of order in character class"), nullptr;
          operand = range_set(lo, *single);
          single.reset();
          maybe_fold(operand.get());
        } else if (single) {
          maybe_fold(operand.get());
        }
        uset_addAll(result.get(), operand.get());
        if (peek() == U']') break;
        if (at_end()) return fail("unterminated character class"), nullptr;
        if (lookahead(U"&&") || lookahead(U"--")) {
          return fail("invalid set operation in character class"), nullptr;
        }
        operand = class_operand(depth, single);
        if (!operand) return nullptr;
      }
    }
    ++pos_;  // "]"
    if (negated) complement_in_universe(result);
    return result;
  }

  // Emits a class for a set (folded under ignoreCase): matched case-sensitively against its
  // unfolded closure, so that PCRE2's own caseless rules play no part.
  void emit_set(const USet* folded) {
    // Works on a copy, because the unfolding below changes the set and the caller's is const.
    Set s = clone_set(folded);
    if (icase_) unfold_in_place(s.get());
    // PCRE2 refuses surrogates in a UTF pattern, and a complement such as "[^a]" would otherwise
    // contain them.
    uset_removeRange(s.get(), 0xD800, 0xDFFF);
    const int32_t n = uset_getRangeCount(s.get());
    if (n == 0) {
      // A class without members must fail to match, but an empty "[]" would be read differently by
      // PCRE2, so a lookahead that always fails is written.
      out_ += "(?!)";
      return;
    }
    // The set already lists every case variant, so caseless matching is switched off around it.
    // "[k]" under ignoreCase lists K, k and U+212A.
    out_ += icase_ ? "(?-i:[" : "[";
    for (int32_t i = 0; i < n; ++i) {
      UChar32 lo = 0;
      UChar32 hi = 0;
      UErrorCode status = U_ZERO_ERROR;
      // Ranges come in ascending order without overlap, and a range of one code point is written
      // without a "-".
      uset_getItem(s.get(), i, &lo, &hi, nullptr, 0, &status);
      append_hex_code_point(out_, lo);
      if (hi != lo) {
        out_ += '-';
        append_hex_code_point(out_, hi);
      }
    }
    out_ += icase_ ? "])" : "]";
  }

  std::u32string_view src_;
  std::size_t pos_ = 0;
  bool icase_;
  bool multiline_ = false;
  bool dot_all_ = false;
  std::uint64_t groups_ = 0;
  std::vector<std::string> names_;  // per capturing group; "" for an unnamed one
  std::size_t emitted_groups_ = 0;
  int lookbehind_depth_ = 0;
  // PCRE2 numbers of the unnamed groups in source order; named groups count in the numbering but
  // are left out here.
  std::vector<std::uint32_t> generated_groups_;

 public:
  // The numbers of the unnamed capturing groups: the groups of a component's result.
  const std::vector<std::uint32_t>& generated_groups() const { return generated_groups_; }
  std::string out_;
  std::string error_;
};

// The callout after a quantified capturing group: fails the iteration when the group matched
// the empty string (see capturing_group()).
int reject_empty_iteration(pcre2_callout_block* block, void*) {
  // A callout without a string does not come from capturing_group() and lets the match go on.
  if (block->callout_string == nullptr) return 0;
  std::uint32_t n = 0;
  for (PCRE2_SIZE i = 0; i < block->callout_string_length; ++i) {
    n = n * 10 + static_cast<std::uint32_t>(block->callout_string[i] - '0');
  }
  // capture_top is one more than the highest group set so far, so from there on there is nothing
  // to test.
  if (n >= block->capture_top) return 0;
  const PCRE2_SIZE* ov = block->offset_vector;
  const std::size_t at = std::size_t{2} * n;
  // A result of 1 makes PCRE2 fail at this point and backtrack. For "(a*)?" on "b" the group spans
  // 0 to 0, the iteration fails, the "?" settles for none, and the group stays unset.
  return ov[at] != PCRE2_UNSET && ov[at] == ov[at + 1] ? 1 : 0;
}

pcre2_match_context* match_context() {
  // Created once and kept for the life of the process. After this setup it is only read, so all
  // threads can match with it.
  static pcre2_match_context* const context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, kMatchLimit);
    pcre2_set_depth_limit(c, kDepthLimit);
    pcre2_set_heap_limit(c, kHeapLimitKiB);
    pcre2_set_callout(c, reject_empty_iteration, nullptr);
    return c;
  }();
  return context;
}

struct MatchDataFree {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

pcre2_match_data* thread_match_data(std::uint32_t pairs) {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataFree> data;
  thread_local std::uint32_t capacity = 0;
  // The block is reused by later matches on the same thread and replaced only when a pattern needs
  // more pairs. Its offsets therefore have to be copied out before the next match.
  if (!data || capacity < pairs) {
    capacity = std::max<std::uint32_t>(pairs, 16);
    data.reset(pcre2_match_data_create(capacity, nullptr));
  }
  return data.get();
}

}  // namespace

std::expected<TranslatedRegexp, std::string> translate_regexp(std::string_view source,
                                                              bool ignore_case) {
  // Translator keeps a view of this string, so it must stay alive until run() has finished.
  const std::u32string src = text::decoded_utf8(source);
  Translator translator(src, ignore_case);
  auto pattern = translator.run();
  if (!pattern) return std::unexpected(std::move(pattern.error()));
  return TranslatedRegexp{std::move(*pattern), translator.generated_groups()};
}

// Owns the PCRE2 code. It is held through a shared pointer, so copies of a Regexp use the same
// code, which is freed with the last of them.
struct Regexp::Code {
  pcre2_code* code = nullptr;
  ~Code() { pcre2_code_free(code); }
};

std::expected<Regexp, std::string> Regexp::compile(std::string_view ecmascript_source,
                                                   bool ignore_case) {
  auto translated = translate_regexp(ecmascript_source, ignore_case);
  if (!translated) return std::unexpected(std::move(translated.error()));
  // PCRE2_MATCH_UNSET_BACKREF lets a reference to an unset group match the empty string, as
  // ECMAScript does. PCRE2_DOLLAR_ENDONLY keeps "$" from matching before a final newline, and
  // PCRE2_ANCHORED allows a match only at the start of the subject.
  std::uint32_t options = PCRE2_UTF | PCRE2_DOLLAR_ENDONLY | PCRE2_MATCH_UNSET_BACKREF |
                          PCRE2_NEVER_BACKSLASH_C | PCRE2_ANCHORED;
  if (ignore_case) options |= PCRE2_CASELESS;
  int error_code = 0;
  PCRE2_SIZE error_offset = 0;
  const std::string& source = translated->pcre2_pattern;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                   options, &error_code, &error_offset, nullptr);
  if (!code) {
    PCRE2_UCHAR buffer[256];
    pcre2_get_error_message(error_code, buffer, sizeof buffer);
    const std::string message(reinterpret_cast<const char*>(buffer));
    // Such a lookbehind is valid ECMAScript, so the message says it is unsupported and not that
    // the expression is invalid.
    if (error_code == PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH) {
      return std::unexpected("regular expression feature not supported: " + message);
    }
    return std::unexpected("invalid regular expression: " + message);
  }
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);  // optional: falls back to the interpreter
  Regexp r;
  auto owned = std::make_shared<Code>();
  owned->code = code;
  std::uint32_t captures = 0;
  // Counts named groups too, because match() must size the offsets for every group PCRE2 numbers.
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &captures);
  r.captures_ = captures;
  r.groups_ = std::move(translated->generated_groups);
  r.code_ = std::move(owned);
  return r;
}

bool Regexp::match(std::string_view subject,
                   std::vector<std::optional<std::string>>* groups) const {
  // A Regexp that did not come from compile() has no code and matches nothing.
  if (!code_) return false;
  // One pair more than there are groups, since pair 0 holds the whole match.
  const auto pairs = static_cast<std::uint32_t>(captures_ + 1);
  pcre2_match_data* data = thread_match_data(pairs);
  const int rc = pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()),
                             subject.size(), 0, 0, data, match_context());
  if (rc < 0) return false;  // no match, invalid UTF-8, or a limit was reached
  if (groups) {
    // Reached only on a match, so a failed call leaves the caller's vector as it was.
    groups->clear();
    const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(data);
    for (std::uint32_t i : groups_) {
      const std::size_t at = std::size_t{2} * i;
      // rc is one more than the highest group that was set, so groups from rc on took no part in
      // the match. An unset group gives nullopt, which differs from a group that matched the empty
      // string.
      if (static_cast<int>(i) >= rc || ov[at] == PCRE2_UNSET) {
        groups->emplace_back(std::nullopt);
      } else {
        groups->emplace_back(std::string(subject.substr(ov[at], ov[at + 1] - ov[at])));
      }
    }
  }
  return true;
}

}  // namespace webshell::url::pattern
