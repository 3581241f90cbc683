#pragma once

#include <istream>
#include <string>
#include <vector>

#include "common/config.h"

// Steers every interrupt whose /proc/interrupts line names ehci or xhci to the
// USB interrupt CPU. Reports nothing to its caller; with debugging on, logs the
// entries found and each one applied or skipped.
void setIrqUsbAffinity(Config& config);

// The entry of one interrupts line: the text before its first colon (the whole
// line without one), with every blank removed. For a real line, the number.
std::string interruptEntry(const std::string& line);

// One entry per line of `in`, in order, duplicates kept.
std::vector<std::string> readInterruptEntries(std::istream& in);

// True when `entry` is a non-empty run of decimal digits, the only form that
// may go into an affinity command.
bool isInterruptNumber(const std::string& entry);

// The shell command that prints the /proc/interrupts lines naming ehci, then
// those naming xhci.
std::string usbInterruptListCommand();

// The shell command that writes the USB mask into the entry's affinity file.
std::string affinityCommand(const std::string& entry);
