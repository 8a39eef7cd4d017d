// JSON shapes of window and web-view state.
#include "modules/state_json.h"

namespace webshell::modules {

// Builds the nested monitor object from the point and extent shapes, so a key changed in one of
// those changes in the monitor's position, size and workArea too.
Json to_json(const Point& point) { return {{"x", point.x}, {"y", point.y}}; }

Json to_json(const Extent& extent) {
  return {{"width", extent.width}, {"height", extent.height}};
}

Json to_json(const Monitor& monitor) {
  return {{"name", monitor.name},
          {"position", to_json(monitor.position)},
          {"size", to_json(monitor.size)},
          {"workArea",
           {{"position", to_json(monitor.work_area_position)},
            {"size", to_json(monitor.work_area_size)}}},
          {"scaleFactor", monitor.scale_factor}};
}

Json to_json(const std::optional<Monitor>& monitor) {
  // Dereferencing picks the Monitor overload, so this function does not call itself.
  return monitor ? to_json(*monitor) : Json(nullptr);
}

}  // namespace webshell::modules
