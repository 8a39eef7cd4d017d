// Decodes a PNG file into raw pixels for the default window icon: straight (not premultiplied)
// RGBA, 8 bits a channel, rows from top to bottom. Refuses an image of another size, so the
// window shell always gets exactly width * height * 4 bytes.
//
//   orlix_icon_rgba <input.png> <width> <height> <output.rgba>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <png.h>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: orlix_icon_rgba <input.png> <width> <height> <output.rgba>\n";
    return 2;
  }
  const std::string input = argv[1];
  const unsigned long want_width = std::strtoul(argv[2], nullptr, 10);
  const unsigned long want_height = std::strtoul(argv[3], nullptr, 10);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, input.c_str()) == 0) {
    std::cerr << "icon_rgba: " << input << ": " << image.message << "\n";
    return 1;
  }
  if (image.width != want_width || image.height != want_height) {
    std::cerr << "icon_rgba: " << input << " is " << image.width << "x" << image.height
              << ", expected " << want_width << "x" << want_height << "\n";
    png_image_free(&image);
    return 1;
  }
  image.format = PNG_FORMAT_RGBA;  // sRGB, straight alpha
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
    std::cerr << "icon_rgba: " << input << ": " << image.message << "\n";
    return 1;
  }

  std::ofstream out(argv[4], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
  out.close();
  if (!out) {
    std::cerr << "icon_rgba: cannot write " << argv[4] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  return 0;
}
