// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "interrupts/irq_threads.h"

// Whether a USB host controller's interrupt thread is as a start leaves it:
// on CPU 2 alone (or kept by the board off the player's CPU, where the
// kernel lets nobody move it), under SCHED_FIFO above every other interrupt
// thread that may run on CPU 2, whose highest priority is `others`.

// What differs, one short phrase each; empty when it is in place.
std::vector<std::string> irqThreadDifferences(const IrqThread& thread, int others);

// The word of --check's STATE column: ok, board or differs.
std::string irqThreadState(const IrqThread& thread, int others);

// "irq/26-xhci_hcd on CPU 2 at FIFO 60", "irq/167-xhci-hcd kept by the board
// on CPU 0 at FIFO 60": where it runs and how, for the summary.
std::string irqThreadPhrase(const IrqThread& thread);
