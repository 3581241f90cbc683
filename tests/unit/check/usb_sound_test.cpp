// SPDX-License-Identifier: MIT
#include "check/usb_sound.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Builds small proc and sysfs trees in a temporary folder and checks which USB sound cards are
// found and which interrupts belong to their controllers. The helpers lay out the files, and cards
// reads them with that folder as the machine's root. The last test needs no tree and matches
// hand-made interrupt lines to cards.
class UsbSoundTest : public TempDirTest {
 protected:
  void put(const std::string& relative, const std::string& content) {
    // The parent folders must exist first, since an ofstream does not create them and would write
    // nothing without an error.
    fs::create_directories((dir_ / relative).parent_path());
    std::ofstream(dir_ / relative) << content;
  }
  // A host controller device under sys/devices with the root hub of `bus`,
  // linked from sys/bus/usb/devices as the kernel links it.
  void controller(const std::string& device, int bus) {
    const std::string hub = "usb" + std::to_string(bus);
    fs::create_directories(dir_ / "sys/devices" / device / hub);
    fs::create_directories(dir_ / "sys/bus/usb/devices");
    // The target is relative to sys/bus/usb/devices, so three steps up reach sys inside the
    // temporary tree. The folder above the resolved hub is the controller's own, where its irq
    // file and msi_irqs lie.
    fs::create_symlink(fs::path("../../../devices") / device / hub,
                       dir_ / "sys/bus/usb/devices" / hub);
  }
  std::vector<UsbSoundCard> cards() { return readUsbSoundCards(Machine{dir_.string()}); }
};

}  // namespace

TEST_F(UsbSoundTest, EachUsbCardWithItsControllersInterrupts) {
  // A UHCI companion with a legacy line; an xHCI controller with MSI-X
  // vectors, whose irq file still names the unused legacy pin's line.
  controller("pci0000:00/0000:00:1d.0", 2);
  put("sys/devices/pci0000:00/0000:00:1d.0/irq", "16\n");
  controller("pci0000:00/0000:00:04.0", 3);
  put("sys/devices/pci0000:00/0000:00:04.0/irq", "11\n");
  // With these vectors present, 24 and 25 are expected and the 11 from the irq file is left out.
  for (const char* vector : {"24", "25"})
    put(std::string("sys/devices/pci0000:00/0000:00:04.0/msi_irqs/") + vector, "msix\n");
  // A platform controller (dwc2) has no irq file.
  controller("platform/soc/3f980000.usb", 1);
  put("proc/asound/card0/id", "Audio\n");
  put("proc/asound/card0/usbbus", "002/003\n");
  put("proc/asound/card1/id", "PCH\n");  // no usbbus: not a USB card
  put("proc/asound/card2/id", "DAC\n");
  put("proc/asound/card2/usbbus", "003/002\n");
  put("proc/asound/card5/id", "Pi\n");
  put("proc/asound/card5/usbbus", "001/004\n");
  put("proc/asound/card6/id", "Lost\n");
  // The card is still reported, with bus 9 and an empty interrupt list.
  put("proc/asound/card6/usbbus", "009/002\n");  // no such bus in sysfs

  const std::vector<UsbSoundCard> found = cards();
  // Results follow the card numbers with PCH skipped, so index 1 is card 2.
  ASSERT_EQ(found.size(), 4u);
  EXPECT_EQ(found[0].id, "Audio");
  EXPECT_EQ(found[0].bus, 2);
  EXPECT_EQ(found[0].controllerIrqs, std::vector<std::string>{"16"});
  EXPECT_EQ(found[1].id, "DAC");
  EXPECT_EQ(found[1].controllerIrqs, (std::vector<std::string>{"24", "25"}));
  EXPECT_EQ(found[2].id, "Pi");
  EXPECT_EQ(found[2].bus, 1);
  EXPECT_EQ(found[2].controllerIrqs, std::vector<std::string>{});
  EXPECT_EQ(found[3].bus, 9);
  EXPECT_EQ(found[3].controllerIrqs, std::vector<std::string>{});
}

TEST_F(UsbSoundTest, NoSoundCardsNoSysfs) {
  EXPECT_TRUE(cards().empty());
}

// The bus number must match whole, so usb12 is not bus 1, and a bare usb1 without a driver and
// colon does not count. A shared line matches for each device it lists.
TEST(DacLineTest, ALineIsTheDacsByItsNumberOrByItsBusName) {
  const struct {
    const char* device;
    int bus;
    bool names;
  } cases[] = {
      {"ohci_hcd:usb1", 1, true},
      {"3f980000.usb, dwc2_hsotg:usb1", 1, true},
      {"ehci_hcd:usb1, uhci_hcd:usb2", 2, true},
      {"ehci_hcd:usb1, uhci_hcd:usb2", 1, true},
      {"uhci_hcd:usb12", 1, false},
      {"uhci_hcd:usb1", 12, false},
      {"xhci_hcd", 1, false},
      {"usb1", 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.device) + " bus " + std::to_string(c.bus));
    EXPECT_EQ(namesUsbBus(c.device, c.bus), c.names);
  }

  std::vector<UsbInterrupt> lines(4);
  lines[0].number = "19";
  lines[0].device = "ehci_hcd:usb1";
  lines[1].number = "16";
  lines[1].device = "uhci_hcd:usb2";
  lines[2].number = "24";
  lines[2].device = "xhci_hcd";
  lines[3].number = "25";
  lines[3].device = "xhci_hcd";
  markDacLines(lines, {{"Audio", 2, {}}, {"DAC", 4, {"24"}}});
  EXPECT_EQ(lines[0].dacCards, std::vector<std::string>{});
  EXPECT_EQ(lines[1].dacCards, std::vector<std::string>{"Audio"});
  EXPECT_EQ(lines[2].dacCards, std::vector<std::string>{"DAC"});
  EXPECT_EQ(lines[3].dacCards, std::vector<std::string>{});
}
