/*
 * Checks how a file name from outside is reduced to a bare installer name, and how the installer's
 * kind is read from its ending. The first test compares either the cleaned name or the failure
 * text with a table, the second calls installer_kind directly.
 */
#include "installer_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlix {
namespace {

struct Case {
  std::string filename;
  std::string cleaned;  // the name, or the failure text
};

TEST(InstallerName, CleansByTheRules) {
  const std::string bad_name = "bad installer name";
  const std::string unsupported = "unsupported installer kind";
  // The length limit falls between two rows: 124 letters plus ".exe" make 128 characters and pass,
  // 125 make 129 and fail. "...exe" is refused for its kind rather than its name, since something
  // is left once the leading dots go, but no longer an ending.
  const std::vector<Case> cases = {
      {"../../Windows/setup.EXE", "setup.EXE"},
      {"C:\\Users\\me\\Downloads\\Setup.msi", "Setup.msi"},
      {"my installer (2).exe", "myinstaller2.exe"},
      {"setup.exe.", "setup.exe"},
      {"..setup.exe..", "setup.exe"},
      {"...exe", unsupported},
      {".exe", unsupported},
      {"\xD9\x86\xD8\xB5\xD8\xA8.exe", unsupported},  // Persian letters are dropped
      {"downloads/", bad_name},
      {"downloads\\", bad_name},
      {"", bad_name},
      {"...", bad_name},
      {"\xD9\x86\xD8\xB5\xD8\xA8", bad_name},
      {"a/b\\c/Orlix_Writing-1.0.AppImage", "Orlix_Writing-1.0.AppImage"},
      {"orlix-writing_1.0_amd64.DEB", "orlix-writing_1.0_amd64.DEB"},
      {"C:setup.exe", "Csetup.exe"},
      {"setup.exe.zip", unsupported},
      {std::string("setup.exe\0.deb", 14), "setup.exe.deb"},
      {"setup.tar.gz", unsupported},
      {std::string(124, 'a') + ".exe", std::string(124, 'a') + ".exe"},
      {std::string(125, 'a') + ".exe", bad_name},  // 129 characters after cleaning
      {std::string(125, ' ') + "a.exe", "a.exe"},  // the limit counts what is kept
      {"../" + std::string(200, 'a'), bad_name},   // the length check comes before the ending
  };
  for (const auto& c : cases) {
    const auto cleaned = clean_installer_name(c.filename);
    EXPECT_EQ(cleaned ? cleaned.name : std::string(cleaned.failure), c.cleaned)
        << '"' << c.filename << '"';
    // A result has a name exactly when it succeeded, so an empty name never comes with success.
    EXPECT_EQ(cleaned.name.empty(), !cleaned);
  }
}

TEST(InstallerName, KindByEndingOnTheLowerCaseCopy) {
  EXPECT_EQ(installer_kind("Setup.EXE"), InstallerKind::exe);
  EXPECT_EQ(installer_kind("x.Msi"), InstallerKind::msi);
  EXPECT_EQ(installer_kind("x.APPIMAGE"), InstallerKind::appimage);
  EXPECT_EQ(installer_kind("x.deb"), InstallerKind::deb);
  EXPECT_EQ(installer_kind("x.debs"), std::nullopt);
  // The dot is part of the ending: a name that is only "exe" has no kind.
  EXPECT_EQ(installer_kind("exe"), std::nullopt);
}

}  // namespace
}  // namespace orlix
