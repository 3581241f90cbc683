// SPDX-License-Identifier: MIT
#include "network/road_steps.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <thread>

#include "network/eth0_state.h"
#include "network/in_place_file.h"
#include "network/step_lines.h"
#include "util/read_text.h"
#include "util/shell.h"
#include "util/whole_file.h"

std::string stepText(const Failed& failed) {
  return failed.step + ": " + failed.why;
}

ShellRun runOnMachine(const std::string& command, ErrorsTo errors, int seconds) {
  return runShellBounded(command + (errors == ErrorsTo::output ? " 2>&1" : " 2>/dev/null"),
                         seconds);
}

std::string onMachine(const Stage& stage, const std::string& path) {
  return stage.root + path;
}

int secondsLeft(const Stage& stage) {
  const auto left =
      std::chrono::duration_cast<std::chrono::seconds>(stage.end - std::chrono::steady_clock::now())
          .count();
  return static_cast<int>(std::min<long long>(left, kManagerCommandSeconds));
}

StepResult runStep(const Stage& stage, const std::string& command) {
  const int seconds = secondsLeft(stage);
  // A command ended at its limit, or not run for want of time, is a manager
  // that does not answer: the owner reads that on the console too.
  if (seconds <= 0)
    return Failed{command, kStageTimeUpText, true};
  const ShellRun ran = stage.run(command, ErrorsTo::output, seconds);
  if (ran.outcome.done)
    return std::nullopt;
  std::cerr << ran.output << std::flush;
  return Failed{command, ran.outcome.reason + "; " + stepMessage(ran.output),
                ran.outcome.reason == timedOutReason(seconds)};
}

StepResult answerOf(const Stage& stage, const std::string& query, std::string& output) {
  output.clear();
  const int seconds = secondsLeft(stage);
  if (seconds <= 0)
    return Failed{query, kStageTimeUpText, true};
  const ShellRun ran = stage.run(query, ErrorsTo::nowhere, seconds);
  if (ran.outcome.done)
    output = ran.output;
  else if (ran.outcome.reason == timedOutReason(seconds))
    return Failed{query, ran.outcome.reason, true};
  return std::nullopt;
}

std::string outputOf(const Stage& stage, const std::string& query) {
  std::string output;
  (void)answerOf(stage, query, output);
  return output;
}

bool holdsNow(const Stage& stage, const NetworkConfig& network) {
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(stage.settleSeconds);
  const std::string resolvConf = onMachine(stage, kResolvConf);
  for (;;) {
    struct stat st {};
    const bool kept = ::lstat(resolvConf.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    const std::string addresses = outputOf(stage, eth0AddressQuery());
    const std::string routes = outputOf(stage, defaultRouteQuery());
    if (eth0Holds(network, addresses, routes,
                  kept ? std::nullopt : std::optional(readText(resolvConf).value_or(""))))
      return true;
    if (std::chrono::steady_clock::now() >= settled || secondsLeft(stage) <= 0)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
}

std::optional<std::string> unsafeFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return failedWith(errno).reason;
  if (!S_ISDIR(st.st_mode))
    return "the folder is no folder";
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return "the folder is not root's alone";
  return std::nullopt;
}

bool rootsFileAt(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

bool maskedWithDevNull(const std::string& path) {
  char target[16] = {};
  const ssize_t got = ::readlink(path.c_str(), target, sizeof target - 1);
  return got > 0 && std::string(target, static_cast<size_t>(got)) == "/dev/null";
}

StepResult writeOwn(const std::string& path, const std::string& text) {
  if (const std::optional<std::string> unsafe = unsafeFolder(folderOf(path)))
    return Failed{"write " + path, *unsafe};
  const Outcome written = writeWholeFile(path, text);
  return written.done ? std::nullopt : StepResult(Failed{"write " + path, written.reason, true});
}

StepResult removeOwn(const std::string& path) {
  if (!rootsFileAt(path))
    return Failed{"remove " + path, "not a file of root's"};
  if (::unlink(path.c_str()) != 0)
    return Failed{"remove " + path, failedWith(errno).reason};
  return std::nullopt;
}

StepResult rewriteOwn(const Stage& stage, const std::string& path, const std::string& text) {
  const Outcome written = rewriteInPlace(path, text, onMachine(stage, kSettingsFolder));
  return written.done ? std::nullopt : StepResult(Failed{"write " + path, written.reason, true});
}

StepResult writeNameServer(const Stage& stage, const std::string& server) {
  const std::string resolvConf = onMachine(stage, kResolvConf);
  const std::string text = "nameserver " + server + "\n";
  struct stat st {};
  if (::lstat(resolvConf.c_str(), &st) != 0)
    return errno == ENOENT ? writeOwn(resolvConf, text)
                           : StepResult(Failed{"write " + resolvConf, failedWith(errno).reason});
  if (S_ISLNK(st.st_mode))
    return std::nullopt;
  return rewriteOwn(stage, resolvConf, text);
}
