/*
 * Builds the editor's controls from constant tables. A row gives a tag, a rectangle and a bitmap
 * number, and many rows add a function returning the address of a float in the plug-in object. The
 * make helpers create a control, hand it that address and mostly pass it to place, which sets its
 * layer and puts it into the frame, the front list or a layer container. Controls hold pointers
 * into the plug-in object, so it has to outlive them. layers must run before images and before
 * whatever else is placed in a container, and the order of creation is the order in which controls
 * join their parent.
 */
#include "plugin/editor/QLZarEditorBuild.h"

#include <cstdint>

#include "QLLib/gui/QLButton.h"
#include "QLLib/gui/QLControlHelpers.h"
#include "QLLib/gui/QLDisplay.h"
#include "QLLib/gui/QLFrame.h"
#include "QLLib/gui/QLImage.h"
#include "QLLib/gui/QLKnob.h"
#include "plugin/editor/QLZarLevelMeter.h"
#include "QLLib/gui/QLOptionMenu.h"
#include "QLLib/gui/QLPolyObjectView.h"
#include "QLLib/gui/QLRadioMatrix.h"
#include "QLLib/gui/QLScopeView.h"
#include "QLLib/gui/QLViewContainer.h"
#include "plugin/editor/QLVYR2Browser.h"
#include "plugin/editor/QLZarEditorLayers.h"
#include "plugin/editor/QLZarOvodivEditor.h"
#include "plugin/engine/QLZarOvodiv.h"

