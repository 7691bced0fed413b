// vyr2-bitmaps: draws the editor's bitmaps into a folder, under the names the editor loads.
//
// By default it draws the editor's artwork (Artwork.cpp, from the palette and measures of
// ArtworkStyle.h). With --coded it draws test artwork instead, in which a pixel encodes what
// it is, so that a picture of the editor can be decoded back into "which bitmap, which
// frame, which column":
//   red   = bitmap id - 1000
//   green = frame (or band, or state) index, modulo 256; frame k lies at k x frame height
//   blue  = (column + 16 x row inside the frame) modulo 256
// Alpha is 0 or 255. Clear areas: the whole of "noknob.png", and parts of the reflection,
// the cutoff dial (a ring), the drive labels, the vowel strips, the step curves, the mask
// over the wobble ring, the fader handles and the attack curve's bottom row; the EF, LFO,
// SEQ and WBL page backgrounds are open where the pictures under them show. The four
// "Main ICO" icons draw on white, which the editor keys out. The .bmp names are written as
// 24-bit BMP files (no alpha).
//
// Usage: vyr2-bitmaps [--coded] OUTPUT_FOLDER (-h or --help prints it). Also writes
// OUTPUT_FOLDER/bitmaps.txt, one line per file: id, width, height, frame height, name.
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "resources/Artwork.h"

