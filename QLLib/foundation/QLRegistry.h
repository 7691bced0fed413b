#pragma once
// Named text values in the per-user preferences of one application.
// Integers are stored as their "%d" text. Every write is synchronised at once
// and nothing is cached, so a value written by one instance is seen by every
// other instance at its next read.
#include <string>

class QLRegistry {
public:
    explicit QLRegistry(const char* applicationName);
    ~QLRegistry() = default;

    int setkeyvalue(const char* key, const char* text);
    int setkeyvalue(const char* key, int value);
    // Copies the text into out (512 bytes); 0 when the key is missing or the text does not fit.
    int getkeyvalue(const char* key, char* out);
    // 1 and *out set when the key holds a decimal integer; else 0 and *out untouched.
    int getkeyvalue(const char* key, int* out);

    const std::string& identifier() const { return identifier_; }

private:
    std::string identifier_;
};

// The same operations for the library's application (QLLIB::getApplicationName()).
int setkeyvalue(const char* key, const char* text);
int setkeyvalue(const char* key, int value);
int getkeyvalue(const char* key, char* out);
int getkeyvalue(const char* key, int* out);
// The integer under key, or 0 when it is missing or not an integer.
int getkeyvalue(const char* key);
// The text under key, or "error" when it is missing.
std::string regkeyToPath(const char* key);
