// gdk-pixbuf decoding: exact pixels, and refusals of bytes that are no accepted image, before
// a large image's pixels are allocated.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gtk/image_gtk.h"

namespace {

using webshell::gtk::ImageCodecGtk;

std::vector<std::uint8_t> encode(const std::vector<std::uint8_t>& rgba, int width, int height,
                                 bool alpha, const char* format) {
  std::vector<std::uint8_t> pixels;
  for (std::size_t i = 0; i < rgba.size(); i += 4)
    for (std::size_t c = 0; c < (alpha ? 4u : 3u); ++c) pixels.push_back(rgba[i + c]);
  const int channels = alpha ? 4 : 3;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, alpha, 8, width,
                                               height, width * channels, nullptr, nullptr);
  gchar* buffer = nullptr;
  gsize size = 0;
  EXPECT_TRUE(gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, format, nullptr, nullptr));
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  g_free(buffer);
  g_object_unref(pixbuf);
  return bytes;
}

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
  std::uint32_t crc = 0xffffffff;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320 & (0 - (crc & 1)));
  }
  return ~crc;
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The PNG with another size in its header (and a header checksum that fits it).
std::vector<std::uint8_t> claiming(std::vector<std::uint8_t> png, std::uint32_t width,
                                   std::uint32_t height) {
  put32(png, 16, width);
  put32(png, 20, height);
  put32(png, 29, crc32(png.data() + 12, 17));
  return png;
}

const std::vector<std::uint8_t> kPixels{255, 0, 0,   255, 0,   255, 0,   128,
                                        0,   0, 255, 0,   255, 255, 255, 255};

TEST(ImageCodec, PngPixelsComeBackExactlyWithStraightAlpha) {
  ImageCodecGtk codec;
  auto image = codec.decode(encode(kPixels, 2, 2, true, "png"));
  ASSERT_TRUE(image) << image.error();
  EXPECT_EQ(image->width, 2u);
  EXPECT_EQ(image->height, 2u);
  EXPECT_EQ(image->rgba, kPixels);

  // Without alpha every pixel is opaque; a 3-pixel row exercises the row padding.
  const std::vector<std::uint8_t> row{10, 20, 30, 0, 40, 50, 60, 0, 70, 80, 90, 0};
  auto opaque = codec.decode(encode(row, 3, 1, false, "png"));
  ASSERT_TRUE(opaque) << opaque.error();
  EXPECT_EQ(opaque->rgba,
            (std::vector<std::uint8_t>{10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}));
  auto bmp = codec.decode(encode(row, 3, 1, false, "bmp"));
  ASSERT_TRUE(bmp) << bmp.error();
  EXPECT_EQ(bmp->rgba, opaque->rgba);
}

TEST(ImageCodec, BytesThatAreNoAcceptedImageAreRefused) {
  ImageCodecGtk codec;
  const auto png = encode(kPixels, 2, 2, true, "png");
  const std::string xpm = "/* XPM */\nstatic char * x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n";
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="9"/>)";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* text;
  };
  const Case cases[] = {
      {"nothing", {}, "there are none"},
      {"noise", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "not an image"},
      {"truncated", {png.begin(), png.begin() + 40}, "not an image"},
      {"xpm", {xpm.begin(), xpm.end()}, "format xpm is not accepted"},
      {"svg", {svg.begin(), svg.end()}, "format svg is not accepted"},
      {"empty header", claiming(png, 0, 5), "not an image"},
  };
  for (const auto& c : cases) {
    auto image = codec.decode(c.bytes);
    ASSERT_FALSE(image) << c.name;
    EXPECT_NE(image.error().find(c.text), std::string::npos) << c.name << ": " << image.error();
  }
}

TEST(ImageCodec, HugeSizesAreRefusedFromTheHeaderAlone) {
  ImageCodecGtk codec;
  const auto png = encode(kPixels, 2, 2, true, "png");
  // 16384 x 16384 would be 1 GiB of pixels, 10^6 squared (libpng's own limit) 4 TB. The size
  // must be refused from the header alone, before the loader allocates the pixels: given only
  // the file cut before its first pixel data, a decoder that looked at the size only after
  // decoding would report a truncated image instead.
  for (auto [width, height] :
       {std::pair{16385u, 1u}, std::pair{16384u, 16384u}, std::pair{1000000u, 1000000u}}) {
    const std::vector<std::uint8_t> whole = claiming(png, width, height);
    // The same file cut right after the header of its IDAT chunk: no pixel data at all.
    const std::string_view text(reinterpret_cast<const char*>(whole.data()), whole.size());
    const std::size_t idat = text.find("IDAT");
    ASSERT_NE(idat, std::string_view::npos);
    const std::vector<std::uint8_t> header_only(
        whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(idat + 4));
    for (const std::vector<std::uint8_t>* bytes :
         {&whole, static_cast<const std::vector<std::uint8_t>*>(&header_only)}) {
      auto image = codec.decode(*bytes);
      ASSERT_FALSE(image) << width << "x" << height;
      EXPECT_NE(image.error().find("too large"), std::string::npos)
          << width << "x" << height << " (" << bytes->size() << " bytes): " << image.error();
    }
  }
}

}  // namespace
