// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "network/eth0_facts.h"
#include "network/interfaces_d.h"
#include "network/manager_commands.h"
#include "network/manager_texts.h"
#include "network/road.h"
#include "road_machine.h"

namespace {

// An owner's file with a Wi-Fi passphrase in it, readable by root alone.
const char kOwners[] =
    "auto lo\n"
    "iface lo inet loopback\n"
    "\n"
    "allow-hotplug eth0\n"
    "iface eth0 inet dhcp\n"
    "\n"
    "iface wlan0 inet dhcp\n"
    "    wpa-ssid home\n"
    "    wpa-psk secret\n";

class IfupdownRoadTest : public RoadMachineTest {
 protected:
  const Eth0Finding own_{Eth0Manager::ifupdown, "", true};
};

}  // namespace

TEST_F(IfupdownRoadTest, MakesEth0sStanzaStaticAndKeepsTheOwnersFileAside) {
  const NetworkConfig network = exampleNetwork();
  put(kInterfacesFile, kOwners, 0600);
  put(kResolvConf, "nameserver 10.0.0.1\n");
  const std::string wanted = ifupdownStaticText(kOwners, network).value();

  const Applied applied = kIfupdownRoad.handOver(stage(), network);
  EXPECT_TRUE(applied.outcome.done);
  EXPECT_EQ(steps_, (std::vector<std::string>{ifdownCommand(), eth0FlushCommand(), ifupCommand()}));
  EXPECT_EQ(text(kInterfacesFile), wanted);
  EXPECT_EQ(text(kInterfacesOriginal), kOwners);
  EXPECT_EQ(modeOf(kInterfacesFile), 0600u);
  EXPECT_EQ(modeOf(kInterfacesOriginal), 0600u);
  EXPECT_EQ(text(kResolvConf), "nameserver 192.168.1.1\n");
  // Detected as Tonewell's own stanza at the next start.
  const Eth0Facts facts = readEth0Facts(Machine{dir_.string()});
  const std::optional<Eth0Finding> found = kIfupdownRoad.detect(facts);
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->ownStanza);

  // A later start whose eth0 holds the address runs nothing.
  reset();
  holding(network, "24");
  const Applied again = kIfupdownRoad.handOver(stage(), network);
  EXPECT_FALSE(again.changed);
  EXPECT_TRUE(steps_.empty());

  // One whose eth0 lost it takes eth0 down and up again.
  reset();
  const Applied lost = kIfupdownRoad.handOver(stage(), network);
  EXPECT_TRUE(lost.changed);
  EXPECT_EQ(steps_, (std::vector<std::string>{ifdownCommand(), ifupCommand()}));
}

