#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "common/append.h"

// Debug lines of the steering. Each entry found is logged with kFoundLine
// before any mask is written; then each entry once more, with kAppliedLine
// followed by kApplied when the kernel took the mask, kNotApplied and the
// reason when it did not, or kSkipped when the entry is no interrupt number.
inline constexpr const char* kInitLine = "#setIrqUsbAffinity# init";
inline constexpr const char* kFoundLine = "#setIrqUsbAffinity# debug irqusb-->";
inline constexpr const char* kAppliedLine = "#setIrqUsbAffinity# debug usbaffinity-->";
inline constexpr const char* kApplied = " applied";
inline constexpr const char* kNotApplied = " not applied: ";
inline constexpr const char* kSkipped = " skipped";
// The reason's second half: what the mask reads after the write.
inline constexpr const char* kMaskReads = "mask reads ";
inline constexpr const char* kMaskUnreadable = "mask unreadable";

// Steers the interrupts of every USB host controller to the USB interrupt CPU:
// the /proc/interrupts lines naming each kind of usbHostKinds(), in that
// order. Reads each mask back. Reports nothing to its caller; logs to `log` the entries found and
// each one applied, not applied (and why) or skipped.
void setIrqUsbAffinity(const DebugLog& log);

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

// What a write of the USB mask that did not take is logged with: the write's
// error, if it failed, and what the mask reads back (nothing when it cannot be
// read or is no CPU mask). Empty when the mask reads the USB interrupt CPU
// alone: the write took.
std::string refusalReason(const std::string& writeError,
                          const std::optional<std::string>& maskReadBack);