namespace {

// Both are negative so that they cannot collide with the container indexes from 0 to 33, which are
// passed through the same parameter of place.
constexpr int kFront = -2;
constexpr int kFrame = -1;

using Binding = float* (*)(QLZarOvodiv&);

// ---------------------------------------------------------------------------------------
// The 34 layer containers, in construction order (their index is QLZarLayer's).
struct LayerRow {
    // In frame coordinates. Controls placed inside the layer use rectangles counted from its top
    // left corner instead.
    CRect rect;
    int bitmap;
};

// A row's position is its identity: dropping or inserting one shifts the later layers against
// their QLZarLayer index, and controls would land in the wrong pop-up.
const LayerRow kLayerRows[QLZarOvodivEditor::kLayers] = {
    {CRect(209, 386, 335, 466), 1112},  // midiPopupLfoTrigger
    {CRect(297, 386, 423, 466), 1112},  // midiPopupLfoTrigOnOff
    {CRect(368, 316, 530, 448), 1106},  // modPopupEfFreqRange
    {CRect(272, 316, 434, 448), 1106},  // modPopupEfRelease
    {CRect(188, 316, 350, 448), 1106},  // modPopupEfAttack
    {CRect(144, 262, 306, 394), 1106},  // modPopupEfGain
    {CRect(278, 313, 440, 445), 1107},  // modPopupLfoRate
    {CRect(273, 424, 399, 504), 1112},  // midiPopupLfoRateAmts
    {CRect(144, 262, 306, 394), 1107},  // modPopupLfoWave
    {CRect(321, 424, 447, 504), 1112},  // midiPopupLfoWaveAmts
    {CRect(368, 334, 530, 466), 1107},  // modPopupLfoTrigSens
    {CRect(368, 424, 494, 504), 1112},  // midiPopupLfoTrigAmts
    {CRect(278, 342, 440, 474), 1109},  // modPopupSeqTempo
    {CRect(137, 305, 299, 437), 1109},  // modPopupSeqRandom
    {CRect(184, 331, 310, 411), 1112},  // midiPopupWblSetAll
    {CRect(167, 330, 329, 462), 1108},  // modPopupWblRandom
    {CRect(278, 254, 440, 386), 1108},  // modPopupWobble
    {CRect(320, 424, 446, 504), 1112},  // midiPopupWblKnobAmts
    {CRect(409, 320, 535, 400), 1112},  // midiPopupWblPhase
    {CRect(260, 264, 458, 396), 1111},  // modPopupCutoff
    {CRect(201, 424, 327, 504), 1112},  // midiPopupCutoffAmts
    {CRect(364, 142, 562, 274), 1110},  // modPopupResonance
    {CRect(249, 424, 375, 504), 1112},  // midiPopupResoAmts
    {CRect(154, 142, 352, 274), 1110},  // modPopupDrive
    {CRect(297, 424, 423, 504), 1112},  // midiPopupDriveAmts
    {CRect(154, 136, 352, 268), 1111},  // modPopupMix
    {CRect(345, 424, 471, 504), 1112},  // midiPopupMixAmts
    {CRect(229, 168, 427, 300), 1110},  // modPopupVowelA
    {CRect(292, 168, 490, 300), 1110},  // modPopupVowelB
    {CRect(195, 35, 525, 525), 1001},   // aboutLayer
    {CRect(364, 136, 562, 268), 1111},  // modPopupVolume
    {CRect(393, 424, 519, 504), 1112},  // midiPopupVolumeAmts
    {CRect(254, 112, 468, 378), 1105},  // filterMenuLayer
    {CRect(180, 17, 342, 235), 1075},   // driveMenuLayer
};

// ---------------------------------------------------------------------------------------
// Images, by tag. Placement: the frame, the front list or a menu layer (rectangles in the
// menu layers are relative to the layer).
enum Placement { kOnFrame, kOnTop, kInFilterMenu, kInDriveMenu };

// One picture with up to four values that move it, widen it or choose the part of the bitmap it
// shows.
struct ImageRow {
    int tag;
    CRect rect;
    int bitmap;
    Placement placement;
    // The number stored in the control's layer field, such as 3 for the EF page. It is not an
    // index into the 34 containers; placement decides about those.
    int layer;
    // Null leaves that property without a source. Tag 213 shows why growWidth exists: its
    // rectangle runs from 252 to 252, so it has no width of its own and gets it from
    // wobbleGraphWidth.
    Binding offsetX, growWidth, sourceX, sourceY;
};

// A lambda without captures converts to the plain pointer type Binding, so the tables can be built
// before any plug-in object exists; the address is taken when a row is used. The expression must
// name a float stored in the object, since its address is kept.
#define FIELD(expr) [](QLZarOvodiv& z) -> float* { return &(expr); }
// k is the index of the lamp value, not the place in the menu or the table: lamp 1 belongs to tag
// 469, which is listed last but sits second in the left column.
#define FILTER_LAMP(k) FIELD(z.filterTypeLamps[k])
#define DRIVE_LAMP(k) FIELD(z.driveTypeLamps[k])
// The seven labels share one rectangle of zero width and one vertical source. They differ in the
// bitmap and in this width, so the widths decide which label is seen.
#define DRIVE_LABEL(k) FIELD(z.editorValues.driveLabelWidths[k])

// Rows are created from top to bottom. Pictures 112, 113, 114 and 275 share the rectangle from
// (200, 360) to (520, 480) and are told apart by their layer alone: 3, 4, 5 and 8.
const ImageRow kImageRows[] = {
    {87, CRect(233, 392, 489, 424), 1043, kOnTop, 4, nullptr, nullptr, FIELD(z.editorValues.lfoPictureX), FIELD(z.editorValues.lfoPictureY)},
    {94, CRect(253, 448, 488, 476), 1036, kOnFrame, 1, nullptr, nullptr, nullptr, nullptr},
    {102, CRect(409, 428, 489, 454), 1028, kOnFrame, 3, nullptr, nullptr, FIELD(z.editorValues.efPictureX), FIELD(z.editorValues.efPictureY)},
    {110, CRect(232, 440, 248, 441), 1122, kOnFrame, 5, FIELD(z.editorValues.playMarkerOffset), nullptr, nullptr, nullptr},
    {112, CRect(200, 360, 520, 480), 1025, kOnFrame, 3, nullptr, nullptr, nullptr, nullptr},
    {113, CRect(200, 360, 520, 480), 1037, kOnFrame, 4, nullptr, nullptr, nullptr, nullptr},
    {114, CRect(200, 360, 520, 480), 1123, kOnFrame, 5, nullptr, nullptr, nullptr, nullptr},
    {167, CRect(496, 424, 512, 435), 1044, kOnFrame, 66, nullptr, nullptr, nullptr, nullptr},
    {211, CRect(232, 447, 248, 463), 1133, kOnFrame, 5, nullptr, nullptr, nullptr, FIELD(z.editorValues.seqRandomLamp)},
    // The wobble picture scrolls by (1 - phase) x 64, the phase curve by (1 - phase) x 80.
    {213, CRect(252, 288, 252, 353), 1024, kOnFrame, 8, nullptr, FIELD(z.editorValues.wobbleGraphWidth), FIELD(z.wblPhaseStepOffset), nullptr},
    {251, CRect(240, 446, 256, 462), 1133, kOnTop, 8, nullptr, nullptr, nullptr, FIELD(z.editorValues.wblRandomLamp)},
    {254, CRect(430, 380, 510, 406), 1134, kOnFrame, 8, nullptr, nullptr, FIELD(z.wblPhaseKnobOffset), nullptr},
    {275, CRect(200, 360, 520, 480), 1132, kOnFrame, 8, nullptr, nullptr, nullptr, nullptr},
    {286, CRect(200, 480, 520, 520), 1115, kOnFrame, 0, nullptr, nullptr, nullptr, FIELD(z.modListSlotOffset)},
    {292, CRect(410, 447, 426, 463), 1126, kOnTop, 5, nullptr, nullptr, nullptr, FIELD(z.seqDirLamps[0])},
    {293, CRect(431, 447, 447, 463), 1124, kOnTop, 5, nullptr, nullptr, nullptr, FIELD(z.seqDirLamps[1])},
    {294, CRect(452, 447, 468, 463), 1125, kOnTop, 5, nullptr, nullptr, nullptr, FIELD(z.seqDirLamps[2])},
    {295, CRect(473, 447, 489, 463), 1127, kOnTop, 5, nullptr, nullptr, nullptr, FIELD(z.seqDirLamps[3])},
    {337, CRect(220, 272, 220, 340), 1064, kOnTop, 0, nullptr, DRIVE_LABEL(0), nullptr, FIELD(z.editorValues.driveLabelOffset)},
    {338, CRect(220, 272, 220, 340), 1063, kOnTop, 0, nullptr, DRIVE_LABEL(1), nullptr, FIELD(z.editorValues.driveLabelOffset)},
    {339, CRect(220, 272, 220, 340), 1061, kOnTop, 0, nullptr, DRIVE_LABEL(2), nullptr, FIELD(z.editorValues.driveLabelOffset)},
    {340, CRect(220, 272, 220, 340), 1065, kOnTop, 0, nullptr, DRIVE_LABEL(3), nullptr, FIELD(z.editorValues.driveLabelOffset)},
    {341, CRect(220, 272, 220, 340), 1059, kOnTop, 0, nullptr, DRIVE_LABEL(4), nullptr, FIELD(z.editorValues.driveLabelOffset)},
    {342, CRect(220, 272, 220, 340), 1060, kOnTop, 0, nullptr, DRIVE_LABEL(5), nullptr, FIELD(z.editorValues.driveLabelOffset)},
    {343, CRect(220, 272, 220, 340), 1062, kOnTop, 0, nullptr, DRIVE_LABEL(6), nullptr, FIELD(z.editorValues.driveLabelOffset)},
    {388, CRect(322, 181, 398, 217), 1047, kOnTop, 0, nullptr, nullptr, FIELD(z.editorValues.curveShift), FIELD(z.editorValues.curveRowOffset)},
    {389, CRect(250, 100, 470, 330), 1052, kOnTop, 0, nullptr, nullptr, nullptr, FIELD(z.cutoffDisplayFrame)},
    {448, CRect(22, 40, 106, 54), 1089, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(0)},
    {449, CRect(22, 68, 106, 82), 1090, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(2)},
    {450, CRect(22, 82, 106, 96), 1091, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(3)},
    {451, CRect(107, 40, 191, 54), 1084, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(11)},
    {452, CRect(107, 54, 191, 68), 1085, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(12)},
    {453, CRect(107, 68, 191, 82), 1086, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(13)},
    {454, CRect(107, 82, 191, 96), 1087, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(14)},
    {455, CRect(107, 96, 191, 110), 1088, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(15)},
    {456, CRect(106, 138, 190, 152), 1101, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(16)},
    {457, CRect(106, 152, 190, 166), 1104, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(17)},
    {458, CRect(106, 166, 190, 180), 1103, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(18)},
    {459, CRect(106, 180, 190, 194), 1099, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(19)},
    {460, CRect(106, 194, 190, 208), 1102, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(20)},
    {461, CRect(106, 208, 190, 222), 1100, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(21)},
    {462, CRect(22, 138, 106, 152), 1093, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(4)},
    {463, CRect(22, 152, 106, 166), 1094, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(5)},
    {464, CRect(22, 166, 106, 180), 1095, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(6)},
    {465, CRect(22, 180, 106, 194), 1096, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(7)},
    {466, CRect(22, 194, 106, 208), 1098, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(8)},
    {467, CRect(22, 208, 106, 222), 1097, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(9)},
    {468, CRect(22, 222, 106, 236), 1092, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(10)},
    {469, CRect(22, 54, 106, 68), 1085, kInFilterMenu, 0, nullptr, nullptr, nullptr, FILTER_LAMP(1)},
    {474, CRect(25, 85, 137, 99), 1081, kInDriveMenu, 0, nullptr, nullptr, nullptr, DRIVE_LAMP(0)},
    {475, CRect(25, 99, 137, 113), 1080, kInDriveMenu, 0, nullptr, nullptr, nullptr, DRIVE_LAMP(1)},
    {476, CRect(25, 113, 137, 127), 1078, kInDriveMenu, 0, nullptr, nullptr, nullptr, DRIVE_LAMP(2)},
    {477, CRect(25, 127, 137, 141), 1083, kInDriveMenu, 0, nullptr, nullptr, nullptr, DRIVE_LAMP(3)},
    {478, CRect(25, 141, 137, 155), 1076, kInDriveMenu, 0, nullptr, nullptr, nullptr, DRIVE_LAMP(4)},
    {479, CRect(25, 155, 137, 169), 1077, kInDriveMenu, 0, nullptr, nullptr, nullptr, DRIVE_LAMP(5)},
    {480, CRect(25, 169, 137, 183), 1079, kInDriveMenu, 0, nullptr, nullptr, nullptr, DRIVE_LAMP(6)},
    // The left lamp is lit in state 0 (pre), the right one in state 1 (post).
    {482, CRect(35, 32, 59, 56), 1082, kInDriveMenu, 0, nullptr, nullptr, nullptr, FIELD(z.drivePostShift2)},
    {483, CRect(103, 32, 127, 56), 1082, kInDriveMenu, 0, nullptr, nullptr, nullptr, FIELD(z.drivePostShift1)},
    {484, CRect(200, 359, 520, 519), 1023, kOnTop, 0, nullptr, nullptr, nullptr, nullptr},
    {488, CRect(300, 338, 330, 360), 1071, kOnTop, 0, nullptr, nullptr, nullptr, FIELD(z.modChoiceMarks[0])},
    {489, CRect(330, 338, 360, 360), 1072, kOnTop, 0, nullptr, nullptr, nullptr, FIELD(z.modChoiceMarks[1])},
    {490, CRect(359, 338, 389, 360), 1073, kOnTop, 0, nullptr, nullptr, nullptr, FIELD(z.modChoiceMarks[2])},
    {491, CRect(388, 338, 418, 360), 1074, kOnTop, 0, nullptr, nullptr, nullptr, FIELD(z.modChoiceMarks[3])},
};

// ---------------------------------------------------------------------------------------
// Knobs: strip, frame geometry, drag speed, default, mouse margin, the value they follow.
struct KnobRow {
    // Tags index editor.controls, so a tag used twice would leave just the later control reachable
    // there.
    int tag;
    CRect rect;
    int bitmap;
    // Height first, then count: 32, 121 means 121 frames of 32 pixels. DisplayRow has these two
    // the other way round.
    int frameHeight, frames;
    float speed, defaultValue;
    int margin;
    // The knob starts from this float and keeps its address as its value source, with a range of 0
    // to 1.
    Binding value;
    // The fields from here on have defaults, so rows for plain rotary knobs on layer 0 can stop at
    // the value.
    int layer = 0;
    // QLKnob's mode (0 relative drag, 1 jump, 2 fader), drag axis and handle direction.
    int mode = 0;
    int horizontal = 0;
    // The fader rows pair 1 with a horizontal axis and 2 with a vertical one; rows in the other
    // modes leave it at 0.
    int orientation = 0;
};

// The resonance knob, tag 2, follows the same float as dial 367, so the picture turns with the
// knob. The vowel knobs share their floats with displays 371 and 372 in the same way.
const KnobRow kMainKnobs[] = {
    {6, CRect(312, 284, 344, 316), 1057, 32, 121, 0.6f, 0.0f, 5, FIELD(z.vowelA)},
    {7, CRect(376, 284, 408, 316), 1058, 32, 121, 0.6f, 1.0f, 5, FIELD(z.vowelB)},
    {2, CRect(420, 264, 506, 350), 1121, 86, 129, 0.5f, 0.5f, 0, FIELD(z.resonance)},
};
// Kept out of the other tables because driveArea creates it in a step of its own. Dial 368 draws
// the same float.
const KnobRow kDriveKnob = {3, CRect(215, 265, 301, 351), 1121, 86, 129, 0.5f, 0.0f, 0, FIELD(z.overdrive)};
// Mix and volume are drawn by dials 361 and 366 from the same floats. The cutoff has no dial:
// image 389 follows a separate value, cutoffDisplayFrame.
const KnobRow kPanelKnobs[] = {
    {1, CRect(290, 131, 430, 271), 1121, 230, 129, 0.4f, 0.5f, 0, FIELD(z.cutoff)},
    {4, CRect(212, 52, 298, 138), 1121, 80, 129, 0.5f, 0.5f, 5, FIELD(z.mixDryWet)},
    {5, CRect(422, 52, 508, 138), 1121, 160, 129, 0.5f, 0.5f, 0, FIELD(z.volume)},
};

// Displays drawing a strip from a value: the text is blank (a space where marked).
struct DisplayRow {
    int tag;
    CRect rect;
    int bitmap;
    // Count first, then height, the reverse of KnobRow. Both are ints, so a swapped pair compiles
    // without complaint and cuts the strip in the wrong places.
    int frames, frameHeight;
    Binding value;
    bool transparent;
    bool space;
    // Rows that stop before this field are on layer 0.
    int layer = 0;
};

// Four squares of 160 pixels that tile the area from (200, 40) to (520, 360) without a gap, so
// moving one opens a seam or covers a neighbour.
const DisplayRow kDials[] = {
    {361, CRect(200, 40, 360, 200), 1054, 129, 160, FIELD(z.mixDryWet), false, true},
    {366, CRect(360, 40, 520, 200), 1056, 129, 160, FIELD(z.volume), false, false},
    {367, CRect(360, 200, 520, 360), 1055, 129, 160, FIELD(z.resonance), false, false},
    {368, CRect(200, 200, 360, 360), 1053, 129, 160, FIELD(z.overdrive), false, false},
};
// Separate from the table below because it goes to the front list, whereas those displays go
// straight into the frame.
const DisplayRow kMixIcon = {365, CRect(239, 78, 271, 110), 1049, 129, 32, FIELD(z.mixLevel), true, true};
// Each vowel has two displays on the same rectangle with the same strip: 371 and 372 follow the
// set values, 399 and 409 the separate display values.
const DisplayRow kPanelDisplays[] = {
    {369, CRect(449, 290, 481, 322), 1050, 129, 32, FIELD(z.resoSmooth), true, true},
    {370, CRect(239, 290, 271, 322), 1048, 129, 32, FIELD(z.drive.driveAmount), true, true},
    {371, CRect(312, 284, 344, 316), 1057, 121, 32, FIELD(z.vowelA), false, false},
    {399, CRect(312, 284, 344, 316), 1057, 121, 32, FIELD(z.vowelADisplay), false, false},
    {372, CRect(376, 284, 408, 316), 1058, 121, 32, FIELD(z.vowelB), false, false},
    {409, CRect(376, 284, 408, 316), 1058, 121, 32, FIELD(z.vowelBDisplay), false, false},
};
// Display 440 also needs integerFrames, which has no column here; panelExtras sets it after
// creating the row.
const DisplayRow kExtraDisplays[] = {
    {438, CRect(449, 78, 481, 110), 1051, 129, 32, FIELD(z.volumeLevel), true, true},
    {440, CRect(209, 152, 220, 248), 1070, 40, 96, FIELD(z.editorValues.meterFrame), false, false},
};

// Hidden option menus that give the type parameters a control each.
struct HiddenMenuRow {
    int tag;
    CRect rect;
    // Entries are numbered from 0, so 22 gives the positions 0 to 21, as many as there are filter
    // lamps.
    int entries;
    int textSize;
    bool firstIsZero;  // the first entry reads "0"
};

// Tag 380 is left out on purpose: it belongs to the vowel mode button, which mainPanel creates by
// itself.
const HiddenMenuRow kTypeMenus[] = {
    {373, CRect(316, 91, 427, 108), 22, 18, true},
    {374, CRect(0, 0, 40, 20), 2, 16, false},
    {375, CRect(0, 0, 40, 20), 2, 16, false},
    {376, CRect(10, 5, 50, 25), 2, 16, false},
    {377, CRect(0, 0, 40, 20), 2, 16, false},
    {378, CRect(0, 0, 40, 20), 2, 16, false},
    {379, CRect(0, 0, 40, 20), 2, 16, false},
    {381, CRect(316, 91, 427, 108), 22, 18, true},
    {382, CRect(0, 0, 40, 20), 2, 16, false},
    {383, CRect(0, 0, 40, 20), 2, 16, false},
    {384, CRect(0, 0, 40, 20), 2, 16, false},
    {385, CRect(0, 0, 40, 20), 2, 16, false},
    {386, CRect(0, 0, 40, 20), 2, 16, false},
    {387, CRect(-1, 1, 39, 21), 2, 16, false},
};
// Separate from the type menus so that mainPanel can create button 362 between the two groups.
const HiddenMenuRow kRoutingMenus[] = {
    {363, CRect(0, 0, 40, 20), 2, 16, false},
    {364, CRect(0, 0, 40, 20), 2, 16, false},
};

// The position in this array is the list position. The name display has a strip of 21 frames,
// matching positions 0 to 20; the last string is a filler at position 21. panelExtras loops to a
// literal 22, so the size has to change in both places.
const char* const kFilterListNames[22] = {
    "Hp 12", "Hp 24", "Hp MS", "BP 12", "Bp 12S", "Bp 24", "Bp MS", "Bp/Lp MG", "Mid Boost", "Peak", "Notch",
    "Band Reject", "Mid Clear", "Lp 12", "Lp 24", "Lp 24S", "LP 48", "Lp MG", "Lp MS", "LP 3-0-3", "Comb", "entry",
};

// The EF and LFO pages' knobs and faders (fader mode 2 with the handle moving along the
// axis; the invisible curve knobs take the mouse over the pictures).
const KnobRow kEfGainFader = {11, CRect(220, 372, 230, 428), 1022, 33, 128, 2.0f, 0.5f, 6, FIELD(z.efGain), 3, 2, 0, 2};
// Tags 8, 9 and 10 lie over the curves and follow the parameters themselves. The thin faders below
// them, 297 to 299, follow separate mirror values, so writing a parameter's float does not by
// itself move its fader.
const KnobRow kEfCurves[] = {
    {8, CRect(233, 428, 313, 454), 1027, 26, 76, 1.0f, 0.5f, 5, FIELD(z.efAttack), 3, 0, 1, 0},
    {297, CRect(231, 456, 312, 466), 1021, 10, 1, 1.4f, 0.0f, 5, FIELD(z.efAttackMirror), 3, 2, 1, 1},
    {298, CRect(313, 456, 396, 466), 1021, 10, 1, 1.4f, 0.0f, 5, FIELD(z.efReleaseMirror), 3, 2, 1, 1},
    {9, CRect(313, 428, 393, 454), 1121, 26, 76, 1.0f, 0.5f, 5, FIELD(z.efRelease), 3, 0, 1, 0},
    {299, CRect(405, 456, 493, 466), 1021, 10, 1, 1.4f, 0.0f, 5, FIELD(z.efFreqRangeMirror), 3, 2, 1, 1},
    {10, CRect(408, 428, 488, 454), 1121, 32, 128, 1.0f, 0.0f, 5, FIELD(z.efFreqRange), 3, 1, 1, 0},
};
// The first two are on the LFO page, layer 4. The trigger sensitivity is on layer 1 with the rest
// of the trigger panel.
const KnobRow kLfoFaders[] = {
    {12, CRect(228, 427, 492, 437), 1021, 10, 1, 0.4f, 0.5f, 5, FIELD(z.lfoRate), 4, 2, 1, 1},
    {13, CRect(220, 372, 230, 428), 1022, 33, 128, 2.0f, 0.0f, 5, FIELD(z.lfoWave), 4, 2, 0, 2},
    {14, CRect(404, 456, 492, 467), 1021, 10, 1, 1.0f, 0.25f, 5, FIELD(z.lfoTrigSens), 1, 2, 1, 1},
};
// Lies on the same rectangle as knob 9 but follows efReleaseInverse, while the knob follows
// efRelease.
const DisplayRow kReleaseCurve = {132, CRect(313, 428, 393, 454), 1029, 76, 26, FIELD(z.efReleaseInverse), false, false, 3};
// On layer 65, and the number display 162 at nearly the same spot is on 66, so the rate can be
// shown as one or the other.
const DisplayRow kLfoTempoRate = {160, CRect(491, 414, 507, 435), 1040, 20, 21, FIELD(z.lfoRate), false, false, 65};
const DisplayRow kTriggerMeter = {93, CRect(408, 448, 488, 450), 1042, 80, 2, FIELD(z.editorValues.triggerMeter), false, false, 1};

// Modulation bars: a stretch of "MOD.bmp" from its start along the axis, as long as the
// modulation's extent, one pixel thick.
struct BarRow {
    int tag;
    CRect rect;
    int layer;
    // Chooses the axis that start and extent apply to in makeBar; the rectangle has to be one
    // pixel thick across that axis.
    bool vertical;
    // start and extent are the position and length along the axis, and row supplies the line of
    // the bitmap to copy from.
    Binding start, extent, row;
};
// efModulation picks these by index between the pop-ups: 0 frequency range, 1 release, 2 attack, 3
// gain. Reordering the rows would change which bar follows which pop-up.
const BarRow kEfBars[] = {
    {123, CRect(409, 453, 489, 454), 3, false, FIELD(z.efFreqRangeKnobOffset), FIELD(z.efFreqRangeModShown), FIELD(z.editorValues.efFreqBarRow)},
    {133, CRect(317, 453, 393, 454), 3, false, FIELD(z.efReleaseKnobOffset), FIELD(z.efReleaseModShown), FIELD(z.editorValues.efReleaseBarRow)},
    {142, CRect(232, 453, 308, 454), 3, false, FIELD(z.efAttackKnobOffset), FIELD(z.efAttackModShown), FIELD(z.editorValues.efAttackBarRow)},
    {151, CRect(232, 376, 233, 424), 3, true, FIELD(z.editorValues.efGainBarStart), FIELD(z.editorValues.efGainBarExtent), FIELD(z.editorValues.efGainBarRow)},
};
// Also used by index, in lfoModulation: 0 rate, 1 wave, 2 trigger sensitivity.
const BarRow kLfoBars[] = {
    {161, CRect(232, 424, 488, 425), 4, false, FIELD(z.editorValues.lfoRateBarStart), FIELD(z.editorValues.lfoRateBarExtent), FIELD(z.editorValues.lfoRateBarRow)},
    {176, CRect(232, 376, 233, 424), 4, true, FIELD(z.editorValues.lfoWaveBarStart), FIELD(z.editorValues.lfoWaveBarExtent), FIELD(z.editorValues.lfoWaveBarRow)},
    {193, CRect(408, 453, 488, 454), 1, false, FIELD(z.editorValues.lfoTrigBarStart), FIELD(z.editorValues.lfoTrigBarExtent), FIELD(z.editorValues.lfoTrigBarRow)},
};

#undef FIELD
#undef FILTER_LAMP
#undef DRIVE_LAMP
#undef DRIVE_LABEL

}  // namespace

