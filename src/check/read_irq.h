// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "check/tuning_state.h"
#include "util/machine.h"

// How long --check watches the USB host controllers' counts grow: long enough
// for a playing DAC's controller to fire hundreds of times, short enough for
// an owner to wait for.
inline constexpr int kDeliveryWindowMs = 1000;

// The USB host-controller interrupts of `machine`: each line's mask,
// effective affinity and counts from a first reading of /proc/interrupts,
// and how its counts grew by a second reading `windowMs` later (no second
// reading, and no wait, without a USB line), with the USB sound cards each
// serves. `readable` tells whether /proc/interrupts could be read. Only
// reads.
std::vector<UsbInterrupt> readUsbInterrupts(const Machine& machine, int windowMs, bool& readable);

// The growth of each count from `before` to `after`, CPU by CPU; a count that
// fell (a CPU taken offline and back) counts as no growth.
std::vector<unsigned long long> countGrowth(const std::vector<unsigned long long>& before,
                                            const std::vector<unsigned long long>& after);

// The interrupt threads of `state`'s USB host-controller interrupts on
// `machine`, and the highest priority among the others on the USB interrupt
// CPU.
void readUsbIrqThreads(const Machine& machine, TuningState& state);
