// The payload of the "orlix://update-progress" event that follows every appended piece of a
// download. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orlix {

inline constexpr std::string_view kUpdateProgressEvent = "orlix://update-progress";

// Whole percent of `received` out of `total` (received / total, times 100, in double
// precision, halves rounded away from zero), at most 100; -1 when `total` is 0.
std::int32_t progress_percent(std::uint64_t received, std::uint64_t total);

// {"received":R,"total":T,"percent":P}: these members in this order, no white space.
std::string progress_payload(std::uint64_t received, std::uint64_t total);

}  // namespace orlix