// Makes the control reachable by tag. A tag below 0 or from kMaxTag upwards is skipped without
// notice, and a second control with the same tag replaces the first.
void QLZarEditorBuild::keep(QLControl* control)
{
    const long tag = control->getTag();
    if (tag >= 0 && tag < QLZarOvodivEditor::kMaxTag)
        editor.controls[tag] = control;
}

// The single place where a control gets its layer and its parent. The layer fields are set before
// it joins a parent, so it is never there without them.
void QLZarEditorBuild::place(QLControl* control, int layer, int container)
{
    control->layerMask = editor.layerMask;
    control->layer = layer;
    if (container == kFront) {
        // Just queued: it is not part of the frame after this call, though keep below already
        // makes it reachable by tag.
        front.push_back(control);
    } else if (container >= 0) {
        // The rectangle's corner becomes the offset inside the layer, so tag 448 at (22, 40)
        // stands 22 pixels right of and 40 below the filter menu's corner. The container must have
        // been created by layers before.
        const CRect r = control->getViewSize();
        editor.layers[container]->addControl(control, int(r.left), int(r.top));
    } else {
        frame->addView(control);
    }
    keep(control);
}

namespace {

// Creates, connects and places a knob in one go, so the caller needs to add just what the table
// has no column for, such as heldFlag.
QLKnob* makeKnob(QLZarEditorBuild& b, const KnobRow& row)
{
    QLKnob* knob = new QLKnob(row.rect, &b.editor, row.tag, b.frame, b.editor.getBmp(row.bitmap), row.frameHeight,
                              row.frames, row.speed);
    knob->valueSource = row.value(b.zar);
    knob->sourceMin = 0.0f;
    knob->sourceMax = 1.0f;
    // Starts the knob at the plug-in's present value, not at the default, which is set separately
    // on the next line.
    knob->setValue(qlSource(knob->valueSource));
    knob->setDefaultValue(row.defaultValue);
    knob->mouseMargin = row.margin;
    knob->setViewSize(row.rect);
    knob->menuAtClick = 0;
    knob->mode = row.mode;
    knob->horizontal = row.horizontal;
    knob->orientation = row.orientation;
    b.place(knob, row.layer);
    return knob;
}

QLDisplay* makeDisplay(QLZarEditorBuild& b, const DisplayRow& row, int container)
{
    // The constructor takes a non-const char pointer, hence the cast. The text itself stays blank,
    // since the strip does the drawing.
    QLDisplay* d = new QLDisplay(row.rect, &b.editor, row.tag, b.frame, const_cast<char*>(""), false);
    d->font = b.frame->defaultFont;
    d->fontSize = 12;
    d->setstr(row.space ? " " : "");
    d->valueSource = row.value(b.zar);
    d->sourceMin = 0.0f;
    d->sourceMax = 1.0f;
    d->stripBitmap = b.editor.getBmp(row.bitmap);
    d->frameHeight = row.frameHeight;
    d->numFrames = row.frames;
    // Several displays cover a knob that follows the same value, for example dial 361 over knob 4;
    // they must not take its clicks.
    d->setMouseEnabled(false);
    if (row.transparent)
        d->setTransparency(true);
    b.place(d, row.layer, container);
    return d;
}

// All bars copy from the same bitmap. Which line of it a bar shows comes from its row source, and
// where and how long it is from start and extent.
QLPolyObjectView* makeBar(QLZarEditorBuild& b, const BarRow& row)
{
    QLPolyObjectView* bar = new QLPolyObjectView(row.rect, &b.editor, row.tag, b.frame);
    QLZarEditorValues& ev = b.zar.editorValues;
    bar->objectBitmap = b.editor.getBmp(1120);
    bar->drawBackground = 0;
    float* start = row.start(b.zar);
    float* extent = row.extent(b.zar);
    // The two calls differ in the axis that gets start and extent. The other axis gets barZero as
    // its position and barOne as its size, which keeps the bar at the edge of its rectangle and
    // one pixel thick.
    if (row.vertical)
        bar->setObjectSources(&ev.barOne, &ev.barZero, start, &ev.barOne, extent, nullptr, &ev.barColumn,
                              row.row(b.zar), nullptr, nullptr, nullptr);
    else
        bar->setObjectSources(&ev.barOne, start, &ev.barZero, extent, &ev.barOne, nullptr, &ev.barColumn,
                              row.row(b.zar), nullptr, nullptr, nullptr);
    bar->saveLocal();
    b.place(bar, row.layer);
    return bar;
}

// Returns the area without placing it, unlike makeKnob and makeDisplay. Callers wrap it in place,
// since the layer and the container differ from one use to the next.
QLMouseArea* makeArea(QLZarEditorBuild& b, int tag, const CRect& rect)
{
    QLMouseArea* area = new QLMouseArea(rect, &b.editor, tag, b.frame);
    area->clamp = 1;
    return area;
}

// A hidden option menu of `entries` entries named "entry" (the first "0" where marked).
QLOptionMenu* makeHiddenMenu(QLZarEditorBuild& b, const HiddenMenuRow& row)
{
    QLOptionMenu* menu = new QLOptionMenu(row.rect, &b.editor, row.tag, b.frame, "", 0);
    menu->fontSize = row.textSize;
    // The number passed with an entry equals its position, so the texts are mere fillers.
    for (int i = 0; i < row.entries; ++i)
        menu->addEntry(i == 0 && row.firstIsZero ? "0" : "entry", i, false);
    // Goes to the frame directly and not through place, so the menu gets no layer or layer mask;
    // it is hidden right after and registered by keep.
    b.frame->addView(menu);
    menu->setVisible(false);
    b.keep(menu);
    return menu;
}

}  // namespace

