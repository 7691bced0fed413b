/*
 * Gives tests a scratch folder, file helpers and a way to run other programs. A redirecting
 * TempDir changes the environment of the whole process, so commands started through runCommand
 * during its lifetime inherit the scratch folders; its destructor puts the old values back. The
 * python and sox helpers are built on runCommand and take a zero exit status as success.
 */
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

void saveEnv(const char* name, std::string& value, bool& had)
{
    const char* v = std::getenv(name);
    // Tells an unset variable from an empty one, which value alone cannot; restoreEnv unsets the
    // former.
    had = v != nullptr;
    value = v ? v : "";
}

void restoreEnv(const char* name, const std::string& value, bool had)
{
    if (had)
        setenv(name, value.c_str(), 1);
    else
        unsetenv(name);
}

}  // namespace

TempDir::TempDir(bool redirectHome) : redirected_(redirectHome)
{
    std::string tmpl = (fs::temp_directory_path() / "vyr2-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside tmpl's own buffer, so tmpl holds the real path
    // afterwards.
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("cannot create a temporary folder");
    path_ = tmpl;
    if (redirected_) {
        saveEnv("HOME", oldHome_, hadHome_);
        saveEnv("XDG_CONFIG_HOME", oldXdg_, hadXdg_);
        saveEnv("VYR2_ROOT", oldRoot_, hadRoot_);
        fs::create_directories(path_ + "/home");
        fs::create_directories(path_ + "/config");
        fs::create_directories(path_ + "/root");
        setenv("HOME", (path_ + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
        setenv("VYR2_ROOT", (path_ + "/root").c_str(), 1);
    }
}

// Each redirecting object puts back the values it found, so nested ones must end in reverse order
// of creation.
TempDir::~TempDir()
{
    if (redirected_) {
        restoreEnv("HOME", oldHome_, hadHome_);
        restoreEnv("XDG_CONFIG_HOME", oldXdg_, hadXdg_);
        restoreEnv("VYR2_ROOT", oldRoot_, hadRoot_);
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void makeDirs(const std::string& path) { fs::create_directories(path); }

void writeFloats(const std::string& path, const std::vector<float>& v)
{
    std::vector<unsigned char> bytes(v.size() * 4);
    for (size_t i = 0; i < v.size(); ++i) {
        uint32_t u;
        std::memcpy(&u, &v[i], 4);
        // Shifting puts the low byte first on any host: 1.0f, bits 0x3f800000, becomes 00 00 80
        // 3f.
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = (unsigned char)(u >> (8 * b));
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the check below also sees a write that fails only then.
    out.close();
    EXPECT_TRUE(out.good()) << "could not write " << path;
}

// Output is appended to *out, which is not cleared first. The result is -1 for an empty argv, a
// failed pipe or fork, or a child ended by a signal.
int runCommand(const std::vector<std::string>& argv, std::string* out)
{
    if (argv.empty())
        return -1;
    int pipefd[2];
    if (pipe(pipefd) != 0)
        return -1;
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        close(pipefd[1]);
        std::vector<char*> args;
        for (const auto& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    // While the parent holds a write end, read would never report the end of the output.
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    // Drained even without out, and before waitpid: a child blocked on a full pipe would never
    // exit.
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0)
        if (out)
            out->append(buf, static_cast<size_t>(n));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string systemPython()
{
    const std::string py = "/usr/bin/python3";
    if (access(py.c_str(), X_OK) != 0)
        return "";
    if (runCommand({py, "-c", "import numpy"}) != 0)
        return "";
    return py;
}

bool haveSox() { return runCommand({"sox", "--version"}) == 0; }

std::string soxInfo(const std::string& flag, const std::string& path)
{
    std::string out;
    if (runCommand({"sox", "--i", flag, path}, &out) != 0)
        return "sox failed";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

}  // namespace testsupport
