// SPDX-License-Identifier: MIT
// Stands in for the real player where its threads matter. Like the player
// started with -z it detaches and goes on in the background, but only once
// its threads exist, so that they are there when its process id is looked
// up: two plain ones, born under its own policy, and an output thread that
// it makes SCHED_FIFO at its -p priority, as the real player does for its
// output (where it may: the account's RLIMIT_RTPRIO must allow it). Bound
// over the stand-in script, so that its process bears the player's name.

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include "idle_thread.h"

namespace {

// The value of -p, as the player reads it; 0 without one.
int outputPriority(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i)
    if (strcmp(argv[i], "-p") == 0)
      return atoi(argv[i + 1]);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "-l") == 0)
    return 0;
  int ready[2];
  if (pipe(ready) != 0)
    return 1;
  if (fork() > 0) {
    // The shell gets control back only once the threads are there.
    char byte;
    for (int thread = 0; thread < 3; ++thread)
      (void)!read(ready[0], &byte, 1);
    return 0;
  }
  setsid();
  const int null = open("/dev/null", O_RDWR);
  for (int fd : {0, 1, 2})
    dup2(null, fd);
  std::thread(idleThread, ready[1], 0).detach();
  std::thread(idleThread, ready[1], outputPriority(argc, argv)).detach();
  // The last thread takes the name a test left in /stub/thread.name, if any,
  // before it says it is there: text from outside as --check shows it.
  std::thread([fd = ready[1]] {
    std::ifstream file("/stub/thread.name");
    std::string name;
    if (std::getline(file, name))
      pthread_setname_np(pthread_self(), name.c_str());
    idleThread(fd, 0);
  }).detach();
  for (;;)
    pause();
}
