// SPDX-License-Identifier: MIT
#include "interrupts/cpu_mask.h"

#include <algorithm>
#include <sstream>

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

}  // namespace

std::optional<std::vector<int>> parseCpuMask(const std::string& text) {
  std::string mask = text;
  if (!mask.empty() && mask.back() == '\n')
    mask.pop_back();
  std::vector<std::string> groups;
  std::istringstream split(mask);
  for (std::string group; std::getline(split, group, ',');)
    groups.push_back(group);
  if (groups.empty() || mask.back() == ',')
    return std::nullopt;

  std::vector<int> cpus;
  int base = 0;  // the CPU of the lowest bit of the group at hand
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
  const int highest = cpus.empty() ? 0 : cpus.back();
  std::string digits(static_cast<size_t>(highest / 4 + 1), '0');
  for (int cpu : cpus) {
    char& digit = digits[digits.size() - 1 - static_cast<size_t>(cpu / 4)];
    const int value = (*hexDigit(digit)) | (1 << (cpu % 4));
    digit = "0123456789abcdef"[value];
  }
  // Groups of eight digits from the right, as the kernel separates them.
  const size_t groupDigits = kGroupBits / 4;
  for (size_t end = digits.size(); end > groupDigits; end -= groupDigits)
    digits.insert(end - groupDigits, 1, ',');
  return digits;
}
