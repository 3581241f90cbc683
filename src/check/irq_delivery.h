// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "check/tuning_state.h"

// Where a USB host controller's interrupt is really delivered, judged from
// its mask, its effective affinity and how its counts grew between two
// readings, not from the mask alone: a kernel may refuse the mask, take it
// and deliver elsewhere, or take it and never say where the line goes.

enum class Delivery {
  onUsbCpu,      // the mask names CPU 2 alone and the counts grew there only
  idle,          // the mask names CPU 2 alone and no count grew
  notDelivered,  // the mask names CPU 2 alone, but the line fired elsewhere,
                 // or it did not fire and its effective affinity is empty
  keptByBoard,   // a chip that refuses masks left the line where the board sends it
  notSteered,    // the mask names other CPUs: something moved it after the start
  unreadable,    // the mask cannot be read
};

struct DeliveryVerdict {
  Delivery delivery = Delivery::unreadable;
  // Where the line fires (or, idle, would): the CPUs its counts grew on, else
  // those it has fired on, its effective affinity or its mask, as the
  // judgement names them. Empty when nothing tells.
  std::vector<int> cpus;
};

DeliveryVerdict judgeDelivery(const UsbInterrupt& interrupt);

// True when the verdict matters to the owner: a line that fires, or may
// fire, on the player's CPU, or one that is not steered at all. A line the
// board keeps off the player's CPU is none.
bool deliveryDiffers(const DeliveryVerdict& verdict);

// "IRQ 46 kept by the board on CPU 0", "IRQ 24 on CPU 2", "IRQ 131 accepted
// but not delivered: effective affinity empty", "IRQ 24 on CPUs 0-3, not 2
// only": the verdict in words.
std::string deliveryPhrase(const UsbInterrupt& interrupt, const DeliveryVerdict& verdict);

// The verdict where the player's CPU is concerned: the phrase and ", the
// player's CPU 3 among them" for a line that reaches it, " (off the player's
// CPU 3)" for one the board keeps elsewhere.
std::string deliveryPhraseForPlayer(const UsbInterrupt& interrupt, const DeliveryVerdict& verdict);

// The word of --check's STATE column: ok, idle, undelivered, board, differs
// or unreadable.
std::string deliveryState(const DeliveryVerdict& verdict);

// What the verdict rests on, for --check's line under the table: "mask 4,
// effective affinity 2, counted in 1 s on CPU 2 +1000".
std::string deliveryFacts(const UsbInterrupt& interrupt, int windowMs);
