// SPDX-License-Identifier: MIT
#include "interrupts/cpu_mask.h"

#include <algorithm>
#include <sstream>

#include "util/decimal.h"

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

// Works from the right, because the last group holds the lowest CPUs. In "00000001,00000004" the
// last group gives CPU 2, then base becomes 32 and the first group gives CPU 32.
std::optional<std::vector<int>> parseCpuMask(const std::string& text) {
  std::string mask = text;
  if (!mask.empty() && mask.back() == '\n')
    mask.pop_back();
  std::vector<std::string> groups;
  std::istringstream split(mask);
  for (std::string group; std::getline(split, group, ',');)
    groups.push_back(group);
  // getline yields no empty group after a final comma, so "4," has to be caught here. The empty
  // check comes first because back() needs a non-empty mask.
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

std::optional<std::vector<int>> parseCpuList(const std::string& text) {
  std::string list = text;
  if (!list.empty() && list.back() == '\n')
    list.pop_back();
  std::vector<int> cpus;
  // Empty text is a valid list of no CPU, kept apart from the nothing returned for malformed text;
  // steeringOutcome words the two cases differently.
  if (list.empty())
    return cpus;
  // The kernel's CPU numbers stay far below this.
  const unsigned long long kMostCpus = 65536;
  std::istringstream split(list);
  for (std::string range; std::getline(split, range, ',');) {
    const size_t dash = range.find('-');
    const std::optional<unsigned long long> first =
        parseWholeNumber(range.substr(0, dash), 0, kMostCpus - 1);
    const std::optional<unsigned long long> last =
        dash == std::string::npos ? first
                                  : parseWholeNumber(range.substr(dash + 1), 0, kMostCpus - 1);
    // A backward range such as "3-1" makes the whole text invalid, rather than counting as no
    // CPUs.
    if (!first || !last || *last < *first)
      return std::nullopt;
    for (unsigned long long cpu = *first; cpu <= *last; ++cpu)
      cpus.push_back(static_cast<int>(cpu));
  }
  if (list.back() == ',')
    return std::nullopt;
  std::sort(cpus.begin(), cpus.end());
  // Ranges may overlap: "0-2,1" collects 0, 1, 2, 1. unique drops only neighbouring repeats, so
  // the sort must come first.
  cpus.erase(std::unique(cpus.begin(), cpus.end()), cpus.end());
  return cpus;
}

std::string formatCpuList(const std::vector<int>& cpus) {
  if (cpus.empty())
    return "none";
  std::string list;
  // Each round takes the longest run of consecutive numbers, so {0,2,3} becomes "0" and then
  // "2-3". A repeated or unsorted number would end a run early.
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

std::string cpusNamed(const std::vector<int>& cpus) {
  return (cpus.size() == 1 ? "CPU " : "CPUs ") + formatCpuList(cpus);
}

std::string formatCpuMask(const std::vector<int>& cpus) {
  // The last CPU fixes the number of digits, so `cpus` must be in ascending order: a higher CPU
  // earlier in the list would index before the start of `digits`. An empty list gives "0".
  const int highest = cpus.empty() ? 0 : cpus.back();
  std::string digits(static_cast<size_t>(highest / 4 + 1), '0');
  for (int cpu : cpus) {
    // Digits count from the right, four CPUs to each: CPU 6 is bit 2 of the second digit from the
    // right, so {6} gives "40".
    char& digit = digits[digits.size() - 1 - static_cast<size_t>(cpu / 4)];
    const int value = (*hexDigit(digit)) | (1 << (cpu % 4));
    digit = "0123456789abcdef"[value];
  }
  // Groups of eight digits from the right, as the kernel separates them.
  const size_t groupDigits = kGroupBits / 4;
  // Going from the right keeps the positions still to be visited unchanged by an insertion. For
  // CPU 40 the 11 digits get one comma at position 3, giving "100,00000000"; exactly eight digits
  // get none.
  for (size_t end = digits.size(); end > groupDigits; end -= groupDigits)
    digits.insert(end - groupDigits, 1, ',');
  return digits;
}
