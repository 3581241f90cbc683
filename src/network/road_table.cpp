// SPDX-License-Identifier: MIT
#include "network/road_table.h"

namespace {

// One ordered table serves both lookups, so moving an entry can change which manager
// findEth0Manager reports, as it returns the first finding.
const Road* const kRoads[] = {&kNmRoad, &kNetworkdRoad, &kIfupdownRoad, &kDhcpcdRoad};

}  // namespace

std::span<const Road* const> roads() {
  return kRoads;
}

const Road* roadOf(Eth0Manager manager) {
  for (const Road* road : kRoads) {
    if (road->manager == manager)
      return road;
  }
  return nullptr;
}

Eth0Finding findEth0Manager(const Eth0Facts& facts) {
  // Checked first, so no road is asked to judge facts without eth0.
  if (!facts.eth0)
    return missingEth0Finding(facts);
  for (const Road* road : kRoads) {
    if (const std::optional<Eth0Finding> found = road->detect(facts))
      return *found;
  }
  return findUnroadedManager(facts);
}
