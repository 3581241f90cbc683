// SPDX-License-Identifier: MIT
#include "interrupts/irq_affinity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "appliance/cpu_layout.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"
#include "util/debug_log.h"
#include "util/read_text.h"

namespace {

// Writes the USB mask to `path` in one write, as the kernel takes a mask only
// whole: the errno of a failed open or write, or kShortWrite when the kernel
// took only part of it.
Outcome writeMask(const std::string& path) {
  // The kernel's hexadecimal notation, ended by a line feed as echo ends it.
  const std::string text = std::string(kUsbIrqMask) + "\n";
  // No O_CREAT: an interrupt without an affinity file is one the kernel does
  // not know, and nothing is made in its place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0)
    return failedWith(errno);
  const ssize_t written = ::write(fd, text.data(), text.size());
  const int error = errno;  // before close can change it
  (void)::close(fd);
  if (written == static_cast<ssize_t>(text.size()))
    return {};
  return written < 0 ? failedWith(error) : failedBecause(kShortWrite);
}

// The counts of interrupt `entry` in `lines`; empty when it has none.
std::vector<unsigned long long> countsOf(const std::vector<UsbInterruptLine>& lines,
                                         const std::string& entry) {
  for (const UsbInterruptLine& line : lines)
    if (line.number == entry)
      return line.counts;
  return {};
}

}  // namespace

Outcome maskApplied(const Outcome& write, const std::string& maskReadBack) {
  const std::optional<std::vector<int>> cpus = parseCpuMask(maskReadBack);
  if (write.done && cpus && *cpus == std::vector<int>{kUsbIrqCpu})
    return {};
  // Only a well-formed mask is quoted, so the log holds no odd bytes.
  const std::string mask = cpus ? kMaskReads + maskReadBack : kMaskUnreadable;
  return failedBecause(write.done ? mask : write.reason + kReasonJoin + mask);
}

bool refusedByBoard(const Outcome& write) {
  return write.error == EINVAL || write.error == EIO;
}

std::string steeringOutcome(const Outcome& write, const std::string& maskReadBack,
                            const std::optional<std::string>& effective,
                            const std::vector<unsigned long long>& counts) {
  if (refusedByBoard(write)) {
    const std::vector<int> fired = firedOn(counts);
    return kKeptByBoard + write.reason + kCountedOn +
           (fired.empty() ? kCountedNowhere : cpusNamed(fired));
  }
  if (const Outcome applied = maskApplied(write, maskReadBack); !applied.done)
    return kNotApplied + applied.reason;
  // The mask is the kernel's record of what was asked; the effective affinity
  // is where it delivers. A chip that takes the mask and never says where the
  // line goes leaves it empty. One that names other CPUs proves nothing yet:
  // x86 moves a line when it next fires, and an MSI vector that has not
  // fired keeps the CPU it was reserved on.
  if (!effective)
    return kApplied;
  const std::optional<std::vector<int>> cpus = parseCpuList(*effective);
  if (cpus && !cpus->empty())
    return kApplied;
  return kApplied + std::string(kDidNotFollow) + (cpus ? kEffectiveEmpty : kMaskUnreadable);
}

void setIrqUsbAffinity(const DebugLog& log, const Machine& machine) {
  debugLog(log, kInitLine);

  const std::string table = readText(interruptsPath(machine)).value_or("");
  std::istringstream forEntries(table), forCounts(table);
  const std::vector<std::string> entries = usbHostEntries(forEntries);
  const std::vector<UsbInterruptLine> lines = parseUsbInterruptLines(forCounts);
  for (const std::string& entry : entries)
    debugLog(log, kFoundLine + entry);

  for (const std::string& entry : entries) {
    // The entry becomes a path that root writes to, so anything but an
    // interrupt number is refused.
    if (!isInterruptNumber(entry)) {
      debugLog(log, kAppliedLine + entry + kSkipped);
      continue;
    }
    const std::string path = affinityPath(entry, machine);
    const Outcome write = writeMask(path);
    // The kernel may refuse a mask or keep another one; only what reads back
    // counts as applied, and where it delivers is told apart from it. The
    // start goes on either way.
    const std::string effectivePath = effectiveAffinityPath(entry, machine);
    const std::optional<std::string> effective =
        fileExists(effectivePath) ? std::optional(firstLineOf(effectivePath)) : std::nullopt;
    debugLog(log, kAppliedLine + entry +
                      steeringOutcome(write, firstLineOf(path), effective, countsOf(lines, entry)));
  }
}
