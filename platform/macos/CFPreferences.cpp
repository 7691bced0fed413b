#include "platform/macos/CFPreferences.h"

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

std::string configFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/.config";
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
    Values values;
    std::ifstream in(macos::preferencesFile(appId), std::ios::binary);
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
    return configFolder() + "/" + name + ".prefs";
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
    std::error_code ec;
    std::filesystem::create_directories(configFolder(), ec);
    const std::string tmp = file + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        for (const auto& [k, v] : values)
            out << escape(k, true) << '=' << escape(v, false) << '\n';
        out.flush();
        if (!out) {
            out.close();
            std::remove(tmp.c_str());
            return false;
        }
    }
    if (std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    pending().erase(it);
    return true;
}
