// SPDX-License-Identifier: MIT
// The answers a boot partition's tonewell.txt gives: whatever the file holds,
// either it gives answers and no fault, or faults and no answer, and every
// answer given passes the rule the console applies to the same answer.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/boot_answers.h"
#include "player/answer_rules.h"
#include "util/text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const BootAnswers answers = parseBootAnswers(text, {"  hw:CARD=Dac,DEV=0 - USB DAC",
                                                      "  plughw:CARD=Dac,DEV=0 - USB DAC"});
  if (!answers.faults.empty() && !answers.given.empty())
    std::abort();
  for (const std::string& fault : answers.faults) {
    if (hasUnprintable(fault))
      std::abort();
  }
  for (const auto& [key, value] : answers.given) {
    if (key == "Priority" && !value.empty() && !isPriority(value))
      std::abort();
    if (key == "AdditionalOptions" && !isAdditionalOptions(value))
      std::abort();
    if (key == "Output" && !value.empty() && value != "hw:CARD=Dac,DEV=0" &&
        value != "plughw:CARD=Dac,DEV=0")
      std::abort();
  }
  return 0;
}
