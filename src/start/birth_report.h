// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "util/shell.h"

// What the child reports of the birth before the shell runs: each field
// false for what could not be done.
struct BirthReport {
  bool rtprioRaised = true;
  bool memlockRaised = true;
  bool boundingEmptied = true;
  // False when the child did not run the shell: it would have run as root, or
  // could have gained privileges.
  bool accountTaken = false;
};

// The debug lines of a birth as the parent learnt of it, in order: the child
// that could not be made, the account not taken (nothing else counts then),
// or each limit not raised and the bounding set not emptied.
std::vector<std::string> birthReportLines(const PreparedRun<BirthReport>& run);
