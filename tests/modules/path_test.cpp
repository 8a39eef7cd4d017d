// The path module: XDG directories from the environment and user-dirs.dirs, and path texts.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "module_fixture.h"
#include "modules/path_text.h"

namespace modules_test {
namespace {

namespace fs = std::filesystem;

// A home directory of its own, with the XDG variables cleared or set per test; the process
// environment is put back afterwards.
class PathModule : public ModuleTest {
 protected:
  // Named after the process id, so test runs in parallel processes do not share it. Tests within
  // one process get the same path, so the removal in TearDown is what lets the next one start with
  // an empty directory.
  fs::path home;

  void SetUp() override {
    // All values are saved before any variable is cleared; clearing first would save nothing but
    // unset variables.
    for (const char* name : kVariables) {
      // The pointer from getenv may stop being valid once the environment changes, so the text is
      // copied into a string here. A null pointer becomes nullopt, which keeps "was not set" apart
      // from "was set to an empty text".
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    home = fs::path(::testing::TempDir()) / ("modules-path-test-" + std::to_string(::getpid()));
    fs::create_directories(home / ".config");
    for (const char* name : kVariables) ::unsetenv(name);
    ::setenv("HOME", home.string().c_str(), 1);
  }
  // Removal uses the overload with an error code: a directory that cannot be removed must not
  // throw here, or the environment would stay changed for the tests that follow.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(home, ignored);
    for (const auto& [name, value] : saved_) {
      if (value)
        ::setenv(name, value->c_str(), 1);
      else
        ::unsetenv(name);
    }
  }

  // The name goes into the JSON text without escaping, so it must hold no quotes or backslashes. A
  // result that is no string becomes a marker text, so the comparison in the test fails readably
  // instead of get() throwing.
  std::string dir(std::string_view name) {
    const auto value =
        ok("plugin:path|resolve_directory", R"({"directory": ")" + std::string(name) + R"("})");
    return value.is_string() ? value.get<std::string>() : "<not a string>";
  }

  // A test may change only variables listed here; any other would leak into later tests. The names
  // are literals, so saved_ can keep bare pointers to them.
  static constexpr const char* kVariables[] = {
      "HOME",           "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
      "XDG_STATE_HOME", "XDG_RUNTIME_DIR", "TMPDIR"};

