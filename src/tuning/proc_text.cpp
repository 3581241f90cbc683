// SPDX-License-Identifier: MIT
#include "tuning/proc_text.h"

#include <sched.h>

#include <algorithm>
#include <sstream>

#include "common/decimal.h"
#include "tuning/usb_host_lines.h"

namespace {

// Bits per group of a kernel CPU mask: eight hexadecimal digits.
const int kGroupBits = 32;

std::optional<int> hexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return std::nullopt;
}

// A whole field that is a non-negative decimal number.
std::optional<int> wholeNumber(const std::string& field) {
  // Digits alone pass, so "-1", "12x" and an empty field give nothing instead of the number
  // parseLeadingInt might find at their start.
  if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return parseLeadingInt(field);
}

// A whole field of decimal digits that fits the count type.
std::optional<unsigned long long> countField(const std::string& field) {
  if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  unsigned long long value = 0;
  for (char c : field) {
    const auto digit = static_cast<unsigned long long>(c - '0');
    // Tested before the multiplication, as unsigned arithmetic would wrap silently. With 64 bits
    // the largest value is 18446744073709551615: after 1844674407370955161 a further 5 still fits,
    // a 6 is refused.
    if (value > (~0ULL - digit) / 10)
      return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// Where the handlers' names begin: the word of the first USB host name, and
// the words before it that the kernel joined to it with ", " (a shared line).
size_t namesStart(const std::string& line) {
  // npos is the largest size_t, so a kind that the line lacks never wins the minimum. The caller
  // has already checked that one kind is there.
  size_t first = std::string::npos;
  for (const std::string& kind : usbHostKinds())
    first = std::min(first, line.find(kind));
  auto wordStart = [&line](size_t at) {
    const size_t blank = line.find_last_of(" \t", at);
    return blank == std::string::npos ? 0 : blank + 1;
  };
  size_t start = wordStart(first);
  // In "3f980000.usb, dwc2_hsotg:usb1" with the match in the second word, start - 2 is the comma
  // and start - 3 the last letter of the word before, from which wordStart finds that word's
  // beginning. The bound of 3 keeps the subtraction from wrapping.
  while (start >= 3 && line.compare(start - 2, 2, ", ") == 0)
    start = wordStart(start - 3);
  return start;
}

}  // namespace

std::optional<std::vector<int>> parseCpuMask(const std::string& text) {
  std::string mask = text;
  if (!mask.empty() && mask.back() == '\n')
    mask.pop_back();
  std::vector<std::string> groups;
  std::istringstream split(mask);
  for (std::string group; std::getline(split, group, ',');)
    groups.push_back(group);
  // getline yields no empty last group for "4,", so the trailing comma needs its own test. The
  // empty test comes first because back() needs a non-empty string.
  if (groups.empty() || mask.back() == ',')
    return std::nullopt;

  std::vector<int> cpus;
  int base = 0;  // the CPU of the lowest bit of the group at hand
  // The last group holds the lowest CPUs, so the walk runs from the right. In "100,00000000" the
  // second group visited has base 32, and its third digit from the right starts at bit 40, which
  // gives CPU 40.
  for (auto group = groups.rbegin(); group != groups.rend(); ++group, base += kGroupBits) {
    if (group->empty() || group->size() > kGroupBits / 4)
      return std::nullopt;
    int bit = base;
    for (auto c = group->rbegin(); c != group->rend(); ++c, bit += 4) {
      const std::optional<int> digit = hexDigit(*c);
      if (!digit)
        return std::nullopt;
      for (int i = 0; i < 4; ++i)
        if (*digit & (1 << i))
          cpus.push_back(bit + i);
    }
  }
  std::sort(cpus.begin(), cpus.end());
  return cpus;
}

std::string formatCpuList(const std::vector<int>& cpus) {
  if (cpus.empty())
    return "none";
  std::string list;
  for (size_t first = 0; first < cpus.size();) {
    size_t last = first;
    // A run grows only while the next CPU is exactly one higher, hence the need for ascending
    // order. {0, 2, 3} gives "0", then ",2-3".
    while (last + 1 < cpus.size() && cpus[last + 1] == cpus[last] + 1)
      ++last;
    if (!list.empty())
      list += ',';
    list += std::to_string(cpus[first]);
    if (last > first)
      list += '-' + std::to_string(cpus[last]);
    first = last + 1;
  }
  return list;
}

std::string formatCpuMask(const std::vector<int>& cpus) {
  // The last CPU sizes the string, so a higher one earlier in the list would index outside it. CPU
  // 40 needs 40 / 4 + 1 = 11 digits; an empty list gives "0".
  const int highest = cpus.empty() ? 0 : cpus.back();
  std::string digits(static_cast<size_t>(highest / 4 + 1), '0');
  for (int cpu : cpus) {
    char& digit = digits[digits.size() - 1 - static_cast<size_t>(cpu / 4)];
    // The digit is read back so that CPUs sharing it add up: {0, 1} makes it 1, then 3. The string
    // holds only hexadecimal digits here, so hexDigit has a value.
    const int value = (*hexDigit(digit)) | (1 << (cpu % 4));
    digit = "0123456789abcdef"[value];
  }
  // Groups of eight digits from the right, as the kernel separates them.
  const size_t groupDigits = kGroupBits / 4;
  // Working from the right, an insertion leaves the positions still to be visited unchanged.
  for (size_t end = digits.size(); end > groupDigits; end -= groupDigits)
    digits.insert(end - groupDigits, 1, ',');
  return digits;
}

std::vector<UsbInterruptLine> parseUsbInterruptLines(std::istream& interrupts) {
  std::vector<UsbInterruptLine> lines;
  for (std::string line; std::getline(interrupts, line);) {
    const std::string number = interruptEntry(line);
    if (!isInterruptNumber(number) || !namesUsbHost(line))
      continue;
    UsbInterruptLine found{number, line.substr(namesStart(line)), {}, {}};
    std::istringstream fields(line.substr(line.find(':') + 1));
    std::string field;
    while (fields >> field) {
      // The number of CPU columns need not be known: the counts end at the first field that is not
      // a count.
      const std::optional<unsigned long long> count = countField(field);
      if (!count) {
        found.chip = field;
        break;
      }
      found.counts.push_back(*count);
    }
    lines.push_back(found);
  }
  return lines;
}

std::vector<int> firedOn(const std::vector<unsigned long long>& counts) {
  std::vector<int> cpus;
  for (size_t cpu = 0; cpu < counts.size(); ++cpu)
    if (counts[cpu] > 0)
      cpus.push_back(static_cast<int>(cpu));
  return cpus;
}

bool chipRoutesItsLines(const std::string& chip) {
  return chip == "ARMCTRL-level";
}

std::optional<TaskStat> parseTaskStat(const std::string& line) {
  const size_t open = line.find('(');
  // The last parenthesis is taken so that "12 (a) b) S" gives the name "a) b" and the fields after
  // it stay aligned.
  const size_t close = line.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open)
    return std::nullopt;
  std::vector<std::string> fields;  // from the third field, the state, on
  std::istringstream rest(line.substr(close + 1));
  for (std::string field; rest >> field;)
    fields.push_back(field);
  // Index 0 holds the third field, so field n is at n - 3: 37 and 38. The size test on the larger
  // index covers both.
  const size_t kPriorityIndex = 40 - 3, kPolicyIndex = 41 - 3;
  if (fields.size() <= kPolicyIndex)
    return std::nullopt;
  const std::optional<int> priority = wholeNumber(fields[kPriorityIndex]);
  const std::optional<int> policy = wholeNumber(fields[kPolicyIndex]);
  if (!priority || !policy)
    return std::nullopt;
  return TaskStat{line.substr(open + 1, close - open - 1), *policy, *priority};
}

std::optional<TaskUsers> parseStatusUsers(const std::string& status) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("Uid:", 0) != 0)
      continue;
    std::istringstream fields(line.substr(4));
    std::string real, effective;
    fields >> real >> effective;
    const std::optional<int> r = wholeNumber(real), e = wholeNumber(effective);
    // A Uid line with fewer than two numbers leaves a string empty, which wholeNumber refuses;
    // later lines are not tried.
    if (!r || !e)
      return std::nullopt;
    return TaskUsers{static_cast<uid_t>(*r), static_cast<uid_t>(*e)};
  }
  return std::nullopt;
}

std::string policyName(int policy) {
  switch (policy) {
    case SCHED_OTHER: return "OTHER";
    case SCHED_FIFO: return "FIFO";
    case SCHED_RR: return "RR";
    case SCHED_BATCH: return "BATCH";
    case SCHED_IDLE: return "IDLE";
    case SCHED_DEADLINE: return "DEADLINE";
    default: return std::to_string(policy);
  }
}
