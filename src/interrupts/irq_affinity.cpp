// SPDX-License-Identifier: MIT
#include "interrupts/irq_affinity.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/cpu_layout.h"
#include "common/debug_log.h"
#include "common/read_text.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"

namespace {

// Writes the USB mask to `path` in one write, as the kernel takes a mask only
// whole. Returns the error text of a failed open or write, empty on success.
std::string writeMask(const std::string& path) {
  // The kernel's hexadecimal notation, ended by a line feed as echo ends it.
  const std::string text = std::string(kUsbIrqMask) + "\n";
  // No O_CREAT: an interrupt without an affinity file is one the kernel does
  // not know, and nothing is made in its place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0)
    return std::strerror(errno);
  const ssize_t written = ::write(fd, text.data(), text.size());
  const int error = errno;  // before close can change it
  (void)::close(fd);
  if (written == static_cast<ssize_t>(text.size()))
    return {};
  return written < 0 ? std::strerror(error) : kShortWrite;
}

}  // namespace

std::string refusalReason(const std::string& writeError, const std::string& maskReadBack) {
  const std::optional<std::vector<int>> cpus = parseCpuMask(maskReadBack);
  if (writeError.empty() && cpus && *cpus == std::vector<int>{kUsbIrqCpu})
    return {};
  // Only a well-formed mask is quoted, so the log holds no odd bytes.
  const std::string mask = cpus ? kMaskReads + maskReadBack : kMaskUnreadable;
  return writeError.empty() ? mask : writeError + kReasonJoin + mask;
}

void setIrqUsbAffinity(const DebugLog& log) {
  debugLog(log, kInitLine);

  std::ifstream interrupts("/proc/interrupts");
  const std::vector<std::string> entries = usbHostEntries(interrupts);
  for (const std::string& entry : entries)
    debugLog(log, kFoundLine + entry);

  for (const std::string& entry : entries) {
    // The entry becomes a path that root writes to, so anything but an
    // interrupt number is refused.
    if (!isInterruptNumber(entry)) {
      debugLog(log, kAppliedLine + entry + kSkipped);
      continue;
    }
    const std::string path = affinityPath(entry);
    const std::string writeError = writeMask(path);
    // The kernel may refuse a mask (an interrupt controller that cannot steer
    // single interrupts answers EIO) or keep another one; only what reads
    // back counts as applied. The start goes on either way.
    const std::string reason = refusalReason(writeError, firstLineOf(path));
    debugLog(log, kAppliedLine + entry + (reason.empty() ? kApplied : kNotApplied + reason));
  }
}
