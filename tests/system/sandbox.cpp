// SPDX-License-Identifier: MIT
#include "sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "appliance/config.h"
#include "appliance/earlier_settings.h"
#include "files.h"
#include "interrupts/usb_host_lines.h"
#include "start/launch.h"
#include "start/player_birth.h"

namespace fs = std::filesystem;

namespace {

// The stream is a temporary, so the file is flushed and closed when the statement ends, before a
// sandbox can read it. Existing content is replaced whole.
void spit(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Both files are written in every variant, with no content for AccountFiles::empty, because
// bwrapArgs binds them over the sandbox's /etc in each run and bwrap needs its bind sources to
// exist.
void writeAccountFiles(const fs::path& dir, const RunOptions& options) {
  const AccountFiles accounts = options.accounts;
  std::string passwd, group;
  if (accounts != AccountFiles::empty) {
    passwd =
        "root:x:0:0:root:/root:/bin/sh\nnobody:x:65534:65534:nobody:/nonexistent:"
        "/usr/sbin/nologin\n";
    // The player's main group, 29, comes from its passwd line. Its further group, 997, comes only
    // from the member list of the gpio line, which stays empty without the player.
    group = "root:x:0:\naudio:x:" + std::to_string(kSandboxAudioGid) +
            ":\ngpio:x:" + std::to_string(kSandboxGpioGid) + ":" +
            (accounts == AccountFiles::withPlayer ? "squeezelite" : "") + "\nnogroup:x:65534:\n";
  }
  if (accounts == AccountFiles::withPlayer)
    passwd += "squeezelite:x:" + std::to_string(kSandboxPlayerUid) + ":" +
              std::to_string(kSandboxAudioGid) + "::/nonexistent:/usr/sbin/nologin\n";
  // A passwd given by the case replaces both files, so its group text is used even when that is
  // empty.
  if (!options.passwd.empty()) {
    passwd = options.passwd;
    group = options.group;
  }
  // Beside the case folder, not in it: they are the machine's, not the case's.
  const fs::path files = dir.string() + ".accounts";
  spit(files / "passwd", passwd);
  spit(files / "group", group);
}

// bwrap carries out its options in order, and a later mount covers an earlier one. The whole of
// /etc and /proc must therefore come before the single files and folders laid over them, and
// --clearenv before every --setenv.
std::vector<std::string> bwrapArgs(const fs::path& dir, const RunOptions& options) {
  const std::string d = dir.string();
  // One bwrap option with its arguments a line, kept by hand: the formatter
  // would give every word a line of its own.
  // clang-format off
  std::vector<std::string> a = {
      "bwrap", "--ro-bind", "/usr", "/usr",
      "--symlink", "usr/bin", "/bin", "--symlink", "usr/sbin", "/sbin",
      "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
      "--ro-bind", "/etc", "/etc",
      "--bind", d + "/resolv.conf", "/etc/resolv.conf",
      "--bind", d + "/tmp", "/tmp",
      "--proc", "/proc",
      "--ro-bind", d + "/interrupts", "/proc/interrupts",
      "--bind", d + "/irq", "/proc/irq",
      "--ro-bind", d + "/net", "/sys/class/net",
      "--dev", "/dev",
      "--unshare-pid", "--unshare-net", "--die-with-parent",
      "--bind", d + "/run", "/run",
      "--bind", d + "/stub", "/stub",
      "--perms", "0755", "--dir", "/sandbox",
      "--ro-bind", STUBS_DIR, "/sandbox/stubs",
      "--ro-bind", TONEWELL_BINARY, "/sandbox/tonewell",
      "--clearenv",
      "--setenv", "PATH", "/sandbox/stubs:/usr/sbin:/usr/bin:/sbin:/bin",
      "--setenv", "TERM", "dumb",
  };
  // clang-format on
  if (options.writableEtc) {
    // The overlay's upper and work folders must exist before bwrap mounts them, and overlayfs
    // wants both on one filesystem, which the case folder gives.
    fs::create_directories(dir / "etc");
    fs::create_directories(dir / "etc.work");
    // Finds the first element that is exactly "/etc", the source of the read-only bind, and steps
    // back to its option. In the list above "/etc" is element 17, so at is 16 and elements 16 to
    // 18 are erased.
    const auto at = std::find(a.begin(), a.end(), "/etc") - a.begin() - 1;  // "--ro-bind"
    a.erase(a.begin() + at, a.begin() + at + 3);
    // The overlay goes in at the same place, not at the end, so that the resolv.conf and account
    // file binds still come after it and stay visible on top.
    a.insert(a.begin() + at,
             {"--overlay-src", "/etc", "--overlay", d + "/etc", d + "/etc.work", "/etc"});
  }
  // The build's settings folder; a build that keeps it elsewhere than the
  // appliances also finds their folder, empty unless the case fills earlier/.
  a.insert(a.end(), {"--dir", "/tonewell", "--bind", d + "/config", kSettingsFolder});
  if (std::string(kSettingsFolder) != kApplianceSettingsFolder)
    a.insert(a.end(), {"--bind", d + "/earlier", kApplianceSettingsFolder});
  // Sanitizer builds read their options from the environment.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    // --clearenv drops the caller's environment, so each of these has to be handed on by name. One
    // that is not set is left out.
    if (const char* value = std::getenv(name))
      a.insert(a.end(), {"--setenv", name, value});
  }
  // These follow the fixed variables, so a case that names PATH or TERM replaces the value set
  // above.
  for (const auto& [name, value] : options.env)
    a.insert(a.end(), {"--setenv", name, value});
  // Laid over the /etc bind or overlay. The sources are what writeAccountFiles wrote, so it has to
  // run before bwrap starts.
  for (const char* file : {"passwd", "group"})
    a.insert(a.end(), {"--ro-bind", d + ".accounts/" + file, std::string("/etc/") + file});
  // The case's own binds come last, so they can cover anything mounted above.
  for (const auto& [from, to] : options.binds)
    a.insert(a.end(), {"--ro-bind", from, to});
  for (const auto& [from, to] : options.writableBinds)
    a.insert(a.end(), {"--bind", from, to});
  // tonewell's status is kept before the after-text runs and returned as the
  // sandbox's own.
  a.insert(a.end(), {"--", "/bin/sh", "-c",
                     options.before + "\n" + options.launcher +
                         " /sandbox/tonewell \"$@\"; s=$?; " + options.after + "\nexit $s",
                     "sh"});
  // The "sh" before these becomes the shell's $0, so the first argument is $1. The quoted "$@"
  // then hands each one on unchanged, even an empty one such as the path in {"-d", ""}.
  a.insert(a.end(), options.args.begin(), options.args.end());
  return a;
}

}  // namespace

