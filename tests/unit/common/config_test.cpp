#include "common/config.h"

#include <gtest/gtest.h>

TEST(ConfigTest, NewRecordsHoldOnlyTheirFilePaths) {
  Config config;
  for (const std::string* field : {&config.output, &config.playerName, &config.modelName,
                                   &config.server, &config.alsaParams, &config.buffer,
                                   &config.priority, &config.additionalOptions, &config.debugFile})
    EXPECT_EQ(*field, "");
  EXPECT_FALSE(config.debug);
  EXPECT_EQ(config.configFile, "/tonewell/config/tone.conf");

  NetworkConfig network;
  for (const std::string* field :
       {&network.ip, &network.netmask, &network.broadcast, &network.defaultRoute})
    EXPECT_EQ(*field, "");
  EXPECT_EQ(network.configFile, "/tonewell/config/network.conf");
}
