#include "network/network_dialogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kAskIp =
    "Enter the IP address: (type DHCP if you want it automatically assigned, recommended)\n";
const std::string kAskNetmask = "Enter the Netmask address:\n";
const std::string kAskBroadcast = "Enter the Broadcast address:\n";
const std::string kAskRoute = "Enter the default route:\n";
const std::string kAskAll = kAskIp + kAskNetmask + kAskBroadcast + kAskRoute;

class NetworkDialogueTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    file_ = dir_ / "network.conf";
  }
  fs::path file_;
};

}  // namespace

TEST_F(NetworkDialogueTest, StoresAndAppendsEachAnswer) {
  const struct {
    const char* name;
    std::string input;
    std::string prompts;
    std::string file;  // "" when no line was written
    std::vector<std::string> fields;  // ip, netmask, broadcast, defaultRoute
  } cases[] = {
      {"DHCP ends after the first line", "DHCP\n1.1.1.1\n", kAskIp, "IP=DHCP\n",
       {"DHCP", "", "", ""}},
      {"dhcp is no DHCP", "dhcp\nDhcp\nDHCP\nx\n", kAskAll,
       "IP=dhcp\nNetmask=Dhcp\nBroadcast=DHCP\nDefaultRoute=x\n", {"dhcp", "Dhcp", "DHCP", "x"}},
      {"several words on one line", "192.168.1.20 255.255.255.0  192.168.1.255\t192.168.1.1\n",
       kAskAll,
       "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n",
       {"192.168.1.20", "255.255.255.0", "192.168.1.255", "192.168.1.1"}},
      {"blank lines answer nothing", "\n   \n\t\n10.0.0.2\n\n\n255.0.0.0\n \n10.255.255.255\n\n10.0.0.1",
       kAskAll, "IP=10.0.0.2\nNetmask=255.0.0.0\nBroadcast=10.255.255.255\nDefaultRoute=10.0.0.1\n",
       {"10.0.0.2", "255.0.0.0", "10.255.255.255", "10.0.0.1"}},
      {"words stay as typed", "a;b $(x)\n\"q\" 1.2.3.4.5\n", kAskAll,
       "IP=a;b\nNetmask=$(x)\nBroadcast=\"q\"\nDefaultRoute=1.2.3.4.5\n",
       {"a;b", "$(x)", "\"q\"", "1.2.3.4.5"}},
      {"no input at all", "", kAskIp, "", {"", "", "", ""}},
      {"only blank lines", "\n\n  \n", kAskIp, "", {"", "", "", ""}},
      {"input ends midway", "192.168.1.20\n255.255.255.0\n", kAskIp + kAskNetmask + kAskBroadcast,
       "IP=192.168.1.20\nNetmask=255.255.255.0\n", {"192.168.1.20", "255.255.255.0", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file_);
    NetworkConfig network;
    network.configFile = file_.string();
    std::istringstream in(c.input);
    std::ostringstream out;
    askNetworkSettings(network, in, out);
    EXPECT_EQ(out.str(), c.prompts);
    EXPECT_EQ((std::vector<std::string>{network.ip, network.netmask, network.broadcast,
                                        network.defaultRoute}),
              c.fields);
    if (c.file.empty())
      EXPECT_FALSE(fs::exists(file_));
    else
      EXPECT_EQ(readFile(file_), c.file);
  }
}

TEST_F(NetworkDialogueTest, EachLineIsOnDiskBeforeTheNextPrompt) {
  // An output buffer that records the file as it stands each time a prompt
  // is flushed, as a power cut would leave it.
  struct Snooper : std::stringbuf {
    fs::path path;
    std::vector<std::string> seen;
    int sync() override {
      seen.push_back(readFile(path));
      return 0;
    }
  } snooper;
  snooper.path = file_;
  std::ostream out(&snooper);
  NetworkConfig network;
  network.configFile = file_.string();
  std::istringstream in("1.1.1.1 2.2.2.2 3.3.3.3 4.4.4.4");
  askNetworkSettings(network, in, out);
  EXPECT_EQ(snooper.seen, (std::vector<std::string>{
                              "", "IP=1.1.1.1\n", "IP=1.1.1.1\nNetmask=2.2.2.2\n",
                              "IP=1.1.1.1\nNetmask=2.2.2.2\nBroadcast=3.3.3.3\n"}));
}
