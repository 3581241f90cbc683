// SPDX-License-Identifier: MIT
#include "player/player_command.h"

#include "util/debug_log.h"

bool hasAdditionalOptions(const std::string& options) {
  return options.size() >= 3;
}

std::string buildCommand(const PlayerConfig& config, const DebugLog& log) {
  std::string command = "squeezelite -z -D -n " + config.playerName;
  command += " -M " + config.modelName;
  command += " -a " + config.alsaParams;
  command += " -b " + config.buffer;
  command += " -p " + config.priority;
  if (!config.output.empty())
    command += " -o " + config.output;
  if (!config.server.empty())
    command += " -s " + config.server;
  if (hasAdditionalOptions(config.additionalOptions))
    command += " " + config.additionalOptions;

  debugLog(log, kBuildCommandLine + command);
  return command;
}
