// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// Clears the console, greets the operator and gives them a second to read it.
void greetOperator();
