// SPDX-License-Identifier: MIT
#include "app/start_summary.h"

#include "app/boot_answers.h"

// Tests the facts from the strongest to the weakest, and the first match decides. A refused boot
// file must be tested before an accepted one, as both have a name. With `bootFile` "tonewell.txt"
// and `stored` false it gives "first start, from tonewell.txt; settings not stored".
std::string startSummary(const StartFacts& facts) {
  if (!facts.firstStart)
    return "later start, from the stored settings";
  const std::string unstored = facts.stored ? "" : "; settings not stored";
  if (!facts.bootFile.empty() && facts.bootFileRefused)
    return "first start, " + facts.bootFile + " refused (why: " + facts.bootFile +
           kBootAnswersErrorSuffix + "); the defaults, nothing stored";
  if (!facts.bootFile.empty())
    return "first start, from " + facts.bootFile + unstored;
  if (facts.silent)
    return "first start, nobody answered on the console; the defaults, nothing stored";
  return "first start, answered on the console" + unstored;
}
