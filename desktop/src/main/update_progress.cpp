#include "update_progress.h"

#include <algorithm>
#include <cmath>

namespace orlix {

std::int32_t progress_percent(std::uint64_t received, std::uint64_t total) {
  if (total == 0) return -1;
  const double percent = static_cast<double>(received) / static_cast<double>(total) * 100.0;
  return static_cast<std::int32_t>(std::min(std::round(percent), 100.0));
}

std::string progress_payload(std::uint64_t received, std::uint64_t total) {
  std::string payload = "{\"received\":";
  payload += std::to_string(received);
  payload += ",\"total\":";
  payload += std::to_string(total);
  payload += ",\"percent\":";
  payload += std::to_string(progress_percent(received, total));
  payload += '}';
  return payload;
}

}  // namespace orlix
