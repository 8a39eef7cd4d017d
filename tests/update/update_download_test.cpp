#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "update_fixture.h"
#include "update_progress.h"

namespace orlix::test {
namespace {

namespace fs = std::filesystem;

using UpdateDownload = UpdateTest;

TEST_F(UpdateDownload, BeginCreatesAnEmptyPrivateFileAndAnswersItsPath) {
  auto begun = orlix_update_begin(slot_, "../../Windows/setup.EXE", 10);
  ASSERT_TRUE(begun.has_value()) << begun.error();
  EXPECT_EQ(string_of(*begun), (download_dir() / "setup.EXE").string());
  EXPECT_EQ(file_mode(download_dir()), 0700u);
  EXPECT_EQ(file_mode(download_dir() / "setup.EXE"), 0600u);
  EXPECT_EQ(fs::file_size(download_dir() / "setup.EXE"), 0u);
  EXPECT_TRUE(backend_->events().empty());
}

TEST_F(UpdateDownload, RejectedNamesTouchNothing) {
  EXPECT_EQ(orlix_update_begin(slot_, "setup.zip", 0).error(), "unsupported installer kind");
  EXPECT_EQ(orlix_update_begin(slot_, "downloads/", 0).error(), "bad installer name");
  EXPECT_FALSE(fs::exists(download_dir()));
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD").error(), "no download in progress");
}

TEST_F(UpdateDownload, BeginAgainStartsOverAndLeavesTheOldFile) {
  download("first.deb", "12345", 0);
  auto again = orlix_update_begin(slot_, "first.deb", 0);  // same name: truncated
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(fs::file_size(download_dir() / "first.deb"), 0u);
  download("first.deb", "ab", 0);
  download("second.deb", "xyz", 0);
  EXPECT_EQ(read_file(download_dir() / "first.deb"), "ab");
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD").value(), 6);  // counted from 0 again
  EXPECT_EQ(read_file(download_dir() / "second.deb"), "xyzABC");
}

TEST_F(UpdateDownload, AnswersPathsThatAreNotUtf8WithReplacementCharacters) {
  const fs::path odd = root_ / "t\xFF\xC3(";
  fs::create_directory(odd);
  ::setenv("TMPDIR", odd.c_str(), 1);
  auto begun = orlix_update_begin(slot_, "a.deb", 0);
  ASSERT_TRUE(begun.has_value()) << begun.error();
  EXPECT_EQ(string_of(*begun),
            (root_ / "t\xEF\xBF\xBD\xEF\xBF\xBD(" / "orlix-update" / "a.deb").string());
  EXPECT_TRUE(fs::exists(odd / "orlix-update" / "a.deb"));
}

TEST_F(UpdateDownload, ChunksAppendAndAnnounceProgress) {
  download("setup.exe", "", 1000);
  const std::string piece(333, 'x');
  EXPECT_EQ(orlix_update_chunk(app_, slot_, to_base64(piece)).value(), 333);
  EXPECT_EQ(orlix_update_chunk(app_, slot_, to_base64(piece)).value(), 666);
  EXPECT_EQ(orlix_update_chunk(app_, slot_, to_base64(piece + "y")).value(), 1000);
  const auto events = backend_->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].name, "orlix://update-progress");
  EXPECT_EQ(events[0].payload, R"({"received":333,"total":1000,"percent":33})");
  EXPECT_EQ(events[1].payload, R"({"received":666,"total":1000,"percent":67})");
  EXPECT_EQ(events[2].payload, R"({"received":1000,"total":1000,"percent":100})");
  EXPECT_EQ(read_file(download_dir() / "setup.exe"), piece + piece + piece + "y");
}

TEST_F(UpdateDownload, WithoutTotalEveryEventSaysUnknown) {
  download("setup.exe", "", 0);
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD\nRUY=").value(), 5);
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "").value(), 5);  // opened, nothing added, announced
  const auto events = backend_->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].payload, R"({"received":5,"total":0,"percent":-1})");
  EXPECT_EQ(events[1].payload, R"({"received":5,"total":0,"percent":-1})");
  EXPECT_EQ(read_file(download_dir() / "setup.exe"), "ABCEF");
}