TEST_F(IfupdownRoadTest, AFailedStepLeavesTheFileAsItWasOrWhole) {
  const NetworkConfig network = exampleNetwork();
  const struct {
    const char* name;
    std::string failingCommand;
    std::vector<std::string> steps;
    bool staticInPlace;  // the new stanza went into place
  } cases[] = {
      {"ifdown fails", ifdownCommand(), {ifdownCommand()}, false},
      {"ifup fails", ifupCommand(), {ifdownCommand(), eth0FlushCommand(), ifupCommand()}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    std::filesystem::remove(path(kInterfacesOriginal));
    put(kInterfacesFile, kOwners);
    put(kResolvConf, "");
    failing(c.failingCommand);
    const Applied applied = kIfupdownRoad.handOver(stage(), network);
    ASSERT_FALSE(applied.outcome.done);
    EXPECT_EQ(applied.outcome.step, c.failingCommand);
    EXPECT_EQ(steps_, c.steps);
    EXPECT_EQ(text(kInterfacesFile),
              c.staticInPlace ? ifupdownStaticText(kOwners, network).value() : kOwners);
    // Nothing written beside is left behind.
    EXPECT_EQ(entriesIn("/etc/network"), 2u);
  }
}

TEST_F(IfupdownRoadTest, TheDhcpRoadPutsTheOwnersStanzaBackInTheFileAsItIsNow) {
  const NetworkConfig network = exampleNetwork();
  put(kInterfacesFile, kOwners, 0600);
  put(kResolvConf, "");
  ASSERT_TRUE(kIfupdownRoad.handOver(stage(), network).outcome.done);
  // The owner edits the file while the static stanza is in place.
  const std::string edited = text(kInterfacesFile) + "\nauto wlan0\n";
  put(kInterfacesFile, edited, 0600);

  reset();
  const std::optional<Applied> applied = kIfupdownRoad.giveBack(stage(), own_);
  ASSERT_TRUE(applied);
  EXPECT_TRUE(applied->outcome.done);
  EXPECT_EQ(steps_, (std::vector<std::string>{ifdownCommand(), ifupDhcpCommand()}));
  EXPECT_EQ(text(kInterfacesFile), std::string(kOwners) + "\nauto wlan0\n");
  EXPECT_EQ(modeOf(kInterfacesFile), 0600u);
  EXPECT_FALSE(exists(kInterfacesOriginal));
  EXPECT_EQ(text(kResolvConf), "");
  EXPECT_FALSE(kIfupdownRoad.giveBack(stage(), own_));
  EXPECT_FALSE(kIfupdownRoad.leftover(stage()));
}

namespace {

// The owner's file as Debian's installer begins it, reading interfaces.d.
const std::string kSourcing = std::string("source /etc/network/interfaces.d/*\n\n") + kOwners;

class InterfacesDRoadTest : public IfupdownRoadTest {
 protected:
  void SetUp() override {
    IfupdownRoadTest::SetUp();
    put(kInterfacesFile, kSourcing, 0600);
    put(std::string(kInterfacesFolder) + "/README", "");
    put(kResolvConf, "");
  }
};

}  // namespace

TEST_F(InterfacesDRoadTest, TheStaticStanzaGoesIntoTonewellsOwnFile) {
  const NetworkConfig network = exampleNetwork();
  const Applied applied = kIfupdownRoad.handOver(stage(), network);
  EXPECT_TRUE(applied.outcome.done);
  EXPECT_STREQ(applied.said, kInterfacesDText);
  EXPECT_EQ(steps_, (std::vector<std::string>{ifdownCommand(), eth0FlushCommand(), ifupCommand()}));
  EXPECT_EQ(text(kInterfacesOwnFile), ownInterfacesFileText(network));
  EXPECT_EQ(text(kInterfacesFile), withDhcpStanzaSetAside(kSourcing).value());
  EXPECT_EQ(text(kInterfacesOriginal), kSourcing);
  for (const char* file : {kInterfacesFile, kInterfacesOriginal, kInterfacesOwnFile}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(modeOf(file), 0600u);
  }
  EXPECT_EQ(text(kResolvConf), "nameserver 192.168.1.1\n");
  // The next start finds Tonewell's own stanza, and where eth0 holds it,
  // runs nothing.
  const std::optional<Eth0Finding> found =
      kIfupdownRoad.detect(readEth0Facts(Machine{dir_.string()}));
  ASSERT_TRUE(found);
  EXPECT_TRUE(found->ownStanza);
  reset();
  holding(network, "24");
  EXPECT_FALSE(kIfupdownRoad.handOver(stage(), network).changed);
  EXPECT_TRUE(steps_.empty());

  // Another address changes Tonewell's file alone, taken down with the old.
  reset();
  NetworkConfig other = network;
  other.ip = "192.168.1.30";
  const std::string aside = text(kInterfacesFile);
  EXPECT_TRUE(kIfupdownRoad.handOver(stage(), other).outcome.done);
  EXPECT_EQ(steps_, (std::vector<std::string>{ifdownCommand(), eth0FlushCommand(), ifupCommand()}));
  EXPECT_EQ(text(kInterfacesOwnFile), ownInterfacesFileText(other));
  EXPECT_EQ(text(kInterfacesFile), aside);
  EXPECT_EQ(text(kInterfacesOriginal), kSourcing);
}

TEST_F(InterfacesDRoadTest, TheDhcpRoadLeavesTheOwnersFilesAsTheyWere) {
  ASSERT_TRUE(kIfupdownRoad.handOver(stage(), exampleNetwork()).outcome.done);
  reset();
  const std::optional<Applied> applied =
      kIfupdownRoad.giveBack(stage(), {Eth0Manager::ifupdown, "", true});
  ASSERT_TRUE(applied);
  EXPECT_TRUE(applied->outcome.done);
  EXPECT_EQ(steps_, (std::vector<std::string>{ifdownCommand(), ifupDhcpCommand()}));
  EXPECT_EQ(text(kInterfacesFile), kSourcing);
  EXPECT_EQ(modeOf(kInterfacesFile), 0600u);
  EXPECT_FALSE(exists(kInterfacesOwnFile));
  EXPECT_FALSE(exists(kInterfacesOriginal));
  EXPECT_EQ(text(kResolvConf), "");
  EXPECT_EQ(entriesIn(kInterfacesFolder), 1u);  // the README alone
}

// What an interruption at each rename leaves, and what the next start makes
// of it.
TEST_F(InterfacesDRoadTest, AnInterruptedRoadIsFinishedAtTheNextStart) {
  const NetworkConfig network = exampleNetwork();
  const std::string aside = withDhcpStanzaSetAside(kSourcing).value();
  const struct {
    const char* name;
    bool staticStart;    // the next start's address
    std::string owners;  // the owner's file as the interruption left it
    bool ownFile;        // Tonewell's file in place
  } cases[] = {
      // Both stanzas: set aside again.
      {"static, Tonewell's file in place, the owner's stanza not yet set aside", true, kSourcing,
       true},
      {"static, the owner's stanza set aside", true, aside, true},
      // Both stanzas: Tonewell's file found and removed.
      {"DHCP, the owner's stanza put back, Tonewell's file not yet removed", false, kSourcing,
       true},
      {"DHCP, nothing renamed yet", false, aside, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    put(kInterfacesFile, c.owners, 0600);
    put(kInterfacesOriginal, kSourcing, 0600);
    if (c.ownFile)
      put(kInterfacesOwnFile, ownInterfacesFileText(network), 0600);
    const Eth0Facts facts = readEth0Facts(Machine{dir_.string()});
    const Eth0Finding finding =
        kIfupdownRoad.detect(facts).value_or(Eth0Finding{Eth0Manager::ifupdown, "", false});
    if (c.staticStart) {
      EXPECT_TRUE(kIfupdownRoad.handOver(stage(), network).outcome.done);
      EXPECT_EQ(text(kInterfacesFile), aside);
      EXPECT_EQ(text(kInterfacesOwnFile), ownInterfacesFileText(network));
    } else {
      const std::optional<Applied> applied = kIfupdownRoad.giveBack(stage(), finding);
      ASSERT_TRUE(applied);
      EXPECT_TRUE(applied->outcome.done);
      EXPECT_EQ(text(kInterfacesFile), kSourcing);
      EXPECT_FALSE(exists(kInterfacesOwnFile));
      EXPECT_FALSE(exists(kInterfacesOriginal));
    }
  }
}

// A stanza left with ifupdown while another manager manages eth0 is named
// and taken back from its file, asking ifupdown nothing.
TEST_F(IfupdownRoadTest, ALeftStanzaIsTakenBackWithoutIfdown) {
  const struct {
    const char* name;
    std::string owners;
    bool folder;  // interfaces.d is there
    const char* named;
  } cases[] = {
      {"in the owner's file", kOwners, false, kInterfacesFile},
      {"in Tonewell's file in interfaces.d", kSourcing, true, kInterfacesOwnFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(path("/etc/network"));
    put(kInterfacesFile, c.owners);
    put(kResolvConf, "");
    if (c.folder)
      put(std::string(kInterfacesFolder) + "/README", "");
    ASSERT_TRUE(kIfupdownRoad.handOver(stage(), exampleNetwork()).outcome.done);
    reset();
    EXPECT_EQ(kIfupdownRoad.leftover(stage()), std::optional<std::string>(c.named));
    const Outcome removed = kIfupdownRoad.takeBackLeftover(stage());
    EXPECT_TRUE(removed.done) << stepText(removed);
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(text(kInterfacesFile), c.owners);
    EXPECT_FALSE(exists(kInterfacesOriginal));
    EXPECT_FALSE(exists(kInterfacesOwnFile));
  }
}

// A road stopped once the owner's dhcp stanza was back in the file (or before
// a static one went in) leaves only the copy kept of it, and eth0 perhaps
// down: the next DHCP start removes the copy and brings eth0 up again,
// leaving the owner's file as it is; with another manager running it only
// removes the copy.
TEST_F(InterfacesDRoadTest, TheCopyLeftBesideTheOwnersDhcpStanzaIsRemoved) {
  const struct {
    const char* name;
    std::string owners;
    bool folder;  // interfaces.d is there
  } cases[] = {
      {"in the owner's file", kOwners, false},
      {"reading interfaces.d, Tonewell's file removed", kSourcing, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool managing : {true, false}) {
      SCOPED_TRACE(managing ? "ifupdown manages eth0" : "another manager does");
      std::filesystem::remove_all(path("/etc"));
      put(kInterfacesFile, c.owners, 0600);
      put(kInterfacesOriginal, c.owners, 0600);
      if (c.folder)
        put(std::string(kInterfacesFolder) + "/README", "");
      reset();
      const Eth0Facts facts = readEth0Facts(Machine{dir_.string()});
      EXPECT_EQ(facts.ifupdownMethod, "dhcp");
      EXPECT_FALSE(kIfupdownRoad.detect(facts));  // no DHCP client runs: eth0 is down
      if (managing) {
        const std::optional<Applied> applied =
            kIfupdownRoad.giveBack(stage(), Eth0Finding{Eth0Manager::ifupdown, ""});
        ASSERT_TRUE(applied);
        EXPECT_TRUE(applied->outcome.done);
        EXPECT_TRUE(applied->removed);
        EXPECT_EQ(steps_, std::vector<std::string>{ifupDhcpCommand()});
      } else {
        EXPECT_EQ(kIfupdownRoad.leftover(stage()), std::optional<std::string>(kInterfacesFile));
        const Outcome removed = kIfupdownRoad.takeBackLeftover(stage());
        EXPECT_TRUE(removed.done) << stepText(removed);
        EXPECT_TRUE(steps_.empty());
      }
      EXPECT_EQ(text(kInterfacesFile), c.owners);
      EXPECT_EQ(modeOf(kInterfacesFile), 0600u);
      EXPECT_FALSE(exists(kInterfacesOriginal));
      EXPECT_FALSE(kIfupdownRoad.leftover(stage()));
    }
  }
}

TEST_F(InterfacesDRoadTest, WithoutTheFolderTheStanzaIsMadeStaticInTheOwnersFile) {
  std::filesystem::remove_all(path(kInterfacesFolder));
  const Applied applied = kIfupdownRoad.handOver(stage(), exampleNetwork());
  EXPECT_TRUE(applied.outcome.done);
  EXPECT_EQ(applied.said, nullptr);
  EXPECT_EQ(text(kInterfacesFile), ifupdownStaticText(kSourcing, exampleNetwork()).value());
}