void QLZarEditorBuild::layers()
{
    for (int i = 0; i < QLZarOvodivEditor::kLayers; ++i) {
        const LayerRow& row = kLayerRows[i];
        // The tag follows from the index, so a layer's number can be had from its tag by
        // subtracting kFirstTag.
        QLViewContainer* layer = new QLViewContainer(row.rect, &editor, QLZarLayer::kFirstTag + i, frame);
        layer->setBackground(editor.getBmp(row.bitmap));
        layer->flags = kDrawBitmap;
        layer->forcedModalMode = kModalCloseOnAnyClick;
        // Starts hidden: a layer is a pop-up or menu that appears only when something opens it.
        layer->setVisible(false);
        layer->fillColor = CColor{0, 0, 0, 255};
        frame->addView(layer);
        editor.layers[i] = layer;
    }
    // A second pointer to a layer already in the array, not a container of its own.
    editor.aboutLayer = editor.layers[QLZarLayer::aboutLayer];
}

// Hands over addresses, not values: a picture moves when the plug-in's float changes, without
// another call here.
void QLZarEditorBuild::images()
{
    for (const ImageRow& row : kImageRows) {
        QLImage* image = new QLImage(row.rect, &editor, row.tag, frame, nullptr, editor.getBmp(row.bitmap));
        if (row.offsetX)
            image->offsetX = row.offsetX(zar);
        if (row.growWidth)
            image->growWidth = row.growWidth(zar);
        if (row.sourceX)
            image->sourceX = row.sourceX(zar);
        if (row.sourceY)
            image->sourceY = row.sourceY(zar);
        // Turns the table's placement into place's container argument. The two menu placements
        // become layer indexes, which is why images needs layers to have run.
        const int container = row.placement == kOnTop          ? kFront
                              : row.placement == kInFilterMenu ? int(QLZarLayer::filterMenuLayer)
                              : row.placement == kInDriveMenu  ? int(QLZarLayer::driveMenuLayer)
                                                               : kFrame;
        place(image, row.layer, container);
    }
}