 private:
  // Name and earlier value; nullopt makes TearDown unset the variable rather than set it to an
  // empty text.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// Only HOME is set here, so each expected path is a fallback built below it.
TEST_F(PathModule, DefaultXdgDirectoriesBelowHome) {
  const std::string h = home.string();
  EXPECT_EQ(dir("home"), h);
  EXPECT_EQ(dir("appConfig"), h + "/.config/io.example.writing");
  EXPECT_EQ(dir("appData"), h + "/.local/share/io.example.writing");
  EXPECT_EQ(dir("appLocalData"), h + "/.local/share/io.example.writing");
  EXPECT_EQ(dir("appCache"), h + "/.cache/io.example.writing");
  EXPECT_EQ(dir("appLog"), h + "/.local/share/io.example.writing/logs");
  EXPECT_EQ(dir("config"), h + "/.config");
  EXPECT_EQ(dir("state"), h + "/.local/state");
  EXPECT_EQ(dir("font"), h + "/.local/share/fonts");
  EXPECT_EQ(dir("executable"), h + "/.local/bin");
  EXPECT_EQ(dir("desktop"), h + "/Desktop");
  EXPECT_EQ(dir("download"), h + "/Downloads");
  // TMPDIR was cleared by SetUp, so the fixed fallback shows; it does not depend on HOME.
  EXPECT_EQ(dir("temp"), "/tmp");
  // The runtime directory has no fallback: without its variable the call fails, and the error
  // names the variable.
  EXPECT_NE(
      error("plugin:path|resolve_directory", R"({"directory": "runtime"})").find("XDG_RUNTIME_DIR"),
      std::string::npos);
  // Directory names are case-sensitive: "appData" is known, "appdata" is not.
  EXPECT_NE(error("plugin:path|resolve_directory", R"({"directory": "appdata"})")
                .find("unknown directory \"appdata\""),
            std::string::npos);
  // The optional path is joined to the directory and normalized: "a/.." cancels out, leaving
  // "b.log" below the logs directory.
  EXPECT_EQ(ok("plugin:path|resolve_directory", R"({"directory": "appLog", "path": "a/../b.log"})"),
            h + "/.local/share/io.example.writing/logs/b.log");
}

TEST_F(PathModule, EnvironmentAndUserDirsFileWin) {
  const std::string h = home.string();
  ::setenv("XDG_CONFIG_HOME", (h + "/cfg").c_str(), 1);
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  ::setenv("XDG_CACHE_HOME", "/var/cache/me", 1);
  ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  ::setenv("TMPDIR", "/scratch", 1);
  // The file is looked for in the directory XDG_CONFIG_HOME names, not in the ".config" that SetUp
  // made, so the "download" and "document" results also depend on that variable being followed.
  fs::create_directories(h + "/cfg");
  std::ofstream(h + "/cfg/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                           << "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"
                                           << "XDG_DOCUMENTS_DIR=\"/srv/docs/\"\n"
                                           << "XDG_PICTURES_DIR=\"relative\"\n";
  EXPECT_EQ(dir("appConfig"), h + "/cfg/io.example.writing");
  // A relative XDG_DATA_HOME is ignored, and the default below HOME is used as if it were unset.
  EXPECT_EQ(dir("appData"), h + "/.local/share/io.example.writing");
  EXPECT_EQ(dir("appCache"), "/var/cache/me/io.example.writing");
  EXPECT_EQ(dir("runtime"), "/run/user/1000");
  EXPECT_EQ(dir("temp"), "/scratch");
  // $HOME inside the quoted value is replaced by the home directory.
  EXPECT_EQ(dir("download"), h + "/Fetched");
  EXPECT_EQ(dir("document"), "/srv/docs");
  // A relative entry in the file is skipped as well, which leaves the default name.
  EXPECT_EQ(dir("picture"), h + "/Pictures");
}

// SetUp has given HOME a value, so it is taken away again here. The call must fail with an error
// naming HOME rather than return a path with no base.
TEST_F(PathModule, WithoutHomeTheDirectoriesAreUnknown) {
  ::unsetenv("HOME");
  EXPECT_NE(error("plugin:path|resolve_directory", R"({"directory": "appData"})").find("HOME"),
            std::string::npos);
}

TEST(PathText, PosixRules) {
  using namespace webshell::modules::path_text;
  struct Case {
    std::string_view in, normalized, dir, base, ext;
  };
  // Only normalize resolves dots; dirname and basename cut the text as it stands. So "a/./b/../c"
  // normalizes to "a/c", yet its dirname is "a/./b/..". A trailing slash survives normalize but is
  // passed over by the other two. A leading dot starts no extension, while a final dot is one by
  // itself.
  const Case cases[] = {
      {"", ".", ".", "", ""},
      {"/", "/", "/", "", ""},
      {"//a//b/", "/a/b/", "//a", "b", ""},
      {"a/./b/../c", "a/c", "a/./b/..", "c", ""},
      {"../../x", "../../x", "../..", "x", ""},
      {"/../x", "/x", "/..", "x", ""},
      {"a/..", ".", "a", "..", ""},
      {"a/../", "./", "a", "..", ""},
      {"archive.tar.gz", "archive.tar.gz", ".", "archive.tar.gz", ".gz"},
      {"/home/u/.bashrc", "/home/u/.bashrc", "/home/u", ".bashrc", ""},
      {"file.", "file.", ".", "file.", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalize(c.in), c.normalized) << c.in;
    EXPECT_EQ(dirname(c.in), c.dir) << c.in;
    EXPECT_EQ(basename(c.in), c.base) << c.in;
    EXPECT_EQ(extname(c.in), c.ext) << c.in;
  }
  EXPECT_EQ(basename("/a/page.html", ".html"), "page");
  // A suffix that is the whole name is not cut off, so the result is never empty here.
  EXPECT_EQ(basename("/a/.html", ".html"), ".html");
  const std::vector<std::string> parts{"/a", "b", "", "../c"};
  // The empty part is skipped and the rest is normalized: "/a/b/../c" becomes "/a/c".
  EXPECT_EQ(join(parts), "/a/c");
  EXPECT_EQ(join(std::vector<std::string>{}), ".");
  // The last absolute part wins: "/y" discards both "x" and the working directory. Unlike
  // normalize, resolve drops the trailing slash of "z/".
  EXPECT_EQ(resolve(std::vector<std::string>{"x", "/y", "z/"}, "/cwd"), "/y/z");
  EXPECT_EQ(resolve(std::vector<std::string>{"x", ".."}, "/cwd"), "/cwd");
  EXPECT_EQ(resolve(std::vector<std::string>{}, "/cwd"), "/cwd");
  EXPECT_TRUE(is_absolute("/x"));
  EXPECT_FALSE(is_absolute("x/y"));
}

TEST_F(PathModule, HelpersThroughTheModule) {
  EXPECT_EQ(ok("plugin:path|join", R"({"paths": ["a", "b/../c"]})"), "a/c");
  // A final "." leaves no trailing slash, whereas "/a/b/" would keep its own.
  EXPECT_EQ(ok("plugin:path|normalize", R"({"path": "/a//b/."})"), "/a/b");
  EXPECT_EQ(ok("plugin:path|dirname", R"({"path": "/a/b"})"), "/a");
  EXPECT_EQ(ok("plugin:path|basename", R"({"path": "/a/b.txt", "ext": ".txt"})"), "b");
  EXPECT_EQ(ok("plugin:path|extname", R"({"path": "b.txt"})"), ".txt");
  EXPECT_EQ(ok("plugin:path|is_absolute", R"({"path": "b"})"), false);
  EXPECT_EQ(ok("plugin:path|resolve", R"({"paths": ["/r", "s"]})"), "/r/s");
  // One element of the wrong type refuses the whole call; it is neither skipped nor turned into
  // text.
  EXPECT_NE(error("plugin:path|join", R"({"paths": ["a", 1]})").find("array of strings"),
            std::string::npos);
  EXPECT_NE(error("plugin:path|normalize", "{}").find("invalid argument `path`"),
            std::string::npos);
}

}  // namespace
}  // namespace modules_test
