// Download folder, names and staging against real directories in a scratch folder.
#include "gtk/download_files_gtk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using namespace webshell::gtk::downloads;

namespace {

// The cases show the steps of the cleaning. Only the last path part counts, with "/" and "\\" both
// as separators, then control and invisible characters go, and so do dots and spaces at the edges.
// So "../../.bashrc" becomes ".bashrc" and then "bashrc". If nothing is left, as with "..", the
// name is "download".
TEST(DownloadNames, SuggestedNamesAreCleaned) {
  // Much longer than a name may be. With ".tar" the stem shrinks to kMaxNameBytes - 4 letters, so
  // the whole name fills the limit exactly and keeps its extension.
  const std::string long_stem(10000, 'a');
  // A file manager that obeys this character shows the rest backwards, so "gpj.exe" after it would
  // look like "exe.jpg".
  const std::string rlo = "\xE2\x80\xAE";  // U+202E RIGHT-TO-LEFT OVERRIDE
  struct Case {
    std::string suggested;
    std::string expected;
  } cases[] = {
      {"report.zip", "report.zip"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"dir/sub/", "sub"},
      {"C:\\Users\\x\\evil.exe", "evil.exe"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"...hidden", "hidden"},
      {" name. ", "name"},
      {std::string("a\0b.txt", 7), "ab.txt"},
      {"line\nbreak\t.txt", "linebreak.txt"},
      {"photo" + rlo + "gpj.exe", "photogpj.exe"},
      {"zero\xE2\x80\x8Bwidth.txt", "zerowidth.txt"},
      {"bad\xFF\xC0utf8.txt", "bad__utf8.txt"},
      {"r\xC3\xA9sum\xC3\xA9.pdf", "r\xC3\xA9sum\xC3\xA9.pdf"},
      {long_stem + ".tar", std::string(kMaxNameBytes - 4, 'a') + ".tar"},
      {long_stem, std::string(kMaxNameBytes, 'a')},
  };
  for (const auto& c : cases) {
    // Only the first 40 bytes go into the failure message, because two of the names have 10000
    // letters.
    SCOPED_TRACE(c.suggested.substr(0, 40));
    EXPECT_EQ(clean_name(c.suggested), c.expected);
  }
}

TEST(DownloadNames, LongMultibyteNamesAreCutBetweenCharacters) {
  std::string stem;
  for (int i = 0; i < 5000; ++i) stem += "\xC3\xA9";  // é, two bytes
  const std::string name = clean_name(stem + ".pdf");
  EXPECT_LE(name.size(), kMaxNameBytes);
  EXPECT_TRUE(name.ends_with(".pdf"));
  // Without the 4 bytes of ".pdf" only two-byte characters may remain, so an odd rest means that
  // one was split. The limit may not be filled exactly, which is why the size is only checked as
  // an upper bound.
  EXPECT_EQ((name.size() - 4) % 2, 0u) << "cut inside a character";
}

// The number goes before the last dot only, so "archive.tar.gz" becomes "archive.tar (1).gz".
// Number 0 leaves the name as it is, which lets a search for a free name start with the wanted
// one.
TEST(DownloadNames, NumberedNamesKeepTheExtension) {
  struct Case {
    const char* name;
    unsigned n;
    const char* expected;
  } cases[] = {{"report.zip", 0, "report.zip"},
               {"report.zip", 1, "report (1).zip"},
               {"report.zip", 12, "report (12).zip"},
               {"README", 2, "README (2)"},
               {"archive.tar.gz", 1, "archive.tar (1).gz"}};
  for (const auto& c : cases) EXPECT_EQ(numbered_name(c.name, c.n), c.expected);
}

// An empty setting, or one equal to the home folder, falls back to Downloads below home. A
// trailing slash on either side must not hide that the two are equal.
TEST(DownloadFolder, HomeItselfIsNeverTheFolder) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {{"/home/u/Dl", "/home/u", "/home/u/Dl"},
               {"", "/home/u", "/home/u/Downloads"},
               {"/home/u", "/home/u", "/home/u/Downloads"},
               {"/home/u/", "/home/u", "/home/u/Downloads"},
               {"/home/u", "/home/u/", "/home/u/Downloads"}};
  for (const auto& c : cases) EXPECT_EQ(choose_folder(c.xdg, c.home), c.expected) << c.xdg;
}

class DownloadFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "downloads-XXXXXX").string();
    // mkdtemp writes the final name over the X's in pattern, so root_ can only be set afterwards.
    // It makes the folder with access for its owner alone, and the tests rely on this when they
    // open root_ itself as the download folder.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // The stream is a temporary, so the file is closed and its bytes are written out by the end of
  // the statement.
  static void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // What the engine does with the path it is given.
  static void engine_writes(const Staging& staging, const std::string& bytes) {
    write(staging.engine_path(), bytes);
    // The execute bits are set on purpose, so that a test can see finish take them away.
    chmod(staging.engine_path().c_str(), 0755);
  }
  static std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    // Directory order is not fixed, so the names are sorted. A space sorts before a dot, which
    // puts "report (1).zip" ahead of "report.zip".
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
};

TEST_F(DownloadFiles, MissingFolderIsCreatedPrivate) {
  auto folder = open_folder((root_ / "Downloads").string());
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(fs::status(root_ / "Downloads").permissions() & fs::perms::all, fs::perms::owner_all);
}

