#pragma once
// The kit's base of an effect process: one insert of a plug-in. Beside the controls of
// CProcess it holds the registered chunks, the master bypass control, the plug-in's view,
// and the operations a plug-in overrides: EffectInit, RenderAudio, the chunk requests and
// the view requests. It implements the chunk and view side of the host interface.
//
// Chunks: a process registers its chunks with AddChunk; the host asks only for registered
// ones. See SFicPlugInChunk (RTASTypes.h) for what the kit promises about the records given
// to GetChunk and SetChunk. Chunk and view requests come on the host's UI thread.
#include <string>
#include <vector>

#include "platform/rtas/CProcess.h"

class CPlugInView;

class CEffectProcess : public virtual CProcess {
public:
    CEffectProcess() = default;
    ~CEffectProcess() override;

    // Called once by the kit right after the process is created; adds the controls.
    virtual ComponentResult EffectInit() { return kRTASNoError; }
    // One audio block on the real-time thread. `inputs` and `outputs` are the kit's own
    // arrays of channel pointers, with room for kRTASMaxChannels entries each (entries past
    // the type's channels are null); a process may change the entries for the call.
    virtual void RenderAudio(float** inputs, float** outputs, long frames);

    // The process's answers for its chunks. The kit's part knows no chunk and answers
    // kRTASErrUnknownChunk.
    virtual ComponentResult GetChunkSize(unsigned long chunkID, long* size);
    virtual ComponentResult GetChunk(unsigned long chunkID, SFicPlugInChunk* chunk);
    virtual ComponentResult SetChunk(unsigned long chunkID, SFicPlugInChunk* chunk);

    // Views: a new view for the host (null: none), the window port (null when the window
    // closes; the kit's part remembers it), the view's size and idle time.
    virtual CPlugInView* CreateCPlugInView() { return nullptr; }
    virtual void SetViewPort(GrafPtr port) { mViewPort = port; }
    virtual void GetViewRect(Rect*) {}
    virtual void DoTokenIdle() {}

    // Registers a chunk the host stores with its project. `flags` is kept as given.
    void AddChunk(OSType chunkID, const char* description, long flags);
    bool HasChunk(OSType chunkID) const;
    void DefineMasterBypassControlIndex(long control) { mMasterBypass = control; }
    long GetMasterBypassControlIndex() const { return mMasterBypass; }
    GrafPtr GetViewPort() const { return mViewPort; }

    // CProcessInterface: channels, chunks, views; rendering and MIDI are answered by the
    // RTAS and MIDI bases (here: not supported).
    int HostGetNumInputs() override;
    int HostGetNumOutputs() override;
    long HostGetMasterBypassControl() override { return mMasterBypass; }
    ComponentResult HostRenderAudio(float**, int, float**, int, long) override
    {
        return kRTASErrNotSupported;
    }
    int HostDeliverMIDI(char, const unsigned char*, int) override { return 0; }
    int HostGetNumChunks() override { return static_cast<int>(mChunks.size()); }
    ComponentResult HostGetChunkInfo(int index, OSType* id, char* description,
                                     int descriptionSize) override;
    ComponentResult HostGetChunkSize(OSType id, long* size) override;
    ComponentResult HostGetChunk(OSType id, SFicPlugInChunk* chunk, long capacity) override;
    ComponentResult HostSetChunk(OSType id, const void* record, long length) override;
    ComponentResult HostOpenView(GrafPtr port) override;
    ComponentResult HostGetViewRect(Rect* rect) override;
    ComponentResult HostDrawView(Rect* rect) override;
    ComponentResult HostIdle() override;
    ComponentResult HostCloseView() override;

    // Kit: closes and deletes the view while the whole process still exists.
    void CloseViewForDeletion();

    // Largest chunk the kit accepts from a process or a host (bytes, header included).
    static constexpr long kMaxChunkSize = 256L * 1024 * 1024;

private:
    struct ChunkEntry {
        OSType id;
        std::string description;
        long flags;
    };
    const ChunkEntry* FindChunk(OSType id) const;
    void FillChunkHeader(const ChunkEntry& entry, SFicPlugInChunk* chunk) const;

    std::vector<ChunkEntry> mChunks;
    long mMasterBypass = 0;
    GrafPtr mViewPort = nullptr;
    CPlugInView* mView = nullptr;
    bool mViewOpen = false;
};

enum { kRTASMaxChannels = 8 };
