// SPDX-License-Identifier: MIT
#include "network/interrupted_writes.h"

#include "appliance/config.h"
#include "util/whole_file.h"

#include "network/manager_texts.h"
#include "network/road_steps.h"

// Two files rewritten in place have an interrupted rewrite finished and reported here, and a
// half-written networkd file is cleared away; any recovery but complete gives an empty line, which
// the caller does not log.
std::string rewriteFinishedLine(const std::string& path, const FinishedRewrite& finished) {
  if (finished.recovery != RewriteRecovery::complete)
    return {};
  return kRewriteFinishedLine + path +
         (finished.outcome.done ? std::string(kRewriteFinishedText)
                                : kRewriteNotFinishedText + finished.outcome.reason);
}

void finishInterruptedWrites(const DebugLog& log) {
  for (const char* path : {kDhcpcdConf, kResolvConf}) {
    const std::string line = rewriteFinishedLine(path, finishRewrite(path, kSettingsFolder));
    if (!line.empty())
      debugLog(log, line);
  }
  // This file is replaced by a rename, so there is nothing to finish, only an unfinished new file
  // to remove.
  removeUnfinishedWrites(std::string(kNetworkdFolder) + "/" + kOwnNetworkFileName);
}
