#pragma once
// Text conversion checks of the platform's string service.
#include <string>

namespace macos {
// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF):
// what the platform accepts when it makes a string from UTF-8 bytes.
bool isValidUTF8(const std::string& text);
}  // namespace macos
