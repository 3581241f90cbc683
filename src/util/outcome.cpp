// SPDX-License-Identifier: MIT
#include "util/outcome.h"

#include <cstring>

Outcome failedWith(int error) {
  return {false, std::strerror(error)};
}

Outcome failedBecause(const std::string& reason) {
  return {false, reason};
}
