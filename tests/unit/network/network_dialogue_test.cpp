// SPDX-License-Identifier: MIT
#include "network/network_dialogue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Plays typed input to the network dialogue and compares everything it prints, the record it fills
// and the settings file it stores. The constants here are the pieces of the expected output: a
// question is printed once, and each refused answer adds a reason and the same question again.
// Answers are taken word by word, so one line may answer several questions. The file is written
// once DHCP or all four addresses are given, while the record keeps the answers accepted so far
// even if the input ends early.
const std::string kAskIp =
    "Enter the IP address: (type DHCP if you want it automatically assigned, recommended)\n";
const std::string kAskNetmask = "Enter the Netmask address:\n";
const std::string kAskBroadcast = "Enter the Broadcast address:\n";
const std::string kAskRoute = "Enter the default route:\n";
// The questions in the order they are asked, which is the full output when no answer is refused.
const std::string kAskAll = kAskIp + kAskNetmask + kAskBroadcast + kAskRoute;
const std::string kIpAgain = "Please type DHCP or an address such as 192.168.1.20.\n" + kAskIp;
const std::string kNetmaskAgain = "Please type a netmask such as 255.255.255.0.\n" + kAskNetmask;
const std::string kBroadcastAgain =
    "Please type an address such as 192.168.1.255.\n" + kAskBroadcast;
const std::string kRouteAgain = "Please type an address such as 192.168.1.1.\n" + kAskRoute;

class NetworkDialogueTest : public TempDirTest {
 protected:
  // The base class sets up first, because file_ is built from its dir_.
  void SetUp() override {
    TempDirTest::SetUp();
    file_ = dir_ / "network.conf";
  }

  // Runs the dialogue on a fresh record; returns what it printed.
  std::string answer(const std::string& input) {
    // A new record keeps answers of the row before from showing up as fields of this one. The
    // settings file is not removed here, so a test that needs it absent removes it itself.
    network_ = NetworkConfig();
    network_.configFile = file_.string();
    std::istringstream in(input);
    std::ostringstream out;
    // The outcome has to be done even where the input ends early and nothing is stored: running
    // out of answers doesn't count as a failure.
    const Outcome stored = askNetworkSettings(network_, in, out);
    EXPECT_TRUE(stored.done) << stored.reason;
    return out.str();
  }

  fs::path file_;
  NetworkConfig network_;
};

}  // namespace

