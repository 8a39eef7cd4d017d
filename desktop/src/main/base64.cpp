#include "base64.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ORLIX_BASE64_AVX2 1
#endif

namespace orlix {
namespace {

// Class of every byte: its six-bit value, or one of the marks below.
constexpr std::uint8_t kSkip = 0x40;  // tab, line feed, carriage return, space
constexpr std::uint8_t kEnd = 0x80;   // "=": decoding stops
constexpr std::uint8_t kBad = 0xFF;   // outside the rules

constexpr std::array<std::uint8_t, 256> make_classes() {
  std::array<std::uint8_t, 256> classes{};
  for (auto& c : classes) c = kBad;
  for (int i = 0; i < 26; ++i) {
    classes['A' + i] = static_cast<std::uint8_t>(i);
    classes['a' + i] = static_cast<std::uint8_t>(26 + i);
  }
  for (int i = 0; i < 10; ++i) classes['0' + i] = static_cast<std::uint8_t>(52 + i);
  classes['+'] = 62;
  classes['/'] = 63;
  classes['\t'] = kSkip;
  classes['\n'] = kSkip;
  classes['\r'] = kSkip;
  classes[' '] = kSkip;
  classes['='] = kEnd;
  return classes;
}
constexpr auto kClasses = make_classes();

// For the four characters of one quantum: the six-bit value already shifted to its place in
// the 24-bit group, and bit 24 set for anything that is not an alphabet character.
constexpr std::uint32_t kNotAlphabet = 1U << 24;
constexpr std::array<std::uint32_t, 256> make_shifted(int shift) {
  std::array<std::uint32_t, 256> table{};
  for (int c = 0; c < 256; ++c) {
    const std::uint8_t v = kClasses[static_cast<std::size_t>(c)];
    table[static_cast<std::size_t>(c)] =
        v < 64 ? static_cast<std::uint32_t>(v) << shift : kNotAlphabet;
  }
  return table;
}
constexpr auto kShift18 = make_shifted(18);
constexpr auto kShift12 = make_shifted(12);
constexpr auto kShift6 = make_shifted(6);
constexpr auto kShift0 = make_shifted(0);

#ifdef ORLIX_BASE64_AVX2
// All-ones in each byte of `text` that lies in [lo, hi]; bytes of 0x80 and above never do.
__attribute__((target("avx2"), always_inline)) inline __m256i in_range(__m256i text, char lo,
                                                                       char hi) {
  return _mm256_and_si256(_mm256_cmpgt_epi8(text, _mm256_set1_epi8(static_cast<char>(lo - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi + 1)), text));
}

// 32 alphabet characters into 24 bytes; false (nothing written) when any of the 32 is not an
// alphabet character, which leaves them to the general loop.
__attribute__((target("avx2"))) bool decode_block_avx2(const char* in, unsigned char* out) {
  const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i upper = in_range(text, 'A', 'Z');
  const __m256i lower = in_range(text, 'a', 'z');
  const __m256i digit = in_range(text, '0', '9');
  const __m256i plus = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('+'));
  const __m256i slash = _mm256_cmpeq_epi8(text, _mm256_set1_epi8('/'));
  const __m256i valid = _mm256_or_si256(_mm256_or_si256(upper, lower),
                                        _mm256_or_si256(digit, _mm256_or_si256(plus, slash)));
  if (_mm256_movemask_epi8(valid) != -1) return false;

  // Character to six-bit value: "A" - 65, "a" - 71, "0" + 4, "+" + 19, "/" + 16.
  __m256i offset = _mm256_and_si256(upper, _mm256_set1_epi8(-65));
  offset = _mm256_or_si256(offset, _mm256_and_si256(lower, _mm256_set1_epi8(-71)));
  offset = _mm256_or_si256(offset, _mm256_and_si256(digit, _mm256_set1_epi8(4)));
  offset = _mm256_or_si256(offset, _mm256_and_si256(plus, _mm256_set1_epi8(19)));
  offset = _mm256_or_si256(offset, _mm256_and_si256(slash, _mm256_set1_epi8(16)));
  const __m256i sextets = _mm256_add_epi8(text, offset);