// The vowel knobs additionally get the address of a flag in the plug-in object. The flag depends
// on the tag, so changing tags 6 or 7 in the table means changing them here.
void QLZarEditorBuild::mainKnobs()
{
    for (const KnobRow& row : kMainKnobs) {
        QLKnob* knob = makeKnob(*this, row);
        if (row.tag == 6)
            knob->heldFlag = &zar.vowelAShowGlided;
        else if (row.tag == 7)
            knob->heldFlag = &zar.vowelBShowGlided;
    }
}

void QLZarEditorBuild::driveArea()
{
    makeKnob(*this, kDriveKnob);
    QLOptionMenu* drives = new QLOptionMenu(CRect(217, 532, 259, 543), &editor, 314, frame, "", 0);
    drives->fontSize = 11;
    // Seven entries, as many as there are drive lamps and drive labels among the images; a new
    // drive type needs all three.
    for (int i = 0; i < 7; ++i)
        drives->addEntry("entry", i, false);
    frame->addView(drives);
    drives->setVisible(false);
    keep(drives);
}

// The dials are added before the knobs that lie on the same area, and the type menus, button 362
// and the routing menus follow in a fixed order. Keep the sequence, since it is also the order of
// the frame's children.
void QLZarEditorBuild::mainPanel()
{
    for (const DisplayRow& row : kDials)
        makeDisplay(*this, row, kFrame);
    makeDisplay(*this, kMixIcon, kFront);
    for (const KnobRow& row : kPanelKnobs)
        makeKnob(*this, row);
    for (const DisplayRow& row : kPanelDisplays)
        makeDisplay(*this, row, kFrame);
    for (const HiddenMenuRow& row : kTypeMenus)
        makeHiddenMenu(*this, row);

    // The drive's position (362) has a button of its own, hidden like the menus.
    QLButton* prePost = new QLButton(CRect(260, 529, 292, 541), &editor, 362, frame, nullptr, false, QLButton::kModeStep);
    // Added and registered by hand, as makeHiddenMenu does for the menus, so this button has no
    // layer either.
    frame->addView(prePost);
    prePost->setVisible(false);
    keep(prePost);
    for (const HiddenMenuRow& row : kRoutingMenus)
        makeHiddenMenu(*this, row);

    // Fills the 32-pixel gap between the vowel knobs, from 344 to 376. makeButton leaves the
    // placing to the caller, so the value source can be set first.
    QLButton* vowelMode = makeButton(*this, 380, CRect(344, 284, 376, 316), 1046, QLButton::kModeStep, 5);
    vowelMode->valueSource = &zar.vowelModeShown;
    place(vowelMode, 0);
}

