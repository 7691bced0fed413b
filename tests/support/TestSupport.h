#pragma once
// Helpers shared by the test programs: a temporary folder per test that also
// redirects HOME, XDG_CONFIG_HOME and the stand-in root, and file helpers.
#include <string>
#include <vector>

namespace testsupport {

// Creates a fresh folder under the system temporary folder; removes it on destruction.
// With redirectHome, HOME, XDG_CONFIG_HOME and the stand-in's system root point into it
// for the object's lifetime.
class TempDir {
public:
    explicit TempDir(bool redirectHome = true);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string& name) const;

private:
    std::string path_;
    bool redirected_;
    std::string oldHome_, oldXdg_, oldRoot_;
    bool hadHome_ = false, hadXdg_ = false, hadRoot_ = false;
};

std::vector<unsigned char> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<unsigned char>& bytes);
void writeFile(const std::string& path, const std::string& text);
void makeDirs(const std::string& path);
// Samples as raw little-endian float32, as numpy.fromfile reads them here; a file that
// cannot be written fails the test.
void writeFloats(const std::string& path, const std::vector<float>& v);

// Runs a command (an argument vector, no shell) and returns its exit status, capturing
// standard output into *out when given.
int runCommand(const std::vector<std::string>& argv, std::string* out = nullptr);

// Whether sox runs here.
bool haveSox();

// What `sox --i flag path` prints, trimmed, or "sox failed".
std::string soxInfo(const std::string& flag, const std::string& path);

// Debian's python with numpy, or an empty string when it is not there.
std::string systemPython();

}  // namespace testsupport
