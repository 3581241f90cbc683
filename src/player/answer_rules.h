// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// What the first start takes as an answer to each player question whose
// answer reaches the player's command line, which root's shell runs. Each
// rule accepts only what the player itself takes (its usage text gives the
// forms); an empty answer never reaches a rule, it takes the default.

// The longest additional options answer taken, in bytes.
inline constexpr size_t kMaxAdditionalOptions = 1000;

// A whole number from 1 to 99, digits only: a real-time priority.
bool isPriority(const std::string& answer);

// A server: a dotted address (192.168.1.10) or a host name (letters, digits
// and hyphens in dot-separated labels of 1 to 63 characters, none beginning
// or ending with a hyphen, 253 characters at most, not digits and dots
// alone), optionally followed by ":" and a port from 1 to 65535.
bool isServerAddress(const std::string& answer);

// ALSA parameters <buffer>:<period>:<format>:<mmap>, one to four parts, each
// part empty or: buffer and period a number of at most 9 digits (time in ms
// or size in bytes, period count or size), format 16, 24, 24_3 or 32, mmap 0
// or 1.
bool isAlsaParams(const std::string& answer);

// The player multiplies each size by 1024 in a signed 32-bit number: 1 GiB
// is far more than an appliance has and stays well inside it.
inline constexpr long kMaxBufferKilobytes = 1'048'576;

// Buffer sizes <stream>:<output> in kB, both whole numbers from 1 to
// kMaxBufferKilobytes.
bool isBufferSizes(const std::string& answer);

// Further options: at most kMaxAdditionalOptions bytes and no control
// character (see printableText). Their shell syntax is the owner's.
bool isAdditionalOptions(const std::string& answer);

// The longest player or model name taken, in bytes.
inline constexpr size_t kMaxPlayerName = 64;

// A player or model name as the server shows it: one word of letters, digits,
// "-", "_" and ".", not beginning with "-", at most kMaxPlayerName bytes. The
// name reaches root's shell unquoted, so nothing there may split it or mean
// anything to the shell.
bool isPlayerName(const std::string& answer);
