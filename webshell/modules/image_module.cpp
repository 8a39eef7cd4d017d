// plugin:image: image resources made empty, from encoded bytes or from a file, and read back
// as RGBA pixels and a size. Decoding is the backend's (ImageCodec).
#include <array>

#include "webshell/command_args.h"
#include "modules/image.h"
#include "modules/image_file.h"
#include "modules/module_commands.h"
#include "modules/resource_args.h"
#include "modules/resources.h"
#include "webshell/backend.h"

namespace webshell::modules {

namespace {

// Turns page calls into image resources and back. The three makers end in keep, which files the
// image under the calling web view and answers with its handle; from_bytes and from_path get there
// through decoded, while make fills in the pixels itself. rgba and size go the other way and find
// the image again through image_of. Each command starts by refusing when the platform offers no
// image codec.
constexpr std::string_view kImage = "image";

std::string not_supported(const Invocation& call) {
  return std::string(call.command) + ": not supported on this platform yet";
}

// Moves the image into shared storage owned by the resource table. The kImage tag given here is
// the one image_of asks for later, so the two must stay the same.
CommandResult keep(const Invocation& call, ModuleContext& context, Image image) {
  auto shared = std::make_shared<const Image>(std::move(image));
  return Json(context.resources.add(
      call.webview_label, std::const_pointer_cast<Image>(shared), std::string(kImage)));
}

// {width, height, rgba?}: a transparent image, or one with the given pixels.
CommandResult make(const Invocation& call, ModuleContext& context) {
  // Only the presence of the codec counts here; make never calls it.
  if (!context.platform.native_ui().images) return std::unexpected(not_supported(call));
  auto width = command_args::required_id(call, "width");
  if (!width) return std::unexpected(width.error());
  auto height = command_args::required_id(call, "height");
  if (!height) return std::unexpected(height.error());
  // The range of both numbers is checked in here, before the page's pixels are read.
  auto image = blank_image(*width, *height);
  if (!image) return std::unexpected(std::string(call.command) + ": " + image.error());
  auto given = call.args.get("rgba");
  if (given && *given && !(*given)->is_null()) {
    auto pixels = resource_args::required_bytes(call, "rgba", image->rgba.size());
    if (!pixels) return std::unexpected(pixels.error());
    // The length must match exactly: a 2x2 image takes 16 bytes, so 12 bytes of RGB without alpha
    // are refused. Readers of the image can then rely on rgba agreeing with width and height.
    if (pixels->size() != image->rgba.size())
      return std::unexpected(bridge_error::invalid_argument(
          call.command, "rgba",
          "expected " + std::to_string(image->rgba.size()) + " bytes (width * height * 4), got " +
              std::to_string(pixels->size())));
    image->rgba = std::move(*pixels);
  }
  return keep(call, context, std::move(*image));
}

// Common end of from_bytes and from_path. The span owns nothing, so the raw body or the caller's
// buffer has to live until decode returns.
CommandResult decoded(const Invocation& call, ModuleContext& context, ImageCodec& codec,
                      std::span<const std::uint8_t> bytes) {
  auto image = codec.decode(bytes);
  if (!image) return std::unexpected(std::string(call.command) + ": " + image.error());
  return keep(call, context, std::move(*image));
}

// {bytes: [0..255, ...]}, or the encoded image as the raw body of the call.
CommandResult from_bytes(const Invocation& call, ModuleContext& context) {
  ImageCodec* codec = context.platform.native_ui().images;
  if (!codec) return std::unexpected(not_supported(call));
  if (call.args.is_raw()) {
    // The raw body does not pass through required_bytes, which is handed the same limit below, so
    // it is measured here.
    if (call.args.raw().size() > kMaxEncodedImageBytes)
      return std::unexpected(std::string(call.command) + ": an encoded image of more than " +
                             std::to_string(kMaxEncodedImageBytes >> 20) + " MiB is refused");
    return decoded(call, context, *codec, call.args.raw());
  }
  auto bytes = resource_args::required_bytes(call, "bytes", kMaxEncodedImageBytes);
  if (!bytes) return std::unexpected(bytes.error());
  return decoded(call, context, *codec, *bytes);
}

// {path}
CommandResult from_path(const Invocation& call, ModuleContext& context) {
  ImageCodec* codec = context.platform.native_ui().images;
  if (!codec) return std::unexpected(not_supported(call));
  auto path = command_args::required_string(call, "path");
  if (!path) return std::unexpected(path.error());
  // The path is opened as a C string, which ends at the first NUL; without this test the file
  // opened could be another than the one named.
  if (path->empty() || path->find('\0') != std::string::npos)
    return std::unexpected(bridge_error::invalid_argument(call.command, "path", "not a path"));
  auto bytes = read_image_file(*path);
  if (!bytes) return std::unexpected(std::string(call.command) + ": " + bytes.error());
  return decoded(call, context, *codec, *bytes);
}

std::expected<std::shared_ptr<Image>, std::string> image_of(const Invocation& call,
                                                            ModuleContext& context) {
  auto id = command_args::required_id(call, "rid");
  if (!id) return std::unexpected(id.error());
  auto image = context.resources.use<Image>(call.webview_label, *id, kImage, "an image");
  if (!image) return std::unexpected(std::string(call.command) + ": " + image.error());
  return image;
}

// {rid}: the pixels, an array of width * height * 4 numbers.
CommandResult rgba(const Invocation& call, ModuleContext& context) {
  if (!context.platform.native_ui().images) return std::unexpected(not_supported(call));
  auto image = image_of(call, context);
  if (!image) return std::unexpected(image.error());
  // As JSON each byte becomes up to three digits and a comma, so the answer can be several times
  // larger than the pixels. size still answers for an image refused here.
  if ((*image)->rgba.size() > kMaxReadableImageBytes)
    return std::unexpected(std::string(call.command) + ": the pixels of an image larger than " +
                           std::to_string(kMaxReadableImageBytes >> 20) +
                           " MiB are not handed out");
  return Json((*image)->rgba);
}

// {rid}: {width, height}
CommandResult size(const Invocation& call, ModuleContext& context) {
  if (!context.platform.native_ui().images) return std::unexpected(not_supported(call));
  auto image = image_of(call, context);
  if (!image) return std::unexpected(image.error());
  return Json{{"width", (*image)->width}, {"height", (*image)->height}};
}

}  // namespace

// The table is static, so the span stays valid after the return.
std::span<const ModuleCommand> image_commands() {
  static constexpr std::array<ModuleCommand, 5> commands{{
      {"new", make},
      {"from_bytes", from_bytes},
      {"from_path", from_path},
      {"rgba", rgba},
      {"size", size},
  }};
  return commands;
}

}  // namespace webshell::modules
