// Decoding speed of the download's Base64 decoder on one core, in GB/s of Base64 text:
// whitespace-free text, and text with a line feed after every 76 characters. OpenSSL's
// EVP_DecodeBlock runs on the same whitespace-free text for comparison.
//
//   bench_base64 [MiB of text, default 64] [rounds, default 10]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "base64.h"

#ifdef ORLIX_BENCH_OPENSSL
#include <openssl/evp.h>
#endif

namespace {

// Only whole groups of three bytes are encoded: one or two left over are dropped and no padding is
// written, so callers pass a multiple of three. A line_length of 0 means no breaks; any other
// value must be a multiple of 4, since column grows in fours and is tested for equality.
std::string encode(const std::vector<unsigned char>& bytes, std::size_t line_length) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  // 57 bytes make 19 groups, or 76 characters, so the second term leaves room for the line feeds.
  text.reserve(bytes.size() / 3 * 4 + bytes.size() / 57 + 8);
  std::size_t column = 0;
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    const unsigned group = bytes[i] << 16 | bytes[i + 1] << 8 | bytes[i + 2];
    // Takes six bits at a time from the top: bytes 77, 97, 110 give the indices 19, 22, 5, 46,
    // which is "TWFu".
    for (int k = 0; k < 4; ++k) text.push_back(alphabet[(group >> (18 - 6 * k)) & 63]);
    column += 4;
    if (line_length != 0 && column == line_length) {
      text.push_back('\n');
      column = 0;
    }
  }
  return text;
}

// Best of `rounds` runs of `decode`, as GB/s of text (10^9 bytes per second).
template <class Decode>
double best_rate(const std::string& text, int rounds, Decode&& decode) {
  double best = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    decode();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    // 67108864 characters in 0.02 s count as 3.36 GB/s. Line feeds are part of the size.
    best = std::max(best, static_cast<double>(text.size()) / took.count() / 1e9);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 10;
  // Four characters carry three bytes: 64 MiB of text needs 50331648 bytes. Dividing before
  // multiplying keeps the count a multiple of three, as encode needs.
  std::vector<unsigned char> bytes(mib * 1024 * 1024 / 4 * 3);
  // The fixed seed gives every run the same input.
  std::mt19937_64 random(42);
  for (auto& b : bytes) b = static_cast<unsigned char>(random());
  const std::string plain = encode(bytes, 0);
  const std::string wrapped = encode(bytes, 76);
  // Sized for the wrapped text, the longer of the two, so one buffer serves all the decoders.
  std::vector<unsigned char> out(orlix::base64_decoded_capacity(wrapped.size()));

  std::size_t decoded = 0;
  const double plain_rate = best_rate(
      plain, rounds, [&] { decoded = orlix::decode_base64(plain, out.data()).value_or(0); });
  if (decoded != bytes.size() || !std::equal(bytes.begin(), bytes.end(), out.begin())) {
    std::fprintf(stderr, "decoder gave wrong bytes on the whitespace-free text\n");
    return 1;
  }
  const double wrapped_rate = best_rate(
      wrapped, rounds, [&] { decoded = orlix::decode_base64(wrapped, out.data()).value_or(0); });
  if (decoded != bytes.size() || !std::equal(bytes.begin(), bytes.end(), out.begin())) {
    std::fprintf(stderr, "decoder gave wrong bytes on the wrapped text\n");
    return 1;
  }

  std::printf("text: %zu MiB, best of %d rounds, one core\n", mib, rounds);
  std::printf("%-44s %6.2f GB/s  (target >= 2.00)\n", "decode_base64, no white space", plain_rate);
  std::printf("%-44s %6.2f GB/s  (target >= 1.00)\n",
              "decode_base64, line feed every 76 characters", wrapped_rate);
#ifdef ORLIX_BENCH_OPENSSL
  int openssl_size = 0;
  const double openssl_rate = best_rate(plain, rounds, [&] {
    openssl_size = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(plain.data()),
                                   static_cast<int>(plain.size()));
  });
  // EVP_DecodeBlock counts padding as output, but this text has none, so the sizes must match
  // exactly.
  if (openssl_size != static_cast<int>(bytes.size())) {
    std::fprintf(stderr, "EVP_DecodeBlock answered %d\n", openssl_size);
    return 1;
  }
  std::printf("%-44s %6.2f GB/s\n", "OpenSSL EVP_DecodeBlock, no white space", openssl_rate);
#else
  std::printf("OpenSSL EVP_DecodeBlock: not built (OpenSSL development files missing)\n");
#endif
  return 0;
}
