// Starting outside programs with explicit argument vectors (never through a shell), waiting
// for them, and releasing those that the shell does not wait for. Callable from any thread;
// the background reaping of released processes runs on the UI thread's event loop.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace orlix {

enum class Streams {
  inherit,      // standard output and error inherited from the shell
  null_device,  // standard output and error connected to /dev/null
};
// Standard input is always inherited.

enum class Group {
  shell,  // the child stays in the shell's process group
  own,    // the child leads a process group of its own, so that ending it also ends what it
          // started in that group
};

// Starts argv[0] with the arguments argv[1..]. With `search_path` the program is found through
// PATH (posix_spawnp), otherwise argv[0] is a path. An argument holding U+0000 is refused
// before anything starts, with the process facility's own text; a failure that the system
// reports reads as its message followed by " (os error N)".
std::expected<pid_t, std::string> start_process(const std::vector<std::string>& argv,
                                                Streams streams, bool search_path,
                                                Group group = Group::shell);

// Waits for the process without a time limit and answers its exit status (or 128 + signal).
std::expected<int, std::string> wait_process(pid_t pid);

// Waits at most `limit` for the process, and no longer once `give_up` (when given) is set.
// When it is still running then, it is ended with SIGKILL (its whole process group when it
// leads one, so nothing it started there lingers), reaped, and the answer is an error whose
// text begins with "timed out". Either way the process is gone when this returns.
std::expected<int, std::string> wait_process_for(pid_t pid, std::chrono::milliseconds limit,
                                                 const std::atomic<bool>* give_up = nullptr);

// Reaps the process when it has exited, without waiting: true when it is gone (reaped now, or
// no longer a child of this process), false while it runs.
bool reap_if_exited(pid_t pid);

// Ends the process at once, with what it started in its own group (Group::own), and reaps it.
void end_process(pid_t pid);

// Lets the process run on its own; it is reaped when it exits, without blocking anyone, so it
// never lingers as a zombie.
void release_process(pid_t pid);

// "<strerror text> (os error N)".
std::string system_error_text(int error_number);

// Why `argv` cannot be started (no program, an argument holding U+0000), or "" when it can;
// both process starters refuse alike before anything starts (child_process.cpp).
std::string argument_vector_fault(const std::vector<std::string>& argv);

}  // namespace orlix
