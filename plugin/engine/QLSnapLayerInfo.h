#pragma once
// The preset-folder settings of one preset layer: the preference keys and folder names
// the preference set-up and the preset file operations derive from it.
#include <string>

struct QLSnapLayerInfo {
    std::string keyName;       // preference key when namedKeys is set
    std::string folderName;    // folder below the content folder
    std::string fileTypeName;  // description of the preset files
    int layer = 0;
    int namedKeys = 0;         // store the folders under keyName instead of "presetpath%d"
    int keepExisting = 0;      // with namedKeys: leave an existing key alone
    int userSubfolder = 0;     // the save folder gets a "User" sub-folder
    int reserved = 0;
};