namespace {

enum Shape {
    kOpaque,
    kClear,      // fully transparent
    kRing,       // the cutoff dial: a ring around the frame's centre
    kBand,       // drive labels: a horizontal band of each frame
    kDisc,       // vowel strips: a ring in each 32 x 32 frame
    kStripes,    // step curves: every other 8-pixel column
    kHandle,     // fader handles: the middle of each frame
    kIcon,       // on white, a disc in each frame
    kDiagonal,   // the reflection: diagonal stripes
    kEnvPage,    // EF page background, open over the frequency-range picture
    kLfoPage,    // LFO page background, open over the second LFO background
    kSeqPage,    // SEQ page background, open over the play-position marker row
    kOpenBottom, // the attack curve: each frame's bottom row clear, where its bar shows
    kWblPage,    // WBL page background, open over the phase curve
};

struct Picture {
    int id;
    const char* name;
    int width;
    int frameHeight;
    int frames;
    Shape shape;
};

// Sizes follow the controls that draw them: strips hold every frame, buttons their states,
// tiles reach the largest offset bound to them, a fader's handle is one small picture that
// slides along the fader. Pictures nothing draws are 1 x 1.
const Picture kPictures[] = {
    {1000, "background.bmp", 560, 560, 1, kOpaque},
    {1001, "About BG.png", 330, 490, 1, kOpaque},
    {1002, "About BTN Settings.png", 15, 24, 2, kOpaque},
    {1003, "Browser BTN Init.png", 16, 16, 2, kOpaque},
    {1004, "Browser BTN Next.png", 16, 16, 2, kOpaque},
    {1005, "Browser BTN Previous.png", 16, 16, 2, kOpaque},
    {1006, "Browser BTN Randomize 02.png", 16, 16, 2, kOpaque},
    {1007, "Browser BTN Save 02.png", 16, 16, 2, kOpaque},
    {1008, "Browser DIV.png", 1, 1, 1, kOpaque},
    {1009, "Browser ICO Folder.png", 14, 14, 2, kOpaque},
    {1010, "Browser SCR BG.png", 1, 1, 1, kOpaque},
    {1011, "Browser SCR.png", 1, 1, 1, kOpaque},
    {1012, "BrowserBgFolder.bmp", 149, 98, 1, kOpaque},
    {1013, "BrowserBgPreset.bmp", 150, 266, 1, kOpaque},
    {1014, "BrowserBgSel.bmp", 1, 1, 1, kOpaque},
    {1015, "BrowserScrBG.bmp", 10, 266, 1, kOpaque},
    {1016, "BrowserScrBottom.bmp", 10, 5, 1, kOpaque},
    {1017, "BrowserScrFBG.bmp", 10, 98, 1, kOpaque},
    {1018, "BrowserScrPreset.bmp", 1, 1, 1, kOpaque},
    {1019, "BrowserScrRepeat.bmp", 10, 1, 1, kOpaque},
    {1020, "BrowserScrTop.bmp", 10, 5, 1, kOpaque},
    {1021, "DSP FDR H.png", 12, 10, 1, kHandle},
    {1022, "DSP FDR V.png", 10, 33, 1, kHandle},
    {1023, "DSP Reflection.png", 320, 160, 1, kDiagonal},
    {1024, "DSP Wobble GRF Wave.png", 128, 65, 1, kOpaque},
    {1025, "ENV BG.png", 320, 120, 1, kEnvPage},
    {1026, "ENV BTN Source.png", 16, 16, 2, kOpaque},
    {1027, "ENV Curve Attack.png", 80, 26, 76, kOpenBottom},
    {1028, "ENV Curve Freq Range.png", 159, 26, 2, kOpaque},
    {1029, "ENV Curve Release.png", 80, 26, 76, kOpaque},
    {1030, "FNT Blue 100.png", 12, 13, 95, kOpaque},
    {1031, "FNT Green 100.png", 12, 13, 95, kOpaque},
    {1032, "FNT Red 100.png", 12, 13, 95, kOpaque},
    {1033, "FNT White 067.png", 12, 13, 95, kOpaque},
    {1034, "FNT White 088.png", 12, 13, 95, kOpaque},
    {1035, "FNT White 100.png", 12, 13, 95, kOpaque},
    {1036, "LFO BG 2.png", 235, 28, 1, kOpaque},
    {1037, "LFO BG.png", 320, 120, 1, kLfoPage},
    {1038, "LFO BTN Audio Trigger.png", 16, 16, 2, kOpaque},
    {1039, "LFO BTN Trigger.png", 16, 16, 2, kOpaque},
    {1040, "LFO Rate VAL.png", 16, 21, 20, kOpaque},
    {1041, "LFO Sync MNU.png", 80, 12, 3, kOpaque},
    {1042, "LFO TrigSens MTR.png", 80, 2, 80, kOpaque},
    {1043, "LFO Wave.bmp", 768, 32, 260, kOpaque},
    {1044, "LFOms.png", 16, 11, 1, kOpaque},
    {1045, "Main BTN Drive.png", 32, 32, 2, kOpaque},
    {1046, "Main BTN Vowel.png", 32, 32, 2, kOpaque},
    {1047, "Main Filter Curve.png", 128, 36, 11, kOpaque},
    {1048, "Main ICO Drive.png", 32, 32, 129, kIcon},
    {1049, "Main ICO Dry-Wet.png", 32, 32, 129, kIcon},
    {1050, "Main ICO Reso.png", 32, 32, 129, kIcon},
    {1051, "Main ICO Volume.png", 32, 32, 129, kIcon},
    {1052, "Main KNB Cutoff.png", 220, 230, 129, kRing},
    {1053, "Main KNB Drive.bmp", 160, 160, 129, kOpaque},
    {1054, "Main KNB Dry-Wet.bmp", 160, 160, 129, kOpaque},
    {1055, "Main KNB Reso.bmp", 160, 160, 129, kOpaque},
    {1056, "Main KNB Volume.bmp", 160, 160, 129, kOpaque},
    {1057, "Main KNB Vowel L.png", 32, 32, 121, kDisc},
    {1058, "Main KNB Vowel R.png", 32, 32, 121, kDisc},
    {1059, "Main LBL Drive 1Bit.png", 68, 68, 129, kBand},
    {1060, "Main LBL Drive Crush.png", 68, 68, 129, kBand},
    {1061, "Main LBL Drive Diabolic.png", 68, 68, 129, kBand},
    {1062, "Main LBL Drive Digitize.png", 68, 68, 129, kBand},
    {1063, "Main LBL Drive Hyperbolic.png", 68, 68, 129, kBand},
    {1064, "Main LBL Drive Parabolic.png", 68, 68, 129, kBand},
    {1065, "Main LBL Drive Sine.png", 68, 68, 129, kBand},
    {1067, "Main MNU Filter BTN Next.png", 11, 30, 2, kOpaque},
    {1068, "Main MNU Filter BTN Previous.png", 11, 30, 2, kOpaque},
    {1069, "Main MNU Filter.png", 64, 30, 22, kOpaque},
    {1070, "Main MTR.png", 11, 96, 40, kOpaque},
    {1071, "Main TAB EnvFlw.png", 30, 22, 2, kOpaque},
    {1072, "Main TAB Lfo.png", 30, 22, 2, kOpaque},
    {1073, "Main TAB Sequencer.png", 30, 22, 2, kOpaque},
    {1074, "Main TAB Wobble.png", 30, 22, 2, kOpaque},
    {1075, "MNU Drive BG.png", 162, 218, 1, kOpaque},
    {1076, "MNU Drive BTN 1Bit.png", 112, 14, 2, kOpaque},
    {1077, "MNU Drive BTN Crush.png", 112, 14, 2, kOpaque},
    {1078, "MNU Drive BTN Diabolic.png", 112, 14, 2, kOpaque},
    {1079, "MNU Drive BTN Digitize.png", 112, 14, 2, kOpaque},
    {1080, "MNU Drive BTN Hyperbolic.png", 112, 14, 2, kOpaque},
    {1081, "MNU Drive BTN Parabolic.png", 112, 14, 2, kOpaque},
    {1082, "MNU Drive BTN Pre-Post.png", 24, 24, 2, kOpaque},
    {1083, "MNU Drive BTN Sine.png", 112, 14, 2, kOpaque},
    {1084, "MNU Filter BTN BP 2Pole.png", 84, 14, 2, kOpaque},
    {1085, "MNU Filter BTN BP 2PoleSat.png", 84, 14, 2, kOpaque},
    {1086, "MNU Filter BTN BP 4Pole.png", 84, 14, 2, kOpaque},
    {1087, "MNU Filter BTN BP DiodeMS.png", 84, 14, 2, kOpaque},
    {1088, "MNU Filter BTN BP LadderMG.png", 84, 14, 2, kOpaque},
    {1089, "MNU Filter BTN HP 2Pole.png", 84, 14, 2, kOpaque},
    {1090, "MNU Filter BTN HP 4Pole.png", 84, 14, 2, kOpaque},
    {1091, "MNU Filter BTN HP DiodeMS.png", 84, 14, 2, kOpaque},
    {1092, "MNU Filter BTN LP 030.png", 84, 14, 2, kOpaque},
    {1093, "MNU Filter BTN LP 2Pole.png", 84, 14, 2, kOpaque},
    {1094, "MNU Filter BTN LP 4Pole.png", 84, 14, 2, kOpaque},
    {1095, "MNU Filter BTN LP 4PoleSat.png", 84, 14, 2, kOpaque},
    {1096, "MNU Filter BTN LP 8Pole.png", 84, 14, 2, kOpaque},
    {1097, "MNU Filter BTN LP DiodeMS.png", 84, 14, 2, kOpaque},
    {1098, "MNU Filter BTN LP LadderMG.png", 84, 14, 2, kOpaque},
    {1099, "MNU Filter BTN Spcl BandReject.png", 84, 14, 2, kOpaque},
    {1100, "MNU Filter BTN Spcl Comb.png", 84, 14, 2, kOpaque},
    {1101, "MNU Filter BTN Spcl MidBoost.png", 84, 14, 2, kOpaque},
    {1102, "MNU Filter BTN Spcl MidClear.png", 84, 14, 2, kOpaque},
    {1103, "MNU Filter BTN Spcl Notch.png", 84, 14, 2, kOpaque},
    {1104, "MNU Filter BTN Spcl Peak.png", 84, 14, 2, kOpaque},
    {1105, "MNU Filter.png", 214, 266, 1, kOpaque},
    {1106, "MNU Mod BG 3 S EF.png", 162, 132, 1, kOpaque},
    {1107, "MNU Mod BG 3 S LFO.png", 162, 132, 1, kOpaque},
    {1108, "MNU Mod BG 3 S WBL.png", 162, 132, 1, kOpaque},
    {1109, "MNU Mod BG 3 STP.png", 162, 132, 1, kOpaque},
    {1110, "MNU Mod BG 4 Sources Down.png", 198, 132, 1, kOpaque},
    {1111, "MNU Mod BG 4 Sources Up.png", 198, 132, 1, kOpaque},
    {1112, "MNU Mod BG Midi.png", 126, 80, 1, kOpaque},
    {1113, "MNU Mod MidiForget.png", 24, 24, 2, kOpaque},
    {1114, "MNU Mod MidiLearn.png", 24, 24, 2, kOpaque},
    {1115, "MOD BG.png", 320, 40, 6, kOpaque},
    {1116, "MOD BTN Next.png", 22, 20, 2, kOpaque},
    {1117, "MOD BTN Previous.png", 22, 20, 2, kOpaque},
    {1118, "MOD BTN Reset.png", 24, 24, 2, kOpaque},
    {1119, "MOD KNB.png", 30, 30, 129, kOpaque},
    {1120, "MOD.bmp", 321, 67, 1, kOpaque},
    {1121, "noknob.png", 8, 8, 1, kClear},
    {1122, "read.png", 16, 1, 1, kOpaque},
    {1123, "SEQ BG.png", 320, 120, 1, kSeqPage},
    {1124, "SEQ BTN Dir Backward.png", 16, 16, 2, kOpaque},
    {1125, "SEQ BTN Dir Bidirectional.png", 16, 16, 2, kOpaque},
    {1126, "SEQ BTN Dir Forward.png", 16, 16, 2, kOpaque},
    {1127, "SEQ BTN Dir Random.png", 16, 16, 2, kOpaque},
    {1128, "SEQ BTN Glide.png", 16, 11, 1, kOpaque},
    {1129, "SEQ Curve Glide.png", 16, 129, 127, kStripes},
    {1130, "SEQ Curve Normal.png", 16, 129, 127, kStripes},
    {1131, "SEQ Tempo VAL.png", 25, 9, 20, kOpaque},
    {1132, "WBL BG.png", 320, 120, 1, kWblPage},
    {1133, "WBL BTN Randomize.png", 16, 16, 2, kOpaque},
    {1134, "WBL Curve Phase.png", 160, 26, 1, kOpaque},
    {1135, "WBL KNB IND Mod Mask.png", 41, 41, 129, kStripes},
    {1136, "WBL KNB IND Mod.png", 41, 41, 129, kOpaque},
    {1137, "WBL KNB.png", 81, 81, 129, kOpaque},
    {1138, "WBL Rate VAL.png", 15, 21, 12, kOpaque},
    {1139, "WBL Wave 01.png", 20, 20, 16, kOpaque},
    {1140, "WBL Wave 02.png", 20, 20, 16, kOpaque},
    {1141, "WBL Wave 03.png", 20, 20, 16, kOpaque},
    {1142, "WBL Wave 04.png", 20, 20, 16, kOpaque},
    {1143, "WBL Wave 05.png", 20, 20, 16, kOpaque},
    {1144, "WBL Wave 06.png", 20, 20, 16, kOpaque},
    {1145, "WBL Wave 07.png", 20, 20, 16, kOpaque},
    {1146, "WBL Wave 08.png", 20, 20, 16, kOpaque},
    {1147, "WBL Wave 09.png", 20, 20, 16, kOpaque},
    {1148, "WBL Wave 10.png", 20, 20, 16, kOpaque},
    {1149, "WBL Wave 11.png", 20, 20, 16, kOpaque},
    {1150, "WBL Wave 12.png", 20, 20, 16, kOpaque},
    {1151, "WBL Wave All.png", 24, 24, 16, kOpaque},
};

bool inside(int x, int y, int left, int top, int right, int bottom)
{
    return x >= left && x < right && y >= top && y < bottom;
}

// Whether the pixel is drawn (alpha 255) or clear (alpha 0); icons answer true everywhere
// and paint white outside their disc instead.
bool opaqueAt(const Picture& p, int x, int y)
{
    const int row = y % p.frameHeight;
    const float cx = (p.width - 1) * 0.5f, cy = (p.frameHeight - 1) * 0.5f;
    const float d = std::sqrt((x - cx) * (x - cx) + (row - cy) * (row - cy));
    switch (p.shape) {
    case kClear: return false;
    case kRing: return d >= 90.0f && d <= 108.0f;
    case kBand: return row >= 20 && row < 48;
    case kDisc: return d >= 6.0f && d <= 15.0f;
    case kStripes: return (x / 8) % 2 == 0;
    case kHandle: return p.frameHeight > p.width ? (row >= 8 && row < 25) : (x >= 3 && x < 9);
    case kDiagonal: return (x + y) % 40 < 8;
    // Page backgrounds (frame pixels minus the page's 200, 360).
    case kEnvPage: return !inside(x, y, 209, 68, 289, 94);
    case kLfoPage: return !inside(x, y, 53, 88, 288, 116);
    case kSeqPage: return !inside(x, y, 32, 80, 288, 81);
    case kOpenBottom: return row < p.frameHeight - 1;
    case kWblPage: return !inside(x, y, 230, 20, 310, 46);
    default: return true;
    }
}

// Pixels as R, G, B, A bytes.
std::vector<uint8_t> paint(const Picture& p)
{
    const int height = p.frameHeight * p.frames;
    std::vector<uint8_t> rgba(size_t(p.width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < p.width; ++x) {
            uint8_t* px = &rgba[(size_t(y) * p.width + x) * 4];
            const int frame = y / p.frameHeight, row = y % p.frameHeight;
            px[0] = uint8_t(p.id - 1000);
            px[1] = uint8_t(frame & 255);
            px[2] = uint8_t((x + 16 * row) & 255);
            px[3] = 255;
            if (p.shape == kIcon) {
                const float dx = x - 15.5f, dy = row - 15.5f;
                if (dx * dx + dy * dy > 12.0f * 12.0f)
                    px[0] = px[1] = px[2] = 255;
            } else if (!opaqueAt(p, x, y)) {
                px[3] = 0;
            }
        }
    return rgba;
}

bool writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(&rgba[size_t(y) * width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

void put16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void put32(std::vector<uint8_t>& b, uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// 24-bit bottom-up BMP with rows padded to four bytes.
bool writeBmp(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
{
    const uint32_t stride = (uint32_t(width) * 3 + 3) & ~3u;
    std::vector<uint8_t> b;
    b.reserve(54 + size_t(stride) * height);
    b.push_back('B');
    b.push_back('M');
    put32(b, 54 + stride * uint32_t(height));
    put32(b, 0);
    put32(b, 54);
    put32(b, 40);
    put32(b, uint32_t(width));
    put32(b, uint32_t(height));
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, stride * uint32_t(height));
    put32(b, 2835);
    put32(b, 2835);
    put32(b, 0);
    put32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = &rgba[size_t(y) * width * 4];
        for (int x = 0; x < width; ++x) {
            b.push_back(row[x * 4 + 2]);
            b.push_back(row[x * 4 + 1]);
            b.push_back(row[x * 4 + 0]);
        }
        for (uint32_t pad = uint32_t(width) * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

bool endsWith(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

const char kUsage[] =
    "usage: vyr2-bitmaps [--coded] OUTPUT_FOLDER\n"
    "Draws the editor's bitmaps into OUTPUT_FOLDER (created if missing), with bitmaps.txt listing them.\n"
    "  --coded     draw the coded test artwork (a pixel tells bitmap, frame and column)\n"
    "  -h, --help  print this and exit\n";

}  // namespace

int main(int argc, char** argv)
{
    // Options first; anything else that starts with a dash is refused rather than taken
    // for the folder to write into.
    bool coded = false;
    const char* folderArg = nullptr;
    int folders = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(a, "--coded") == 0) {
            coded = true;
        } else if (a[0] == '-') {
            std::fprintf(stderr, "vyr2-bitmaps: unknown option %s\n%s", a, kUsage);
            return 2;
        } else {
            folderArg = a;
            ++folders;
        }
    }
    if (folders != 1) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string folder = folderArg;
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "vyr2-bitmaps: cannot create %s: %s\n", folder.c_str(), std::strerror(errno));
        return 1;
    }
    std::string manifest;
    for (const Picture& p : kPictures) {
        const std::string path = folder + "/" + p.name;
        const int height = p.frameHeight * p.frames;
        const std::vector<uint8_t> rgba =
            coded ? paint(p) : artwork::draw({p.id, p.name, p.width, p.frameHeight, p.frames});
        const bool ok = endsWith(path, ".bmp") ? writeBmp(path, rgba, p.width, height)
                                               : writePng(path, rgba, p.width, height);
        if (!ok) {
            std::fprintf(stderr, "vyr2-bitmaps: cannot write %s\n", path.c_str());
            return 1;
        }
        char line[160];
        std::snprintf(line, sizeof line, "%d %d %d %d %s\n", p.id, p.width, height, p.frameHeight, p.name);
        manifest += line;
    }
    FILE* f = std::fopen((folder + "/bitmaps.txt").c_str(), "w");
    if (!f || std::fputs(manifest.c_str(), f) < 0 || std::fclose(f) != 0) {
        std::fprintf(stderr, "vyr2-bitmaps: cannot write the list\n");
        return 1;
    }
    return 0;
}
