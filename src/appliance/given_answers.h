// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <string>

// Answers to the first start's questions given before it asks (prepared on
// the boot partition), by the settings file key they are stored under. A
// question whose key is here is not asked; its answer is taken as checked.
using GivenAnswers = std::map<std::string, std::string>;
