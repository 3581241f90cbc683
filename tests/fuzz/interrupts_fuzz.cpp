// SPDX-License-Identifier: MIT
// The USB host lines chosen from /proc/interrupts and the entries made of them.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "interrupts/usb_host_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream interrupts(std::string(reinterpret_cast<const char*>(data), size));
  std::string chosen;
  for (const std::string& line : usbHostLines(interrupts)) {
    // Only lines naming a USB host controller are steered.
    if (!namesUsbHost(line))
      std::abort();
    chosen += line + "\n";
  }
  std::istringstream in(chosen);
  for (const std::string& entry : usbHostEntries(in)) {
    // Only a run of digits may ever become a path under /proc/irq.
    if (isInterruptNumber(entry) && entry.find_first_not_of("0123456789") != std::string::npos)
      std::abort();
    if (entry.find(' ') != std::string::npos || entry.find(':') != std::string::npos)
      std::abort();
  }
  return 0;
}
