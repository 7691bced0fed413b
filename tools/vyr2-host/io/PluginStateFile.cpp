/*
 * Checks saved plug-in states word by word and turns preset files and project records into bytes
 * the host can hand over. check() walks a state once through WordReader and notes in a summary
 * where the name, trailer, program and bank words lie. readPreset() uses those positions to splice
 * a new head onto the trailer, so the check has to pass first. A project record puts a 56-byte
 * header in machine byte order in front of such a state, whose own words are little-endian.
 */
#include "tools/vyr2-host/io/PluginStateFile.h"

#include "tools/vyr2-host/io/FileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vyr2host {

namespace {

constexpr int32_t kPluginVersion = 1;
constexpr int32_t kStateId = 70413;
// End marks of nested lists: -1 closes the parameter entries, -2 one controller's assignments, -3
// the controller section. Each is tested only at the level it closes.
constexpr int32_t kEntriesEnd = -1;
constexpr int32_t kControllerEnd = -2;
constexpr int32_t kControllerSectionEnd = -3;
// Trailer versions from which the trailer carries each part.
constexpr int32_t kFirstProgramTrailer = 10;
constexpr int32_t kFirstBankTrailer = 11;
// From this version readPreset() puts the instance's program and bank in place of the file's; with
// 10 to 12 the file's own words are copied unchanged.
constexpr int32_t kFirstAppliedProgramTrailer = 13;
constexpr int32_t kFirstPressureTrailer = 14;
constexpr int32_t kFirstZeroWordsTrailer = 15;
constexpr int32_t kFirstHostTextTrailer = 16;
constexpr int32_t kLastTrailer = 18;
// Preset description versions by layout.
constexpr int32_t kDescriptionWithTag4 = 11001;
constexpr int32_t kDescriptionWithFolder = 11003;
// Header fields of a project record (the host's chunk header, machine byte order).
constexpr size_t kRecordManufacturerOffset = 8;
constexpr size_t kRecordPlugInOffset = 16;
constexpr size_t kRecordChunkOffset = 20;

bool fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Builds the word from single bytes, so the result does not depend on the machine's byte order and
// p needs no alignment.
uint32_t loadWord(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void storeWord(std::vector<uint8_t>& out, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// Copies the bytes in machine order, unlike loadWord(). It checks no bounds: the caller makes sure
// that offset + 4 lies within bytes.
uint32_t nativeWord(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t w = 0;
    std::memcpy(&w, bytes.data() + offset, sizeof w);
    return w;
}

std::string fourCC(uint32_t code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

std::string hex(uint32_t w)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", w);
    return text;
}

// Reads the words of a state in order and remembers where it ran out.
class WordReader {
public:
    // Keeps a reference, so the vector must outlive the reader. A tail shorter than a word is not
    // counted; check() refuses such lengths beforehand.
    explicit WordReader(const std::vector<uint8_t>& bytes) : bytes_(bytes), words_(uint32_t(bytes.size() / 4)) {}

    uint32_t position() const { return pos_; }
    uint32_t left() const { return words_ - pos_; }

    bool word(int32_t* value)
    {
        if (pos_ >= words_)
            return false;
        *value = static_cast<int32_t>(loadWord(bytes_.data() + 4 * size_t(pos_)));
        ++pos_;
        return true;
    }

    // Takes 64 bits so that a large count is compared with what is left before it is narrowed. On
    // failure the position stays put.
    bool skip(uint64_t count)
    {
        if (count > left())
            return false;
        pos_ += uint32_t(count);
        return true;
    }

    // A stored text: a length word, then the bytes padded to whole words; 0 is no text.
    bool text(std::string* value)
    {
        int32_t length;
        if (!word(&length) || length < 0)
            return false;
        // Rounds up to whole words: 5 bytes take (5 + 3) / 4 = 2 words, 0 bytes none. In 32 bits a
        // length near the maximum would overflow here.
        const uint64_t padded = (uint64_t(length) + 3) / 4;
        if (padded > left())
            return false;
        if (value)
            value->assign(reinterpret_cast<const char*>(bytes_.data() + 4 * size_t(pos_)), size_t(length));
        pos_ += uint32_t(padded);
        return true;
    }

private:
    const std::vector<uint8_t>& bytes_;
    uint32_t words_;
    uint32_t pos_ = 0;
};

// Walks over the description without keeping it. The version decides the number of texts before
// the rating: 11000 has five, 11001 six (both the name and the fourth tag), 11002 five again,
// without the name. From 11003 one more text follows the rating.
bool readDescription(WordReader& r)
{
    int32_t version;
    if (!r.word(&version))
        return false;
    int texts = 4;  // author and three tags
    if (version <= kDescriptionWithTag4)
        ++texts;  // the name
    if (version >= kDescriptionWithTag4)
        ++texts;  // the fourth tag
    for (int i = 0; i < texts; ++i)
        if (!r.text(nullptr))
            return false;
    int32_t rating;
    if (!r.word(&rating))
        return false;
    return version < kDescriptionWithFolder || r.text(nullptr);
}

std::string fileNameWithoutExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last extension goes, so "Pad.v2.vyr" gives "Pad.v2". A leading dot starts no
    // extension: ".vyr" stays whole instead of becoming empty.
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

}  // namespace

// Collects into a local summary and copies it out at the very end, so a refused state leaves the
// caller's summary untouched.
bool PluginStateFile::check(const std::vector<uint8_t>& state, PluginStateSummary* summary, std::string* error)
{
    PluginStateSummary s;
    if (state.size() % 4 != 0)
        return fail(error, "its length is not a whole number of words");
    WordReader r(state);
    s.words = r.left();
    int32_t size, formatId, tempo, rate;
    if (!r.word(&size) || !r.word(&s.presetVersion) || !r.word(&tempo) || !r.word(&rate) || !r.word(&formatId))
        return fail(error, "it is shorter than the chunk-file header");
    std::memcpy(&s.tempo, &tempo, sizeof s.tempo);
    std::memcpy(&s.sampleRate, &rate, sizeof s.sampleRate);
    if (uint32_t(formatId) != kPlainFormatId && uint32_t(formatId) != kDescriptionFormatId)
        return fail(error, "it is no VYR2 state (format id " + hex(uint32_t(formatId)) + ")");
    s.hasDescription = uint32_t(formatId) == kDescriptionFormatId;
    if (s.hasDescription && !readDescription(r))
        return fail(error, "its preset description is damaged");

    int32_t descriptionEnd, pluginVersion, stateId;
    if (!r.word(&descriptionEnd) || !r.word(&pluginVersion) || !r.word(&s.formatVersion))
        return fail(error, "it ends inside its version words");
    if (pluginVersion != kPluginVersion)
        return fail(error, "wrong plugin version " + std::to_string(pluginVersion));
    // Format version 1 has no state id word; from 2 on it must be there and match. Reading it for
    // version 1 would shift all that follows by one word.
    if (s.formatVersion < 1 || (s.formatVersion > 1 && (!r.word(&stateId) || stateId != kStateId)))
        return fail(error, "it is not a VYR2 state (format version or state id)");

    // Parameter entries: save id, length n (at least the value word), n words.
    for (;;) {
        int32_t saveId, length;
        if (!r.word(&saveId))
            return fail(error, "its parameter entries do not end");
        if (saveId == kEntriesEnd)
            break;
        // The length is tested before the cast, which would turn a negative value into a huge
        // count. The words 7, 1, v, -1 are one entry with id 7 and a single value word, then the
        // end.
        if (!r.word(&length) || length < 1 || !r.skip(uint64_t(length)))
            return fail(error, "parameter entry " + std::to_string(saveId) + " is damaged");
    }

    // Controller section: per controller its number, its assignments (target, and a
    // sub-index from format version 3), -2; the section ends with -3.
    const int assignmentWords = s.formatVersion > 2 ? 2 : 1;
    for (;;) {
        int32_t cc;
        if (!r.word(&cc))
            return fail(error, "its MIDI-learn section does not end");
        if (cc == kControllerSectionEnd)
            break;
        for (;;) {
            int32_t target;
            if (!r.word(&target))
                return fail(error, "its MIDI-learn section does not end");
            if (target == kControllerEnd)
                break;
            // The target is already read, so only the sub-index remains: one word from format
            // version 3, none before. In version 3 the words 5, t, u, -2, -3 give controller 5 one
            // assignment and close the section.
            if (!r.skip(uint64_t(assignmentWords - 1)))
                return fail(error, "its MIDI-learn section does not end");
        }
    }

    int32_t nameFollows;
    // Taken before the read, so the index names the word itself. In a plain state of format
    // version 2 without entries or controllers it is 11: five header words, four up to the state
    // id, then -1 and -3.
    s.nameWord = int32_t(r.position());
    if (!r.word(&nameFollows))
        return fail(error, "it ends before its program name");
    if (nameFollows > 0) {
        if (!r.text(&s.programName))
            return fail(error, "its program name is damaged");
        s.hasName = true;
    }
    s.trailerWord = int32_t(r.position());
    if (!r.word(&s.trailerVersion))
        return fail(error, "it ends before its trailer");
    const int32_t k = s.trailerVersion;
    // Outside versions 10 to 18 no program or bank is read and their indices stay -1; version 10
    // has a program but no bank. readPreset() tests the bank index before it replaces the two
    // words.
    if (k >= kFirstProgramTrailer && k <= kLastTrailer) {
        s.programWord = int32_t(r.position());
        if (!r.word(&s.program))
            return fail(error, "it ends before its program number");
        if (k >= kFirstBankTrailer) {
            s.bankWord = int32_t(r.position());
            if (!r.word(&s.bank))
                return fail(error, "it ends before its bank number");
        }
    }
    // The count is of assignments, not words: 3 of them in format version 3 take 6 words, and one
    // closing word follows.
    if (k >= kFirstPressureTrailer) {
        int32_t count, end;
        if (!r.word(&count) || count < 0 || !r.skip(uint64_t(count) * uint64_t(assignmentWords)) || !r.word(&end))
            return fail(error, "its channel-pressure section is damaged");
    }
    if (k >= kFirstZeroWordsTrailer && !r.skip(2))
        return fail(error, "it ends inside its trailer");
    if (k >= kFirstHostTextTrailer && !r.text(nullptr))
        return fail(error, "it ends inside its trailer");
    if (summary)
        *summary = s;
    return true;
}

bool PluginStateFile::readFile(const std::string& path, std::vector<uint8_t>& bytes, std::string* error)
{
    return FileAccess::readWhole(path, kMaxFileSize, bytes, error);
}

// Leaves state empty on every failure, since only the swap at the end fills it.
bool PluginStateFile::readPreset(const std::string& path, const PluginStateSummary& current,
                                 std::vector<uint8_t>& state, std::string* error)
{
    state.clear();
    std::vector<uint8_t> file;
    if (!readFile(path, file, error))
        return false;
    if (file.size() < 20)
        return fail(error, path + " is not a VYR2 preset: too short");
    const uint32_t formatId = loadWord(file.data() + 16);
    if (formatId != kPlainFormatId && formatId != kDescriptionFormatId)
        return fail(error, path + " is not a VYR2 preset (format id " + hex(formatId) + ")");
    const int32_t version = static_cast<int32_t>(loadWord(file.data() + 4));
    if (version > kPresetVersion)
        return fail(error, path + ": preset was written with a newer version of VYR2");
    // The plug-in reads as many words as the header counts, and no more.
    const uint64_t words = loadWord(file.data());
    if (words * 4 > file.size())
        return fail(error, path + " is damaged: shorter than its header says");
    // Cut before the check, so bytes behind the counted words are neither checked nor copied: with
    // a count of 100, a 410-byte file becomes 400 bytes. A count below 5 then fails as a short
    // header.
    file.resize(size_t(words * 4));

    PluginStateSummary s;
    std::string why;
    if (!check(file, &s, &why))
        return fail(error, path + " is not a usable VYR2 preset: " + why);

    // Rebuild the trailer's head: the file's name as the program name, and the program and
    // bank the instance had (a preset load keeps them; a host state would take the file's).
    std::vector<uint8_t> out(file.begin(), file.begin() + 4 * size_t(s.nameWord));
    storeWord(out, 1);
    const std::string name = fileNameWithoutExtension(path);
    storeWord(out, uint32_t(name.size()));
    out.insert(out.end(), name.begin(), name.end());
    // The output held whole words before the name, so padding its total size pads the name: 5
    // bytes get 3 zeros.
    while (out.size() % 4)
        out.push_back(0);
    storeWord(out, uint32_t(s.trailerVersion));
    size_t rest = 4 * size_t(s.trailerWord + 1);
    if (s.trailerVersion >= kFirstAppliedProgramTrailer && s.bankWord >= 0) {
        storeWord(out, uint32_t(current.programWord >= 0 ? current.program : s.program));
        storeWord(out, uint32_t(current.bankWord >= 0 ? current.bank : s.bank));
        // Resumes behind the file's bank word, so that its program and bank do not follow the two
        // just written. Without the replacement the copy begins right after the trailer version.
        rest = 4 * size_t(s.bankWord + 1);
    }
    out.insert(out.end(), file.begin() + rest, file.end());
    // The new name may change the length, so word 0 is counted again; the count includes that word
    // itself.
    const uint32_t total = uint32_t(out.size() / 4);
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = static_cast<uint8_t>(total >> (8 * i));
    state.swap(out);
    return true;
}

bool PluginStateFile::readProjectRecord(const std::string& path, const RecordIds& expected,
                                        std::vector<uint8_t>& record, std::string* error)
{
    record.clear();
    std::vector<uint8_t> file;
    if (!readFile(path, file, error))
        return false;
    if (file.size() < kRecordHeaderSize)
        return fail(error, path + " is not a VYR2 project state: shorter than the 56-byte chunk header");
    int32_t size;
    std::memcpy(&size, file.data(), sizeof size);
    // This size counts bytes, where a preset's counts words. The sign is tested first because the
    // cast would make a negative size huge.
    if (size < 0 || size_t(size) != file.size())
        return fail(error, path + " is damaged: its size word says " + std::to_string(size) + " bytes, the file has " +
                               std::to_string(file.size()));
    const uint32_t chunk = nativeWord(file, kRecordChunkOffset);
    const uint32_t manufacturer = nativeWord(file, kRecordManufacturerOffset);
    const uint32_t plugIn = nativeWord(file, kRecordPlugInOffset);
    if (chunk != expected.chunkID || manufacturer != expected.manufacturerID || plugIn != expected.plugInID)
        return fail(error, path + " is not a VYR2 project state: it holds chunk '" + fourCC(chunk) + "' of '" +
                               fourCC(manufacturer) + "/" + fourCC(plugIn) + "'");
    if (file.size() > kRecordHeaderSize) {
        std::string why;
        if (!check(recordState(file), nullptr, &why))
            return fail(error, path + " is not a usable VYR2 project state: " + why);
    }
    record.swap(file);
    return true;
}

std::vector<uint8_t> PluginStateFile::recordState(const std::vector<uint8_t>& record)
{
    if (record.size() <= kRecordHeaderSize)
        return {};
    return std::vector<uint8_t>(record.begin() + kRecordHeaderSize, record.end());
}

std::vector<uint8_t> PluginStateFile::makeRecord(const std::vector<uint8_t>& model, const std::vector<uint8_t>& state)
{
    std::vector<uint8_t> record(kRecordHeaderSize + state.size(), 0);
    // A model shorter than the header leaves the remaining header bytes zero.
    std::memcpy(record.data(), model.data(), model.size() < kRecordHeaderSize ? model.size() : kRecordHeaderSize);
    if (!state.empty())
        std::memcpy(record.data() + kRecordHeaderSize, state.data(), state.size());
    // Set after the copy, which brings in the model's own size: with 400 bytes of state the word
    // must read 56 + 400 = 456.
    const int32_t size = static_cast<int32_t>(record.size());
    std::memcpy(record.data(), &size, sizeof size);
    return record;
}

bool PluginStateFile::writeTemporary(const std::string& path, const std::vector<uint8_t>& bytes,
                                     std::string* temporary, std::string* error)
{
    return FileAccess::writeTemporary(path, bytes, temporary, error);
}

bool PluginStateFile::commit(const std::string& temporary, const std::string& path, std::string* error)
{
    return FileAccess::commit(temporary, path, error);
}

void PluginStateFile::discard(const std::string& temporary) { FileAccess::discard(temporary); }

bool PluginStateFile::writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                                          std::string* error)
{
    std::string temporary;
    // The commit runs only if the temporary file was written, so a failed write never gets as far
    // as replacing path.
    return writeTemporary(path, bytes, &temporary, error) && commit(temporary, path, error);
}

}  // namespace vyr2host
