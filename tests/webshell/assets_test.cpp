/*
 * Packs texts with the Brotli encoder and hands the bytes to decompress_asset, which must give
 * back the same text or, for damaged input, nothing. The lookup in AssetTable is checked apart
 * from this, without any packed content.
 */
#include "webshell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <random>
#include <string>

namespace webshell {
namespace {

std::string compress(const std::string& text) {
  // The encoder needs room for the worst case, so that much is reserved first. It then overwrites
  // size with the length it really used, and out is cut to that.
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW,
                                    BROTLI_MODE_GENERIC, text.size(),
                                    reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                                    reinterpret_cast<std::uint8_t*>(out.data())));
  out.resize(size);
  return out;
}

std::optional<std::string> decompress(std::string_view bytes) {
  return decompress_asset(Asset{"/x", "application/octet-stream", bytes});
}

TEST(Assets, RoundTripsSmallEmptyAndLargeFiles) {
  // The fixed seed gives the same noise on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::string noise(std::size_t{300} << 10, '\0');  // larger than one output chunk, barely compressible
  for (auto& c : noise) c = static_cast<char>(random());
  for (const std::string& text :
       {std::string(), std::string("<!doctype html><p>hi</p>\n"), noise}) {
    const std::string packed = compress(text);
    auto unpacked = decompress(packed);
    ASSERT_TRUE(unpacked.has_value());
    EXPECT_EQ(*unpacked, text);
  }
}

TEST(Assets, RejectsBytesThatAreNotOneBrotliStream) {
  const std::string packed = compress(std::string(100000, 'a') + "end");
  EXPECT_FALSE(decompress("not brotli at all").has_value());
  EXPECT_FALSE(decompress(std::string_view(packed).substr(0, packed.size() / 2)).has_value());
  EXPECT_FALSE(decompress(packed + "trailing").has_value());
  // An empty file still packs to a stream of its own, as the round trip above shows, so zero bytes
  // do not stand for one.
  EXPECT_FALSE(decompress("").has_value());
}

TEST(Assets, TableFindsByExactPath) {
  AssetTable table;
  table.add({"/index.html", "text/html", ""});
  EXPECT_NE(table.find("/index.html"), nullptr);
  EXPECT_EQ(table.find("/INDEX.html"), nullptr);
  EXPECT_EQ(table.find("index.html"), nullptr);
}

}  // namespace
}  // namespace webshell
