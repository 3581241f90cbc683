// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "check/tuning_state.h"
#include "util/machine.h"

// The USB sound cards and the host controllers that serve them, found as the
// kernel shows them: a card's usbbus file under /proc/asound gives its USB bus
// ("001/002": bus 1, device 2), and the bus's root hub in sysfs
// (bus/usb/devices/usb1) sits under its host controller's device, whose irq
// file and msi_irqs folder name the controller's interrupts.

struct UsbSoundCard {
  std::string id;  // the card's id, as in hw:CARD=<id>
  int bus = 0;
  std::vector<std::string> controllerIrqs;  // as /proc/interrupts numbers them
};

// Every USB sound card of `machine` (under /proc/asound), with the
// interrupts its controller has in sysfs (/sys). A card whose controller
// cannot be found keeps an empty list. Only reads.
std::vector<UsbSoundCard> readUsbSoundCards(const Machine& machine);

// True when `device` (a line's handler names) names the host controller of
// USB bus `bus`: the kernel names a controller's own handler
// "<driver>:usb<bus>".
bool namesUsbBus(const std::string& device, int bus);

// Adds each card's id to the lines of its controller: those whose number is
// among its interrupts or whose names name its bus.
void markDacLines(std::vector<UsbInterrupt>& interrupts, const std::vector<UsbSoundCard>& cards);
