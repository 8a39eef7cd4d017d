// Label globs: compiled to a list of pieces, matched with the usual single-backtrack-point
// algorithm (linear in practice, never exponential).
#include "webshell/url/glob.h"

#include "url_pattern_tokenizer.h"
#include "webshell/text.h"

namespace webshell::url {

bool Glob::Piece::accepts(char32_t c) const {
  switch (kind) {
    case Kind::literal:
      return c == code_point;
    case Kind::any_one:
    case Kind::any_run:
      return true;
    case Kind::set:
      break;
  }
  bool in = false;
  for (const auto& [lo, hi] : ranges) {
    if (c >= lo && c <= hi) {
      in = true;
      break;
    }
  }
  return in != negated;
}

std::expected<Glob, std::string> Glob::compile(std::string_view pattern) {
  const std::u32string p = text::decoded_utf8(pattern);
  Glob glob;
  glob.pattern_ = std::string(pattern);
  std::size_t i = 0;
  while (i < p.size()) {
    const char32_t c = p[i];
    Piece piece;
    if (c == U'*') {
      ++i;
      // Consecutive stars are one star.
      if (!glob.pieces_.empty() && glob.pieces_.back().kind == Piece::Kind::any_run) continue;
      piece.kind = Piece::Kind::any_run;
    } else if (c == U'?') {
      ++i;
      piece.kind = Piece::Kind::any_one;
    } else if (c == U'\\') {
      if (i + 1 >= p.size()) return std::unexpected("glob ends with a lone \"\\\"");
      piece.code_point = p[i + 1];
      i += 2;
    } else if (c == U'[') {
      piece.kind = Piece::Kind::set;
      std::size_t j = i + 1;
      if (j < p.size() && (p[j] == U'!' || p[j] == U'^')) {
        piece.negated = true;
        ++j;
      }
      bool first = true;
      bool closed = false;
      while (j < p.size()) {
        char32_t lo = p[j];
        if (lo == U']' && !first) {
          closed = true;
          ++j;
          break;
        }
        first = false;
        if (lo == U'\\') {
          if (j + 1 >= p.size()) break;
          lo = p[++j];
        }
        ++j;
        char32_t hi = lo;
        if (j + 1 < p.size() && p[j] == U'-' && p[j + 1] != U']') {
          hi = p[j + 1];
          j += 2;
          if (hi == U'\\') {
            if (j >= p.size()) break;
            hi = p[j++];
          }
          if (hi < lo) return std::unexpected("glob has a reversed range in \"[...]\"");
        }
        piece.ranges.emplace_back(lo, hi);
      }
      if (!closed) return std::unexpected("glob has an unterminated \"[\"");
      i = j;
    } else {
      piece.code_point = c;
      ++i;
    }
    glob.pieces_.push_back(std::move(piece));
  }
  return glob;
}

bool Glob::matches(std::string_view text) const {
  const std::u32string t = text::decoded_utf8(text);
  std::size_t pi = 0;
  std::size_t ti = 0;
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t star = kNone;   // piece after the last "*" seen
  std::size_t star_text = 0;  // text position that "*" was last tried up to
  while (ti < t.size()) {
    if (pi < pieces_.size() && pieces_[pi].kind == Piece::Kind::any_run) {
      star = ++pi;
      star_text = ti;
      continue;
    }
    if (pi < pieces_.size() && pieces_[pi].accepts(t[ti])) {
      ++pi;
      ++ti;
      continue;
    }
    if (star == kNone) return false;
    // Let the last "*" take one more character and retry.
    pi = star;
    ti = ++star_text;
  }
  while (pi < pieces_.size() && pieces_[pi].kind == Piece::Kind::any_run) ++pi;
  return pi == pieces_.size();
}

}  // namespace webshell::url