  // Per 32-bit lane [a, b, c, d]: a << 6 | b and c << 6 | d, then the 24-bit group.
  const __m256i pairs = _mm256_maddubs_epi16(sextets, _mm256_set1_epi32(0x01400140));
  const __m256i groups = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00011000));
  // Each group's three bytes, most significant first, packed at the bottom of its 128-bit half.
  const __m256i order = _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1, 2,
                                         1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
  const __m256i halves = _mm256_shuffle_epi8(groups, order);
  const __m256i bytes =
      _mm256_permutevar8x32_epi32(halves, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(bytes));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(bytes, 1));
  return true;
}

// The first of the 32 characters at `in` that is not an alphabet character; 32 when all are.
__attribute__((target("avx2"))) unsigned first_outside_alphabet_avx2(const char* in) {
  const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
  const __m256i valid = _mm256_or_si256(
      _mm256_or_si256(in_range(text, 'A', 'Z'), in_range(text, 'a', 'z')),
      _mm256_or_si256(in_range(text, '0', '9'),
                      _mm256_or_si256(_mm256_cmpeq_epi8(text, _mm256_set1_epi8('+')),
                                      _mm256_cmpeq_epi8(text, _mm256_set1_epi8('/')))));
  const auto outside = ~static_cast<unsigned>(_mm256_movemask_epi8(valid));
  return outside == 0 ? 32 : static_cast<unsigned>(__builtin_ctz(outside));
}

bool cpu_has_avx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

std::optional<std::size_t> decode_base64(std::string_view text, unsigned char* out) {
  const char* in = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  std::size_t o = 0;
  std::uint32_t pending = 0;  // bits not yet written, the newest at the bottom
  int pending_bits = 0;
#ifdef ORLIX_BASE64_AVX2
  const bool avx2 = cpu_has_avx2();
#endif

  while (i < n) {
    if (pending_bits == 0) {
      // On a quantum boundary: whole runs of alphabet characters go four (or 32) at a time.
#ifdef ORLIX_BASE64_AVX2
      if (avx2) {
        while (n - i >= 32 && decode_block_avx2(in + i, out + o)) {
          i += 32;
          o += 24;
        }
      }
#endif
      while (n - i >= 4) {
        const auto* q = reinterpret_cast<const unsigned char*>(in + i);
        const std::uint32_t group = kShift18[q[0]] | kShift12[q[1]] | kShift6[q[2]] | kShift0[q[3]];
        if (group & ~0xFFFFFFU) break;
        out[o] = static_cast<unsigned char>(group >> 16);
        out[o + 1] = static_cast<unsigned char>(group >> 8);
        out[o + 2] = static_cast<unsigned char>(group);
        i += 4;
        o += 3;
      }
      if (i == n) break;
    }
    const std::uint8_t value = kClasses[static_cast<unsigned char>(in[i])];
    ++i;
    if (value < 64) {
      pending = (pending << 6) | value;
      pending_bits += 6;
      if (pending_bits >= 8) {
        pending_bits -= 8;
        out[o++] = static_cast<unsigned char>(pending >> pending_bits);
        pending &= (1U << pending_bits) - 1;
      }
    } else if (value == kSkip) {
      continue;
    } else if (value == kEnd) {
      break;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

std::size_t base64_alphabet_run(std::string_view text) {
  std::size_t i = 0;
#ifdef ORLIX_BASE64_AVX2
  if (cpu_has_avx2()) {
    while (text.size() - i >= 32) {
      const unsigned run = first_outside_alphabet_avx2(text.data() + i);
      i += run;
      if (run < 32) return i;
    }
  }
#endif
  while (i < text.size() && kClasses[static_cast<unsigned char>(text[i])] < 64) ++i;
  return i;
}

}  // namespace orlix
