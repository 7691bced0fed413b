/*
 * Turns the calls of one plug-in process into C++ results: result codes become bools, and text
 * buffers become strings. Calls go straight to the process and nothing is cached, so answers
 * reflect its current state. Chunks travel as whole records, header included, so what saveChunk
 * fills in can be passed to restoreChunk unchanged.
 */
#include "platform/rtas/RTASHostInstance.h"

#include <cstring>

#include "platform/rtas/RTASHost.h"

RTASHostInstance::RTASHostInstance(std::shared_ptr<RTASBundle> bundle, CProcessInterface* process)
    : mBundle(std::move(bundle)), mProcess(process)
{
}

RTASHostInstance::~RTASHostInstance()
{
    // Runs before the members are destroyed, so mBundle still keeps the bundle loaded; releasing
    // it afterwards may unload the code this call needs.
    mBundle->group()->HostDeleteProcess(mProcess);
}

// Takes bytes from the most significant down: 0x6d696469 gives "midi". Bytes outside printable
// ASCII become '?', so the text is always four characters long.
std::string RTASHostInstance::fourCC(OSType code)
{
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((code >> shift) & 0xff);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

bool RTASHostInstance::controlInfo(long control, RTASControlInfo* info) const
{
    return info && mProcess->HostGetControlInfo(control, info) == kRTASNoError;
}

std::string RTASHostInstance::controlName(long control, int length) const
{
    char text[256];
    // Leaves room in the 256-byte buffer for the terminating zero.
    if (length > 255) length = 255;
    if (mProcess->HostGetControlName(control, length, text, sizeof text) != kRTASNoError)
        return "";
    return text;
}

std::string RTASHostInstance::valueString(long control, long value, int maxLength) const
{
    char text[256];
    if (maxLength > 255) maxLength = 255;
    if (mProcess->HostGetControlValueString(control, value, maxLength, text, sizeof text) !=
        kRTASNoError)
        return "";
    return text;
}

// Controls count from 1, which leaves 0 free to mean no match. When names repeat, the lowest
// number wins.
long RTASHostInstance::findControl(const std::string& name) const
{
    long n = numControls();
    for (long c = 1; c <= n; ++c)
        if (controlName(c) == name) return c;
    return 0;
}

bool RTASHostInstance::convertText(long control, const std::string& text, long* value) const
{
    // A null value pointer answers false before the process is called.
    return value && mProcess->HostConvertControlString(control, text.c_str(), value) == kRTASNoError;
}

bool RTASHostInstance::controlValue(long control, long* value) const
{
    return value && mProcess->HostGetControlValue(control, value) == kRTASNoError;
}

bool RTASHostInstance::setControl(long control, long value)
{
    return mProcess->HostSetControlValue(control, value) == kRTASNoError;
}

bool RTASHostInstance::render(float** inputs, float** outputs, long frames)
{
    // The channel counts come from the process, so both pointer arrays must be at least that long.
    return mProcess->HostRenderAudio(inputs, numInputs(), outputs, numOutputs(), frames) ==
           kRTASNoError;
}

int RTASHostInstance::deliverMIDI(const unsigned char* bytes, int length, char kind)
{
    return mProcess->HostDeliverMIDI(kind, bytes, length);
}

std::vector<OSType> RTASHostInstance::chunkIDs() const
{
    std::vector<OSType> ids;
    int n = mProcess->HostGetNumChunks();
    for (int i = 0; i < n; ++i) {
        OSType id = 0;
        // The null buffer of size 0 asks for the id alone, without its description.
        if (mProcess->HostGetChunkInfo(i, &id, nullptr, 0) == kRTASNoError) ids.push_back(id);
    }
    return ids;
}

std::string RTASHostInstance::chunkDescription(OSType id) const
{
    int n = mProcess->HostGetNumChunks();
    for (int i = 0; i < n; ++i) {
        OSType found = 0;
        char text[256];
        if (mProcess->HostGetChunkInfo(i, &found, text, sizeof text) == kRTASNoError &&
            found == id)
            return text;
    }
    return "";
}

// The size is asked first, then the contents; *record changes only on success. A null record
// answers false without a reason.
bool RTASHostInstance::saveChunk(OSType id, std::vector<unsigned char>* record,
                                 std::string* error) const
{
    std::string ignored;
    if (!error) error = &ignored;
    if (!record) return false;
    long size = 0;
    ComponentResult r = mProcess->HostGetChunkSize(id, &size);
    if (r != kRTASNoError) {
        *error = "the plug-in gave no size for its chunk '" + fourCC(id) +
                 "' (error " + std::to_string(r) + ")";
        return false;
    }
    // Words of the record are read in place: keep the storage word-aligned.
    std::vector<uint32_t> storage(static_cast<size_t>(size + 3) / 4, 0);
    auto* chunk = reinterpret_cast<SFicPlugInChunk*>(storage.data());
    r = mProcess->HostGetChunk(id, chunk, size);
    if (r != kRTASNoError) {
        *error = "the plug-in gave no chunk '" + fourCC(id) + "' (error " + std::to_string(r) + ")";
        return false;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(storage.data());
    record->assign(bytes, bytes + chunk->fSize);
    return true;
}

// The process gets the stored bytes with their exact count, since a record whose size word differs
// from that length is refused.
bool RTASHostInstance::restoreChunk(OSType id, const std::vector<unsigned char>& record,
                                    std::string* error)
{
    std::string ignored;
    if (!error) error = &ignored;
    ComponentResult r =
        mProcess->HostSetChunk(id, record.data(), static_cast<long>(record.size()));
    if (r != kRTASNoError) {
        *error = "the plug-in refused its chunk '" + fourCC(id) + "' (error " + std::to_string(r) + ")";
        return false;
    }
    return true;
}
