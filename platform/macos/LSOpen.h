#pragma once
// Stand-in for opening a document, folder or web address with the desktop's
// default application (the manual and web links of an editor).
//
// With a display (DISPLAY or WAYLAND_DISPLAY set) the opener program, xdg-open by
// default, is started with the target as its one argument: an argument vector
// through posix_spawn, never a shell, so quotes, blanks and shell characters in
// a path or address reach the program as they stand. Without a display nothing
// is started: the request is reported on standard error. Every request is
// recorded either way, so tests can read what was asked for.
//
// UI thread only; the call waits for the opener program to return.
#include <string>
#include <vector>

namespace macos {

struct OpenRequest {
    std::string target;
    bool launched = false;  // the opener program was started (a display was present)
    int status = -1;        // its exit status when it was started and exited normally
};

// Opens target; 0 when the opener program ran and succeeded, else -1 (also when the
// request was only recorded). An empty target is refused and not recorded.
int openDocument(const std::string& target);

// The program started for a request (searched on PATH when it has no '/');
// an empty text restores xdg-open.
void setOpenProgram(const std::string& program);
// When false, requests without a display are not printed to standard error.
void setPrintOpenRequests(bool print);

// Every request since the last clear, in order.
std::vector<OpenRequest> openRequests();
void clearOpenRequests();

}  // namespace macos