std::string playerFile(const PlayerSettings& s) {
  std::string text = "Output=" + s.output + "\nPlayerName=" + s.playerName +
                     "\nModelName=" + s.modelName + "\nServer=" + s.server +
                     "\nAlsaParams=" + s.alsaParams + "\nBuffer=" + s.buffer +
                     "\nPriority=" + s.priority + "\n";
  // The other keys keep their line when the value is empty, such as "Server=". This one alone is
  // left out.
  if (!s.additionalOptions.empty())
    text += "AdditionalOptions=" + s.additionalOptions + "\n";
  return text;
}

std::string playerArgs(const PlayerSettings& s) {
  std::string args;
  // The shell parts words at blanks, tabs and line feeds only (a carriage
  // return stays in its word).
  const auto add = [&args](const std::string& value) {
    // An empty value, or one of blanks only, gives npos here and adds no line.
    size_t start = value.find_first_not_of(" \t\n");
    while (start != std::string::npos) {
      const size_t end = value.find_first_of(" \t\n", start);
      // For the last word end is npos, so the count takes the rest of the value, and the next
      // search also gives npos and ends the loop. "-x 1" becomes "-x\n1\n".
      args += value.substr(start, end - start) + "\n";
      start = value.find_first_not_of(" \t\n", end);
    }
  };
  for (const std::string& word :
       {std::string("-z"), std::string("-D"), std::string("-n"), s.playerName, std::string("-M"),
        s.modelName, std::string("-a"), s.alsaParams, std::string("-b"), s.buffer,
        std::string("-p"), s.priority})
    add(word);
  if (!s.output.empty()) {
    add("-o");
    add(s.output);
  }
  if (!s.server.empty()) {
    add("-s");
    add(s.server);
  }
  add(s.additionalOptions);
  return args;
}

bool sandboxCanWriteEtc() {
  // Asked once per test process and kept. The pipeline's status is grep's, so a machine without
  // bwrap also yields false.
  static const bool can = std::system("bwrap --help 2>&1 | grep -q -- --overlay-src") == 0;
  return can;
}

std::vector<std::string> debugLinesFrom(const Sandbox& box, const std::string& prefix) {
  const std::vector<std::string> log = box.lines("tmp/d.log");
  // rfind with position 0 can match only at the start of the line, so the prefix further along a
  // line does not count.
  const auto first = std::find_if(log.begin(), log.end(), [&prefix](const std::string& line) {
    return line.rfind(prefix, 0) == 0;
  });
  return {first, log.end()};
}

