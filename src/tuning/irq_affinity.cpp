#include "tuning/irq_affinity.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "common/append.h"
#include "common/text.h"
#include "tuning/cpu_layout.h"
#include "tuning/proc_text.h"

namespace {

bool contains(const std::string& line, const std::string& text) {
  return line.find(text) != std::string::npos;
}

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
  return written < 0 ? std::strerror(error) : "short write";
}

// The first line of the affinity file, or nothing when it cannot be read.
std::optional<std::string> readMask(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line))
    return std::nullopt;
  return line;
}

}  // namespace

const std::vector<std::string>& usbHostKinds() {
  // The EHCI and xHCI texts catch every driver of those controllers, PCI and
  // platform ones alike. The others are the kernel's names for the hosts that
  // serve full-speed DACs and small boards' ports: OHCI and UHCI (USB 1.1;
  // UHCI as the companions beside EHCI on Intel chipsets), the DesignWare
  // controller of the Raspberry Pi 1 to 3 and Zero (dwc2 in the mainline
  // kernel, dwc_otg in the Raspberry Pi kernel, also on Rockchip and Amlogic
  // boards), and the Mentor controller of Allwinner's and TI's OTG ports
  // (musb-hdrc), which serves a DAC there in host mode.
  static const std::vector<std::string> kinds = {
      "ehci", "xhci", "ohci_hcd", "uhci_hcd", "dwc2_hsotg", "dwc_otg", "musb-hdrc",
  };
  return kinds;
}

bool namesUsbHost(const std::string& line) {
  const std::vector<std::string>& kinds = usbHostKinds();
  return std::any_of(kinds.begin(), kinds.end(),
                     [&line](const std::string& kind) { return contains(line, kind); });
}

std::vector<std::string> usbHostLines(std::istream& interrupts) {
  std::vector<std::string> all;
  for (std::string line; std::getline(interrupts, line);)
    all.push_back(line);
  const std::vector<std::string>& kinds = usbHostKinds();
  // ehci and xhci each take every line naming them; a later kind leaves the
  // lines that an earlier one has taken.
  const size_t kEachTakesAll = 2;
  std::vector<std::string> chosen;
  for (size_t kind = 0; kind < kinds.size(); ++kind) {
    for (const std::string& line : all) {
      if (!contains(line, kinds[kind]))
        continue;
      const auto earlier = kinds.begin() + static_cast<long>(kind);
      const bool taken = kind >= kEachTakesAll &&
                         std::any_of(kinds.begin(), earlier, [&line](const std::string& other) {
                           return contains(line, other);
                         });
      if (!taken)
        chosen.push_back(line);
    }
  }
  return chosen;
}

std::string interruptEntry(const std::string& line) {
  return withoutBlanks(line.substr(0, line.find(':')));
}

std::vector<std::string> readInterruptEntries(std::istream& in) {
  std::vector<std::string> entries;
  std::string line;
  while (std::getline(in, line))
    entries.push_back(interruptEntry(line));
  return entries;
}

bool isInterruptNumber(const std::string& entry) {
  return !entry.empty() && entry.find_first_not_of("0123456789") == std::string::npos;
}

std::string affinityPath(const std::string& entry) {
  return "/proc/irq/" + entry + "/smp_affinity";
}

std::string refusalReason(const std::string& writeError,
                          const std::optional<std::string>& maskReadBack) {
  const std::optional<std::vector<int>> cpus =
      maskReadBack ? parseCpuMask(*maskReadBack) : std::nullopt;
  if (writeError.empty() && cpus && *cpus == std::vector<int>{kUsbIrqCpu})
    return {};
  // Only a well-formed mask is quoted, so the log holds no odd bytes.
  const std::string mask = cpus ? kMaskReads + *maskReadBack : kMaskUnreadable;
  return writeError.empty() ? mask : writeError + "; " + mask;
}

void setIrqUsbAffinity(const DebugLog& log) {
  debugLog(log, kInitLine);

  std::ifstream interrupts("/proc/interrupts");
  std::vector<std::string> entries;
  for (const std::string& line : usbHostLines(interrupts))
    entries.push_back(interruptEntry(line));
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
    const std::string reason = refusalReason(writeError, readMask(path));
    debugLog(log, kAppliedLine + entry + (reason.empty() ? kApplied : kNotApplied + reason));
  }
}
