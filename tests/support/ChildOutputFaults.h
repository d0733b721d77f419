#pragma once
// What a test does in a child process before it runs a program, to give the
// program an output that fails: a file-size limit, a standard output whose
// reader has gone. The program's own answer to the signals these raise
// (SIGXFSZ, SIGPIPE) is what the tests check, so neither is ignored here.

#include <sys/resource.h>
#include <unistd.h>

namespace relata::testing {

// Files the child writes stop at bytes (a write beyond them fails).
inline void LimitFileSize(rlim_t bytes)
{
    const rlimit limit{bytes, bytes};
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

// Standard output becomes a pipe whose reading end is closed.
inline void CloseStandardOutputsReader()
{
    int ends[2];
    if (::pipe(ends) == 0) {
        ::close(ends[0]);
        ::dup2(ends[1], STDOUT_FILENO);
        ::close(ends[1]);
    }
}

} // namespace relata::testing
