// Other programs started with their standard input and output on descriptors, and how every
// program we start begins.
#pragma once
#include <spawn.h>
#include <string>
#include <vector>

// Initialises attr so that, whatever we ignore or block for ourselves, the child gets SIGINT,
// SIGQUIT and SIGPIPE with their default actions and no signal blocked; the caller destroys it.
void InitChildSpawnAttributes(posix_spawnattr_t &attr);

// --- Another program run on a connection: no shell, standard error goes nowhere ---

// Starts argv[0] (searched on PATH) with argv, standard input inFd, standard output outFd,
// standard error /dev/null, in workDir (nullptr: the current directory). The child gets the
// default actions for SIGINT, SIGQUIT and SIGPIPE. The process id, or -1.
int StartChildOnDescriptors(const char *const argv[], int inFd, int outFd, const char *workDir);

// 1 when the child has ended (its exit status in *status, 128 + signal when killed),
// 0 while it runs, -1 when it is not our child.
int ChildHasEnded(int pid, int *status);

// Kills the child and waits for it.
void KillChild(int pid);

// True when a program of that name is on PATH and executable.
bool ProgramOnPath(const char *name);

// --- A helper process of this program on one descriptor: its standard input and output are
// that descriptor, its standard error is ours, and it ends when we end ---

// Starts argv[0] (a path, not searched) with argv. extraFd, when given, becomes the child's
// descriptor 3. The process id, or -1.
int SpawnOnDescriptor(const std::vector<std::string> &argv, int fd, int extraFd = -1);

// True once pid has ended (and is reaped); never waits.
bool ChildEnded(int pid);

// Ends pid: gives it graceMs to go on its own, then SIGTERM and as long again, then SIGKILL.
// Always reaps it.
void EndChild(int pid, int graceMs);
