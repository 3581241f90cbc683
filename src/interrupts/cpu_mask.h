// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>
#include <vector>

// CPU sets in the kernel's two notations, the mask of /proc/irq/N/smp_affinity
// and the list that --check shows. CPU sets are lists of CPU numbers, counted
// from 0, in ascending order.

// The CPUs of a kernel CPU mask as /proc/irq/N/smp_affinity shows it:
// hexadecimal, in comma-separated groups of up to eight digits, the most
// significant group first ("4", "00000000,00000004"); a trailing line feed is
// allowed. Nothing when the text is no such mask.
std::optional<std::vector<int>> parseCpuMask(const std::string& text);

// A CPU list in the kernel's list notation: "3", "0-3", "0,2-3"; "none" for
// an empty list. `cpus` is in ascending order.
std::string formatCpuList(const std::vector<int>& cpus);

// The CPUs of a list in the kernel's list notation as
// /proc/irq/N/effective_affinity_list shows it ("2", "0-1,3"; empty for no
// CPU); a trailing line feed is allowed. Nothing when the text is no such list.
std::optional<std::vector<int>> parseCpuList(const std::string& text);

// A CPU set named for a reader: "CPU 0", "CPUs 0-3".
std::string cpusNamed(const std::vector<int>& cpus);

// The hexadecimal mask of `cpus`, without leading zeros, its groups of eight
// digits separated by commas: {3} gives "8", {40} "100,00000000".
std::string formatCpuMask(const std::vector<int>& cpus);
