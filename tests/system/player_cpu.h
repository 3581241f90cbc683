// SPDX-License-Identifier: MIT
#pragma once

// The player CPU (CPU 3) exists only on machines with four CPUs or more. These
// helpers make a sandboxed run see it present or absent whatever the host
// has, through the preloaded player_cpu_preload library.

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "appliance/cpu_layout.h"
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

// Makes the kernel refuse the mask of each interrupt of `irqs` with `error`,
// through the preloaded refused_mask_preload library, beside any other
// preload of the run.
inline void refuseMasks(RunOptions& options, const std::vector<std::string>& irqs, int error) {
  options.binds.push_back({REFUSED_MASK_PRELOAD, "/sandbox/refused_mask_preload.so"});
  std::string paths;
  for (const std::string& irq : irqs)
    paths += (paths.empty() ? "" : ":") + ("/proc/irq/" + irq + "/smp_affinity");
  options.env.push_back({"TONEWELL_REFUSED_MASKS", paths});
  options.env.push_back({"TONEWELL_REFUSED_ERROR", std::to_string(error)});
  for (auto& [name, value] : options.env)
    if (name == "LD_PRELOAD") {
      value += " /sandbox/refused_mask_preload.so";
      return;
    }
  options.env.push_back({"LD_PRELOAD", "/sandbox/refused_mask_preload.so"});
}

// Makes the player CPU absent: the machine's own kernel refuses it where the
// machine lacks it, the preload elsewhere.
inline void withoutPlayerCpu(RunOptions& options) {
  if (sysconf(_SC_NPROCESSORS_CONF) > kPlayerCpu)
    emulatePlayerCpu(options, false);
}