void QLZarEditorBuild::panelExtras()
{
    for (const DisplayRow& row : kExtraDisplays)
        makeDisplay(*this, row, kFrame);
    // Works because makeDisplay has just registered tag 440; the cast relies on that tag belonging
    // to a QLDisplay.
    static_cast<QLDisplay*>(editor.controls[440])->integerFrames = 1;

    place(makeButton(*this, 439, CRect(17, 41, 176, 90), 1121, QLButton::kModeMomentary, 5), 0);

    // Uses the same bitmap, frame count and size as display 440 on the opposite side, but takes
    // its level from the address of outputPeakL.
    QLZarLevelMeter* meter = new QLZarLevelMeter(CRect(500, 152, 511, 248), &editor, 441, frame, editor.getBmp(1070), 40,
                                                 &zar.outputPeakL);
    place(meter, 0);

    // The filter selector: the list the steppers move, the name display, the steppers and
    // the opener over the name.
    QLOptionMenu* list = new QLOptionMenu(CRect(323, 92, 396, 110), &editor, 442, frame, "", 2);
    list->fontSize = 16;
    for (int i = 0; i < 22; ++i)
        list->addEntry(kFilterListNames[i], i, false);
    list->setValue(0.0f);
    // The list position lives in the plug-in object, and the name display below reads the same
    // float, so the menu and the shown name cannot drift apart.
    list->externalIndex = &zar.filterListPos;
    place(list, 9);
    // The two steppers stand at either side of the name. The button created after them covers the
    // name itself, whose display takes no mouse clicks.
    place(makeButton(*this, 443, CRect(392, 85, 403, 115), 1067, QLButton::kModeMomentary, 5), 0);
    place(makeButton(*this, 444, CRect(316, 85, 327, 115), 1068, QLButton::kModeMomentary, 5), 0);
    place(makeButton(*this, 445, CRect(329, 86, 390, 115), 1121, QLButton::kModeMomentary, 5), 0);
    // A single area over both columns of lamps takes the mouse for the 22 filter types, so the
    // lamps can be plain pictures. Its rectangle is relative to the menu layer and has to follow
    // if the lamps move.
    place(makeArea(*this, 447, CRect(23, 38, 187, 236)), 0, QLZarLayer::filterMenuLayer);

    QLDisplay* name = new QLDisplay(CRect(327, 85, 391, 115), &editor, 470, frame, const_cast<char*>(""), false);
    name->font = frame->defaultFont;
    name->fontSize = 12;
    name->valueSource = &zar.filterListPos;
    name->stripBitmap = editor.getBmp(1069);
    name->frameHeight = 30;
    name->numFrames = 21;
    // The source holds a list position and not a fraction from 0 to 1, so it has to be taken as a
    // frame number.
    name->integerFrames = 1;
    name->setMouseEnabled(false);
    place(name, 0);

    place(makeButton(*this, 471, CRect(244, 216, 276, 248), 1045, QLButton::kModeMomentary, 5), 0);
    // Covers the seven drive lamps: 7 rows of 14 pixels from 85 end at 183. The area on the next
    // line does the same for the two position lamps above them.
    place(makeArea(*this, 473, CRect(25, 85, 138, 183)), 0, QLZarLayer::driveMenuLayer);
    place(makeArea(*this, 481, CRect(35, 33, 127, 52)), 0, QLZarLayer::driveMenuLayer);
}

