// The interrupt list read from the grep output of /proc/interrupts.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tuning/irq_affinity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  for (const std::string& entry : readInterruptEntries(in)) {
    // Only a run of digits may ever reach the shell.
    if (isInterruptNumber(entry) && entry.find_first_not_of("0123456789") != std::string::npos)
      std::abort();
    if (entry.find(' ') != std::string::npos || entry.find(':') != std::string::npos)
      std::abort();
  }
  return 0;
}
