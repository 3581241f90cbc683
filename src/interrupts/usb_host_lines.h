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

// The entries of usbHostLines(interrupts), in the same order.
std::vector<std::string> usbHostEntries(std::istream& interrupts);

// True when `entry` is a non-empty run of decimal digits, the only form that
// may become a path under /proc/irq.
bool isInterruptNumber(const std::string& entry);

// The affinity file of interrupt `entry`.
std::string affinityPath(const std::string& entry);

// A USB host-controller line of /proc/interrupts: a numbered line that names
// a kind of usbHostKinds().
struct UsbInterruptLine {
  std::string number;
  // The names of the line's handlers from the first that shares the line
  // with a USB host controller to the end: "3f980000.usb, dwc2_hsotg:usb1".
  std::string device;
  // How often it fired on each CPU, from CPU 0: the numbers after the colon.
  std::vector<unsigned long long> counts;
  // The interrupt controller's name, the first field after the counts.
  std::string chip;
};

// Every USB host-controller line of /proc/interrupts, once each, in order.
std::vector<UsbInterruptLine> parseUsbInterruptLines(std::istream& interrupts);

// The CPUs on which a line has fired: those with a count above 0.
std::vector<int> firedOn(const std::vector<unsigned long long>& counts);

// True for an interrupt controller, by the name /proc/interrupts gives it,
// that routes each of its lines to a CPU of its own choosing and refuses every
// mask: the ARM controller of the BCM2835 to BCM2837 (Raspberry Pi 1 to 3,
// Zero, Zero 2 W), which hands every peripheral's interrupt to CPU 0.
bool chipRoutesItsLines(const std::string& chip);
