#pragma once
// Small helpers shared by the preset browser's panels: the name a list shows for a
// preset, the row mapping of the 14-pixel lists, the path of a preset file below the
// preset root, reading a whole preset file into a program slot, and the end of a
// panel event (the editor's key grab released). UI thread only: they allocate and
// read files.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vstgui/vstgui.h"

class QLOptionMenu;
class QLPresetDescription;
class QLPresetStorage;
struct QLMidiPrgSlot;

namespace qlbrowser {

constexpr int kRowHeight = 14;
// The smallest file that holds a chunk-file header (five words).
constexpr long kHeaderBytes = 20;

// A preset's display name without its folder part and extension: the text after the
// last '/' or '\', cut before the first '.' that follows its first character.
std::string shownName(const std::string& name);

// First visible entry of a list of count entries showing rows rows at scroll position
// rel: trunc(rel x (count - rows)), never below 0 (a list shorter than its view shows
// its first entry at the top whatever the scroll bar says).
int firstRow(float rel, int count, int rows);

// Row k of a list at rect whose hit box (top + 14k to top + 14k + 14, left to right,
// edges included) holds the point, the upper one on a shared border, k below rowLimit;
// -1 for none.
int64_t hitRow(const CRect& rect, const CPoint& where, int64_t rowLimit);

// The scroll position after a wheel turn over a list whose first visible entry is first
// and whose scroll range is span entries (entries minus height / 14): one entry per unit,
// twenty with the control key; 0..1 and finite.
float wheelPosition(int first, float distance, long buttons, float span);

// Tiles a stripe bitmap across (left .. right, top .. bottom), the last tile clipped.
void drawStripe(CDrawContext* context, CBitmap* bitmap, CCoord left, CCoord right, CCoord top, CCoord bottom);

// The path of the preset file a description names: the preset root ("presetpath0"),
// its folder and its file name with the database's extension. False, and nothing to
// read, when there is no root, when folder or file name is not one plain name (no
// separator, "." or ".."), or when folder or file is a link or missing: no path built
// here leaves the preset root.
bool presetFilePath(const QLPresetStorage& storage, const QLPresetDescription& d, std::string& path);

// Reads a whole file; null (nothing allocated) for a path under two characters, a
// file that cannot be opened, an empty one or one shorter than bytesAtLeast.
// *words receives the number of words held (the last one zero-padded).
uint32_t* readWholeFile(const std::string& path, uint32_t* words, long bytesAtLeast = 1);

// Puts a whole preset file image into a slot when its header carries a preset magic:
// the slot takes the words, the header and the given name, and claims no more words
// than it holds. A foreign magic frees the image and leaves the slot as it was (false).
bool fillSlot(QLMidiPrgSlot& slot, uint32_t* words, uint32_t count, const std::string& name);

// The tag filter held in the database's tag flags: the presets that carry every selected
// tag (lists ascending, intersected by a merge). A selected tag without presets is
// deselected. Returns the number of selected tags that took part.
int tagFilter(QLPresetStorage& storage, std::vector<unsigned>& result);

// "\t This is no valid %s format!" with the application name.
void showInvalidFormat();

// Clears the key-grab flag of the view's editor, if it has one.
void releaseKeyGrab(CView* view);

// The chosen entry's text of a menu as getCurrent(text, true) gives it, without a
// fixed buffer: "Empty" for a menu without entries (true), false when nothing is
// chosen (text untouched).
bool menuChoice(QLOptionMenu* menu, std::string& text);

}  // namespace qlbrowser
