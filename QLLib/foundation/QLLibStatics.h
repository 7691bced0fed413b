#pragma once
// The library's process-wide objects that exist from the moment the bundle is
// loaded until it is unloaded, shared by every plug-in instance. They are
// built in one fixed order by a single initialisation (never by cross-file
// static initialisation) and released in the reverse order.
#include <string>

class QLLibStatics {
public:
    // The one instance, built on first use; the bundle touches it at load.
    static QLLibStatics& get();

    // Library text globals.
    std::string version{"0.0.0.0"};
    std::string applicationName{"undefined"};

    // Fills the pure-square wavetable and its step table (library initialisation).
    static void fillPureSquareWave();

private:
    QLLibStatics();
    ~QLLibStatics();
    QLLibStatics(const QLLibStatics&) = delete;
    QLLibStatics& operator=(const QLLibStatics&) = delete;
};
