#include "player/player_command.h"

#include "common/append.h"

namespace {

// Anything of one or two bytes is taken for a stray keystroke, not an option.
const size_t kShortestAdditionalOptions = 3;

}  // namespace

std::string buildCommand(Config& config) {
  std::string command = "squeezelite -z -D -n " + config.playerName;
  command += " -M " + config.modelName;
  command += " -a " + config.alsaParams;
  command += " -b " + config.buffer;
  command += " -p " + config.priority;
  if (!config.output.empty())
    command += " -o " + config.output;
  if (!config.server.empty())
    command += " -s " + config.server;
  if (config.additionalOptions.size() >= kShortestAdditionalOptions)
    command += " " + config.additionalOptions;

  if (config.debug)
    appendToFile(config.debugFile, "#buildCommand (Config &config)# " + command);
  return command;
}