// The browser belongs to no layer and no editor field refers to it: the frame owns it.
void QLZarEditorBuild::browserArea()
{
    // The size has to hold the browser's own fixed layout: its preset list ends at 153 + 266 =
    // 419, within the 437 pixels given here.
    frame->addView(new QLVYR2Browser(CRect(0, 103, 175, 540), &editor, 482, frame));
}

// One area over the four pictures 488 to 491, which together run from 300 to 418. It is created
// directly and not by makeArea, so clamp is not set for it.
void QLZarEditorBuild::tabStrip() { place(new QLMouseArea(CRect(300, 338, 420, 361), &editor, 492, frame), 0); }

void QLZarEditorBuild::pageMenu()
{
    // The row is a temporary, which is enough because makeHiddenMenu reads it during the call and
    // keeps no reference to it.
    makeHiddenMenu(*this, HiddenMenuRow{493, CRect(113, 215, 153, 235), 4, 16, false});
}

void QLZarEditorBuild::bypassButton()
{
    // One pixel in the corner with no mouse margin: the button is there to give tag 0 a control
    // that follows bypassOn, not to be clicked. keep accepts 0 as a tag.
    QLButton* bypass = makeButton(*this, 0, CRect(0, 0, 1, 1), 1121, QLButton::kModeStep, 0);
    bypass->valueSource = &zar.bypassOn;
    place(bypass, 0);
}

// ---------------------------------------------------------------------------------------
// The EF page (layer 3) and the LFO page (layer 4, its trigger panel on layer 1 and its rate
// displays on layers 65 and 66).

