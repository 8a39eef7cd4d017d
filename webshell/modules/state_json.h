// The JSON shapes in which window and web-view state reaches pages:
// {x, y}, {width, height}, and monitors {name, position, size, workArea: {position, size},
// scaleFactor}. Pure functions; any thread.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

#include "webshell/backend.h"

namespace webshell::modules {

nlohmann::json to_json(const Point& point);
nlohmann::json to_json(const Extent& extent);
nlohmann::json to_json(const Monitor& monitor);
nlohmann::json to_json(const std::optional<Monitor>& monitor);  // null when absent

}  // namespace webshell::modules
