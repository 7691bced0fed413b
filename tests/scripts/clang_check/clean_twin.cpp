// Accepted by clang alone, but defines a function clean.cpp defines too: the two cannot
// share one unit, and the check must still pass them both.
float atMost4(float x)
{
    return x < 4.0f ? x : 4.0f;
}