void QLZarEditorBuild::lfoTriggerButtons()
{
    // This one steps between states and the manual trigger is momentary; both follow a float in
    // the plug-in object, so they also show changes made elsewhere.
    QLButton* audio = makeButton(*this, 16, CRect(352, 446, 368, 462), 1038, QLButton::kModeStep, 5);
    audio->valueSource = &zar.lfoTrigOn;
    // The trigger buttons' pop-ups open where they stand, as the knobs' do.
    audio->menuAtClick = 0;
    place(audio, 1);
    QLButton* manual = makeButton(*this, 15, CRect(264, 446, 280, 462), 1039, QLButton::kModeMomentary, 5);
    manual->valueSource = &zar.lfoManTrigOn;
    manual->menuAtClick = 0;
    place(manual, 1);
}

void QLZarEditorBuild::lfoPageControls()
{
    QLButton* reset = makeButton(*this, 92, CRect(210, 485, 234, 509), 1118, QLButton::kModeMomentary, 5);
    reset->valueSource = &zar.lfoSourceResetOn;
    place(reset, 4);
    // The meter's row puts it on layer 1, the trigger panel, although it is created among the
    // controls of layer 4.
    makeDisplay(*this, kTriggerMeter, kFrame);
    // The mode button steps through its three states and shows the LFO mode.
    QLButton* mode = new QLButton(CRect(337, 366, 417, 378), &editor, 95, frame, nullptr, true, QLButton::kModeStep);
    mode->setBackground(editor.getBmp(1041));
    // Must match the number of states in the button's bitmap and the range of lfoSyncMenuIndex,
    // which it shows.
    mode->numStates = 3;
    mode->mouseMarginX = 5;
    mode->mouseMarginY = 5;
    mode->setViewSize(CRect(337, 366, 417, 378));
    mode->valueSource = &zar.lfoSyncMenuIndex;
    place(mode, 4);
    // Takes the mouse over the LFO picture. The EF page has an area on the same rectangle, tag
    // 104, and the layer number is what separates them.
    place(makeArea(*this, 100, CRect(233, 376, 489, 424)), 4);
}

void QLZarEditorBuild::efPageControls()
{
    QLScopeView* scope = new QLScopeView(CRect(233, 376, 488, 424), &editor, 101, frame);
    // Source, write position and length describe one ring buffer and have to be changed together.
    scope->autoGraph.source = zar.efScope;
    // The ring's write position is an int the audio callback keeps; the scope takes it
    // modulo the ring's length.
    scope->autoGraph.writePosition = reinterpret_cast<unsigned int*>(&zar.efScopePos);
    scope->autoGraph.length = QLZarEngineState::kScopeLength;
    scope->fillMode = 0;
    scope->setColors(CColor{0, 168, 196, 255}, CColor{0, 0, 0, 255}, CColor{0, 29, 34, 255});
    place(scope, 3);
    place(makeButton(*this, 103, CRect(210, 485, 234, 509), 1118, QLButton::kModeMomentary, 5), 3);
    place(makeArea(*this, 104, CRect(233, 376, 489, 424)), 3);
}

// Pop-up contents, curve and bars are created in alternation to keep a fixed order of children.
// The pop-ups are filled through their containers, so layers must have run.
void QLZarEditorBuild::efModulation()
{
    makeKnob(*this, kEfGainFader);
    popupContents(QLZarLayer::modPopupEfFreqRange, QLZarLayer::modPopupEfFreqRange);
    makeBar(*this, kEfBars[0]);
    popupContents(QLZarLayer::modPopupEfRelease, QLZarLayer::modPopupEfRelease);
    // Created before its bar, because the two overlap in the curve's lowest pixel row and the bar
    // has to come later to lie on top.
    makeDisplay(*this, kReleaseCurve, kFrame);
    makeBar(*this, kEfBars[1]);
    popupContents(QLZarLayer::modPopupEfAttack, QLZarLayer::modPopupEfAttack);
    makeBar(*this, kEfBars[2]);
    popupContents(QLZarLayer::modPopupEfGain, QLZarLayer::modPopupEfGain);
    makeBar(*this, kEfBars[3]);
}

void QLZarEditorBuild::lfoModulation()
{
    for (const KnobRow& row : kLfoFaders)
        makeKnob(*this, row);
    popupContents(QLZarLayer::modPopupLfoRate, QLZarLayer::modPopupLfoRate);
    makeDisplay(*this, kLfoTempoRate, kFrame);
    makeBar(*this, kLfoBars[0]);
    // Mode 2's rate: the free rate as a whole number in the blue font.
    QLDisplay* freeRate = new QLDisplay(CRect(486, 413, 520, 433), &editor, 162, frame, const_cast<char*>(""), true);
    freeRate->setBackground(editor.getBmp(1121));
    // Three places and no decimals, so the rate appears as a whole number.
    freeRate->width = 3;
    freeRate->precision = 0;
    freeRate->textAlign = kCenterText;
    freeRate->pictureFont = editor.fonts[4];
    freeRate->valueSource = &zar.lfoRateDisplay;
    freeRate->setMouseEnabled(false);
    place(freeRate, 66);
    popupContents(QLZarLayer::midiPopupLfoRateAmts, QLZarLayer::modPopupLfoWave);
    makeBar(*this, kLfoBars[1]);
    // The two arguments name the first and last layer of a run in QLZarLayer's order. This run
    // covers three pop-ups, wave amounts, trigger sensitivity and trigger amounts, so reordering
    // the layers changes what is filled here.
    popupContents(QLZarLayer::midiPopupLfoWaveAmts, QLZarLayer::midiPopupLfoTrigAmts);
    makeBar(*this, kLfoBars[2]);
}

// Separate from efModulation, so these knobs can be added after the curves they lie over.
void QLZarEditorBuild::efCurves()
{
    for (const KnobRow& row : kEfCurves)
        makeKnob(*this, row);
}

void QLZarEditorBuild::efSourceButton()
{
    // A stepping button on the EF page that follows efSourceOn. Like the LFO trigger buttons it
    // clears menuAtClick, so its pop-up opens where it stands.
    QLButton* source = makeButton(*this, 24, CRect(214, 446, 230, 462), 1026, QLButton::kModeStep, 5);
    source->valueSource = &zar.efSourceOn;
    source->menuAtClick = 0;
    place(source, 3);
}
