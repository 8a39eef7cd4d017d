// The default window icon compiled into the shell is the Windows icon group's 32x32 image,
// decoded independently here (gdk-pixbuf), and the desktop files name the application's
// identifier that the window shell registers.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "embedded.h"
#include "shell_config.h"

namespace {

// Binary mode keeps the bytes unchanged. An unreadable file records a failure and yields an empty
// string, so callers must cope with empty data.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot read " << path;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number of up to four bytes, starting from the highest byte. The bytes 20
// 01 (hex) give 01, then 0120, which is 288. The cast keeps bytes above 7F from being
// sign-extended, and at() throws past the end.
std::uint32_t le(const std::string& data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i)
    value = (value << 8) | static_cast<unsigned char>(data.at(at + static_cast<std::size_t>(i)));
  return value;
}

// The first image of icon.ico decoded into straight RGBA rows, or empty with a failure.
std::string first_ico_image_rgba(int& width, int& height) {
  const std::string ico = read_file(ORLIX_TEST_ICON_ICO);
  // A 6-byte header and one 16-byte entry make 22 bytes. The size is tested first, so the reads of
  // the type (1 for icons) and the image count stay inside the data.
  if (ico.size() < 22 || le(ico, 2, 2) != 1 || le(ico, 4, 2) < 1) {
    ADD_FAILURE() << ORLIX_TEST_ICON_ICO << " is not an icon file";
    return {};
  }
  // The first entry starts right after the header at 6; its image size is 8 bytes in, at 14, and
  // its image offset 12 bytes in, at 18.
  const std::uint32_t size = le(ico, 6 + 8, 4);
  const std::uint32_t offset = le(ico, 6 + 12, 4);
  // Added in 64 bits, because a 32-bit sum could wrap: FFFFFFF0 + 20 (hex) would become 10 and
  // pass the check.
  if (std::uint64_t{offset} + size > ico.size()) {
    ADD_FAILURE() << "the first entry points outside the file";
    return {};
  }
  // The type is fixed, so an entry stored in another image format is reported as a failure instead
  // of being decoded.
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  const bool fed = gdk_pixbuf_loader_write(
      loader, reinterpret_cast<const guchar*>(ico.data() + offset), size, &error);
  // A loader must be closed before its last reference goes, even after a failed write. A GError
  // may be set once only, so close gets the pointer just when the write left it empty.
  const bool closed = gdk_pixbuf_loader_close(loader, fed ? &error : nullptr);
  if (!fed || !closed) {
    ADD_FAILURE() << "the first entry is not a PNG: " << (error ? error->message : "?");
    if (error) g_error_free(error);
    g_object_unref(loader);
    return {};
  }
  // The image belongs to the loader. Its size and pixels are copied out before the loader is
  // released, and it needs no unref of its own.
  GdkPixbuf* image = gdk_pixbuf_loader_get_pixbuf(loader);
  width = gdk_pixbuf_get_width(image);
  height = gdk_pixbuf_get_height(image);
  std::string rgba;
  if (gdk_pixbuf_get_has_alpha(image) && gdk_pixbuf_get_n_channels(image) == 4 &&
      gdk_pixbuf_get_bits_per_sample(image) == 8) {
    const guchar* pixels = gdk_pixbuf_read_pixels(image);
    // Rows may be padded, so each starts a stride after the previous one, and width x 4 bytes are
    // copied: 128 for a width of 32.
    const int stride = gdk_pixbuf_get_rowstride(image);
    for (int y = 0; y < height; ++y)
      rgba.append(reinterpret_cast<const char*>(pixels) + static_cast<std::ptrdiff_t>(y) * stride,
                  static_cast<std::size_t>(width) * 4);
  } else {
    ADD_FAILURE() << "the first entry is not 8-bit RGBA";
  }
  g_object_unref(loader);
  return rgba;
}

