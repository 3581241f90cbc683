// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "appliance/config.h"
#include "network/interrupted_writes.h"
#include "network/manager_apply.h"
#include "sandbox.h"

// A start stopped at any step of its writing of a manager's files: killed
// between two steps (kill -9), killed in the middle of a write (as a power
// cut may tear one), or refused room (a full disk). Each road's steps are
// listed by one start that is let run (the preloaded write_fault_preload
// library counts them), then a start is stopped at each in a sandbox of its
// own, all side by side. Every file of the road must then read as its old
// text or its new one, never a mix (a torn rewrite in place only while its
// copy waits for the next start), what Debian's dhcpcd makes of dhcpcd.conf
// too, and the next start must finish the change.

namespace fs = std::filesystem;

namespace {

// A file a road writes, as a path in the case folder: its text before the
// road and after it (nothing: the file is not there), and whether it is
// rewritten in place.
struct Watched {
  std::string path;
  std::optional<std::string> before;
  std::optional<std::string> after;
  bool inPlace = false;
};

struct FaultRoad {
  const char* name;
  const char* daemon;  // the manager's process that runs; nullptr: none
  const char* networkFile;
  std::vector<Watched> files;
  // Further files in the case folder before the start (path, text).
  std::vector<std::pair<std::string, std::string>> also;
};

const char kOwnersConf[] = "hostname\nclientid\npersistent\nslaac private\n";
const char kOwnersLastLine[] = "noipv6\n";
const char kBlock[] =
    "# tonewell: static address of eth0\ninterface eth0\nstatic ip_address=192.168.1.20/24\n"
    "static routers=192.168.1.1\nstatic domain_name_servers=192.168.1.1\n# tonewell: end\n";
const char kOlderBlock[] =
    "# tonewell: static address of eth0\ninterface eth0\nstatic ip_address=10.0.0.5/8\n"
    "# tonewell: end\n";
const char kOwnersNetworkd[] = "[Match]\nName=eth0\n\n[Network]\nDHCP=yes\n";
const char kOwnNetworkd[] =
    "[Match]\nName=eth0\n\n[Network]\nGateway=192.168.1.1\nDNS=192.168.1.1\n\n[Address]\n"
    "Address=192.168.1.20/24\nBroadcast=192.168.1.255\n";
const char kOwnersStanza[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\niface eth0 inet dhcp\n";
const char kStaticStanza[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\niface eth0 inet static\n    address 192.168.1.20\n"
    "    netmask 255.255.255.0\n    broadcast 192.168.1.255\n    gateway 192.168.1.1\n"
    "    dns-nameservers 192.168.1.1\n";
// The same where Tonewell's stanza goes into interfaces.d.
const char kSetAsideStanza[] =
    "source /etc/network/interfaces.d/*\n\nauto lo\niface lo inet loopback\n\n"
    "allow-hotplug eth0\n# tonewell: eth0's dhcp stanza is set aside while "
    "interfaces.d/tonewell-eth0 gives eth0 its static address\n";
const char kOwnStanzaFile[] =
    "# Written by Tonewell: eth0's static address. A start with IP=DHCP removes this file\n"
    "# and puts the dhcp stanza of /etc/network/interfaces back.\n"
    "iface eth0 inet static\n    address 192.168.1.20\n    netmask 255.255.255.0\n"
    "    broadcast 192.168.1.255\n    gateway 192.168.1.1\n    dns-nameservers 192.168.1.1\n";
const char kOwnersWlan[] = "iface wlan0 inet dhcp\n";
const char kSandboxResolv[] = "nameserver 198.51.100.1\n";
const char kStaticResolv[] = "nameserver 192.168.1.1\n";

const std::string kConf = "etc/dhcpcd.conf";
const std::string kNetworkd = "etc/systemd/network/05-tonewell-eth0.network";
const std::string kInterfaces = "etc/network/interfaces";
const std::string kKept = "etc/network/interfaces.tonewell-orig";
const std::string kOwnStanza = "etc/network/interfaces.d/tonewell-eth0";
const std::string kWlan = "etc/network/interfaces.d/wlan0";

std::vector<FaultRoad> roads() {
  const std::string owners = kOwnersConf;
  return {
      {"dhcpcd, a static start adds the block",
       "dhcpcd",
       kStaticNetworkFile,
       {{kConf, owners, owners + kBlock, true}}},
      {"dhcpcd, a static start replaces an older block before the owner's last line",
       "dhcpcd",
       kStaticNetworkFile,
       {{kConf, owners + kOlderBlock + kOwnersLastLine, owners + kOwnersLastLine + kBlock, true}}},
      {"dhcpcd, a DHCP start takes out the block before the owner's last line",
       "dhcpcd",
       "IP=DHCP\n",
       {{kConf, owners + kBlock + kOwnersLastLine, owners + kOwnersLastLine, true}}},
      {"systemd-networkd, a static start",
       "systemd-network",
       kStaticNetworkFile,
       {{kNetworkd, std::nullopt, kOwnNetworkd}},
       {{"etc/systemd/network/10-eth0.network", kOwnersNetworkd}}},
      {"systemd-networkd, a DHCP start",
       "systemd-network",
       "IP=DHCP\n",
       {{kNetworkd, kOwnNetworkd, std::nullopt}},
       {{"etc/systemd/network/10-eth0.network", kOwnersNetworkd}}},
      {"nobody, a static start: the script sets the address, the start the name server",
       nullptr,
       kStaticNetworkFile,
       {{"resolv.conf", kSandboxResolv, kStaticResolv, true}}},
      {"ifupdown, a static start",
       "dhclient",
       kStaticNetworkFile,
       {{kInterfaces, kOwnersStanza, kStaticStanza},
        {kKept, std::nullopt, kOwnersStanza},
        {"resolv.conf", kSandboxResolv, kStaticResolv, true}}},
      {"ifupdown, a DHCP start",
       nullptr,
       "IP=DHCP\n",
       {{kInterfaces, kStaticStanza, kOwnersStanza},
        {kKept, kOwnersStanza, std::nullopt},
        {"resolv.conf", kStaticResolv, "", true}}},
      {"ifupdown reading interfaces.d, a static start",
       "dhclient",
       kStaticNetworkFile,
       {{kInterfaces, kOwnersStanza, kSetAsideStanza},
        {kKept, std::nullopt, kOwnersStanza},
        {kOwnStanza, std::nullopt, kOwnStanzaFile},
        {"resolv.conf", kSandboxResolv, kStaticResolv, true}},
       {{kWlan, kOwnersWlan}}},
      {"ifupdown reading interfaces.d, a DHCP start",
       nullptr,
       "IP=DHCP\n",
       {{kInterfaces, kSetAsideStanza, kOwnersStanza},
        {kKept, kOwnersStanza, std::nullopt},
        {kOwnStanza, kOwnStanzaFile, std::nullopt},
        {"resolv.conf", kStaticResolv, "", true}},
       {{kWlan, kOwnersWlan}}},
  };
}

void prepare(Sandbox& box, const FaultRoad& road) {
  for (const Watched& file : road.files)
    if (file.before)
      box.write(file.path, *file.before);
  for (const auto& [path, text] : road.also)
    box.write(path, text);
  box.write("config/network.conf", road.networkFile);
  box.write("config/tone.conf", kDefaultPlayerFile);
  box.write("run/systemd/system/.booted", "");
}

// Debian's own ifup (scripts/test fetches it); nullptr when it is not at
// hand.
const char* debianIfup() {
  const char* path = std::getenv("TONEWELL_DEBIAN_IFUPDOWN");
  return path && *path ? path : nullptr;
}

bool readsInterfaces(const FaultRoad& road) {
  return std::any_of(road.files.begin(), road.files.end(),
                     [](const Watched& file) { return file.path == kInterfaces; });
}

// A start of `road` in `box`, stopped by `fault` ("kill" or "full") at
// `step`, or let run with its steps listed in /stub/steps (`step` 0).
RunResult start(Sandbox& box, const FaultRoad& road, const std::string& fault, size_t step) {
  RunOptions options = {.args = {"-d", "/tmp/d.log"}, .writableEtc = true};
  if (road.daemon)
    options.before = "cp /bin/sleep /stub/" + std::string(road.daemon) + "\n/stub/" + road.daemon +
                     " 60 >/dev/null 2>&1 &\nuntil grep -qx " + road.daemon +
                     " /proc/[0-9]*/comm; do sleep 0.05; done\n";
  // Under ifupdown, Debian's ifup says after the start (killed or not) what
  // it would do with the files left, in /stub/debian-ifup.out, out of the
  // fault's reach.
  if (debianIfup() && readsInterfaces(road)) {
    options.binds.push_back({debianIfup(), "/opt/debian-ifupdown/ifup"});
    options.after =
        "rm -rf /tmp/ifstate && mkdir /tmp/ifstate && env -u LD_PRELOAD "
        "/opt/debian-ifupdown/ifup --no-act -v -i /etc/network/interfaces --state-dir "
        "/tmp/ifstate eth0 > /stub/debian-ifup.out 2>&1\n";
  }
  if (!fault.empty()) {
    options.binds.push_back({WRITE_FAULT_PRELOAD, "/sandbox/write_fault_preload.so"});
    // A sanitizer build's runtime insists on coming first among the
    // libraries of the program; the preload touches nothing it needs.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string kept = kSettingsFolder;
    options.env = {{"LD_PRELOAD", "/sandbox/write_fault_preload.so"},
                   {"TONEWELL_FAULT_UNDER", "/etc/"},
                   {"TONEWELL_FAULT_EXCEPT", std::string(kSettingsFolder) + "/"},
                   // The copies of the new texts of files rewritten in place.
                   {"TONEWELL_FAULT_ALSO", kept + "/.dhcpcd.conf:" + kept + "/..dhcpcd.conf:" +
                                               kept + "/.resolv.conf:" + kept + "/..resolv.conf"},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + ":verify_asan_link_order=0"}};
    if (step == 0)
      options.env.push_back({"TONEWELL_STEPS_LOG", "/stub/steps"});
    else
      options.env.insert(options.env.end(), {{"TONEWELL_FAULT", fault},
                                             {"TONEWELL_FAULT_STEP", std::to_string(step)}});
  }
  // These starts are judged by what they leave, not by how long they take
  // (the manager commands' own limits have tests of their own): on a slow
  // machine, an emulated one with many of them side by side, a start may
  // take longer than a sandbox's usual limit.
  options.timeoutSeconds = 180;
  return box.run(options);
}

// The road's steps, as one start that is let run makes them ("call path").
std::vector<std::string> stepsOf(const FaultRoad& road) {
  Sandbox box;
  prepare(box, road);
  const RunResult result = start(box, road, "kill", 0);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  return box.exists("stub/steps") ? box.lines("stub/steps") : std::vector<std::string>{};
}

std::optional<std::string> textOf(const Sandbox& box, const std::string& path) {
  return box.exists(path) ? std::optional(box.read(path)) : std::nullopt;
}

std::string shown(const std::optional<std::string>& text) {
  return text ? "\"" + *text + "\"" : "(none)";
}

// What a start stopped at one step left, and what the next start made of it.
struct Stopped {
  const FaultRoad* road = nullptr;
  std::string fault;
  std::string step;  // "N: call path"
  RunResult result;
  std::vector<std::optional<std::string>> left;    // each watched file's text after the stop
  std::string console;                             // what the stopped start printed
  std::vector<std::string> log;                    // its debug log
  bool tookDown = false;                           // it ran ifdown
  bool broughtUp = false;                          // it ran ifup
  std::vector<std::optional<std::string>> copies;  // the copy beside each after the stop
  RunResult next;
  bool upAgain = false;                            // the next start ran ifup
  std::vector<std::string> nextLog;                // the next start's debug log
  std::vector<std::optional<std::string>> healed;  // each watched file's after the next start
  std::vector<std::string> beside;                 // what was left beside them then
  // What Debian's ifup would do with the files after the stop and after the
  // next start; empty when it is not at hand.
  std::string ifupLeft, ifupHealed;
};

// The folder in the case folder that stands for the sandbox's folder of the
// file at `path`: the sandbox's resolv.conf is bound from the case folder
// into /etc, where what is written beside it goes.
fs::path folderOf(const std::string& path) {
  return path == "resolv.conf" ? fs::path("etc") : fs::path(path).parent_path();
}

// The file's path in the sandbox.
std::string inSandbox(const std::string& path) {
  return "/" + (folderOf(path) / fs::path(path).filename()).string();
}

// Where the whole new text of a file rewritten in place waits while it is
// written, in the case folder: the settings folder.
std::string copyOf(const std::string& path) {
  return "config/." + fs::path(path).filename().string() + ".tonewell-next";
}

// Whatever a stopped start leaves behind bears a road's file's name after a
// dot: beside the file an unfinished new file; in the settings folder a copy
// of a new text, or an unfinished one.
std::vector<std::string> besideFiles(const Sandbox& box, const FaultRoad& road) {
  std::vector<std::string> found;
  for (const Watched& file : road.files) {
    const std::string name = fs::path(file.path).filename().string();
    for (const fs::path& folder : {box.dir() / folderOf(file.path), box.dir() / "config"})
      for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string entryName = entry.path().filename().string();
        if (entryName.rfind("." + name + ".", 0) == 0 || entryName.rfind(".." + name + ".", 0) == 0)
          found.push_back(entry.path().string());
      }
  }
  return found;
}

std::vector<std::optional<std::string>> textsOf(const Sandbox& box, const FaultRoad& road,
                                                bool copies = false) {
  std::vector<std::optional<std::string>> texts;
  for (const Watched& file : road.files)
    texts.push_back(textOf(box, copies ? copyOf(file.path) : file.path));
  return texts;
}

Stopped stopAndStartAgain(const FaultRoad& road, const std::string& fault, size_t step,
                          const std::string& named) {
  Sandbox box;
  prepare(box, road);
  Stopped c{&road, fault, std::to_string(step) + ": " + named};
  c.result = start(box, road, fault, step);
  c.left = textsOf(box, road);
  c.copies = textsOf(box, road, true);
  c.console = c.result.out;
  c.log = box.exists("tmp/d.log") ? box.lines("tmp/d.log") : std::vector<std::string>{};
  c.ifupLeft = textOf(box, "stub/debian-ifup.out").value_or("");
  c.tookDown = box.exists("stub/ifdown.args");
  c.broughtUp = box.exists("stub/ifup.args");
  fs::remove(box.dir() / "stub/ifup.args");
  c.next = start(box, road, "", 0);
  c.upAgain = box.exists("stub/ifup.args");
  c.ifupHealed = textOf(box, "stub/debian-ifup.out").value_or("");
  c.nextLog = box.exists("tmp/d.log") ? box.lines("tmp/d.log") : std::vector<std::string>{};
  c.healed = textsOf(box, road);
  c.beside = besideFiles(box, road);
  return c;
}

// `text` as its readers take it: a file rewritten in place to a shorter text
// may be left with empty lines after it, which they pass over.
std::optional<std::string> read(const std::optional<std::string>& text) {
  if (!text)
    return text;
  std::string lines = *text;
  while (lines.size() >= 2 && lines.compare(lines.size() - 2, 2, "\n\n") == 0)
    lines.pop_back();
  return lines == "\n" ? "" : lines;
}

// Where Debian's dhcpcd is unpacked (tests/system/real-dhcpcd.sh); empty
// when it is not at hand.
std::string realDhcpcd() {
  const char* root = std::getenv("TONEWELL_REAL_DHCPCD");
  return root && fs::exists(fs::path(root) / "usr/sbin/dhcpcd") ? root : "";
}

// What Debian's dhcpcd, unpacked in `root`, gives eth0 from `conf` as its
// configuration: the IPv4 addresses and default route, as ip(8) shows them
// once it has had its time. It runs alone in a network and process
// namespace of its own, eth0 one end of a veth pair there, its run-time and
// lease folders empty, its hooks none.
std::string dhcpcdGives(const std::string& root, const std::string& conf) {
  char made[] = "/tmp/tonewell-dhcpcd-XXXXXX";
  if (::mkdtemp(made) == nullptr)
    return "(no folder)";
  const fs::path folder(made);
  std::ofstream(folder / "dhcpcd.conf") << conf;
  const std::string script =
      "ip link add eth0 type veth peer name eth1 && ip link set eth1 up && ip link set eth0 up "
      "&& { timeout 3 /tmp/dhcpcd/usr/sbin/dhcpcd -f /tmp/conf/dhcpcd.conf -c /bin/true -4 -1 -B "
      "--noarp eth0 >/dev/null 2>&1; ip -4 -br addr show dev eth0; "
      "ip -4 route show default | cut -d' ' -f1-3; }";
  const std::string command =
      "bwrap --ro-bind / / --dev /dev --proc /proc --tmpfs /run --tmpfs /var/lib --tmpfs /tmp "
      "--ro-bind " +
      root + " /tmp/dhcpcd --ro-bind " + folder.string() +
      " /tmp/conf --unshare-net --unshare-pid --die-with-parent sh -c \"" + script + "\" 2>&1";
  std::string gives;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    char chunk[512];
    while (const size_t got = std::fread(chunk, 1, sizeof chunk, out))
      gives.append(chunk, got);
    (void)::pclose(out);
  }
  fs::remove_all(folder);
  return gives.empty() ? "(nothing)" : gives;
}

