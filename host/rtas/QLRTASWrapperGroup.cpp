/*
 * Two stages set the group up: the constructor names the manufacturer and the plug-in, and
 * CreateEffectTypes turns a small table into effect types. Both take their text from
 * getRTASProductName, so group and types carry the same names. The creators stored with the types
 * later build the adapter processes.
 */
#include "host/rtas/QLRTASWrapperGroup.h"

#include <new>

#include "host/rtas/QLRTASWrapperProcess.h"
#include "platform/rtas/CEffectTypeRTAS.h"

namespace {

constexpr char kProductName[] = "VYR2";
constexpr char kManufacturerName[] = "Quarnelight";
constexpr long kPlugInVersion = 0x20100;
constexpr long kCategory = 0x2000;
constexpr long kSampleRateSupport = 6;

}  // namespace

std::string getRTASProductName()
{
    const std::string name = kProductName;
    // substr clips its count to the string's length, so a name under four characters is used
    // whole; only a longer one gets a different short form.
    const std::string shortName = name.substr(0, 4);
    return name + "\n" + shortName + "\n" + shortName;
}

QLRTASWrapperGroup::QLRTASWrapperGroup()
{
    DefineManufacturerNamesAndID(kManufacturerName, RTASFourCC("Qnlt"));
    DefinePlugInNamesAndVersion(getRTASProductName().c_str(), kPlugInVersion);
    AddGestalt(14);
}

QLRTASWrapperGroup::~QLRTASWrapperGroup() = default;

ComponentResult QLRTASWrapperGroup::Initialize() { return CDSPProcessGroup::Initialize(); }

void QLRTASWrapperGroup::CreateEffectTypes()
{
    struct TypeDeclaration {
        OSType id;
        long inputFormat, outputFormat, auxFormat;
        CEffectProcessCreator creator;
    };
    // The creator must agree with the stems in its row, since the process learns its channel
    // layout from the creator alone.
    const TypeDeclaration declarations[] = {
        {RTASFourCC("QLSt"), kRTASStemStereo, kRTASStemStereo, 0, createNewProcessStereo},
        {RTASFourCC("QLMo"), kRTASStemMono, kRTASStemMono, 0, createNewProcessMono},
    };
    const std::string names = getRTASProductName();
    for (const TypeDeclaration& d : declarations) {
        auto* type = new CEffectTypeRTAS(d.id, RTASFourCC("qlv2"), kCategory);
        type->DefineTypeNames(names.c_str());
        type->DefineSampleRateSupport(kSampleRateSupport);
        type->DefineStemFormats(d.inputFormat, d.outputFormat, d.auxFormat);
        type->AddGestalt(8);
        type->AddGestalt(48);
        type->AttachEffectProcessCreator(d.creator, nullptr);
        AddEffectType(type);
    }
}

CEffectProcess* createNewProcessStereo() { return new (std::nothrow) QLRTASWrapperProcess(true); }

// With false, RenderAudio points channel 1 at channel 0, so the plug-in object still sees two
// channels.
CEffectProcess* createNewProcessMono() { return new (std::nothrow) QLRTASWrapperProcess(false); }
