// SPDX-License-Identifier: MIT
#include "network/network_loader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using NetworkLoaderFileTest = TempDirTest;

}  // namespace

// Reads settings text into a fresh record and compares the four fields, then does the same through
// a real file to check the debug log and the console. Reading never rejects a file as a whole: a
// line without a known key changes nothing, and values are stored as written apart from blanks
// around the word DHCP. A field that no line names keeps what it held before.
TEST(NetworkLoaderTest, ReadsFilesLeniently) {
  // A key name counts only before the first "=", so DefaultRoute=IP sets the route and Netmask=a=b
  // gives "a=b". With both names there, Netmask comes before Broadcast in the search and gets the
  // value. A line without "=" is searched whole and is also stored whole, and of two lines with
  // one key the later wins. Key names have to match in case.
  const struct {
    const char* name;
    const char* file;
    std::vector<std::string> expected;  // ip, netmask, broadcast, defaultRoute
  } cases[] = {
      {"dialogue, static",
       "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n",
       {"192.168.1.20", "255.255.255.0", "192.168.1.255", "192.168.1.1"}},
      {"only DHCP", "IP=DHCP\n", {"DHCP", "", "", ""}},
      // The word DHCP with a Windows line end or blanks is the word; other
      // values stay as written.
      {"CRLF lines", "IP=DHCP\r\nNetmask=255.0.0.0\r\n", {"DHCP", "255.0.0.0\r", "", ""}},
      {"blanks around DHCP", "IP= DHCP \t\n", {"DHCP", "", "", ""}},
      {"lower-case dhcp", "IP=dhcp\n", {"dhcp", "", "", ""}},
      {"DHCP within a word", "IP=xDHCP\n", {"xDHCP", "", "", ""}},
      {"blanks around =", "IP = 10.0.0.2\n", {" 10.0.0.2", "", "", ""}},
      {"two =", "Netmask=a=b\n", {"", "a=b", "", ""}},
      {"remark naming IP, no =", "the IP address below\n", {"the IP address below", "", "", ""}},
      {"key name in the value", "Broadcast=Netmask\n", {"", "", "Netmask", ""}},
      {"both names before =", "NetmaskBroadcast=1\n", {"", "1", "", ""}},
      {"DefaultRoute=IP stays a route", "DefaultRoute=IP\n", {"", "", "", "IP"}},
      {"lower-case keys", "ip=1.1.1.1\nnetmask=2.2.2.2\ndefaultroute=3.3.3.3\n", {"", "", "", ""}},
      {"key twice", "IP=1.1.1.1\nIP=2.2.2.2\n", {"2.2.2.2", "", "", ""}},
      {"no final line feed", "DefaultRoute=192.168.1.1", {"", "", "", "192.168.1.1"}},
      {"empty file", "", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new record for each row, so that an empty field means no line has set it.
    NetworkConfig network;
    std::istringstream in(c.file);
    readNetworkSettings(in, network);
    EXPECT_EQ((std::vector<std::string>{network.ip, network.netmask, network.broadcast,
                                        network.defaultRoute}),
              c.expected);
  }
}

TEST(NetworkLoaderTest, UnnamedFieldsKeepTheirValues) {
  NetworkConfig network;
  // A value no default could give, which shows that a file with only an IP line leaves the netmask
  // alone.
  network.netmask = "kept";
  std::istringstream in("IP=DHCP\n");
  readNetworkSettings(in, network);
  EXPECT_EQ(network.ip, "DHCP");
  EXPECT_EQ(network.netmask, "kept");
}

TEST_F(NetworkLoaderFileTest, LogsStartAndAllFourValuesEvenWithoutAFile) {
  using namespace std::string_literals;
  const DebugLog debug{(dir_ / "d.log").string(), true};
  // The row with the NUL byte needs the s suffix, as a plain literal would end at that byte. The
  // value is not used and Netmask stays empty, but the Broadcast line after it is still read. That
  // line is reported in the log and on the console, while a missing file is reported in the log
  // only.
  const struct {
    const char* name;
    std::optional<std::string> file;  // nothing: no file at all
    std::string log;
    std::string console = "";
  } cases[] = {
      {"missing file", std::nullopt,
       kLoadNetworkStartLine + std::string("\n") + kNetworkNotReadLine +
           (dir_ / "network.conf").string() +
           ": No such file or directory\nIP=\nNetmask=\nBroadcast=\nDefaultRoute=\n"},
      {"DHCP file", "IP=DHCP\n",
       kLoadNetworkStartLine + std::string("\nIP=DHCP\nNetmask=\nBroadcast=\nDefaultRoute=\n")},
      {"NUL byte in the netmask",
       "IP=192.168.1.20\nNetmask=255.255\0.255.0\nBroadcast=192.168.1.255\n"s,
       kLoadNetworkStartLine + std::string("\n") + kNetworkLineNotUsedLine +
           (dir_ / "network.conf").string() +
           ": Netmask holds a NUL byte\nIP=192.168.1.20\nNetmask=\nBroadcast=192.168.1.255\n"
           "DefaultRoute=\n",
       "Line not used in " + (dir_ / "network.conf").string() + ": Netmask holds a NUL byte.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts without a log, so the text compared below comes from one load.
    fs::remove(debug.path);
    NetworkConfig network;
    network.configFile = (dir_ / "network.conf").string();
    // Removed for the first row's sake, which needs the file to be absent, and so that no row
    // reads the settings of another.
    fs::remove(network.configFile);
    // An absent optional means no file is made, which is a different case from an empty file.
    if (c.file)
      std::ofstream(network.configFile) << *c.file;
    // The capture has to start before the load and is ended by GetCapturedStdout, once for each
    // row.
    testing::internal::CaptureStdout();
    loadNetworkSettings(network, debug);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.console);
    std::ifstream log(debug.path);
    std::ostringstream text;
    text << log.rdbuf();
    EXPECT_EQ(text.str(), c.log);
  }
}
