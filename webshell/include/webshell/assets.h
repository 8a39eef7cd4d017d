// Packaged assets: files compiled into the executable, Brotli-compressed, served to the web
// view through the window shell's own asset scheme and decompressed on request. Immutable
// after construction; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace webshell {

// Documents served by the asset scheme have this tuple origin; the access table calls such
// callers "local".
inline constexpr std::string_view kAssetScheme = "webshell";
inline constexpr std::string_view kAssetOrigin = "webshell://localhost";

struct Asset {
  std::string path;           // "/index.html"
  std::string mime_type;      // "text/html"
  std::string_view brotli;    // compressed bytes, static storage
};

class AssetTable {
 public:
  void add(Asset asset) { assets_.push_back(std::move(asset)); }
  const Asset* find(std::string_view path) const {
    for (const auto& a : assets_)
      if (a.path == path) return &a;
    return nullptr;
  }
  const std::vector<Asset>& all() const { return assets_; }

 private:
  std::vector<Asset> assets_;
};

// Decompresses one asset; nullopt when the bytes are not valid Brotli.
std::optional<std::string> decompress_asset(const Asset& asset);

}  // namespace webshell