// Three different reasons to refuse: "shared" is writable by everyone, "file" is no folder, and
// "missing/deeper" has no parent. So a missing folder is created, but not a missing parent.
TEST_F(DownloadFiles, UnsafeFoldersAreRefused) {
  fs::create_directory(root_ / "shared");
  // Set in a step of its own because the process's umask could take bits away when the folder is
  // created.
  fs::permissions(root_ / "shared", fs::perms::all);
  write(root_ / "file", "x");
  for (const char* name : {"shared", "file", "missing/deeper"}) {
    auto folder = open_folder((root_ / name).string());
    EXPECT_FALSE(folder) << name;
    if (!folder) {
      EXPECT_TRUE(folder.error().starts_with("The download folder ")) << folder.error();
    }
  }
  EXPECT_FALSE(open_folder("relative/path"));
}

TEST_F(DownloadFiles, ForeignLinksAndFoldersAreRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  constexpr uid_t kOther = 65534;
  fs::create_directory(root_ / "real");
  fs::create_directory_symlink(root_ / "real", root_ / "their-link");
  // lchown changes the owner of the link itself; chown would follow it and give away "real"
  // instead.
  ASSERT_EQ(lchown((root_ / "their-link").c_str(), kOther, kOther), 0);
  fs::create_directory(root_ / "theirs");
  ASSERT_EQ(chown((root_ / "theirs").c_str(), kOther, kOther), 0);
  for (const char* name : {"their-link", "their-link/sub", "theirs"}) {
    auto folder = open_folder((root_ / name).string());
    EXPECT_FALSE(folder) << name;
  }
  EXPECT_FALSE(fs::exists(root_ / "real" / "sub")) << "nothing is created behind a foreign link";
}

TEST_F(DownloadFiles, OwnLinksAreFollowed) {
  fs::create_directory(root_ / "real");
  fs::create_directory_symlink("real", root_ / "link");
  auto folder = open_folder((root_ / "link").string());
  ASSERT_TRUE(folder) << folder.error();
  // The path reported is the real one with all links resolved. The expected side is made canonical
  // too, since the temporary folder may itself lie behind a link.
  EXPECT_EQ(fs::path(folder->path()), fs::canonical(root_ / "real"));
}

TEST_F(DownloadFiles, FinishedFilesTakeTheFirstFreeNameAndLeaveOthersAlone) {
  auto folder = open_folder(root_.string());
  ASSERT_TRUE(folder) << folder.error();
  write(root_ / "report.zip", "mine");
  write(root_ / "report (1).zip", "mine too");
  auto staging = Staging::create(*folder, "report.zip");
  ASSERT_TRUE(staging) << staging.error();
  // Staging only hands out a path. The file must not exist until the engine writes it.
  EXPECT_FALSE(fs::exists(staging->engine_path()));
  engine_writes(*staging, "downloaded");
  // Numbers 0 and 1 are taken by the two files above, so the search ends at 2. The listing at the
  // end also proves that no staging file or folder is left behind.
  auto placed = staging->finish();
  ASSERT_TRUE(placed) << placed.error();
  EXPECT_EQ(*placed, "report (2).zip");
  EXPECT_EQ(read(root_ / "report.zip"), "mine");
  EXPECT_EQ(read(root_ / "report (1).zip"), "mine too");
  EXPECT_EQ(read(root_ / "report (2).zip"), "downloaded");
  EXPECT_EQ(fs::status(root_ / "report (2).zip").permissions() &
                (fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec),
            fs::perms::none);
  EXPECT_EQ(listing(root_),
            (std::vector<std::string>{"report (1).zip", "report (2).zip", "report.zip"}));
}

TEST_F(DownloadFiles, FirstFreeNameSkipsFilesAndLinks) {
  auto folder = open_folder(root_.string());
  ASSERT_TRUE(folder) << folder.error();
  EXPECT_EQ(first_free_name(*folder, "page.pdf"), "page.pdf");
  write(root_ / "page.pdf", "mine");
  // A check that follows links would find nothing here and call the name free. The link itself
  // already takes the name, so the search must go on to number 2.
  fs::create_symlink(root_ / "nowhere", root_ / "page (1).pdf");  // a dangling link counts
  EXPECT_EQ(first_free_name(*folder, "page.pdf"), "page (2).pdf");
}

TEST_F(DownloadFiles, DiscardRemovesOnlyTheDownloadsOwnFiles) {
  auto folder = open_folder(root_.string());
  ASSERT_TRUE(folder) << folder.error();
  write(root_ / "notes.txt", "keep");
  {
    // The wanted name is already in use by the user's file. Staging must neither touch that file
    // nor remove it when the download is dropped.
    auto staging = Staging::create(*folder, "notes.txt");
    ASSERT_TRUE(staging) << staging.error();
    engine_writes(*staging, "partial");
    // A second file beside the staged one, with a longer name, must be removed as well.
    write(staging->engine_path() + ".wkdownload", "partial");
    staging->discard();
  }
  {
    auto dropped = Staging::create(*folder, "other.txt");  // never finished: its end discards
    ASSERT_TRUE(dropped) << dropped.error();
    engine_writes(*dropped, "partial");
  }
  EXPECT_EQ(listing(root_), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(read(root_ / "notes.txt"), "keep");
}

TEST_F(DownloadFiles, AMissingStagedFileIsAnErrorNotAnEmptyFile) {
  auto folder = open_folder(root_.string());
  ASSERT_TRUE(folder) << folder.error();
  auto staging = Staging::create(*folder, "gone.bin");
  ASSERT_TRUE(staging) << staging.error();
  // The engine wrote nothing, so there is no file to place. finish must report this, and the
  // folder must be empty even while staging still exists.
  EXPECT_FALSE(staging->finish());
  EXPECT_TRUE(listing(root_).empty());
}

}  // namespace
