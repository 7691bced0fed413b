#pragma once
// Stand-in for the few Carbon services in use: the short sleep used for
// polling and the folder lookups.
#include <string>

// Sleeps for numTicks sixtieths of a second (a zero-length delay yields the
// processor); *finalTicks, when given, receives the tick count afterwards.
void Delay(unsigned long numTicks, unsigned long* finalTicks);
// Sixtieths of a second since an arbitrary start.
unsigned long TickCount();

namespace macos {

// Called by every Delay of one or more ticks before it sleeps, with the ticks asked for;
// null (the default) for none. Lets a test stand in for whatever a waiter waits for, at
// a point of the wait rather than at a time.
using DelayObserver = void (*)(unsigned long numTicks);
void setDelayObserver(DelayObserver observer);

enum class Folder { Home, Desktop, Documents, Temporary };
// The Linux equivalents: $HOME, $HOME/Desktop, $HOME/Documents and the system's temporary folder.
// Without HOME the account's home from the password database stands in; with neither, the
// home folder is empty and the other user folders lie below the file system's root.
std::string folderPath(Folder which);

// The account's home folder from the password database, or empty.
std::string accountHome();

// The folder under which the product's fixed system paths ("/Applications/...")
// live: $VYR2_ROOT when set, else ~/.local/share/vyr2-root.
std::string systemRoot();
// Maps a product path: "/..." lands under systemRoot(), "~/..." under $HOME; any
// other text is returned as it is.
std::string systemPath(const std::string& path);

}  // namespace macos