// How many times Debian's ifup --no-act -v says it configures eth0.
size_t configurations(const std::string& out) {
  const std::string line = "configuring interface eth0=eth0 (inet)";
  size_t found = 0;
  for (size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
    ++found;
  return found;
}

// What ifup runs for the static stanza.
const char kIfupStaticAddress[] = "ip addr add 192.168.1.20/255.255.255.0 broadcast 192.168.1.255";

bool whole(const Watched& file, const std::optional<std::string>& text) {
  return read(text) == read(file.before) || read(text) == read(file.after);
}

// Each road's steps, each stopped by the faults `faultsAt` gives for it, in
// a sandbox of its own, all side by side. After the stop, each file of the
// road is whole (its old text or its new one); a file
// rewritten in place and torn half-way may be a mix only while the whole
// new text waits beside it, and the next start then says it finished the
// rewrite. Each case is also checked by `check`; the next start must have
// made the road's change, leaving nothing beside the files.
template <typename FaultsAt, typename Check>
void stopEachStep(FaultsAt faultsAt, Check check) {
  const std::vector<FaultRoad> all = roads();
  std::vector<std::future<std::vector<std::string>>> listed;
  for (const FaultRoad& road : all)
    listed.push_back(std::async(std::launch::async, [&road] { return stepsOf(road); }));
  std::vector<std::function<Stopped()>> cases;
  for (size_t r = 0; r < all.size(); ++r) {
    const std::vector<std::string> steps = listed[r].get();
    EXPECT_FALSE(steps.empty()) << all[r].name;
    // A file rewritten in place has its new text kept first: those steps
    // are stopped too.
    const bool inPlace = std::any_of(all[r].files.begin(), all[r].files.end(),
                                     [](const Watched& file) { return file.inPlace; });
    EXPECT_EQ(std::any_of(steps.begin(), steps.end(),
                          [](const std::string& step) {
                            return step.find(".tonewell-next") != std::string::npos;
                          }),
              inPlace)
        << all[r].name;
    for (size_t s = 0; s < steps.size(); ++s)
      for (const std::string& fault : faultsAt(steps[s]))
        cases.push_back([&road = all[r], fault, s, named = steps[s]] {
          return stopAndStartAgain(road, fault, s + 1, named);
        });
  }
  // The cases mostly wait, so several run on each CPU; not all at once,
  // which would starve a machine of few CPUs. Each runner takes the next
  // case as soon as its last one ends.
  const size_t together = 4 * std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::optional<Stopped>> ran(cases.size());
  std::atomic<size_t> next{0};
  std::vector<std::future<void>> runners;
  for (size_t r = 0; r < std::min(together, cases.size()); ++r)
    runners.push_back(std::async(std::launch::async, [&] {
      for (size_t c = next++; c < cases.size(); c = next++)
        ran[c] = cases[c]();
    }));
  for (auto& runner : runners)
    runner.get();
  std::vector<Stopped> stopped;
  for (auto& c : ran)
    stopped.push_back(std::move(*c));
  // Debian's dhcpcd reads each dhcpcd.conf a kill or a full disk left as it
  // reads the file before the road or the file after it: never half a block.
  const std::string dhcpcd = realDhcpcd();
  std::map<std::string, std::shared_future<std::string>> gives;
  const auto given = [&](const std::optional<std::string>& conf) {
    auto found = gives.find(conf.value_or(""));
    if (found == gives.end())
      found = gives
                  .emplace(conf.value_or(""),
                           std::async(std::launch::async, dhcpcdGives, dhcpcd, conf.value_or("")))
                  .first;
    return found->second;
  };
  if (dhcpcd.empty())
    std::cout << "NOTE: Debian's dhcpcd is not at hand (TONEWELL_REAL_DHCPCD, "
                 "tests/system/real-dhcpcd.sh): only the text of dhcpcd.conf is checked\n";
  else
    for (const Stopped& c : stopped)
      for (size_t f = 0; f < c.road->files.size(); ++f)
        if (c.road->files[f].path == kConf) {
          (void)given(c.left[f]);
          (void)given(c.road->files[f].before);
          (void)given(c.road->files[f].after);
        }
  for (const Stopped& c : stopped) {
    SCOPED_TRACE(std::string(c.road->name) + ", " + c.fault + " at step " + c.step);
    ASSERT_FALSE(c.result.timedOut);
    ASSERT_FALSE(c.next.timedOut);
    EXPECT_EQ(c.next.status, 0) << c.next.out << c.next.err;
    for (size_t f = 0; f < c.road->files.size(); ++f) {
      const Watched& file = c.road->files[f];
      SCOPED_TRACE(file.path);
      if (!whole(file, c.left[f])) {
        EXPECT_TRUE(c.fault == "tear" && file.inPlace) << "a mix: " << shown(c.left[f]);
        EXPECT_TRUE(c.copies[f] && whole(file, c.copies[f])) << shown(c.copies[f]);
        const std::string finished = "#rewrite --> " + inSandbox(file.path) + kRewriteFinishedText;
        EXPECT_NE(std::find(c.nextLog.begin(), c.nextLog.end(), finished), c.nextLog.end());
      }
      EXPECT_EQ(shown(c.healed[f]), shown(file.after));
      // A write torn half-way is finished from its copy by the next start;
      // until then, dhcpcd would read what the torn write left.
      if (!dhcpcd.empty() && file.path == kConf && c.fault != "tear") {
        const std::string now = given(c.left[f]).get();
        // The file before the road and after it give eth0 different things.
        ASSERT_NE(given(file.before).get(), given(file.after).get());
        EXPECT_TRUE(now == given(file.before).get() || now == given(file.after).get())
            << "dhcpcd gives eth0 " << now << "; from the old file " << given(file.before).get()
            << "; from the new " << given(file.after).get();
      }
    }
    EXPECT_EQ(c.beside, std::vector<std::string>{});
    if (debianIfup() && readsInterfaces(*c.road)) {
      // ifup finds a stanza for eth0 in what the stop left, and configures
      // eth0 exactly once from what the next start left, as the road meant.
      EXPECT_GE(configurations(c.ifupLeft), 1u) << c.ifupLeft;
      EXPECT_EQ(configurations(c.ifupHealed), 1u) << c.ifupHealed;
      EXPECT_EQ(c.ifupHealed.find(kIfupStaticAddress) != std::string::npos,
                std::string(c.road->networkFile) != "IP=DHCP\n")
          << c.ifupHealed;
    }
    // eth0 taken down and left so is brought up again by the next start.
    if (c.tookDown && !c.broughtUp) {
      EXPECT_TRUE(c.upAgain) << c.next.out;
    }
    check(c);
  }
}

}  // namespace

