// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <string>
#include <vector>

// The lines of /proc/interrupts that belong to USB host controllers, and the
// interrupt entries they give: text only, read from a stream that a test
// can hand in.

// The texts that name a USB host controller's driver in /proc/interrupts, in
// steering order: ehci and xhci (any line containing them), then the USB 1.1
// controllers and the controllers of small boards by their drivers' names.
const std::vector<std::string>& usbHostKinds();

// True when `line` names any kind of usbHostKinds().
bool namesUsbHost(const std::string& line);

// The lines of `interrupts` to steer, in steering order: every line naming
// ehci, then every line naming xhci (a line naming both stands in each
// group), then for each later kind the lines naming it that no earlier kind
// has taken.
std::vector<std::string> usbHostLines(std::istream& interrupts);

// The entry of one interrupts line: the text before its first colon (the whole
// line without one), with every blank removed. For a real line, the number.
std::string interruptEntry(const std::string& line);

// One entry per line of `in`, in order, duplicates kept.
std::vector<std::string> readInterruptEntries(std::istream& in);

// True when `entry` is a non-empty run of decimal digits, the only form that
// may become a path under /proc/irq.
bool isInterruptNumber(const std::string& entry);

// The affinity file of interrupt `entry`.
std::string affinityPath(const std::string& entry);
