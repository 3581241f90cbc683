#include "network/static_ip.h"

#include <unistd.h>

#include "common/debug_log.h"
#include "common/private_folder.h"
#include "common/shell.h"
#include "network/dotted_address.h"
#include "network/script_file.h"

std::string staticScriptPath(const std::string& folder) {
  return folder + "/" + kStaticScriptName;
}

std::string staticScriptText(const NetworkConfig& network) {
  // The name server is the gateway: the appliance has no setting of its own
  // for it.
  // One line of the script a line, kept by hand: the formatter would break
  // the text at every operator instead.
  // clang-format off
  return "#!/bin/sh\n"
         "pkill udhcpc\n"
         "ifconfig eth0 " + network.ip + " netmask " + network.netmask + " broadcast " +
         network.broadcast + " up\n"
         "route add default gw " + network.defaultRoute + "\n"
         "echo nameserver " + network.defaultRoute + " > /etc/resolv.conf\n";
  // clang-format on
}

void setStaticIP(const NetworkConfig& network, const DebugLog& log) {
  debugLog(log, kStaticIpStartLine);
  if (!hasDottedSettings(network)) {
    debugLog(log, kStaticIpRefusedLine);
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
    const Outcome ran = runShell(path);
    if (!ran.done)
      debugLog(log, kStaticScriptFailedLine + ran.reason);
    (void)runShell("rm " + path);
  } else {
    debugLog(log, kStaticIpRefusedLine);
    debugLog(log, kStaticScriptNotWrittenLine + written.reason);
  }
  if (folder.outcome.done)
    (void)::rmdir(folder.path.c_str());
}
