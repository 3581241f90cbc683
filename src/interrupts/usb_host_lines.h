// SPDX-License-Identifier: MIT
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "util/machine.h"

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

// The files of interrupt `entry` on `machine`: its mask (smp_affinity) and
// the CPUs the kernel really delivers it to (effective_affinity_list, on
// kernels that keep one).
std::string affinityPath(const std::string& entry, const Machine& machine = thisMachine());
std::string effectiveAffinityPath(const std::string& entry, const Machine& machine = thisMachine());

// The interrupt table of `machine`.
std::string interruptsPath(const Machine& machine = thisMachine());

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
  // What the line says of its source between the counts and the handlers'
  // names: the controller, its own number for the line and the trigger
  // ("BRCM STB PCIe MSI 524288 Edge", "IR-PCI-MSI 327680-edge").
  std::string source;
};

// Every USB host-controller line of /proc/interrupts, once each, in order.
std::vector<UsbInterruptLine> parseUsbInterruptLines(std::istream& interrupts);

// The CPUs on which a line has fired: those with a count above 0.
std::vector<int> firedOn(const std::vector<unsigned long long>& counts);

// True for a line's source (UsbInterruptLine::source) whose kernel may refuse
// the line's mask and leave it where the board sends it:
// - the ARM controller of the BCM2835 to BCM2837 (Raspberry Pi 1 to 3, Zero,
//   Zero 2 W; "ARMCTRL-level"), which hands every peripheral's interrupt to
//   CPU 0, or under the 64-bit Raspberry Pi kernel to each CPU in turn;
// - the Raspberry Pi 4's PCIe controller, whose MSIs, the xHCI's among them,
//   all arrive on one parent interrupt ("BRCM STB PCIe MSI", newer kernels
//   "BRCM-PCI-MSI-..."), so a single one cannot move;
// - the Raspberry Pi 5's RP1 ("rp1_irq_chip"), whose kernels refused every
//   mask until 2024.
// Such a line whose mask does not name CPU 2 alone is the board's.
bool boardMayKeep(const std::string& source);