TEST_F(NetworkDialogueTest, StoresTheWholeFileOnlyOnceEveryQuestionIsAnswered) {
  const struct {
    const char* name;
    std::string input;
    std::string prompts;
    std::string file;                 // "" when nothing may be written
    std::vector<std::string> fields;  // ip, netmask, broadcast, defaultRoute
  } cases[] = {
      {"DHCP ends after the first line",
       "DHCP\n1.1.1.1\n",
       kAskIp,
       "IP=DHCP\n",
       {"DHCP", "", "", ""}},
      {"several words on one line",
       "192.168.1.20 255.255.255.0  192.168.1.255\t192.168.1.1\n",
       kAskAll,
       "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n",
       {"192.168.1.20", "255.255.255.0", "192.168.1.255", "192.168.1.1"}},
      {"each blank line says why and asks again",
       "\n   \n\t\n10.0.0.2\n\n\n255.0.0.0\n \n10.255.255.255\n\n10.0.0.1",
       kAskIp + kIpAgain + kIpAgain + kIpAgain + kAskNetmask + kNetmaskAgain + kNetmaskAgain +
           kAskBroadcast + kBroadcastAgain + kAskRoute + kRouteAgain,
       "IP=10.0.0.2\nNetmask=255.0.0.0\nBroadcast=10.255.255.255\nDefaultRoute=10.0.0.1\n",
       {"10.0.0.2", "255.0.0.0", "10.255.255.255", "10.0.0.1"}},
      {"no input at all", "", kAskIp, "", {"", "", "", ""}},
      {"only blank lines",
       "\n\n  \n",
       kAskIp + kIpAgain + kIpAgain + kIpAgain,
       "",
       {"", "", "", ""}},
      {"words and blanks before the line end",
       "10.0.0.2  \r\n255.0.0.0\t\n",
       kAskIp + kAskNetmask + kAskBroadcast,
       "",
       {"10.0.0.2", "255.0.0.0", "", ""}},
      {"input ends midway",
       "192.168.1.20\n255.255.255.0\n",
       kAskIp + kAskNetmask + kAskBroadcast,
       "",
       {"192.168.1.20", "255.255.255.0", "", ""}},
      {"input ends after a refused word",
       "1.1.1.1 x\n",
       kAskIp + kAskNetmask + kNetmaskAgain,
       "",
       {"1.1.1.1", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file of the row before would otherwise pass for one written by this row, in the check
    // that nothing was stored and in the count of directory entries.
    fs::remove(file_);
    EXPECT_EQ(answer(c.input), c.prompts);
    EXPECT_EQ((std::vector<std::string>{network_.ip, network_.netmask, network_.broadcast,
                                        network_.defaultRoute}),
              c.fields);
    if (c.file.empty())
      EXPECT_FALSE(fs::exists(file_));
    else
      EXPECT_EQ(readFile(file_), c.file);
    // The distance between the iterators is the number of entries in the directory, which is the
    // settings file alone or nothing.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()),
              c.file.empty() ? 0 : 1)
        << "no temporary file is left beside the settings file";
  }
}

TEST_F(NetworkDialogueTest, AWordThatIsNoAddressIsAskedAgainAndTheRestOfItsLineDropped) {
  const struct {
    const char* name;
    std::string input;
    std::string prompts;
    std::string file;
  } cases[] = {
      {"typo in the address",
       "10.0.2,2 255.255.255.0\n10.0.2.20\n255.255.255.0 10.0.2.255 10.0.2.2\n",
       kAskIp + kIpAgain + kAskAll.substr(kAskIp.size()),
       "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n"},
      {"dhcp is no DHCP", "dhcp\nDHCP\n", kAskIp + kIpAgain, "IP=DHCP\n"},
      {"Enter alone at the netmask", "10.0.2.20\n\n255.255.255.0\n10.0.2.255\n10.0.2.2\n",
       kAskIp + kAskNetmask + kNetmaskAgain + kAskBroadcast + kAskRoute,
       "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n"},
      {"Enter alone at the broadcast and the route",
       "10.0.2.20 255.255.255.0\n\n10.0.2.255\n \n10.0.2.2\n",
       kAskIp + kAskNetmask + kAskBroadcast + kBroadcastAgain + kAskRoute + kRouteAgain,
       "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n"},
      {"x for the netmask", "10.0.2.20 x\n255.255.255.0 10.0.2.255 10.0.2.2\n",
       kAskIp + kAskNetmask + kNetmaskAgain + kAskBroadcast + kAskRoute,
       "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n"},
      {"DHCP is no route", "10.0.2.20 255.255.255.0 10.0.2.255 DHCP\n$(reboot)\n10.0.2.2\n",
       kAskAll + kRouteAgain + kRouteAgain,
       "IP=10.0.2.20\nNetmask=255.255.255.0\nBroadcast=10.0.2.255\nDefaultRoute=10.0.2.2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The file isn't removed between rows. The input of each row ends in a complete set of
    // answers, so the file is written anew each time.
    EXPECT_EQ(answer(c.input), c.prompts);
    EXPECT_EQ(readFile(file_), c.file);
  }
}

// An answer of the right shape that still cannot work is asked again with
// the reason, the rest of its line dropped.
TEST_F(NetworkDialogueTest, AnAnswerThatCannotWorkIsAskedAgainWithTheReason) {
  // One file serves all rows, since each refused answer is followed by the right one.
  const std::string good =
      "IP=192.168.1.20\nNetmask=255.255.255.0\nBroadcast=192.168.1.255\nDefaultRoute=192.168.1.1\n";
  const struct {
    const char* name;
    std::string input;
    std::string prompts;
  } cases[] = {
      {"a leading zero",
       "192.168.001.020 255.255.255.0\n192.168.1.20 255.255.255.0 192.168.1.255 192.168.1.1\n",
       kAskIp +
           "192.168.001.020 has a group with a leading zero, which some tools read as octal.\n" +
           kAskAll},
      {"a netmask with gaps",
       "192.168.1.20 255.0.255.0 x\n255.255.255.0 192.168.1.255 192.168.1.1\n",
       kAskIp + kAskNetmask +
           "255.0.255.0 is no netmask: its one bits are not all leading, as in 255.255.255.0.\n" +
           kAskNetmask + kAskBroadcast + kAskRoute},
      {"another network's broadcast",
       "192.168.1.20 255.255.255.0 192.168.2.255\n192.168.1.255 192.168.1.1\n",
       kAskAll.substr(0, kAskAll.size() - kAskRoute.size()) +
           "192.168.2.255 is not the broadcast address of 192.168.1.20/24, which is "
           "192.168.1.255.\n" +
           kAskBroadcast + kAskRoute},
      {"a gateway outside the network",
       "192.168.1.20 255.255.255.0 192.168.1.255 10.0.0.1\n192.168.1.1\n",
       kAskAll + "10.0.0.1 is outside the network of 192.168.1.20/24.\n" + kAskRoute},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(answer(c.input), c.prompts);
    EXPECT_EQ(readFile(file_), good);
  }
}

TEST_F(NetworkDialogueTest, ReplacesAnEarlierFileWhole) {
  // The stream is a temporary and closes at the end of this statement, so the old text is in the
  // file before the dialogue starts. Its Netmask line must not outlive an answer of DHCP.
  std::ofstream(file_) << "IP=1.1.1.1\nNetmask=old\n";
  answer("DHCP\n");
  EXPECT_EQ(readFile(file_), "IP=DHCP\n");
}