std::vector<std::string> playerBirthLines(const std::string& priority, const std::string& buffer) {
  PlayerConfig config;
  config.priority = priority;
  config.buffer = buffer;
  const PlayerBirth birth =
      playerBirth({"squeezelite", kSandboxPlayerUid, kSandboxAudioGid, {}}, playerTuning(config));
  // Tried in a child of ours, as the start's child tries them.
  const auto raisable = [](int resource, rlim_t value) {
    // A lowered hard limit cannot be raised again without privilege, so the attempt must not touch
    // the test process itself.
    const pid_t child = fork();
    if (child == 0) {
      const rlimit wanted{value, value};
      // _exit skips the exit handlers and the buffered output that the child copied from the test
      // process.
      _exit(setrlimit(resource, &wanted) == 0 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  std::vector<std::string> lines;
  // A birth without a priority sets no such limit and so expects no line. The priority's line
  // comes before the memory lock's.
  if (birth.priority && !raisable(RLIMIT_RTPRIO, static_cast<rlim_t>(*birth.priority)))
    lines.emplace_back(kRtprioNotRaisedLine);
  if (!raisable(RLIMIT_MEMLOCK, birth.memlockBytes))
    lines.emplace_back(kMemlockNotRaisedLine);
  return lines;
}

std::string readFixture(const std::string& name) {
  return readFile(fs::path(FIXTURES_DIR) / name);
}

// A final line feed adds no empty line, while empty lines between others are kept: "a\n\nb\n"
// gives "a", "" and "b". Empty text gives no lines.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    result.push_back(line);
  return result;
}

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "tonewell-case-XXXXXX").string();
  // mkdtemp creates the folder and writes its unique name over the X's in place, so dir_ can be
  // set only afterwards.
  if (!mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  for (const char* sub : {"config", "earlier", "tmp", "irq", "stub", "run"})
    fs::create_directories(dir_ / sub);
  // The sandbox's /tmp is world-writable and sticky, as on a real system.
  fs::permissions(dir_ / "tmp", fs::perms::all | fs::perms::sticky_bit);
  fs::permissions(dir_ / "stub", fs::perms::all | fs::perms::sticky_bit);
  // The case folder itself must be passable for the player's account.
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // bwrap refuses a bind whose source is missing, so these files exist from the start, even for a
  // case that never calls setInterrupts.
  spit(dir_ / "resolv.conf", "nameserver 198.51.100.1\n");
  spit(dir_ / "interrupts", "");
  // The machine's network cards: eth0 alone, with a device as a wired card
  // has.
  fs::create_directories(dir_ / "net/eth0/device");
}

Sandbox::~Sandbox() {
  // The error code overloads keep a failed removal from throwing out of the destructor. The
  // account files lie beside the case folder and need a removal of their own.
  std::error_code ignored;
  fs::remove_all(dir_, ignored);
  fs::remove_all(dir_.string() + ".accounts", ignored);
}

// A second call replaces the interrupts text but leaves the irq folders of the first in place.
void Sandbox::setInterrupts(const std::string& text) {
  spit(dir_ / "interrupts", text);
  for (const std::string& line : splitLines(text)) {
    const std::string entry = interruptEntry(line);
    if (isInterruptNumber(entry))
      spit(dir_ / "irq" / entry / "smp_affinity", "f\n");
  }
}

void Sandbox::prepareLaterStart() {
  write("config/network.conf", "IP=DHCP\n");
  write("config/tone.conf", kDefaultPlayerFile);
}

void Sandbox::setListing(const std::string& text) {
  spit(dir_ / "stub/listing.txt", text);
}

void Sandbox::write(const std::string& relative, const std::string& content) {
  spit(dir_ / relative, content);
}

bool Sandbox::exists(const std::string& relative) const {
  std::error_code ignored;
  // symlink_status does not follow links, so a link whose target is missing still counts as
  // existing.
  return fs::exists(fs::symlink_status(dir_ / relative, ignored));
}

std::string Sandbox::read(const std::string& relative) const {
  return readFile(dir_ / relative);
}

std::vector<std::string> Sandbox::lines(const std::string& relative) const {
  return splitLines(read(relative));
}

RunResult Sandbox::run(const RunOptions& options) {
  writeAccountFiles(dir_, options);
  const std::vector<std::string> args = bwrapArgs(dir_, options);
  // The pointers lead into the strings of args, which must stay alive and unchanged until the
  // fork.
  std::vector<char*> argv;
  for (const std::string& arg : args)
    argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  int in[2], out[2], err[2];
  // The close-on-exec flag drops the pipe ends from the child at exec, while the copies made by
  // dup2 stay open. Otherwise the child would hold the writing end of its own input and never see
  // it end.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execvp("bwrap", argv.data());
    _exit(127);
  }
  // If the parent kept the writing ends open, its reads would never report the end and each run
  // would last until the deadline.
  close(in[0]);
  close(out[1]);
  close(err[1]);

  // Standard input is written whole up front (pipe capacity is far larger
  // than any dialogue's answers) and closed, so the program sees its end.
  signal(SIGPIPE, SIG_IGN);
  // The :: picks the system call over Sandbox::write. A child that has already gone makes it fail
  // with EPIPE, which is ignored.
  if (!options.input.empty())
    (void)!::write(in[1], options.input.data(), options.input.size());
  close(in[1]);

  RunResult result;
  const auto deadline = started + std::chrono::duration<double>(options.timeoutSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open = 2;
  // Both outputs are read as they arrive, so the child cannot block on a full pipe while the other
  // is being waited for.
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    // A timeout or an interrupted poll goes back to the deadline check, which works out the time
    // left afresh.
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0)
      continue;
    for (int i = 0; i < 2; ++i) {
      // POLLHUP counts as well, because a closed pipe with nothing left to read may report it
      // alone. poll skips entries whose descriptor is -1.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
        continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& fd : fds)
    if (fd.fd >= 0)
      close(fd.fd);
  int status = 0;
  waitpid(child, &status, 0);
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Exit status 3 stays 3. If bwrap itself was killed, as at the deadline by signal 9, the result
  // is 128 + 9 = 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}
