// The shell's built-in configuration: identity, package information, page security, the
// packaged fallback page, the default window icon and the access table. Built once, on the
// configuration thread (startup.h); pure apart from memory, so any thread may call it.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "webshell/config.h"

namespace orlix {

inline constexpr std::string_view kIdentifier = "io.orlix.desktop.writing";
inline constexpr std::string_view kProductName = "Orlix-writing";
inline constexpr std::string_view kVersion = "1.0.0";

// The icon files the package carries, relative to the desktop folder of the build.
inline constexpr std::array<std::string_view, 5> kPackagedIcons{
    "icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.png",
    "icons/icon.ico"};

// Fails when a built-in text does not parse (the version, a permission or capability file, a
// window or address pattern) or the embedded icon is not 32x32 RGBA; the text says which.
std::expected<webshell::Config, std::string> build_config();

}  // namespace orlix