TEST(WindowIcon, IsTheIconGroups32x32ImagePixelForPixel) {
  int width = 0;
  int height = 0;
  const std::string group_image = first_ico_image_rgba(width, height);
  // When decoding fails early both sizes are still 0, so the test stops here with that earlier
  // failure already recorded.
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 32);
  // 32 x 32 pixels of 4 bytes are 4096. Both lengths are settled before the loop, whose substr
  // calls would throw past the end.
  ASSERT_EQ(orlix::kDefaultIconRgba.size(), 4096u);
  ASSERT_EQ(group_image.size(), 4096u);
  // Goes pixel by pixel so that a failure names a place: byte 132 is pixel 33, which is column 1
  // of row 1.
  for (std::size_t i = 0; i < group_image.size(); i += 4) {
    ASSERT_EQ(std::string_view(group_image).substr(i, 4), orlix::kDefaultIconRgba.substr(i, 4))
        << "pixel (" << (i / 4) % 32 << ", " << (i / 4) / 32 << ") differs";
  }

  // and that is what the configuration hands to the window shell
  auto config = orlix::build_config();
  ASSERT_TRUE(config) << config.error();
  const std::string handed_over(config->default_icon_rgba.begin(), config->default_icon_rgba.end());
  // Compared as a plain condition, so a mismatch does not print thousands of raw bytes.
  EXPECT_TRUE(handed_over == orlix::kDefaultIconRgba);
}

TEST(IconFiles, ThePackagedNamesAreRenderedByTheBuild) {
  const std::filesystem::path desktop_dir =
      std::filesystem::path(ORLIX_TEST_ICON_DIR).parent_path();
  // The listed names are relative to the parent of the icon directory. Each must be a regular
  // file; a directory of that name does not count.
  for (const std::string_view file : orlix::kPackagedIcons)
    EXPECT_TRUE(std::filesystem::is_regular_file(desktop_dir / file)) << file << " is not built";
}

// The identifier links the icon name, the desktop entry's file name and the metainfo, so changing
// it in the configuration alone fails here.
TEST(DesktopFiles, NameTheApplicationIdentifier) {
  auto config = orlix::build_config();
  ASSERT_TRUE(config) << config.error();
  const std::string id = config->identifier;
  EXPECT_EQ(id, ORLIX_TEST_ICON_NAME) << "the installed icons are named after the identifier";
  EXPECT_EQ(config->package.version.to_string(), ORLIX_TEST_PACKAGE_VERSION)
      << "the package's version";

  // The desktop entry's file name is the identifier, so desktops that match a window by its
  // application id find it; its icon is the identifier's icon.
  EXPECT_EQ(std::filesystem::path(ORLIX_TEST_DESKTOP_ENTRY).filename().string(), id + ".desktop");
  GKeyFile* entry = g_key_file_new();
  GError* error = nullptr;
  ASSERT_TRUE(g_key_file_load_from_file(entry, ORLIX_TEST_DESKTOP_ENTRY, G_KEY_FILE_NONE, &error))
      << (error ? error->message : "");
  // A missing key becomes a visible placeholder, so the comparison fails with a readable message
  // instead of building a string from null.
  auto value = [&](const char* key) {
    gchar* text = g_key_file_get_string(entry, "Desktop Entry", key, nullptr);
    std::string result = text ? text : "(missing)";
    g_free(text);
    return result;
  };
  EXPECT_EQ(value("Icon"), id);
  EXPECT_EQ(value("Exec"), ORLIX_TEST_PROGRAM);
  EXPECT_EQ(value("TryExec"), ORLIX_TEST_PROGRAM);
  EXPECT_EQ(value("Name"), config->package.product_name);
  g_key_file_free(entry);

  const std::string metainfo = read_file(ORLIX_TEST_METAINFO);
  EXPECT_EQ(std::filesystem::path(ORLIX_TEST_METAINFO).filename().string(), id + ".metainfo.xml");
  // Plain substring search, so spacing and attribute order matter. The release element is left
  // open after its version, which lets further attributes follow.
  for (const std::string& element :
       {"<id>" + id + "</id>", "<name>" + config->package.product_name + "</name>",
        "<launchable type=\"desktop-id\">" + id + ".desktop</launchable>",
        "<icon type=\"stock\">" + id + "</icon>",
        std::string("<binary>") + ORLIX_TEST_PROGRAM + "</binary>",
        "<release version=\"" + config->package.version.to_string() + "\""})
    EXPECT_NE(metainfo.find(element), std::string::npos) << "metainfo lacks " << element;
}

}  // namespace
