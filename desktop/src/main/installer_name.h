// Cleaning of the installer file name that a page hands to the download, and the kind of
// installer a cleaned name stands for. Pure functions on text; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlix {

enum class InstallerKind { exe, msi, appimage, deb };

// The kind named by the ending of `name` on its ASCII lower-case copy, tried in the order
// ".exe", ".msi", ".appimage", ".deb"; nullopt for any other ending.
std::optional<InstallerKind> installer_kind(std::string_view name);

// A cleaned name, or why the name was refused. (Kept free of std::expected so that the
// fuzzing build, with a compiler that lacks it, can use this file.)
struct CleanedName {
  std::string name;          // the file name when accepted, otherwise empty
  std::string_view failure;  // empty when accepted
  explicit operator bool() const { return failure.empty(); }
};

// Reduces `filename` to a plain file name: the part after its last "/" or "\", only ASCII
// letters, digits, "-", "." and "_" kept, dots stripped at both ends. Fails with
// "bad installer name" when 0 or more than 128 characters remain, and with
// "unsupported installer kind" when the name has none of the accepted endings.
CleanedName clean_installer_name(std::string_view filename);

}  // namespace orlix
