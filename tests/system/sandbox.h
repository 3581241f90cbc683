// SPDX-License-Identifier: MIT
#pragma once

// Runs the real tonewell binary inside a throw-away bubblewrap sandbox: its
// own root from read-only binds of the host's /usr and /etc, with a per-case
// folder bound in for the settings folder, /tmp, /etc/resolv.conf, a fake
// /proc/interrupts and /proc/irq tree, a /sys/class/net holding eth0, and the stand-in commands
// first on PATH. The host's network, interrupts and settings are never touched.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

struct RunResult {
  int status = -1;  // exit status of tonewell (128 + n after signal n)
  bool timedOut = false;
  std::string out;
  std::string err;
  double seconds = 0;
};

// The account files of the sandbox's /etc: with the player account (the
// appliance as the package leaves it), without it, or empty (an image built
// by hand without account files).
enum class AccountFiles { withPlayer, withoutPlayer, empty };

// The sandbox's player account, its group and the further group it is in.
inline constexpr unsigned kSandboxPlayerUid = 107;
inline constexpr unsigned kSandboxAudioGid = 29;
inline constexpr unsigned kSandboxGpioGid = 997;

struct RunOptions {
  std::vector<std::string> args;
  std::string input;                                     // standard input; closed after it
  std::vector<std::pair<std::string, std::string>> env;  // extra variables
  // Shell text run inside the sandbox before tonewell starts (for example
  // another account planting files or starting processes).
  std::string before;
  // Shell text run inside the sandbox after tonewell has ended, while the
  // player it left is still alive (for example to read its scheduling).
  std::string after;
  // A program inside the sandbox that runs tonewell, given its path and
  // arguments (for example a measuring wrapper); empty to run it directly.
  std::string launcher;
  // Extra read-only binds: host path, sandbox path.
  std::vector<std::pair<std::string, std::string>> binds;
  // Extra writable binds (such as a boot partition), after the read-only ones.
  std::vector<std::pair<std::string, std::string>> writableBinds;
  // The sandbox's /etc writable: the host's as the lower layer of an
  // overlay whose upper layer is the case folder's etc/ (what a case writes
  // there before the run is seen in /etc; what the run writes in /etc lands
  // there).
  bool writableEtc = false;
  AccountFiles accounts = AccountFiles::withPlayer;
  // The sandbox's /etc/passwd and /etc/group, in place of `accounts`' when
  // `passwd` is not empty.
  std::string passwd;
  std::string group;
  double timeoutSeconds = 30;
};

class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  // The per-case folder. Inside the sandbox: config/ is the build's settings
  // folder (kSettingsFolder), earlier/ the appliances' one where that differs,
  // tmp/ is /tmp, resolv.conf is /etc/resolv.conf, irq/ is /proc/irq, net/ is
  // /sys/class/net (eth0/device in it to begin with), and
  // stub/ is /stub, where stand-in commands record what they were given
  // (writable by every account, sticky, as the player runs as its own).
  const std::filesystem::path& dir() const { return dir_; }

  // Installs a fake /proc/interrupts and an irq tree with an smp_affinity file
  // (holding "f") for every numbered line.
  void setInterrupts(const std::string& text);
  // Settings files as a later start finds them: DHCP and the player file
  // that a first start with every answer left empty writes.
  void prepareLaterStart();
  // What the stand-in player prints for `squeezelite -l`.
  void setListing(const std::string& text);

  void write(const std::string& relative, const std::string& content);
  bool exists(const std::string& relative) const;
  std::string read(const std::string& relative) const;
  std::vector<std::string> lines(const std::string& relative) const;

  RunResult run(const RunOptions& options = {});

 private:
  std::filesystem::path dir_;
};

// Player settings as a test writes or expects them; by default what a first
// start stores when every answer is left empty. Cases name only what differs.
struct PlayerSettings {
  std::string output;
  std::string playerName = "Tonewell";
  std::string modelName = "Tonewell";
  std::string server;
  std::string alsaParams = "40:4::0";
  std::string buffer = "4096:3072";
  std::string priority = "45";
  std::string additionalOptions;  // no line when empty
};

// The player settings file holding `settings`, lines in file order.
std::string playerFile(const PlayerSettings& settings);

// What the stand-in player records, one argument a line, when started with
// `settings`: the shell splits the unquoted values at blanks and drops empty
// ones; -o and -s come only with a non-empty value.
std::string playerArgs(const PlayerSettings& settings);

// After-text that records the first player's process id in /stub/player, its
// thread ids in /stub/threads and chrt's report on each thread in
// /stub/policy.
inline constexpr const char* kRecordPlayerThreads =
    "p=$(pgrep -o squeezelite); echo $p > /stub/player; ls /proc/$p/task > /stub/threads; "
    "for t in $(cat /stub/threads); do chrt -p $t; done > /stub/policy\n";

// The debug lines a start in this sandbox writes as the player is born as its
// account with `priority` and `buffer`: one for each limit the sandbox's
// root cannot raise (raising a hard limit needs CAP_SYS_RESOURCE, which
// containers often lack).
std::vector<std::string> playerBirthLines(const std::string& priority = "45",
                                          const std::string& buffer = "4096:3072");

// The example network settings file of a static address.
inline constexpr const char* kStaticNetworkFile =
    "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n";

inline const std::string kDefaultPlayerFile = playerFile({});
inline const std::string kDefaultPlayerArgs = playerArgs({});

std::string readFixture(const std::string& name);

// True when this machine's bubblewrap can lay an overlay over /etc
// (writableEtc); older ones (before 0.10) cannot.
bool sandboxCanWriteEtc();

// The debug log's lines (tmp/d.log) from the first one that begins with
// `prefix`, that line included; empty when none does.
std::vector<std::string> debugLinesFrom(const Sandbox& box, const std::string& prefix);
std::vector<std::string> splitLines(const std::string& text);
