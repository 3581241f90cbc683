// SPDX-License-Identifier: MIT
#include "check/usb_sound.h"

#include <algorithm>
#include <filesystem>

#include "util/decimal.h"
#include "util/read_text.h"

namespace fs = std::filesystem;

namespace {

// The interrupts of the host controller device at `controller`: its MSI
// vectors (msi_irqs/<n>) when it uses them, otherwise its legacy line (irq,
// 0 when it has none). With MSI-X the irq file still names the legacy pin's
// line, which the controller then never raises and which another device
// (the network card on a PC) may be using.
std::vector<std::string> controllerIrqs(const fs::path& controller) {
  std::vector<std::string> irqs;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(controller / "msi_irqs", error))
    irqs.push_back(entry.path().filename().string());
  if (irqs.empty()) {
    const std::string legacy = firstLineOf((controller / "irq").string());
    if (legacy != "0" && isDecimalDigits(legacy))
      irqs.push_back(legacy);
  }
  std::sort(irqs.begin(), irqs.end());
  return irqs;
}

}  // namespace

std::vector<UsbSoundCard> readUsbSoundCards(const Machine& machine) {
  const std::string asound = onMachine(machine, "/proc/asound");
  const std::string sys = onMachine(machine, "/sys");
  std::vector<UsbSoundCard> cards;
  // The kernel numbers sound cards from 0 to 31.
  for (int number = 0; number < 32; ++number) {
    const fs::path card = fs::path(asound) / ("card" + std::to_string(number));
    const std::string usbbus = firstLineOf((card / "usbbus").string());
    const std::optional<int> bus = parseLeadingInt(usbbus);
    if (!bus || *bus <= 0)
      continue;
    UsbSoundCard found{firstLineOf((card / "id").string()), *bus, {}};
    std::error_code error;
    const fs::path hub =
        fs::canonical(fs::path(sys) / "bus/usb/devices" / ("usb" + std::to_string(*bus)), error);
    if (!error)
      found.controllerIrqs = controllerIrqs(hub.parent_path());
    cards.push_back(found);
  }
  return cards;
}

bool namesUsbBus(const std::string& device, int bus) {
  const std::string name = ":usb" + std::to_string(bus);
  for (size_t at = device.find(name); at != std::string::npos; at = device.find(name, at + 1)) {
    const size_t end = at + name.size();
    if (end == device.size() || device.find_first_of("0123456789", end) != end)
      return true;
  }
  return false;
}

void markDacLines(std::vector<UsbInterrupt>& interrupts, const std::vector<UsbSoundCard>& cards) {
  for (UsbInterrupt& interrupt : interrupts)
    for (const UsbSoundCard& card : cards) {
      const auto& irqs = card.controllerIrqs;
      if (std::find(irqs.begin(), irqs.end(), interrupt.number) != irqs.end() ||
          namesUsbBus(interrupt.device, card.bus))
        interrupt.dacCards.push_back(card.id);
    }
}
