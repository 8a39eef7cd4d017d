// Decoding through a GdkPixbufLoader: the format and the size are known from the header, and
// an image that is too large is stopped there, before the loader allocates its pixels.
#include "gtk/image_gtk.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "modules/image.h"

namespace webshell::gtk {

namespace {

// The raster formats pages may hand over; the loader's other modules (SVG, XPM, TGA, ...) are
// not offered to page bytes.
constexpr std::array<std::string_view, 7> kFormats{"png", "jpeg", "gif", "bmp",
                                                   "ico", "webp", "tiff"};

struct Prepared {
  std::string refusal;  // non-empty: decoding is stopped
};

void on_size_prepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* prepared = static_cast<Prepared*>(data);
  std::string name = "unknown";
  if (GdkPixbufFormat* format = gdk_pixbuf_loader_get_format(loader)) {
    if (const Owned<gchar, g_free> n{gdk_pixbuf_format_get_name(format)})  // a copy
      name = n.get();
  }
  if (std::find(kFormats.begin(), kFormats.end(), name) == kFormats.end()) {
    prepared->refusal = "the image format " + std::string(name) + " is not accepted";
  } else if (width <= 0 || height <= 0) {
    prepared->refusal = "the image has no pixels";
  } else if (auto fits = modules::check_image_size(static_cast<std::uint64_t>(width),
                                                   static_cast<std::uint64_t>(height));
             !fits) {
    prepared->refusal = fits.error();
  }
  // A size of 0 tells the format module to stop before it allocates the pixels (the
  // convention gdk_pixbuf_get_file_info relies on).
  if (!prepared->refusal.empty()) gdk_pixbuf_loader_set_size(loader, 0, 0);
}

std::string error_text(const OwnedError& error, std::string_view fallback) {
  std::string text = error && error->message ? error->message : std::string(fallback);
  return "the bytes are not an image that can be read: " + text;
}

}  // namespace

Owned<GdkPixbuf> scaled_pixbuf(const webshell::Image& image, int longest_side) {
  const auto bytes = adopt<g_bytes_unref>(g_bytes_new(image.rgba.data(), image.rgba.size()));
  auto full = adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
      static_cast<int>(image.height), static_cast<int>(image.width) * 4));
  const std::uint32_t longest = std::max(image.width, image.height);
  if (!full || longest == static_cast<std::uint32_t>(longest_side)) return full;
  const double scale = static_cast<double>(longest_side) / longest;
  const int width = std::max(1, static_cast<int>(std::lround(image.width * scale)));
  const int height = std::max(1, static_cast<int>(std::lround(image.height * scale)));
  return adopt(gdk_pixbuf_scale_simple(full.get(), width, height, GDK_INTERP_BILINEAR));
}

Owned<GdkPixbuf> default_icon_pixbuf(const std::vector<std::uint8_t>& rgba) {
  constexpr int kSide = 32;
  if (rgba.size() != std::size_t{kSide} * kSide * 4) return nullptr;
  const auto bytes = adopt<g_bytes_unref>(g_bytes_new(rgba.data(), rgba.size()));
  return adopt(
      gdk_pixbuf_new_from_bytes(bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, kSide, kSide, kSide * 4));
}

std::expected<webshell::Image, std::string> ImageCodecGtk::decode(
    std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return std::unexpected("the bytes are not an image: there are none");
  Prepared prepared;  // outlives the loader, whose handler writes into it
  const auto loader = adopt(gdk_pixbuf_loader_new());
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(on_size_prepared), &prepared);

  GError* error = nullptr;
  // In slices, so a refusal in the header stops the rest from being decoded.
  constexpr std::size_t kSlice = std::size_t{64} * 1024;
  bool written = true;
  for (std::size_t at = 0; at < bytes.size() && written && prepared.refusal.empty(); at += kSlice) {
    const std::size_t n = std::min(kSlice, bytes.size() - at);
    written = gdk_pixbuf_loader_write(loader.get(), bytes.data() + at, n, &error);
  }
  const OwnedError write_failure(error);
  GError* close_error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), written ? &close_error : nullptr);
  const OwnedError close_failure(close_error);
  std::expected<webshell::Image, std::string> result;
  if (!prepared.refusal.empty()) {
    result = std::unexpected(prepared.refusal);
  } else if (!written) {
    result = std::unexpected(error_text(write_failure, "unknown format"));
  } else if (!closed) {
    result = std::unexpected(error_text(close_failure, "the image is incomplete"));
  } else if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
             !pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 ||
             gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB) {
    result = std::unexpected("the bytes are not an image that can be read");
  } else {
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf);
    auto image =
        modules::blank_image(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height));
    if (!image || !pixels || channels < (alpha ? 4 : 3)) {
      result =
          std::unexpected(image ? "the bytes are not an image that can be read" : image.error());
    } else {
      // gdk-pixbuf keeps straight alpha, as image resources do; only the layout changes.
      std::uint8_t* out = image->rgba.data();
      for (int y = 0; y < height; ++y) {
        const guint8* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x, out += 4) {
          const guint8* p = row + static_cast<std::ptrdiff_t>(x) * channels;
          out[0] = p[0];
          out[1] = p[1];
          out[2] = p[2];
          out[3] = alpha ? p[3] : 255;
        }
      }
      result = std::move(*image);
    }
  }
  return result;
}

}  // namespace webshell::gtk
