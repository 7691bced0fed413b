#pragma once
// An effect type: one entry of the host's insert menus. It carries the plug-in id, the
// category, the names, the supported sample rates, the input and output stem formats, its
// gestalts and the creator that makes one process per insert. The plug-in declares it in
// CreateEffectTypes and hands it to the group, which owns it from then on.
#include <vector>

#include "platform/rtas/CProcessType.h"
#include "platform/rtas/RTASHostInterface.h"

class CEffectProcess;

// Makes one process; null when it could not.
typedef CEffectProcess* (*CEffectProcessCreator)();

class CEffectType : public CProcessType {
public:
    CEffectType(OSType typeID, OSType plugInID, long category)
        : CProcessType(typeID), mPlugInID(plugInID), mCategory(category)
    {
    }

    void DefineTypeNames(const char* names)
    {
        SetTypeNames(names);
        NoteDeclaration(kRTASDeclTypeNames);
    }
    void DefineSampleRateSupport(long support)
    {
        mSampleRateSupport = support;
        NoteDeclaration(kRTASDeclSampleRateSupport);
    }
    // Input and output stem formats (kRTASStemMono, kRTASStemStereo); the third format is
    // recorded and reported as declared.
    void DefineStemFormats(long input, long output, long aux)
    {
        mInputFormat = input;
        mOutputFormat = output;
        mAuxFormat = aux;
        NoteDeclaration(kRTASDeclStemFormats);
    }
    void AddGestalt(long gestalt)
    {
        mGestalts.push_back(gestalt);
        NoteDeclaration(kRTASDeclGestalt);
    }
    void AttachEffectProcessCreator(CEffectProcessCreator creator, void* data)
    {
        mCreator = creator;
        mCreatorData = data;
        NoteDeclaration(kRTASDeclCreator);
    }

    OSType GetPlugInID() const { return mPlugInID; }
    long GetCategory() const { return mCategory; }
    long GetSampleRateSupport() const { return mSampleRateSupport; }
    long GetInputFormat() const { return mInputFormat; }
    long GetOutputFormat() const { return mOutputFormat; }
    long GetAuxFormat() const { return mAuxFormat; }
    const std::vector<long>& GetGestalts() const { return mGestalts; }
    CEffectProcessCreator GetCreator() const { return mCreator; }
    void* GetCreatorData() const { return mCreatorData; }
    const std::vector<int>& GetDeclarations() const { return mDeclarations; }

    // Records one declaration step (the kit reports their order to the host).
    void NoteDeclaration(int step) { mDeclarations.push_back(step); }

private:
    OSType mPlugInID;
    long mCategory;
    long mSampleRateSupport = 0;
    long mInputFormat = kRTASStemStereo;
    long mOutputFormat = kRTASStemStereo;
    long mAuxFormat = 0;
    std::vector<long> mGestalts;
    CEffectProcessCreator mCreator = nullptr;
    void* mCreatorData = nullptr;
    std::vector<int> mDeclarations;
};
