#include "gtk/image_gtk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace webshell::gtk {
namespace {

webshell::Image solid(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 0x80)};
}

// Menu items want 16 pixels on the longer side, tray hosts at most 128: the shape is kept,
// and no side rounds to nothing.
TEST(ScaledPixbuf, FitsTheLongerSideAndKeepsTheShape) {
  struct Case {
    std::uint32_t width, height;
    int side, want_width, want_height;
  };
  for (const Case& c : {Case{300, 150, 128, 128, 64}, Case{8, 4, 16, 16, 8},
                        Case{16, 16, 16, 16, 16}, Case{1000, 3, 16, 16, 1}}) {
    const auto pixbuf = scaled_pixbuf(solid(c.width, c.height), c.side);
    ASSERT_TRUE(pixbuf) << c.width << "x" << c.height;
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf.get()), c.want_width) << c.width << "x" << c.height;
    EXPECT_EQ(gdk_pixbuf_get_height(pixbuf.get()), c.want_height) << c.width << "x" << c.height;
    EXPECT_EQ(gdk_pixbuf_get_n_channels(pixbuf.get()), 4);
  }
}

}  // namespace
}  // namespace webshell::gtk
