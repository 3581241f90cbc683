// SPDX-License-Identifier: MIT
#include "app/usage.h"

#include "app/version.h"
#include "appliance/config.h"

namespace {

// Builds the texts that answer --help, --version and a command line that is not understood; each
// function returns its text and leaves the printing to the caller. The synopsis below is shared:
// usageText and refusedText both open with it, so one edit changes both. An option is written out
// twice, once in this synopsis and once in the options list of usageText, and nothing in the code
// ties the two together, so they have to be changed as a pair.
const char kSynopsis[] =
    "Usage: tonewell [--supervised] [--debug PATH]\n"
    "       tonewell --player [--debug PATH]\n"
    "       tonewell --configure [network | player]\n"
    "       tonewell --check-answers FILE\n"
    "       tonewell --check\n"
    "       tonewell --help | --version\n";

}  // namespace

// The closing sentence is true only when the caller gives up before any stage of a start has run.
// The synopsis is made a std::string first because + cannot join two plain character arrays.
std::string refusedText() {
  return std::string(kSynopsis) + "Nothing was changed. See tonewell --help.\n";
}

// The two settings paths come from appliance/config.h, so the help names the folder this build
// uses, for example /etc/tonewell/network.conf in Debian's package. Each path begins a line of its
// own, so its length does not upset the text before it. CPU 2 and CPU 3, on the other hand, are
// plain words here: a change to kUsbIrqCpu or kPlayerCpu has to be repeated by hand, in the
// description as well as under --check and the exit statuses.
std::string usageText() {
  return std::string(kSynopsis) +
         "\n"
         "Tonewell is the start-up program of a network-audio appliance. It runs once\n"
         "at every boot, as root, on the console, and changes the machine it runs on:\n"
         "  - it steers the USB host controllers' interrupts to CPU 2;\n"
         "  - it asks for the network settings at the first start (and stores them in\n"
         "    " +
         kNetworkSettingsPath +
         "); unless they say DHCP, it gives eth0 a\n"
         "    static address and default route: handed to NetworkManager,\n"
         "    systemd-networkd, dhcpcd or ifupdown where one of them manages eth0,\n"
         "    else set by itself, stopping the DHCP client udhcpc and rewriting\n"
         "    /etc/resolv.conf (eth0 under another program is left as it is);\n"
         "  - it asks for the player settings at the first start (and stores them in\n"
         "    " +
         kPlayerSettingsPath +
         "), starts squeezelite with them, pins it to\n"
         "    CPU 3 and gives it real-time scheduling.\n"
         "Run it only on the appliance, never on a workstation or server.\n"
         "\n"
         "Options:\n"
         "  -d, --debug PATH  write a debug log of the start to PATH, emptied first\n"
         "                    (for example /run/tonewell.log)\n"
         "      --supervised  the start as the init system runs it when it supervises\n"
         "                    the player: everything but the player, whose start is\n"
         "                    left to tonewell --player\n"
         "      --player      start the player with the stored settings, tuned as a\n"
         "                    start tunes it, wait for it to end and say how; the\n"
         "                    init system runs it again each time (debug lines are\n"
         "                    added to PATH, which is not emptied)\n"
         "      --configure   ask the first start's questions on this terminal and\n"
         "                    store the answers in the two settings files only;\n"
         "                    then: sudo systemctl restart tonewell\n"
         "      --configure network, --configure player\n"
         "                    the same for one part alone, the values in use\n"
         "                    offered as the answers\n"
         "      --check-answers FILE\n"
         "                    read FILE as a first start reads tonewell.txt on the\n"
         "                    boot partition and say what it would store; changes\n"
         "                    nothing\n"
         "      --check       show how the last start went and whether the tuning is\n"
         "                    in place: USB interrupts on\n"
         "                    CPU 2 only, every player thread on CPU 3 only and\n"
         "                    real-time; changes nothing; exit status 0 if so, else 1\n"
         "  -h, --help        show this help and exit\n"
         "  -V, --version     show the version and exit\n"
         "\n"
         "A start on a running appliance (the player account's squeezelite already\n"
         "running), or while another start runs, changes nothing. Exit status of a\n"
         "start: 0 after a full run, 1 when no player could be found or pinned to\n"
         "CPU 3 or its account cannot be used, or a player or a start already ran;\n"
         "2 for a command line that is not understood, which starts nothing.\n"
         "See tonewell(8).\n";
}

// The text ends its own line, so the caller can print it as it is.
std::string versionText() {
  return std::string("tonewell ") + kTonewellVersion + "\n";
}
