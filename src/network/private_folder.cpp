// SPDX-License-Identifier: MIT
#include "network/private_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <vector>

MadePath makePrivateFolder(const std::string& parent) {
  std::string pattern = parent + "/tonewell.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp creates the folder exclusively with mode 0700: an entry someone
  // planted under the same name makes it pick another, never reuse it.
  if (::mkdtemp(name.data()) == nullptr)
    return {failedWith(errno), {}};
  return {{}, std::string(name.data())};
}
