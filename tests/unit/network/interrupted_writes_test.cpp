// SPDX-License-Identifier: MIT
#include "network/interrupted_writes.h"

#include <gtest/gtest.h>

// Only a rewrite that was finished from its copy, or could not be, is said
// in the debug log, naming the file.
TEST(InterruptedWritesTest, OnlyAFinishedRewriteIsSaid) {
  const struct {
    const char* name;
    FinishedRewrite finished;
    std::string line;
  } cases[] = {
      {"nothing to finish", {RewriteRecovery::nothing, {}}, ""},
      {"a copy not of root's left alone", {RewriteRecovery::leave, {}}, ""},
      {"a copy the file already holds removed", {RewriteRecovery::discard, {}}, ""},
      {"finished",
       {RewriteRecovery::complete, {}},
       "#rewrite --> /etc/dhcpcd.conf: finished the rewrite an interrupted start began"},
      {"not finished",
       {RewriteRecovery::complete, failedBecause("No space left on device")},
       "#rewrite --> /etc/dhcpcd.conf: the rewrite an interrupted start began could not be "
       "finished: No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rewriteFinishedLine("/etc/dhcpcd.conf", c.finished), c.line);
  }
}