TEST_F(UpdateDownload, BadBase64WritesAndCountsNothing) {
  download("setup.exe", "ABC", 0);
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD QU*D").error(), "bad base64");
  EXPECT_EQ(read_file(download_dir() / "setup.exe"), "ABC");
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QQ==QUJD").value(), 4);
  EXPECT_EQ(backend_->events().size(), 2u);  // the bad chunk announced nothing
}

// Chunks longer than one slice of decoding: the text written by a page's encoder, padded or
// followed by text after its "=", and texts that must be decoded (or refused) whole because of
// a character after the first slice.
TEST_F(UpdateDownload, LongChunksWriteTheSameBytesSliceBySlice) {
  std::string bytes;
  for (int i = 0; i < 700000; ++i) bytes.push_back(static_cast<char>(i * 131 + i / 977));
  const std::string text = to_base64(bytes);  // 933336 characters, "=" padded
  ASSERT_EQ(text.back(), '=');
  std::string wrapped = text;
  wrapped.insert(500000, "\r\n");
  std::string bad = text;
  bad[600001] = '*';
  struct Case {
    std::string text;
    std::optional<std::string> written;  // nullopt: "bad base64"
  };
  const Case cases[] = {
      {text, bytes},
      {text + "QUJD", bytes},                             // ignored after the "="
      {text.substr(0, text.size() - 2), bytes},           // unpadded
      {text.substr(0, 400001), bytes.substr(0, 300000)},  // leftover bits dropped
      {wrapped, bytes},
      {bad, std::nullopt},  // nothing written, though the slices before are fine
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(orlix_update_begin(slot_, "setup.exe", 0).has_value());
    auto received = orlix_update_chunk(app_, slot_, c.text);
    const std::string on_disk = read_file(download_dir() / "setup.exe");
    if (!c.written) {
      EXPECT_EQ(received.error(), "bad base64");
      EXPECT_EQ(on_disk, "");
      continue;
    }
    ASSERT_TRUE(received.has_value()) << received.error();
    EXPECT_EQ(*received, c.written->size());
    EXPECT_TRUE(on_disk == *c.written) << c.text.size();
  }
}

TEST_F(UpdateDownload, FileDeletedBetweenChunksIsNotRecreated) {
  download("setup.exe", "ABC", 0);
  fs::remove(download_dir() / "setup.exe");
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD").error(),
            "No such file or directory (os error 2)");
  EXPECT_FALSE(fs::exists(download_dir() / "setup.exe"));
  EXPECT_EQ(backend_->events().size(), 1u);
}

// Another user may own the name first, or plant a link; the download must then go nowhere.
TEST_F(UpdateDownload, RefusesADownloadDirectoryThatOthersCouldControl) {
  const fs::path elsewhere = root_ / "elsewhere";
  fs::create_directory(elsewhere);
  ::chmod(elsewhere.c_str(), 0700);
  struct Setup {
    const char* what;
    void (*make)(const fs::path& dir, const fs::path& elsewhere);
  };
  const std::vector<Setup> setups = {
      {"symbolic link",
       [](const fs::path& d, const fs::path& e) { fs::create_directory_symlink(e, d); }},
      {"writable by others",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory(d);
         ::chmod(d.c_str(), 0777);
       }},
      {"writable by the group",
       [](const fs::path& d, const fs::path&) {
         fs::create_directory(d);
         ::chmod(d.c_str(), 0770);
       }},
      {"plain file", [](const fs::path& d, const fs::path&) { std::ofstream(d).put('x'); }},
      {"link to a file",
       [](const fs::path& d, const fs::path& e) {
         std::ofstream(e / "f").put('x');
         fs::create_symlink(e / "f", d);
       }},
  };
  for (const auto& setup : setups) {
    fs::remove_all(download_dir());
    setup.make(download_dir(), elsewhere);
    auto begun = orlix_update_begin(slot_, "setup.exe", 0);
    ASSERT_FALSE(begun.has_value()) << setup.what;
    EXPECT_EQ(begun.error(), "unsafe download directory") << setup.what;
    EXPECT_FALSE(fs::exists(elsewhere / "setup.exe")) << setup.what;
  }
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD").error(), "no download in progress");
}

