/*
 * Maps the kind that installer_kind finds to a command line; whatever is not started directly
 * falls out of the switch to xdg-open.
 */
#include "installer_launch.h"

#include "installer_name.h"

namespace orlix {

InstallerLaunch installer_launch(const std::string& path, std::string_view file_name,
                                 LaunchSystem system) {
  const bool posix = system == LaunchSystem::posix;
  // A name with no known ending counts as deb, so it is handed to xdg-open.
  switch (installer_kind(file_name).value_or(InstallerKind::deb)) {
    case InstallerKind::exe:
      return {{path, "/S", "/UPDATE", "/R"}, false, posix};
    case InstallerKind::appimage:
      return {{path}, false, posix};
    case InstallerKind::msi:
      if (!posix) return {{"msiexec", "/i", path}, true, false};
      break;
    case InstallerKind::deb:
      break;
  }
  return {{"xdg-open", path}, true, false};
}

}  // namespace orlix