// A start killed at any step of a road (before each write, cut, flush,
// rename and removal, and in the middle of each write) leaves each of the
// road's files old or new, never a mix, or, where a write was torn, the
// whole new text beside the file; the next start finishes the change.
TEST(WriteFaultTest, AStartKilledAtAnyWriteLeavesEachFileOldOrNew) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  stopEachStep(
      [](const std::string& step) {
        return step.rfind("write ", 0) == 0 ? std::vector<std::string>{"kill", "tear"}
                                            : std::vector<std::string>{"kill"};
      },
      [](const Stopped& c) {
        EXPECT_EQ(c.result.status, 128 + 9) << c.result.out << c.result.err;
      });
}

// A disk that fills at any write of a road: the file being written keeps its
// old text, the console and the debug log name it, the start goes on to the
// player, and under ifupdown eth0 is not taken down when its new stanza
// could not be written. The next start, with room again, makes the change.
TEST(WriteFaultTest, AFullDiskAtAnyWriteLeavesTheOldFileAndSaysWhich) {
  if (!sandboxCanWriteEtc())
    GTEST_SKIP() << "this bubblewrap lays no overlay over /etc";
  stopEachStep(
      [](const std::string& step) {
        return step.rfind("write ", 0) == 0 || step.rfind("fallocate ", 0) == 0
                   ? std::vector<std::string>{"full"}
                   : std::vector<std::string>{};
      },
      [](const Stopped& c) {
        EXPECT_EQ(c.result.status, 0) << c.result.out << c.result.err;
        std::string failed;
        for (const std::string& line : c.log)
          if (const size_t at = line.find("failed step: "); at != std::string::npos)
            failed = line.substr(at + std::string("failed step: ").size());
        // A rewrite to a shorter text needs no room: the road is done.
        if (failed.empty()) {
          for (size_t f = 0; f < c.road->files.size(); ++f)
            EXPECT_EQ(shown(read(c.left[f])), shown(read(c.road->files[f].after)));
          return;
        }
        EXPECT_NE(failed.find(": No space left on device"), std::string::npos) << failed;
        // The console says the address was not applied (or not removed) and
        // which file could not be written, as the debug log does.
        const bool notDone =
            std::string(c.road->networkFile) == "IP=DHCP\n"
                ? c.console.find(std::string(kNotGivenBackText) + "\n") != std::string::npos ||
                      c.console.find(std::string(kRemovedNotGivenBackText) + "\n") !=
                          std::string::npos
                : c.console.find(std::string(kNotAppliedText) + "\n") != std::string::npos;
        EXPECT_TRUE(notDone) << c.console;
        EXPECT_NE(c.console.find("\n" + failed + "\n"), std::string::npos) << c.console;
        for (size_t f = 0; f < c.road->files.size(); ++f) {
          const Watched& file = c.road->files[f];
          if (failed.find(inSandbox(file.path) + ":") == std::string::npos)
            continue;
          SCOPED_TRACE(file.path);
          EXPECT_EQ(shown(c.left[f]), shown(file.before));
          if (file.path == kInterfaces || file.path == kKept) {
            EXPECT_FALSE(c.tookDown);
          }
        }
      });
}
