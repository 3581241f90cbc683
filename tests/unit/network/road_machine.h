// SPDX-License-Identifier: MIT
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "appliance/config.h"
#include "example_network.h"
#include "network/eth0_state.h"
#include "network/road_steps.h"
#include "temp_dir.h"

// A machine for the roads without root: a root folder of the test's own and
// a command runner that records each command and answers it from a table.
class RoadMachineTest : public TempDirTest {
 protected:
  // The commands the road ran as steps, and as queries, in order.
  std::vector<std::string> steps_, queries_;
  // What a command prints and how it ends; one not listed ends well and
  // prints nothing.
  std::map<std::string, ShellRun> answers_;

  void SetUp() override {
    TempDirTest::SetUp();
    // A machine folder that only its owner writes, as a manager's is root's.
    std::filesystem::permissions(dir_, std::filesystem::perms(0755));
    // The settings folder, where a rewrite in place keeps its copy.
    std::filesystem::create_directories(path(kSettingsFolder));
  }

  // Forgets the commands run and their answers, for the next case.
  void reset() {
    steps_.clear();
    queries_.clear();
    answers_.clear();
  }

  // A process called `name` of root's runs on the machine.
  void running(int pid, const std::string& name) {
    const std::string folder = "/proc/" + std::to_string(pid);
    put(folder + "/comm", name + "\n");
    put(folder + "/status", "Name:\t" + name + "\nUid:\t0\t0\t0\t0\n");
  }

  Stage stage() {
    Stage stage;
    stage.root = dir_.string();
    stage.settleSeconds = 0;
    stage.run = [this](const std::string& command, ErrorsTo errors, int) {
      (errors == ErrorsTo::output ? steps_ : queries_).push_back(command);
      const auto answer = answers_.find(command);
      return answer == answers_.end() ? ShellRun{} : answer->second;
    };
    return stage;
  }

  std::string path(const std::string& onMachine) const { return dir_.string() + onMachine; }

  // Writes `text` as the machine's file `onMachine`, its folders made 0755.
  void put(const std::string& onMachine, const std::string& text, unsigned mode = 0644) {
    std::filesystem::path folder = std::filesystem::path(path(onMachine)).parent_path();
    std::filesystem::create_directories(folder);
    for (; folder != dir_ && folder.has_parent_path(); folder = folder.parent_path())
      std::filesystem::permissions(folder, std::filesystem::perms(0755));
    std::ofstream(path(onMachine)) << text;
    std::filesystem::permissions(path(onMachine), std::filesystem::perms(mode));
  }

  std::string text(const std::string& onMachine) const {
    std::ifstream in(path(onMachine));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  bool exists(const std::string& onMachine) const {
    struct stat st {};
    return ::lstat(path(onMachine).c_str(), &st) == 0;
  }

  // How many names the machine's folder `onMachine` holds.
  size_t entriesIn(const std::string& onMachine) const {
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path(onMachine)))
      ++entries;
    return entries;
  }

  unsigned modeOf(const std::string& onMachine) const {
    struct stat st {};
    return ::lstat(path(onMachine).c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
  }

  // eth0 holds `network`'s static address, route and name server, as ip(8)
  // and resolv.conf show them.
  void holding(const NetworkConfig& network, const std::string& prefix) {
    answers_[eth0AddressQuery()] = {{},
                                    "2: eth0    inet " + network.ip + "/" + prefix + " brd " +
                                        network.broadcast + " scope global eth0\n"};
    answers_[defaultRouteQuery()] = {{}, "default via " + network.defaultRoute + " dev eth0\n"};
    put("/etc/resolv.conf", "nameserver " + network.defaultRoute + "\n");
  }

  // `command` fails with exit status 1, printing `said`.
  void failing(const std::string& command, const std::string& said = "") {
    answers_[command] = {{false, "exit status 1"}, said};
  }
};
