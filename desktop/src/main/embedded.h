// The data that the build compiles into the shell (desktop/CMakeLists.txt embeds each file):
// the bridge script, the fallback page, the default window icon and the permission and
// capability files. Immutable static storage; readable from any thread.
#pragma once

#include <string_view>
#include <vector>

namespace orlix {

// desktop/bridge/desktop-bridge.js with the service domain filled in: the main window's one
// initialization script.
extern const std::string_view kBridgeScript;

// dist-stub/index.html, Brotli-compressed: the packaged asset "/index.html".
extern const std::string_view kFallbackPageBrotli;

// desktop/icons/emblem.svg rendered at 32x32: 4,096 bytes of straight RGBA, rows top to bottom.
extern const std::string_view kDefaultIconRgba;

// One embedded data file: its name in the source tree and its text.
struct EmbeddedFile {
  std::string_view name;
  std::string_view text;
};

// desktop/permissions/* and desktop/capabilities/*, in file-name order.
std::vector<EmbeddedFile> permission_files();
std::vector<EmbeddedFile> capability_files();

}  // namespace orlix
