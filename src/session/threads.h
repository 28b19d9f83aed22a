// The worker threads of the session and their identities for the priority operations.
#pragma once

enum ThreadRole { THREAD_PORT_READER, THREAD_STATUS, THREAD_RECEIVE, THREAD_KEYBOARD, THREAD_REPAINT,
                  THREAD_ROLE_COUNT };

// Called by each worker thread with its kernel thread id once it runs.
void RegisterThreadId(ThreadRole role, int tid);
