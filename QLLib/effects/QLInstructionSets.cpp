#include "QLLib/effects/QLInstructionSets.h"

#if defined(__x86_64__) || defined(__i386__)
const bool qlMachineHasAvx = [] {
    // The library may load before the compiler's own start-up code has read the machine.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx") != 0;
}();
#endif
