// SPDX-License-Identifier: MIT
#include "check/irq_delivery.h"

#include <algorithm>

#include "appliance/cpu_layout.h"
#include "interrupts/cpu_mask.h"
#include "interrupts/usb_host_lines.h"

namespace {

std::vector<int> usbCpuAlone() {
  return {kUsbIrqCpu};
}

bool includes(const std::vector<int>& cpus, int cpu) {
  return std::find(cpus.begin(), cpus.end(), cpu) != cpus.end();
}

std::string playerCpu() {
  return "the player's CPU " + std::to_string(kPlayerCpu);
}

// Where a line the board keeps goes: where it fired in the window, else
// where it has fired since boot, else where the kernel says, else its mask.
std::vector<int> whereTheBoardSends(const UsbInterrupt& interrupt) {
  if (std::vector<int> grew = firedOn(interrupt.growth); !grew.empty())
    return grew;
  if (std::vector<int> fired = firedOn(interrupt.counts); !fired.empty())
    return fired;
  if (interrupt.effective && !interrupt.effective->empty())
    return *interrupt.effective;
  return interrupt.cpus.value_or(std::vector<int>{});
}

}  // namespace

DeliveryVerdict judgeDelivery(const UsbInterrupt& interrupt) {
  const bool steered = interrupt.cpus == usbCpuAlone();
  if (interrupt.boardMayKeep && !steered)
    return {Delivery::keptByBoard, whereTheBoardSends(interrupt)};
  if (!interrupt.cpus)
    return {Delivery::unreadable, {}};
  if (!steered)
    return {Delivery::notSteered, *interrupt.cpus};
  // The counts are what the kernel really did: they outweigh what it says.
  const std::vector<int> grew = firedOn(interrupt.growth);
  if (!grew.empty())
    return {grew == usbCpuAlone() ? Delivery::onUsbCpu : Delivery::notDelivered, grew};
  // A line that did not fire is judged by its effective affinity only where
  // that is empty: a chip that never says where it delivers. Other CPUs there
  // are no proof: x86 moves a line when it next fires, and an MSI vector that
  // never fired keeps the CPU it was reserved on.
  if (interrupt.effective && interrupt.effective->empty())
    return {Delivery::notDelivered, {}};
  return {Delivery::idle, usbCpuAlone()};
}

bool deliveryDiffers(const DeliveryVerdict& verdict) {
  switch (verdict.delivery) {
    case Delivery::onUsbCpu:
    case Delivery::idle: return false;
    case Delivery::keptByBoard: return verdict.cpus.empty() || includes(verdict.cpus, kPlayerCpu);
    case Delivery::notDelivered: return includes(verdict.cpus, kPlayerCpu);
    case Delivery::notSteered:
    case Delivery::unreadable: return true;
  }
  return true;
}

std::string deliveryPhrase(const UsbInterrupt& interrupt, const DeliveryVerdict& verdict) {
  std::string irq = "IRQ " + interrupt.number;
  switch (verdict.delivery) {
    case Delivery::onUsbCpu: return irq + " on CPU " + std::to_string(kUsbIrqCpu);
    case Delivery::idle: return irq + " idle";
    case Delivery::notDelivered:
      if (!firedOn(interrupt.growth).empty())
        return irq + " accepted but not delivered: it fired on " + cpusNamed(verdict.cpus);
      return irq + " accepted but not delivered: effective affinity " +
             (verdict.cpus.empty() ? "empty" : formatCpuList(verdict.cpus));
    case Delivery::keptByBoard:
      return irq + " kept by the board on " +
             (verdict.cpus.empty() ? "CPUs unknown" : cpusNamed(verdict.cpus));
    case Delivery::notSteered:
      return irq + " on CPUs " + formatCpuList(verdict.cpus) + ", not " +
             std::to_string(kUsbIrqCpu) + " only";
    case Delivery::unreadable: return irq + " has no readable CPU mask";
  }
  return irq;
}

std::string deliveryPhraseForPlayer(const UsbInterrupt& interrupt, const DeliveryVerdict& verdict) {
  std::string phrase = deliveryPhrase(interrupt, verdict);
  const bool placed =
      verdict.delivery == Delivery::keptByBoard || verdict.delivery == Delivery::notDelivered;
  if (!placed || verdict.cpus.empty())
    return phrase;
  return phrase + (includes(verdict.cpus, kPlayerCpu) ? ", " + playerCpu() + " among them"
                                                      : " (off " + playerCpu() + ")");
}

std::string deliveryState(const DeliveryVerdict& verdict) {
  if (verdict.delivery == Delivery::unreadable)
    return "unreadable";
  if (deliveryDiffers(verdict))
    return "differs";
  switch (verdict.delivery) {
    case Delivery::onUsbCpu: return "ok";
    case Delivery::idle: return "idle";
    case Delivery::notDelivered: return "undelivered";
    default: return "board";
  }
}

std::string deliveryFacts(const UsbInterrupt& interrupt, int windowMs) {
  std::string facts = "mask " + (interrupt.cpus ? interrupt.mask : std::string("unreadable"));
  facts += ", effective affinity ";
  if (!interrupt.effective)
    facts += "not reported";
  else
    facts += interrupt.effective->empty() ? "empty" : formatCpuList(*interrupt.effective);
  std::string counted;
  for (size_t cpu = 0; cpu < interrupt.growth.size(); ++cpu)
    if (interrupt.growth[cpu] > 0)
      counted += (counted.empty() ? "" : ", ") + ("CPU " + std::to_string(cpu)) + " +" +
                 std::to_string(interrupt.growth[cpu]);
  const std::string window = windowMs % 1000 == 0 ? std::to_string(windowMs / 1000) + " s"
                                                  : std::to_string(windowMs) + " ms";
  return facts + ", counted in " + window + " on " + (counted.empty() ? "no CPU" : counted);
}
