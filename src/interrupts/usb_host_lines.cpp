// SPDX-License-Identifier: MIT
#include "interrupts/usb_host_lines.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "util/decimal.h"
#include "util/text.h"

namespace {

bool contains(const std::string& line, const std::string& text) {
  return line.find(text) != std::string::npos;
}

// A whole field of decimal digits that fits the count type.
std::optional<unsigned long long> countField(const std::string& field) {
  return parseWholeNumber(field, 0, std::numeric_limits<unsigned long long>::max());
}

// Where the handlers' names begin: the word of the first USB host name, and
// the words before it that the kernel joined to it with ", " (a shared line).
size_t namesStart(const std::string& line) {
  size_t first = std::string::npos;
  for (const std::string& kind : usbHostKinds())
    first = std::min(first, line.find(kind));
  auto wordStart = [&line](size_t at) {
    const size_t blank = line.find_last_of(" \t", at);
    return blank == std::string::npos ? 0 : blank + 1;
  };
  size_t start = wordStart(first);
  while (start >= 3 && line.compare(start - 2, 2, ", ") == 0)
    start = wordStart(start - 3);
  return start;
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

std::vector<std::string> usbHostEntries(std::istream& interrupts) {
  std::vector<std::string> entries;
  for (const std::string& line : usbHostLines(interrupts))
    entries.push_back(interruptEntry(line));
  return entries;
}

bool isInterruptNumber(const std::string& entry) {
  return isDecimalDigits(entry);
}

std::string affinityPath(const std::string& entry, const Machine& machine) {
  return onMachine(machine, "/proc/irq/" + entry + "/smp_affinity");
}

std::string effectiveAffinityPath(const std::string& entry, const Machine& machine) {
  return onMachine(machine, "/proc/irq/" + entry + "/effective_affinity_list");
}

std::string interruptsPath(const Machine& machine) {
  return onMachine(machine, "/proc/interrupts");
}

std::vector<UsbInterruptLine> parseUsbInterruptLines(std::istream& interrupts) {
  std::vector<UsbInterruptLine> lines;
  for (std::string line; std::getline(interrupts, line);) {
    const std::string number = interruptEntry(line);
    if (!isInterruptNumber(number) || !namesUsbHost(line))
      continue;
    const size_t names = namesStart(line);
    UsbInterruptLine found{number, line.substr(names), {}, {}, {}};
    const size_t colon = line.find(':');
    const std::string afterColon = line.substr(colon + 1);
    // Where the handlers' names begin in afterColon (0 when before it).
    const size_t namesAt = names > colon ? names - colon - 1 : 0;
    const char* const blanks = " \t\n\v\f\r";
    for (size_t at = afterColon.find_first_not_of(blanks); at != std::string::npos;
         at = afterColon.find_first_not_of(blanks, at)) {
      const size_t end = std::min(afterColon.find_first_of(blanks, at), afterColon.size());
      const std::string field = afterColon.substr(at, end - at);
      const std::optional<unsigned long long> count = countField(field);
      if (!count) {
        found.chip = field;
        // The source runs from the chip's name to the handlers' names.
        if (namesAt > at)
          found.source = afterColon.substr(at, namesAt - at);
        found.source.erase(found.source.find_last_not_of(blanks) + 1);
        break;
      }
      found.counts.push_back(*count);
      at = end;
    }
    lines.push_back(found);
  }
  return lines;
}

std::vector<int> firedOn(const std::vector<unsigned long long>& counts) {
  std::vector<int> cpus;
  for (size_t cpu = 0; cpu < counts.size(); ++cpu)
    if (counts[cpu] > 0)
      cpus.push_back(static_cast<int>(cpu));
  return cpus;
}

bool boardMayKeep(const std::string& source) {
  const auto startsWith = [&source](const char* text) { return source.rfind(text, 0) == 0; };
  return startsWith("ARMCTRL-level") || startsWith("BRCM STB PCIe MSI") ||
         startsWith("BRCM-PCI-MSI") || startsWith("rp1_irq_chip");
}
