// The baseline of the cross-process round trips: one byte to a `cat`
// child through one pipe and back through another, per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

inline void PipeRoundTripThroughCat(benchmark::State &state) {
  int there[2], back[2];
  if (pipe(there) != 0 || pipe(back) != 0) return state.SkipWithError("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, there[0], 0);
  posix_spawn_file_actions_adddup2(&actions, back[1], 1);
  posix_spawn_file_actions_addclose(&actions, there[1]);
  posix_spawn_file_actions_addclose(&actions, back[0]);
  char cat[] = "cat";
  char *argv[] = {cat, nullptr};
  pid_t pid;
  if (posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0) return state.SkipWithError("spawn");
  posix_spawn_file_actions_destroy(&actions);
  close(there[0]);
  close(back[1]);
  char byte = 'x';
  for (auto _ : state) {
    if (write(there[1], &byte, 1) != 1 || read(back[0], &byte, 1) != 1) break;
  }
  close(there[1]);
  close(back[0]);
  waitpid(pid, nullptr, 0);
}
