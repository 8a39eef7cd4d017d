// Resource handles: owned by one web view, released once.
#include "module_fixture.h"

namespace modules_test {
namespace {

using ResourcesModule = ModuleTest;

// Both views draw their numbers from one sequence, so a handle is unique across views. A lookup
// with the wrong owner or the wrong kind gives a null pointer, while the close command explains
// its refusal in an error text.
TEST_F(ResourcesModule, OnlyTheOwnerReleasesAHandleAndOnlyOnce) {
  auto image = std::make_shared<int>(42);
  const auto id = resources.add("main", image, "image");
  const auto other = resources.add("side", std::make_shared<int>(7), "image");
  EXPECT_NE(id, other);
  EXPECT_EQ(resources.get<int>("main", id, "image"), image);
  EXPECT_EQ(resources.get<int>("side", id, "image"), nullptr);
  EXPECT_EQ(resources.get<int>("main", id, "menu"), nullptr);

  const std::string body = R"({"rid": )" + std::to_string(id) + "}";
  EXPECT_EQ(error("plugin:resources|close", body, "side"),
            "resource " + std::to_string(id) + " belongs to another web view");
  EXPECT_EQ(ok("plugin:resources|close", body, "main"), nullptr);
  // Closing dropped the table's reference; the local pointer is the only one left.
  EXPECT_EQ(image.use_count(), 1);
  EXPECT_NE(error("plugin:resources|close", body, "main").find("already released"),
            std::string::npos);
  EXPECT_NE(error("plugin:resources|close", R"({"rid": 999})").find("never created"),
            std::string::npos);
  EXPECT_NE(error("plugin:resources|close", R"({"rid": "1"})").find("invalid argument `rid`"),
            std::string::npos);

  // A new handle never takes a released number.
  EXPECT_GT(resources.add("main", image, "image"), other);
  // This drops the handle just added for "main". The one of "side" was never closed, so exactly
  // one remains.
  resources.forget_webview("main");
  EXPECT_EQ(resources.size(), 1u);
}

}  // namespace
}  // namespace modules_test
