// SPDX-License-Identifier: MIT
#pragma once

// The player CPU (CPU 3) exists only on machines with four CPUs or more. These
// helpers make a sandboxed run see it present or absent whatever the host
// has, through the preloaded player_cpu_preload library.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/cpu_layout.h"
#include "sandbox.h"

// Makes a call that pins to the player CPU succeed (present) or fail (absent).
// Either way it is recorded in the sandbox's /stub/affinity.calls.
inline void emulatePlayerCpu(RunOptions& options, bool present) {
  options.binds.push_back({PLAYER_CPU_PRELOAD, "/sandbox/player_cpu_preload.so"});
  options.env.push_back({"LD_PRELOAD", "/sandbox/player_cpu_preload.so"});
  options.env.push_back({"TONEWELL_PLAYER_CPU", present ? "present" : "absent"});
  // A sanitizer build's runtime insists on coming first among the libraries
  // of the program; the preload touches nothing the runtime needs.
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env.push_back(
      {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"});
}

// Makes the player CPU absent: the machine's own kernel refuses it where the
// machine lacks it, the preload elsewhere.
inline void withoutPlayerCpu(RunOptions& options) {
  if (sysconf(_SC_NPROCESSORS_CONF) > kPlayerCpu)
    emulatePlayerCpu(options, false);
}
