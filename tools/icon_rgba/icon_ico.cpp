// Packs PNG files into a Windows .ico whose directory holds the PNGs as they are, in the order
// given: every entry 0 colours, 1 plane, 32 bits a pixel, 0 for a side of 256. The Windows
// resource compiler copies such a directory and its payloads verbatim into the icon group.
//
//   orlix_icon_ico <output.ico> <input.png>...
//
// Every input must be an 8-bit RGBA PNG (colour type 6) no larger than 256 x 256.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Png {
  std::string path;
  std::vector<unsigned char> bytes;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

std::uint32_t read_be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

void put_le16(std::vector<unsigned char>& out, std::uint32_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xFF));
  out.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
}

void put_le32(std::vector<unsigned char>& out, std::uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

// Reads the file and checks its signature and header chunk; empty text means it is usable.
std::string load(Png& png) {
  std::ifstream in(png.path, std::ios::binary);
  if (!in) return "cannot read the file";
  png.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  constexpr std::array<unsigned char, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // signature, IHDR length and type, 13 bytes of IHDR data
  if (png.bytes.size() < 8 + 8 + 13 ||
      !std::equal(kSignature.begin(), kSignature.end(), png.bytes.begin()))
    return "not a PNG file";
  const unsigned char* ihdr = png.bytes.data() + 8;
  if (read_be32(ihdr) != 13 || std::string(ihdr + 4, ihdr + 8) != "IHDR")
    return "the PNG does not start with its header chunk";
  png.width = read_be32(ihdr + 8);
  png.height = read_be32(ihdr + 12);
  const unsigned bit_depth = ihdr[16];
  const unsigned colour_type = ihdr[17];
  if (bit_depth != 8 || colour_type != 6) return "not an 8-bit RGBA PNG";
  if (png.width == 0 || png.height == 0 || png.width > 256 || png.height > 256)
    return "an icon image must be 1 to 256 pixels a side";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: orlix_icon_ico <output.ico> <input.png>...\n";
    return 2;
  }
  std::vector<Png> images;
  for (int i = 2; i < argc; ++i) {
    Png png;
    png.path = argv[i];
    if (const std::string problem = load(png); !problem.empty()) {
      std::cerr << "icon_ico: " << png.path << ": " << problem << "\n";
      return 1;
    }
    images.push_back(std::move(png));
  }
  if (images.size() > 0xFFFF) {
    std::cerr << "icon_ico: too many images\n";
    return 1;
  }

  std::vector<unsigned char> out;
  put_le16(out, 0);  // reserved
  put_le16(out, 1);  // type: icon
  put_le16(out, static_cast<std::uint32_t>(images.size()));
  std::uint64_t offset = 6 + 16 * images.size();
  for (const Png& png : images) {
    out.push_back(static_cast<unsigned char>(png.width == 256 ? 0 : png.width));
    out.push_back(static_cast<unsigned char>(png.height == 256 ? 0 : png.height));
    out.push_back(0);   // colours in the palette
    out.push_back(0);   // reserved
    put_le16(out, 1);   // planes
    put_le16(out, 32);  // bits a pixel
    put_le32(out, static_cast<std::uint32_t>(png.bytes.size()));
    put_le32(out, static_cast<std::uint32_t>(offset));
    offset += png.bytes.size();
    if (offset > 0xFFFFFFFFu) {
      std::cerr << "icon_ico: the images are too large for one file\n";
      return 1;
    }
  }
  for (const Png& png : images) out.insert(out.end(), png.bytes.begin(), png.bytes.end());

  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
  file.close();
  if (!file) {
    std::cerr << "icon_ico: cannot write " << argv[1] << ": " << std::strerror(errno) << "\n";
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
