// A helper process of this program that talks over one descriptor: its standard input and
// output are that descriptor, its standard error is ours, and it ends when we end.
#pragma once
#include <string>
#include <vector>

// Starts argv[0] (a path, not searched) with argv. extraFd, when given, becomes the child's
// descriptor 3. The process id, or -1.
int SpawnOnDescriptor(const std::vector<std::string> &argv, int fd, int extraFd = -1);

// True once pid has ended (and is reaped); never waits.
bool ChildEnded(int pid);

// Ends pid: gives it graceMs to go on its own, then SIGTERM and as long again, then SIGKILL.
// Always reaps it.
void EndChild(int pid, int graceMs);
