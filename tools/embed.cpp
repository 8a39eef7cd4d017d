// Writes a C++ source file that defines one `const std::string_view` holding the bytes of an
// input file, optionally compressed with Brotli at the highest quality.
//
//   orlix_embed_tool [--brotli] <input> <ns::symbol> <output.cpp>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#ifdef ORLIX_EMBED_HAVE_BROTLI
#include <brotli/encode.h>
#endif

namespace {

std::string compress(const std::string& raw) {
#ifdef ORLIX_EMBED_HAVE_BROTLI
  std::size_t size = BrotliEncoderMaxCompressedSize(raw.size());
  std::string out(size == 0 ? raw.size() + 1024 : size, '\0');
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, raw.size(),
                            reinterpret_cast<const uint8_t*>(raw.data()), &size,
                            reinterpret_cast<uint8_t*>(out.data())) == BROTLI_FALSE) {
    std::cerr << "embed: brotli compression failed\n";
    std::exit(1);
  }
  out.resize(size);
  return out;
#else
  std::cerr << "embed: built without brotli\n";
  std::exit(1);
  return raw;
#endif
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool brotli = false;
  if (!args.empty() && args.front() == "--brotli") {
    brotli = true;
    args.erase(args.begin());
  }
  if (args.size() != 3) {
    std::cerr << "usage: orlix_embed_tool [--brotli] <input> <ns::symbol> <output.cpp>\n";
    return 2;
  }
  std::ifstream in(args[0], std::ios::binary);
  if (!in) {
    std::cerr << "embed: cannot read " << args[0] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (brotli) data = compress(data);

  const std::string& qualified = args[1];
  const auto cut = qualified.rfind("::");
  const std::string ns = cut == std::string::npos ? "" : qualified.substr(0, cut);
  const std::string name = cut == std::string::npos ? qualified : qualified.substr(cut + 2);

  std::ostringstream src;
  src << "// Generated from " << args[0] << "; do not edit.\n#include <string_view>\n";
  if (!ns.empty()) src << "namespace " << ns << " {\n";
  src << "namespace {\nconstexpr unsigned char kBytes[] = {";
  for (std::size_t i = 0; i < data.size(); ++i) {
    if (i % 20 == 0) src << "\n";
    src << static_cast<unsigned>(static_cast<unsigned char>(data[i])) << ",";
  }
  src << "0};\n}  // namespace\n";
  src << "extern const std::string_view " << name << ";\n";
  src << "const std::string_view " << name << "{reinterpret_cast<const char*>(kBytes), "
      << data.size() << "};\n";
  if (!ns.empty()) src << "}  // namespace " << ns << "\n";

  // Not every build tool makes the folders of a rule's outputs (Ninja does, Make does not).
  const std::filesystem::path output(args[2]);
  if (output.has_parent_path()) {
    std::error_code error;
    std::filesystem::create_directories(output.parent_path(), error);
    if (error) {
      std::cerr << "embed: cannot create the folder " << output.parent_path().string() << ": "
                << error.message() << "\n";
      return 1;
    }
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "embed: cannot write " << args[2] << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  out << src.str();
  out.close();
  if (!out) {
    std::cerr << "embed: writing " << args[2] << " failed: " << std::strerror(errno) << "\n";
    std::remove(args[2].c_str());
    return 1;
  }
  return 0;
}