TEST_F(UpdateDownload, RefusesADownloadDirectoryOwnedBySomeoneElse) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to hand the directory to another user";
  fs::create_directory(download_dir());
  ::chmod(download_dir().c_str(), 0700);
  ASSERT_EQ(::chown(download_dir().c_str(), 65534, 65534), 0);
  EXPECT_EQ(orlix_update_begin(slot_, "setup.exe", 0).error(), "unsafe download directory");
}

TEST_F(UpdateDownload, AcceptsItsOwnDirectoryThatOthersMayOnlyRead) {
  fs::create_directory(download_dir());
  ::chmod(download_dir().c_str(), 0755);
  EXPECT_TRUE(orlix_update_begin(slot_, "setup.exe", 0).has_value());
}

TEST_F(UpdateDownload, DirectoryMadeUnsafeMidDownloadStopsTheChunks) {
  download("setup.exe", "ABC", 0);
  ::chmod(download_dir().c_str(), 0777);
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD").error(), "unsafe download directory");
  EXPECT_EQ(read_file(download_dir() / "setup.exe"), "ABC");
}

TEST_F(UpdateDownload, RefusesALinkPlantedUnderTheDownloadName) {
  fs::create_directory(download_dir());
  ::chmod(download_dir().c_str(), 0700);
  std::ofstream(root_ / "victim") << "keep";
  fs::create_symlink(root_ / "victim", download_dir() / "setup.exe");
  EXPECT_EQ(orlix_update_begin(slot_, "setup.exe", 0).error(),
            "Too many levels of symbolic links (os error 40)");
  EXPECT_EQ(read_file(root_ / "victim"), "keep");
}

// A full disk, shown by a file size limit: the chunk that does not fit fails with the system's
// text, the count stays, and what was written before is kept.
TEST_F(UpdateDownload, FullDiskKeepsWhatWasWritten) {
  const auto fill_the_disk = [this] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = !download("setup.exe", std::string(60, 'a'), 0).empty();
    auto full = orlix_update_chunk(app_, slot_, to_base64(std::string(60, 'b')));
    ok = ok && !full && full.error() == "File too large (os error 27)";
    auto after = orlix_update_chunk(app_, slot_, "");
    ok = ok && after && *after == 60;  // the failed chunk counted nothing
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(fill_the_disk(), ::testing::ExitedWithCode(0), "");
  // The child's file: the first chunk whole, then the part of the second that fit.
  const std::string on_disk = read_file(download_dir() / "setup.exe");
  EXPECT_EQ(on_disk, std::string(60, 'a') + std::string(40, 'b'));
}

// The same with a chunk of several slices: the slices that fit stay on disk, none is counted.
TEST_F(UpdateDownload, FullDiskInALongChunkKeepsTheSlicesThatFit) {
  std::string bytes;
  for (int i = 0; i < 400000; ++i) bytes.push_back(static_cast<char>(i % 251));
  const auto fill_the_disk = [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{300000, 300000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    bool ok = orlix_update_begin(slot_, "setup.exe", 0).has_value();
    auto full = orlix_update_chunk(app_, slot_, to_base64(bytes));
    ok = ok && !full && full.error() == "File too large (os error 27)";
    auto after = orlix_update_chunk(app_, slot_, "");
    ok = ok && after && *after == 0;
    std::_Exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(fill_the_disk(), ::testing::ExitedWithCode(0), "");
  EXPECT_TRUE(read_file(download_dir() / "setup.exe") == bytes.substr(0, 300000));
}

TEST(UpdateProgress, PercentRoundsHalvesUpAndStopsAtOneHundred) {
  struct Case {
    std::uint64_t received, total;
    std::int32_t percent;
  };
  const std::vector<Case> cases = {
      {0, 0, -1},           {5, 0, -1},         {0, 1000, 0},
      {333, 1000, 33},      {666, 1000, 67},    {1000, 1000, 100},
      {1, 8, 13},           {995, 1000, 100},   {994, 1000, 99},
      {5, 1000, 1},         {4, 1000, 0},       {250, 200, 100},
      {UINT64_MAX, 1, 100}, {1, UINT64_MAX, 0}, {UINT64_MAX, UINT64_MAX, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(progress_percent(c.received, c.total), c.percent) << c.received << "/" << c.total;
  }
  EXPECT_EQ(progress_payload(UINT64_MAX, 7),
            R"({"received":18446744073709551615,"total":7,"percent":100})");
}

}  // namespace
}  // namespace orlix::test
