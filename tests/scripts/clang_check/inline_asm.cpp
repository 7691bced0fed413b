// Inline assembly with an instruction that does not exist: clang's syntax pass accepts
// it, its assembler (run as code is generated) does not.
float atMost4(float x)
{
    asm("minimumss %1, %0" : "+x"(x) : "xm"(4.0f));
    return x;
}
