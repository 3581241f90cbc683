// SPDX-License-Identifier: MIT
// The texts --check reads from /proc: CPU masks, thread stat lines (whose
// name part a thread sets itself), a thread's waits for a CPU (sched and
// schedstat) and /proc/interrupts.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "check/proc_text.h"
#include "check/sched_waits.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // A mask read back from its own writing names the same CPUs.
  if (const auto cpus = parseCpuMask(text)) {
    if (parseCpuMask(formatCpuMask(*cpus)) != cpus)
      std::abort();
    (void)formatCpuList(*cpus);
  }
  // A CPU list read back from its own writing names the same CPUs.
  if (const auto cpus = parseCpuList(text)) {
    if (!cpus->empty() && parseCpuList(formatCpuList(*cpus)) != cpus)
      std::abort();
  }
  if (const auto stat = parseTaskStat(text)) {
    if (stat->policy < 0 || stat->priority < 0 || text.find(stat->name) == std::string::npos)
      std::abort();
  }
  // A wait shown is a number of milliseconds or the word for none.
  for (const auto wait : {parseTotalWait(text), parseLongestWait(text)})
    if (waitText(wait).back() != (wait ? 's' : 't'))
      std::abort();
  std::istringstream interrupts(text);
  for (const UsbInterruptLine& line : parseUsbInterruptLines(interrupts)) {
    if (line.number.empty() || line.number.find_first_not_of("0123456789") != std::string::npos)
      std::abort();
  }
  return 0;
}
