// Shared pieces of the installer hand-off tests: an application handle that records what it
// is asked to do, and a private temporary directory, PATH entry and record log per test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "update.h"
#include "webshell/app_handle.h"
#include "webshell/json.h"

namespace orlix::test {

using Clock = std::chrono::steady_clock;

class RecordingBackend : public webshell::AppHandle::Backend {
 public:
  struct Event {
    std::string name;
    std::string payload;
  };

  explicit RecordingBackend(bool accepts_exit = true) : accepts_exit_(accepts_exit) {}

  void emit(std::string event, std::string payload_json) override {
    std::lock_guard lock(mutex_);
    events_.push_back({std::move(event), std::move(payload_json)});
  }
  bool request_exit(int code) override {
    std::lock_guard lock(mutex_);
    exits_.push_back({code, Clock::now()});
    return accepts_exit_;
  }
  webshell::ManagedState& state() override { return state_; }

  std::vector<Event> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::pair<int, Clock::time_point>> exits() const {
    std::lock_guard lock(mutex_);
    return exits_;
  }

 private:
  mutable std::mutex mutex_;
  bool accepts_exit_;
  std::vector<Event> events_;
  std::vector<std::pair<int, Clock::time_point>> exits_;
  webshell::ManagedState state_;
};

// Base64 of arbitrary bytes, for feeding chunks.
// A command's string answer, or a text that no path equals.
inline std::string string_of(const webshell::Json& value) {
  return value.is_string() ? *value.string() : "<not a string>";
}

inline std::string to_base64(std::string_view bytes) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const auto b = [&](std::size_t k) {
      return k < bytes.size() ? static_cast<unsigned>(static_cast<unsigned char>(bytes[k])) : 0u;
    };
    const unsigned group = b(i) << 16 | b(i + 1) << 8 | b(i + 2);
    const std::size_t left = bytes.size() - i;
    text.push_back(alphabet[(group >> 18) & 63]);
    text.push_back(alphabet[(group >> 12) & 63]);
    text.push_back(left > 1 ? alphabet[(group >> 6) & 63] : '=');
    text.push_back(left > 2 ? alphabet[group & 63] : '=');
  }
  return text;
}

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

#ifndef _WIN32
inline unsigned file_mode(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode & 07777;
}
#endif

// Every test gets its own temporary folder (<root>/tmp), a directory first on PATH (<root>/bin) for
// the recording stand-ins, and a record log (<root>/record.log).
class UpdateTest : public ::testing::Test {
 protected:
  // What the temporary folder follows: TMPDIR, or on Windows TMP (GetTempPathW reads it first).
#ifdef _WIN32
  static constexpr const char* kTempVariable = "TMP";
#else
  static constexpr const char* kTempVariable = "TMPDIR";
#endif

  void SetUp() override {
#ifdef _WIN32
    // No mkdtemp: a name from the clock, made here or tried again.
    do {
      root_ = std::filesystem::temp_directory_path() /
              ("orlix-update-test-" + std::to_string(Clock::now().time_since_epoch().count()));
    } while (!std::filesystem::create_directory(root_));
#else
    std::string pattern = (std::filesystem::temp_directory_path() / "orlix-update-test-XXXXXX");
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
#endif
    std::filesystem::create_directory(root_ / "tmp");
    std::filesystem::create_directory(root_ / "bin");
    saved_tmpdir_ = getenv_or_null(kTempVariable);
    saved_path_ = getenv_or_null("PATH");
    ::setenv(kTempVariable, (root_ / "tmp").string().c_str(), 1);
    ::setenv("PATH", (root_ / "bin").string().c_str(), 1);
    ::setenv("ORLIX_RECORD_LOG", log_path().string().c_str(), 1);
  }

  void TearDown() override {
    restore(kTempVariable, saved_tmpdir_);
    restore("PATH", saved_path_);
    ::unsetenv("ORLIX_RECORD_LOG");
    std::error_code ec;
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ec);
    std::filesystem::remove_all(root_, ec);
  }

  std::filesystem::path download_dir() const { return root_ / "tmp" / "orlix-update"; }
  std::filesystem::path log_path() const { return root_ / "record.log"; }

  // Puts the recording program into the PATH directory under `name`.
  void install_recorder(const std::string& name) {
#ifdef _WIN32
    std::filesystem::copy_file(ORLIX_RECORDER, root_ / "bin" / (name + ".exe"));
#else
    std::filesystem::create_symlink(ORLIX_RECORDER, root_ / "bin" / name);
#endif
  }

  // The record lines written so far.
  std::vector<nlohmann::json> records() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(log_path());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) lines.push_back(nlohmann::json::parse(line));
    }
    return lines;
  }

  // Waits (up to 10 s) until `count` programs have started and ended, and answers the starts.
  std::vector<nlohmann::json> wait_for_runs(std::size_t count) const {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    for (;;) {
      std::vector<nlohmann::json> starts;
      std::size_t exits = 0;
      for (auto& line : records()) {
        if (line["event"] == "start") starts.push_back(line);
        if (line["event"] == "exit") ++exits;
      }
      if ((starts.size() >= count && exits >= count) || Clock::now() > deadline) return starts;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Begins a download of `name` and streams `bytes` in one chunk; answers begin's path.
  std::string download(const std::string& name, std::string_view bytes, std::uint64_t total) {
    auto begun = orlix_update_begin(slot_, name, total);
    EXPECT_TRUE(begun.has_value()) << begun.error();
    if (!bytes.empty()) {
      auto chunk = orlix_update_chunk(app_, slot_, to_base64(bytes));
      EXPECT_TRUE(chunk.has_value()) << chunk.error();
    }
    return begun ? string_of(*begun) : std::string();
  }

  std::filesystem::path root_;
  std::shared_ptr<RecordingBackend> backend_ = std::make_shared<RecordingBackend>();
  webshell::AppHandle app_{backend_};
  UpdateSlot slot_;

 private:
  static std::unique_ptr<std::string> getenv_or_null(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::make_unique<std::string>(value) : nullptr;
  }
  static void restore(const char* name, const std::unique_ptr<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }

  std::unique_ptr<std::string> saved_tmpdir_;
  std::unique_ptr<std::string> saved_path_;
};

}  // namespace orlix::test
