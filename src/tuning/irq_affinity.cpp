#include "tuning/irq_affinity.h"

#include <sstream>

#include "common/append.h"
#include "common/shell.h"
#include "common/text.h"
#include "tuning/cpu_layout.h"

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

std::string usbInterruptListCommand() {
  // ehci lines first, then xhci lines; a line naming both stands in each group.
  return "grep ehci /proc/interrupts; grep xhci /proc/interrupts";
}

std::string affinityCommand(const std::string& entry) {
  return std::string("echo ") + kUsbIrqMask + " > /proc/irq/" + entry + "/smp_affinity";
}

void setIrqUsbAffinity(Config& config) {
  debugLog(config, "#setIrqUsbAffinity# init");

  // Read through a pipe: a list file in the shared /tmp could be replaced, fed
  // or linked elsewhere by another account before root reads or writes it.
  std::istringstream list(shellOutput(usbInterruptListCommand()));
  const std::vector<std::string> entries = readInterruptEntries(list);
  for (const std::string& entry : entries)
    debugLog(config, "#setIrqUsbAffinity# debug irqusb-->" + entry);

  for (const std::string& entry : entries) {
    // The entry is spliced into a root shell command and a path, so anything
    // but an interrupt number is refused rather than handed to the shell.
    if (!isInterruptNumber(entry)) {
      debugLog(config, "#setIrqUsbAffinity# debug usbaffinity-->" + entry + " skipped");
      continue;
    }
    runShell(affinityCommand(entry));
    debugLog(config, "#setIrqUsbAffinity# debug usbaffinity-->" + entry + " applied");
  }
}
