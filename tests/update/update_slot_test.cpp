#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "update_fixture.h"

namespace orlix::test {
namespace {

TEST(UpdateSlotLock, AnswersWhatTheBodyAnswers) {
  UpdateSlot slot;
  EXPECT_TRUE(slot.with_lock([](UpdateRecord& r) { r.total = 7; }).has_value());
  EXPECT_EQ(slot.with_lock([](UpdateRecord& r) { return r.total; }).value(), 7u);
  auto failed = slot.with_lock(
      [](UpdateRecord&) -> std::expected<int, std::string> { return std::unexpected("no"); });
  EXPECT_EQ(failed.error(), "no");
  EXPECT_FALSE(slot.poisoned());  // an answered failure is not an unexpected one
}

// The fault is injected through the one door every update command goes through: a body run
// under the record's lock that fails unexpectedly.
using UpdateSlotPoison = UpdateTest;

TEST_F(UpdateSlotPoison, AFailureUnderTheLockPoisonsEveryLaterCommand) {
  install_recorder("xdg-open");
  download("a.deb", "ABC", 3);
  auto failed = slot_.with_lock([](UpdateRecord&) -> int { throw std::bad_alloc(); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_TRUE(slot_.poisoned());
  EXPECT_EQ(slot_.with_lock([](UpdateRecord&) { throw std::runtime_error("x"); }).error(),
            "state poisoned");

  EXPECT_EQ(orlix_update_begin(slot_, "b.deb", 0).error(), "state poisoned");
  EXPECT_EQ(orlix_update_chunk(app_, slot_, "QUJD").error(), "state poisoned");
  EXPECT_EQ(orlix_update_install(app_, slot_).error(), "state poisoned");
  // Begin still left its empty file; the poisoned record kept the earlier download unchanged.
  EXPECT_EQ(std::filesystem::file_size(download_dir() / "b.deb"), 0u);
  EXPECT_EQ(read_file(download_dir() / "a.deb"), "ABC");
  EXPECT_EQ(backend_->events().size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(records().empty());  // nothing was started
}

}  // namespace
}  // namespace orlix::test
