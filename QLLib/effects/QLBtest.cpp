/*
 * A pass-through effect: parameter values go to the base's store, and audio stays as it came.
 */
#include "QLLib/effects/QLBtest.h"

QLBtest::QLBtest(int idIn, float*, QLSystemInfo& info) : QLEffect(idIn, 3, info, nullptr) {}

void QLBtest::process(float*, float*) {}
// Blocks are processed in place, so writing nothing leaves the input as output.
void QLBtest::blockprocess(float*, float*, int) {}

void QLBtest::setParameter(unsigned int index, float value)
{
    storeValue(index, value);
}

void QLBtest::clock() {}
void QLBtest::reset() {}
void QLBtest::setAttribute(int, int) {}
