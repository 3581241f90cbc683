// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "util/debug_log.h"
#include "util/machine.h"
#include "util/outcome.h"

// Debug lines of the steering, each beginning with kIrqTag. Each entry found
// is logged with kFoundLine before any mask is written; then each entry once
// more, with kAppliedLine followed by kApplied when the kernel took the mask
// (and kDidNotFollow when its effective affinity then names no CPU),
// kKeptByBoard when the kernel refused it as a board's interrupt controller
// refuses, kNotApplied and the reason when it did not take it otherwise, or
// kSkipped when the entry is no interrupt number.
inline constexpr const char* kIrqTag = "#setIrqUsbAffinity# ";
inline constexpr const char* kInitLine = "#setIrqUsbAffinity# init";
inline constexpr const char* kFoundLine = "#setIrqUsbAffinity# debug irqusb-->";
inline constexpr const char* kAppliedLine = "#setIrqUsbAffinity# debug usbaffinity-->";
inline constexpr const char* kApplied = " applied";
inline constexpr const char* kNotApplied = " not applied: ";
inline constexpr const char* kSkipped = " skipped";
// " kept by the board (Invalid argument), counted on CPU 0": the write's error,
// then the CPUs on which the line has fired so far (kCountedNowhere when none).
inline constexpr const char* kKeptByBoard = " kept by the board (";
inline constexpr const char* kCountedOn = "), counted on ";
inline constexpr const char* kCountedNowhere = "no CPU yet";
// " applied; the board did not follow: effective affinity empty": a chip that
// took the mask and says nothing of where the line goes.
inline constexpr const char* kDidNotFollow = "; the board did not follow: effective affinity ";
inline constexpr const char* kEffectiveEmpty = "empty";
// The reason: the write's error (kShortWrite when the kernel took only part of
// the mask) and kReasonJoin when the write failed, then what the mask reads
// after the write.
inline constexpr const char* kShortWrite = "short write";
inline constexpr const char* kReasonJoin = "; ";
inline constexpr const char* kMaskReads = "mask reads ";
inline constexpr const char* kMaskUnreadable = "mask unreadable";

// Steers the interrupts of every USB host controller of `machine` to the USB
// interrupt CPU: the /proc/interrupts lines naming each kind of
// usbHostKinds(), in that order. Reads each mask back, and the effective
// affinity where the kernel has one. Reports nothing to its caller; logs to
// `log` the entries found and each one applied, kept by the board, not
// applied (and why) or skipped.
void setIrqUsbAffinity(const DebugLog& log, const Machine& machine = thisMachine());

// True when the kernel refused the mask's `write` as it refuses it for a line
// that cannot move: EINVAL from a chip whose affinity callback refuses, EIO
// where the line cannot be steered at all (the errno the outcome carries).
bool refusedByBoard(const Outcome& write);

// What follows an entry on its kAppliedLine: the outcome of the mask's
// `write`, what the mask reads back, the effective affinity list (nothing
// where the kernel has none) and the line's counts per CPU.
std::string steeringOutcome(const Outcome& write, const std::string& maskReadBack,
                            const std::optional<std::string>& effective,
                            const std::vector<unsigned long long>& counts);

// Whether the USB mask took: done when the `write` went through and the
// mask's first line reads the USB interrupt CPU alone. Otherwise the reason
// it is logged with: the write's error, if it failed, and what the mask
// reads back (quoted only when it is a CPU mask; empty when the file cannot
// be read).
Outcome maskApplied(const Outcome& write, const std::string& maskReadBack);
