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

int secondsLeft(const Stage& stage) {
  const auto left =
      std::chrono::duration_cast<std::chrono::seconds>(stage.end - std::chrono::steady_clock::now())
          .count();
  return static_cast<int>(std::min<long long>(left, kManagerCommandSeconds));
}

Outcome runStep(const Stage& stage, const std::string& command) {
  const int seconds = secondsLeft(stage);
  // A command ended at its limit, or not run for want of time, is a manager
  // that does not answer: the owner reads that on the console too.
  if (seconds <= 0)
    return failedStep(command, kStageTimeUpText, true);
  const ShellRun ran = stage.run(command, ErrorsTo::output, seconds);
  if (ran.outcome.done)
    return {};
  std::cerr << ran.output << std::flush;
  return failedStep(command, ran.outcome.reason + "; " + stepMessage(ran.output),
                    ran.outcome.reason == timedOutReason(seconds));
}

Outcome answerOf(const Stage& stage, const std::string& query, std::string& output) {
  output.clear();
  const int seconds = secondsLeft(stage);
  if (seconds <= 0)
    return failedStep(query, kStageTimeUpText, true);
  const ShellRun ran = stage.run(query, ErrorsTo::nowhere, seconds);
  if (ran.outcome.done)
    output = ran.output;
  else if (ran.outcome.reason == timedOutReason(seconds))
    return failedStep(query, ran.outcome.reason, true);
  return {};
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

Outcome safeFolder(const std::string& folder) {
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    return failedWith(errno);
  if (!S_ISDIR(st.st_mode))
    return failedBecause("the folder is no folder");
  if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
    return failedBecause("the folder is not root's alone");
  return {};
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

Outcome writeOwn(const std::string& path, const std::string& text) {
  if (const Outcome safe = safeFolder(folderOf(path)); !safe.done)
    return asStep("write " + path, safe);
  return asStep("write " + path, writeWholeFile(path, text), true);
}

Outcome removeOwn(const std::string& path) {
  if (!rootsFileAt(path))
    return failedStep("remove " + path, "not a file of root's");
  if (::unlink(path.c_str()) != 0)
    return asStep("remove " + path, failedWith(errno));
  return {};
}

Outcome rewriteOwn(const Stage& stage, const std::string& path, const std::string& text) {
  return asStep("write " + path, rewriteInPlace(path, text, onMachine(stage, kSettingsFolder)),
                true);
}

Outcome writeNameServer(const Stage& stage, const std::string& server) {
  const std::string resolvConf = onMachine(stage, kResolvConf);
  const std::string text = "nameserver " + server + "\n";
  struct stat st {};
  if (::lstat(resolvConf.c_str(), &st) != 0)
    return errno == ENOENT ? writeOwn(resolvConf, text)
                           : asStep("write " + resolvConf, failedWith(errno));
  if (S_ISLNK(st.st_mode))
    return {};
  return rewriteOwn(stage, resolvConf, text);
}
