// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "common/debug_log.h"

// Debug lines of the steering, each beginning with kIrqTag. Each entry found
// is logged with kFoundLine before any mask is written; then each entry once
// more, with kAppliedLine followed by kApplied when the kernel took the mask,
// kNotApplied and the reason when it did not, or kSkipped when the entry is no
// interrupt number.
inline constexpr const char* kIrqTag = "#setIrqUsbAffinity# ";
inline constexpr const char* kInitLine = "#setIrqUsbAffinity# init";
inline constexpr const char* kFoundLine = "#setIrqUsbAffinity# debug irqusb-->";
inline constexpr const char* kAppliedLine = "#setIrqUsbAffinity# debug usbaffinity-->";
inline constexpr const char* kApplied = " applied";
inline constexpr const char* kNotApplied = " not applied: ";
inline constexpr const char* kSkipped = " skipped";
// The reason: the write's error (kShortWrite when the kernel took only part of
// the mask) and kReasonJoin when the write failed, then what the mask reads
// after the write.
inline constexpr const char* kShortWrite = "short write";
inline constexpr const char* kReasonJoin = "; ";
inline constexpr const char* kMaskReads = "mask reads ";
inline constexpr const char* kMaskUnreadable = "mask unreadable";

// Steers the interrupts of every USB host controller to the USB interrupt CPU:
// the /proc/interrupts lines naming each kind of usbHostKinds(), in that
// order. Reads each mask back. Reports nothing to its caller; logs to `log` the entries found and
// each one applied, not applied (and why) or skipped.
void setIrqUsbAffinity(const DebugLog& log);

// What a write of the USB mask that did not take is logged with: the write's
// error, if it failed, and what the mask's first line reads back (quoted only
// when it is a CPU mask; empty when the file cannot be read). Empty when the
// mask reads the USB interrupt CPU alone: the write took.
std::string refusalReason(const std::string& writeError, const std::string& maskReadBack);
