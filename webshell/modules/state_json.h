// The JSON shapes in which window and web-view state reaches pages:
// {x, y}, {width, height}, and monitors {name, position, size, workArea: {position, size},
// scaleFactor}. Pure functions; any thread.
#pragma once

#include <optional>

#include "webshell/json.h"

#include "webshell/backend.h"

namespace webshell::modules {

Json to_json(const Point& point);
Json to_json(const Extent& extent);
Json to_json(const Monitor& monitor);
Json to_json(const std::optional<Monitor>& monitor);  // null when absent

}  // namespace webshell::modules
