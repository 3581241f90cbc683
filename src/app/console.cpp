// SPDX-License-Identifier: MIT
#include "app/console.h"

#include <unistd.h>

#include <iostream>

#include "util/shell.h"

void greetOperator() {
  // A console that cannot be cleared only looks untidy.
  (void)runShell("clear");
  std::cout << "Welcome to Tonewell!" << std::endl;
  std::cout << "Loading audio devices ..." << std::endl;
  sleep(1);
}
