// Image resources: size limits, pixels in and out, files, and handle ownership.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "modules/image.h"
#include "native_fixture.h"

namespace modules_test {
namespace {

TEST(ImageSize, LimitsAreCheckedBeforeAnythingIsAllocated) {
  struct Case {
    std::uint64_t width, height;
    bool fits;
  };
  // Each side may be at most 16384, and the pixels, at four bytes each, at most 256 MiB. One row
  // more than 4096 at full width adds 65536 bytes and is refused although both sides are allowed.
  // For the last case the product is 2^80, which wraps to 0 in 64 bits, so a check of the product
  // alone would let it pass.
  const Case cases[] = {
      {1, 1, true},
      {16384, 4096, true},  // exactly 256 MiB of pixels
      {0, 1, false},
      {1, 0, false},
      {16385, 1, false},
      {1, 16385, false},
      {16384, 4097, false},
      {16384, 16384, false},
      {std::uint64_t{1} << 40, std::uint64_t{1} << 40, false},  // would overflow a product
  };
  for (const auto& c : cases) {
    auto checked = check_image_size(c.width, c.height);
    EXPECT_EQ(checked.has_value(), c.fits) << c.width << "x" << c.height;
    if (!c.fits) {
      // The refusal repeats the width it was given.
      EXPECT_NE(checked.error().find(std::to_string(c.width)), std::string::npos);
    }
  }
  auto blank = blank_image(3, 2);
  ASSERT_TRUE(blank);
  // 3 x 2 pixels of four bytes make 24, all zero: transparent black.
  EXPECT_EQ(blank->rgba, std::vector<std::uint8_t>(24, 0));
}

using Images = NativeModuleTest;

// Images come from three sources here: blank, given pixels and decoded bytes. Each is read back
// through its handle. The decoder behind this fixture takes a short text such as "2x1" as an
// encoded image of that size and fills it with bytes counting up from 1.
TEST_F(Images, NewAndDecodedImagesGiveBackTheirPixelsAndSize) {
  const auto blank = ok("plugin:image|new", R"({"width": 2, "height": 1})");
  EXPECT_EQ(ok("plugin:image|rgba", "{\"rid\": " + blank.dump() + "}"),
            nlohmann::json::array({0, 0, 0, 0, 0, 0, 0, 0}));
  const auto given = ok("plugin:image|new", R"({"width": 1, "height": 1, "rgba": [9, 8, 7, 6]})");
  EXPECT_EQ(ok("plugin:image|rgba", "{\"rid\": " + given.dump() + "}"),
            nlohmann::json::array({9, 8, 7, 6}));
  const auto decoded = ok("plugin:image|from_bytes", R"({"bytes": [50, 120, 49]})");  // "2x1"
  EXPECT_EQ(ok("plugin:image|size", "{\"rid\": " + decoded.dump() + "}"),
            (nlohmann::json{{"width", 2}, {"height", 1}}));
  EXPECT_EQ(ok("plugin:image|rgba", "{\"rid\": " + decoded.dump() + "}"),
            nlohmann::json::array({1, 2, 3, 4, 5, 6, 7, 8}));

  // The encoded image may also be the raw body of the call.
  auto raw_args = webshell::Args::from_bytes({'2', 'x', '1'});
  const webshell::Invocation raw{"plugin:image|from_bytes", raw_args, handle, "main", "main"};
  auto from_raw = dispatch_builtin(raw, context);
  // The result has two layers: the outer one tells whether there is a result at all, the inner one
  // whether the call succeeded. The error may be read only when the outer layer is filled and the
  // inner one failed.
  ASSERT_TRUE(from_raw && *from_raw) << (from_raw && !*from_raw ? from_raw->error() : "");
}

TEST_F(Images, BadArgumentsAreRefusedWithTheReason) {
  struct Case {
    const char* command;
    const char* body;
    const char* text;
  };
  // The two pixel cases differ: three bytes are too few for one pixel, five too many, and each has
  // its own message. With 16384 x 16384 each side is allowed, but the total of 1 GiB is not.
  const Case cases[] = {
      {"plugin:image|new", R"({"width": 0, "height": 5})", "has no pixels"},
      {"plugin:image|new", R"({"width": 100000, "height": 1})", "too large"},
      {"plugin:image|new", R"({"width": 16384, "height": 16384})", "256 MiB"},
      {"plugin:image|new", R"({"width": 1.5, "height": 1})", "`width`"},
      {"plugin:image|new", R"({"width": 1, "height": 1, "rgba": [1, 2, 3]})", "expected 4 bytes"},
      {"plugin:image|new", R"({"width": 1, "height": 1, "rgba": [1, 2, 3, 4, 5]})", "more than 4"},
      {"plugin:image|from_bytes", R"({"bytes": [1, 2, 300]})", "0 to 255"},
      {"plugin:image|from_bytes", R"({"bytes": "2x1"})", "`bytes`"},
      {"plugin:image|from_bytes", R"({"bytes": [1, 2, 3]})", "not an image"},
      {"plugin:image|from_path", R"({"path": ""})", "`path`"},
      {"plugin:image|size", R"({"rid": "1"})", "`rid`"},
  };
  // An image too large to hand back as JSON is still made, and its size can be read.
  const auto big = ok("plugin:image|new", R"({"width": 4096, "height": 1025})").dump();
  // 4096 x 1025 x 4 is 16793600 bytes, one row of 16384 bytes above 16 MiB. This limit concerns
  // only handing the pixels back; making the image is bound by the 256 MiB limit.
  EXPECT_NE(error("plugin:image|rgba", "{\"rid\": " + big + "}").find("16 MiB"), std::string::npos);
  EXPECT_EQ(ok("plugin:image|size", "{\"rid\": " + big + "}")["height"], 1025);
  for (const auto& c : cases) {
    const std::string text = error(c.command, c.body);
    EXPECT_NE(text.find(c.text), std::string::npos) << c.command << " " << c.body << ": " << text;
  }
}

// The path is opened for real, so the directory carries the process id to keep parallel runs
// apart.
TEST_F(Images, FilesAreReadWholeButOnlyRegularOnes) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("image-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto good = dir / "good.img";
  std::ofstream(good) << "2x1";
  const auto fifo = dir / "fifo.img";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  const auto image = ok("plugin:image|from_path", nlohmann::json{{"path", good}}.dump());
  EXPECT_EQ(ok("plugin:image|size", "{\"rid\": " + image.dump() + "}"),
            (nlohmann::json{{"width", 2}, {"height", 1}}));
  // A FIFO with no writer would block a plain open: it is refused at once.
  EXPECT_NE(error("plugin:image|from_path", nlohmann::json{{"path", fifo}}.dump())
                .find("is not a regular file"),
            std::string::npos);
  // On POSIX systems a directory can be opened for reading, so a successful open is not enough:
  // the kind of file has to be checked too.
  EXPECT_NE(error("plugin:image|from_path", nlohmann::json{{"path", dir}}.dump())
                .find("is not a regular file"),
            std::string::npos);
  // A missing file gets a message of its own, distinct from that for the wrong kind of file.
  EXPECT_NE(error("plugin:image|from_path", nlohmann::json{{"path", dir / "none"}}.dump())
                .find("cannot open"),
            std::string::npos);
  std::filesystem::remove_all(dir);
}

// The owner is checked by the image commands and by the general close command alike.
TEST_F(Images, HandlesBelongToTheirWebViewAndEndWhenReleased) {
  const auto image = ok("plugin:image|new", R"({"width": 1, "height": 1})").dump();
  // A valid handle of the same web view but of another kind, used below to show that the kind is
  // checked as well as the owner.
  const auto menu = ok("plugin:menu|new", R"({"kind": "Menu"})")["rid"].dump();
  EXPECT_NE(error("plugin:image|size", "{\"rid\": " + image + "}", "side")
                .find("belongs to another web view"),
            std::string::npos);
  EXPECT_NE(error("plugin:resources|close", "{\"rid\": " + image + "}", "side")
                .find("belongs to another web view"),
            std::string::npos);
  EXPECT_NE(error("plugin:image|rgba", "{\"rid\": " + menu + "}").find("is not an image"),
            std::string::npos);
  // The refused close from "side" must have left the handle open, or this one would fail.
  EXPECT_EQ(ok("plugin:resources|close", "{\"rid\": " + image + "}"), nullptr);
  for (const char* command : {"plugin:image|size", "plugin:image|rgba", "plugin:resources|close"})
    EXPECT_NE(error(command, "{\"rid\": " + image + "}").find("is not open"), std::string::npos)
        << command;
  // A number that was never handed out is told apart from one that has been released.
  EXPECT_NE(error("plugin:image|size", R"({"rid": 999})").find("never created"), std::string::npos);
}

}  // namespace
}  // namespace modules_test
