#pragma once
// Stand-in for the platform's per-user, per-application preferences.
//
// Each application identifier has one text file of key/value pairs under
// $XDG_CONFIG_HOME, else ~/.config (HOME, else the account's home; with neither they
// are kept in memory for the run). Values are texts. Writes are held in the
// process until the application's preferences are synchronised, which
// rewrites the file through a temporary file and a rename, so a crash never
// leaves half a file. Reads go to the file every time (after any pending
// writes of this process), so nothing is cached between readers.
#include <string>

// Stores text under key for appId (pending until synchronised).
void CFPreferencesSetAppValue(const std::string& key, const std::string& value, const std::string& appId);
// Removes key for appId (pending until synchronised).
void CFPreferencesRemoveAppValue(const std::string& key, const std::string& appId);
// Copies the text of key into out; false when the key does not exist.
bool CFPreferencesCopyAppValue(const std::string& key, const std::string& appId, std::string& out);
// The value of key as an integer. *valid is set only when the whole text is a
// decimal integer (optional sign, digits, nothing else) that fits an int.
int CFPreferencesGetAppIntegerValue(const std::string& key, const std::string& appId, bool* valid);
// Writes the pending values of appId to its file; false when the file cannot be written.
bool CFPreferencesAppSynchronize(const std::string& appId);

namespace macos {
// The file that holds appId's preferences; empty while they are kept in memory.
std::string preferencesFile(const std::string& appId);
// Drops every pending, unsynchronised write of this process (a simulated crash in tests).
void discardPendingPreferences();
}  // namespace macos
