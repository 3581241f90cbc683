// SPDX-License-Identifier: MIT
#pragma once

#include <sys/types.h>

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "tuning/tuning_state.h"

// Parsers for the texts that /proc gives, each over a string or a stream so
// that they can be tried without a kernel.

// The CPUs of a kernel CPU mask as /proc/irq/N/smp_affinity shows it:
// hexadecimal, in comma-separated groups of up to eight digits, the most
// significant group first ("4", "00000000,00000004"); a trailing line feed is
// allowed. Nothing when the text is no such mask.
std::optional<std::vector<int>> parseCpuMask(const std::string& text);

// A CPU list in the kernel's list notation: "3", "0-3", "0,2-3"; "none" for
// an empty list. `cpus` is in ascending order.
std::string formatCpuList(const std::vector<int>& cpus);

// The hexadecimal mask of `cpus`, without leading zeros, its groups of eight
// digits separated by commas: {3} gives "8", {40} "100,00000000".
std::string formatCpuMask(const std::vector<int>& cpus);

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

// What /proc/PID/task/TID/stat tells about a thread.
struct TaskStat {
  std::string name;
  int policy = 0;
  int priority = 0;
};

// Parses one stat line. The name stands between the first "(" and the last
// ")", as it may itself hold blanks and parentheses; the real-time priority
// and the policy are the 40th and 41st fields. Nothing when the line is cut
// short or a field is no number.
std::optional<TaskStat> parseTaskStat(const std::string& line);

// The real and effective user ids of the Uid line of /proc/PID/task/TID/status
// ("Uid:\t<real>\t<effective>\t<saved>\t<file system>"). Nothing when the
// text holds no such line.
std::optional<TaskUsers> parseStatusUsers(const std::string& status);

// The name of a scheduling policy as chrt shows it without its "SCHED_".
std::string policyName(int policy);
