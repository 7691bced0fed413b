#include "platform/macos/CFPreferences.h"
#include "platform/macos/Carbon.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

namespace {

using Values = std::map<std::string, std::string>;
// Pending writes per application: a value, or nullopt for a removal.
std::map<std::string, std::map<std::string, std::optional<std::string>>>& pending()
{
    static std::map<std::string, std::map<std::string, std::optional<std::string>>> p;
    return p;
}
std::mutex& prefsMutex()
{
    static std::mutex m;
    return m;
}

// Preferences of every application while no folder can hold them: kept for the run only.
std::map<std::string, Values>& memoryStore()
{
    static std::map<std::string, Values> m;
    return m;
}

// The folder that holds the preferences files: $XDG_CONFIG_HOME, else .config in $HOME, else
// in the account's home. Empty when there is none: then preferences live in memory for the
// run (never in a shared folder such as /tmp, where others could read or plant them), which
// is said once on standard error.
std::string configFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return xdg;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.config";
    const std::string home = macos::accountHome();
    if (!home.empty())
        return home + "/.config";
    static bool told = false;
    if (!told) {
        told = true;
        std::fprintf(stderr, "preferences: no home folder (HOME is not set and the account has none); "
                             "preferences are kept in memory for this run only\n");
    }
    return std::string();
}

std::string escape(const std::string& s, bool isKey)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '=':
            if (isKey) {
                out += "\\=";
                break;
            }
            out += c;
            break;
        default: out += c;
        }
    }
    return out;
}

// Splits one stored line at its first unescaped '=' and unescapes both halves.
bool parseLine(const std::string& line, std::string& key, std::string& value)
{
    std::string* cur = &key;
    key.clear();
    value.clear();
    bool seenEquals = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '\\' && i + 1 < line.size()) {
            char n = line[++i];
            *cur += n == 'n' ? '\n' : n == 'r' ? '\r' : n;
        } else if (c == '=' && !seenEquals) {
            seenEquals = true;
            cur = &value;
        } else {
            *cur += c;
        }
    }
    return seenEquals;
}

Values readFile(const std::string& appId)
{
    const std::string file = macos::preferencesFile(appId);
    if (file.empty())
        return memoryStore()[appId];
    Values values;
    std::ifstream in(file, std::ios::binary);
    std::string line, key, value;
    while (std::getline(in, line))
        if (parseLine(line, key, value))
            values[key] = value;
    return values;
}

Values currentValues(const std::string& appId)
{
    Values values = readFile(appId);
    auto it = pending().find(appId);
    if (it != pending().end())
        for (const auto& [k, v] : it->second) {
            if (v)
                values[k] = *v;
            else
                values.erase(k);
        }
    return values;
}

}  // namespace

namespace macos {

std::string preferencesFile(const std::string& appId)
{
    // The identifier becomes a file name: keep it to one path component.
    std::string name;
    for (char c : appId)
        name += (c == '/' || c == '\0') ? '_' : c;
    if (name.empty() || name == "." || name == "..")
        name = "_" + name;
    const std::string folder = configFolder();
    return folder.empty() ? std::string() : folder + "/" + name + ".prefs";
}

void discardPendingPreferences()
{
    std::lock_guard<std::mutex> lock(prefsMutex());
    pending().clear();
}

}  // namespace macos

void CFPreferencesSetAppValue(const std::string& key, const std::string& value, const std::string& appId)
{
    std::lock_guard<std::mutex> lock(prefsMutex());
    pending()[appId][key] = value;
}

void CFPreferencesRemoveAppValue(const std::string& key, const std::string& appId)
{
    std::lock_guard<std::mutex> lock(prefsMutex());
    pending()[appId][key] = std::nullopt;
}

bool CFPreferencesCopyAppValue(const std::string& key, const std::string& appId, std::string& out)
{
    std::lock_guard<std::mutex> lock(prefsMutex());
    Values values = currentValues(appId);
    auto it = values.find(key);
    if (it == values.end())
        return false;
    out = it->second;
    return true;
}

int CFPreferencesGetAppIntegerValue(const std::string& key, const std::string& appId, bool* valid)
{
    if (valid)
        *valid = false;
    std::string text;
    if (!CFPreferencesCopyAppValue(key, appId, text) || text.empty())
        return 0;
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(s, &end, 10);
    // Leading blanks are not accepted either: the whole text must be the number.
    if (*s == ' ' || *s == '\t' || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return 0;
    if (valid)
        *valid = true;
    return static_cast<int>(v);
}

bool CFPreferencesAppSynchronize(const std::string& appId)
{
    std::lock_guard<std::mutex> lock(prefsMutex());
    auto it = pending().find(appId);
    if (it == pending().end() || it->second.empty())
        return true;
    Values values = currentValues(appId);
    const std::string file = macos::preferencesFile(appId);
    if (file.empty()) {
        memoryStore()[appId] = values;
        pending().erase(it);
        return true;
    }
    std::string text;
    for (const auto& [k, v] : values)
        text += escape(k, true) + '=' + escape(v, false) + '\n';
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    // The temporary file is made exclusively beside the store, never through a link or a
    // file someone left under its name; it replaces the store only once written whole.
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        tmp = file + ".tmp" + std::to_string(getpid()) + (attempt ? "." + std::to_string(attempt) : "");
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    size_t done = 0;
    bool ok = true;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? size_t(n) : 0;
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        ::unlink(tmp.c_str());
        return false;
    }
    pending().erase(it);
    return true;
}
