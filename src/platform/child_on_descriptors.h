// Another program run on a connection: its standard input and output are the connection's
// descriptors, its standard error goes nowhere, no shell is involved.
#pragma once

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
