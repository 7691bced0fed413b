#pragma once
// Stand-in for the classic file specification and the bit of the catalog that resolves it:
// a specification names an item by its volume, the folder that holds it and its own name,
// and the catalog answers a folder's name and parent. The catalog here is an in-memory
// table that a program or a test fills; nothing on Linux has folder ids.
#include <cstdint>
#include <string>

typedef int16_t OSErr;
enum : OSErr { noErr = 0, nsvErr = -35, fnfErr = -43, dirNFErr = -120 };

// The parent id a volume's own specification carries, and the id of a volume's root folder.
constexpr int32_t fsRtParID = 1;
constexpr int32_t fsRtDirID = 2;

struct FSSpec {
    int16_t vRefNum;          // the volume
    int32_t parID;            // the folder that holds the item; fsRtParID for a volume itself
    unsigned char name[64];   // the item's name as a Pascal string: length byte, up to 63 characters
};

// Fills spec from a volume, a parent folder id and a name (cut at 63 characters).
void FSMakeSpec(int16_t vRefNum, int32_t parID, const std::string& name, FSSpec* spec);

namespace macos {

// Adds a volume with the given name; returns its reference number (negative, as volume
// references are). Its root folder has id fsRtDirID and carries the volume's name.
int16_t catalogAddVolume(const std::string& name);
// Adds a folder named name inside folder parentDirID of a volume; returns its id, or 0
// when the volume or the parent folder is unknown.
int32_t catalogAddFolder(int16_t vRefNum, int32_t parentDirID, const std::string& name);
// The name and the parent id of a folder; dirNFErr for an unknown folder, nsvErr for an
// unknown volume. The root folder answers the volume's name and parent fsRtParID. A null
// name asks for the parent alone, as the catalog call does without a name buffer.
OSErr catalogFolderInfo(int16_t vRefNum, int32_t dirID, std::string* name, int32_t* parentDirID);
// Gives a folder another parent without any check, as a damaged catalog may hold one:
// the parent may be unknown, the folder itself or one of its own sub-folders (a loop).
// dirNFErr for an unknown folder (the root folder cannot move), nsvErr for an unknown volume.
OSErr catalogSetParent(int16_t vRefNum, int32_t dirID, int32_t parentDirID);
// Empties the catalog.
void catalogClear();

}  // namespace macos
