// SPDX-License-Identifier: MIT
#include "network/unfinished_rewrites.h"

#include "network/manager_texts.h"
#include "network/road_steps.h"

// Finishes interrupted rewrites of two configuration files and logs the outcome, success or
// failure, wherever the recovery was complete.
std::string rewriteFinishedLine(const std::string& path, const FinishedRewrite& finished) {
  // The empty line tells finishUnfinishedRewrites to log nothing for this path.
  if (finished.recovery != RewriteRecovery::complete)
    return {};
  return kRewriteFinishedLine + path +
         (finished.outcome.done ? std::string(kRewriteFinishedText)
                                : kRewriteNotFinishedText + finished.outcome.reason);
}

void finishUnfinishedRewrites(const DebugLog& log) {
  for (const char* path : {kDhcpcdConf, kResolvConf}) {
    const std::string line = rewriteFinishedLine(path, finishRewrite(path));
    if (!line.empty())
      debugLog(log, line);
  }
}
