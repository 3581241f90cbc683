// SPDX-License-Identifier: MIT
#include "start/player_tuning.h"

#include "util/decimal.h"

namespace {

// The player's own buffer sizes when -b gives none (its STREAMBUF_SIZE and
// OUTPUTBUF_SIZE), in kB.
constexpr rlim_t kDefaultStreamKb = 2048;
constexpr rlim_t kDefaultOutputKb = 3446;

// Zero and negative numbers take the default too, so the cast to the unsigned rlim_t cannot wrap.
rlim_t kilobytesOr(const std::string& text, rlim_t otherwise) {
  const std::optional<int> number = parseLeadingInt(text);
  return number && *number > 0 ? static_cast<rlim_t>(*number) : otherwise;
}

}  // namespace

PlayerTuning playerTuning(const PlayerConfig& config) {
  return {parseLeadingInt(config.priority), config.priority, playerMemlockBytes(config.buffer)};
}

rlim_t playerMemlockBytes(const std::string& buffer) {
  // Without a colon, substr takes the whole text as the stream part: "4096" gives the base plus
  // (4096 + 3446) * 1024 bytes.
  const size_t colon = buffer.find(':');
  const rlim_t stream = kilobytesOr(buffer.substr(0, colon), kDefaultStreamKb);
  const rlim_t output =
      kilobytesOr(colon == std::string::npos ? "" : buffer.substr(colon + 1), kDefaultOutputKb);
  return kPlayerLockedBaseBytes + (stream + output) * 1024;
}
