// SPDX-License-Identifier: MIT
#include "network/static_ip.h"

#include <unistd.h>

#include <iostream>

#include "network/eth0_facts.h"
#include "network/eth0_manager.h"
#include "network/manager_apply.h"
#include "network/private_folder.h"
#include "network/road_steps.h"
#include "network/road_table.h"
#include "network/script_file.h"
#include "network/static_address.h"
#include "util/debug_log.h"
#include "util/dotted_address.h"
#include "util/read_text.h"
#include "util/shell.h"
#include "util/text.h"

namespace {

// How many steps staticScriptSteps lists.
constexpr size_t kStaticSteps = 2;

// Where the script's standard error is kept, beside the script.
constexpr const char* kStaticErrorsName = "static_network.err";

// Once the address and the route have taken, the gateway becomes the only
// name server (the appliance has no setting of its own for it), written by
// the start itself rather than by the script's shell, whose `>` empties the
// file before it writes: a start killed there, or a full disk, would leave
// the machine with no name server at all.
void nameTheGateway(const NetworkConfig& network, const DebugLog& log) {
  const Stage machine{};
  if (const Outcome written = writeNameServer(machine, network.defaultRoute); !written.done) {
    if (written.said)
      std::cout << printableText(stepText(written)) << std::endl;
    debugLog(log, kStaticStepFailedLine + stepText(written));
  }
}

}  // namespace

std::string refusedAddressText(const std::string& file, const std::string& fault) {
  return file + ": " + fault + kNetworkLeftText;
}

std::string staticScriptPath(const std::string& folder) {
  return folder + "/" + kStaticScriptName;
}

std::vector<std::string> staticScriptSteps(const NetworkConfig& network) {
  return {
      "ifconfig eth0 " + network.ip + " netmask " + network.netmask + " broadcast " +
          network.broadcast + " up",
      "route add default gw " + network.defaultRoute,
  };
}

int staticStepStatus(size_t index) {
  // The steps follow the first line and the DHCP client's stop.
  return static_cast<int>(index) + 3;
}

std::string staticScriptText(const NetworkConfig& network) {
  // pkill's own status says only whether a client was running: either way
  // the address is set.
  std::string text = "#!/bin/sh\npkill udhcpc\n";
  const std::vector<std::string> steps = staticScriptSteps(network);
  for (size_t i = 0; i < steps.size(); ++i)
    text += steps[i] + " || exit " + std::to_string(staticStepStatus(i)) + "\n";
  return text;
}

std::optional<size_t> failedStaticStep(const Outcome& ran) {
  // The script ends with a step's status only at that step: its other
  // commands cannot end it.
  for (size_t i = 0; i < kStaticSteps; ++i) {
    if (!ran.done && ran.reason == "exit status " + std::to_string(staticStepStatus(i)))
      return i;
  }
  return std::nullopt;
}

void setStaticIP(const NetworkConfig& network, const DebugLog& log) {
  debugLog(log, kStaticIpStartLine);
  // Values that cannot work are refused whole, before anything is changed.
  const StaticAddressCheck checked = checkStaticAddress(network);
  if (!checked.address) {
    const std::string refused =
        printableText(refusedAddressText(network.configFile, checked.outcome.reason));
    std::cout << refused << std::endl;
    debugLog(log, kStaticIpRefusedLine);
    debugLog(log, kStaticIpFindingLine + refused);
    return;
  }
  const Eth0Finding finding = findEth0Manager(readEth0Facts());
  nameLeftovers(finding, log);
  if (managerTakesAddress(finding)) {
    handToManager(finding, network, log);
    return;
  }
  if (!scriptSetsAddress(finding)) {
    const std::string found = findingText(finding) + kNetworkLeftText;
    std::cout << found << std::endl;
    debugLog(log, kStaticIpFindingLine + found);
    return;
  }
  // Root runs the script, so it is written into a folder that only root can
  // enter: nobody else can replace, link or edit it between writing and
  // running.
  const MadePath folder = makePrivateFolder();
  const std::string path = staticScriptPath(folder.path);
  const Outcome written =
      folder.outcome.done ? createScriptFile(path, staticScriptText(network)) : folder.outcome;
  if (written.done) {
    // Only the script's run is reported: a failed chmod makes it fail too, and
    // a script rm leaves behind stays in a folder that is root's alone.
    (void)runShell("chmod +x " + path);
    // The script's errors are kept for the debug log, then shown on the
    // console as they would have been.
    const std::string errorsPath = folder.path + "/" + kStaticErrorsName;
    const Outcome ran = runShell(path + " 2>" + errorsPath);
    const std::string errors = readText(errorsPath).value_or("");
    std::cerr << errors << std::flush;
    (void)::unlink(errorsPath.c_str());
    if (!ran.done) {
      debugLog(log, kStaticScriptFailedLine + ran.reason);
      if (const std::optional<size_t> step = failedStaticStep(ran))
        debugLog(log, kStaticStepFailedLine + staticScriptSteps(network)[*step] + ": " +
                          stepMessage(errors));
    } else {
      nameTheGateway(network, log);
    }
    (void)runShell("rm " + path);
  } else {
    debugLog(log, kStaticIpRefusedLine);
    debugLog(log, kStaticScriptNotWrittenLine + written.reason);
  }
  if (folder.outcome.done)
    (void)::rmdir(folder.path.c_str());
}
