// A statement without its semicolon: rejected by clang's syntax pass.
int one() { return 1 }
