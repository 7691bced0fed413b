// The editor's artwork, drawn with Cairo (anti-aliased vector shapes) and Pango (text in the
// style's font family). Every picture keeps the name, size, frame height and frame count the
// editor's controls expect; where a picture lies over other controls (the cutoff ring, the
// reflection, the wobble mask, the drive labels, the step curves, the vowel pointers) it is
// clear everywhere but its own marks.
#include "resources/Artwork.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "resources/ArtworkStyle.h"

namespace artwork {
namespace {

using namespace palette;
using namespace measure;

constexpr double kPi = 3.14159265358979323846;

double rad(double degrees) { return degrees * kPi / 180.0; }

void setColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void fillRect(cairo_t* cr, double x, double y, double w, double h, const Colour& c)
{
    setColour(cr, c);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
}

void roundRectPath(cairo_t* cr, double x, double y, double w, double h, double r)
{
    r = std::fmin(r, std::fmin(w, h) * 0.5);
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, rad(-90), 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, rad(90));
    cairo_arc(cr, x + r, y + h - r, r, rad(90), rad(180));
    cairo_arc(cr, x + r, y + r, r, rad(180), rad(270));
    cairo_close_path(cr);
}

void fillRound(cairo_t* cr, double x, double y, double w, double h, double r, const Colour& c)
{
    roundRectPath(cr, x, y, w, h, r);
    setColour(cr, c);
    cairo_fill(cr);
}

void strokeRound(cairo_t* cr, double x, double y, double w, double h, double r, const Colour& c, double width)
{
    roundRectPath(cr, x + width * 0.5, y + width * 0.5, w - width, h - width, r);
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

enum Align { kLeft, kCentre, kRight };

// Text in a box, centred vertically; the size shrinks (down to 6 pixels) until the text fits
// the box's width.
void text(cairo_t* cr, const std::string& s, double x, double y, double w, double h, double size,
          const Colour& c, Align align = kCentre, bool bold = false)
{
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, kFontFamily);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_layout_set_text(layout, s.c_str(), -1);
    int tw = 0, th = 0;
    for (double px = size; px >= 6.0; px -= 0.5) {
        pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_get_pixel_size(layout, &tw, &th);
        if (tw <= w)
            break;
    }
    const double left = align == kLeft ? x : align == kRight ? x + w - tw : x + (w - tw) * 0.5;
    cairo_move_to(cr, std::round(left), std::round(y + (h - th) * 0.5));
    setColour(cr, c);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
}

void line(cairo_t* cr, double x1, double y1, double x2, double y2, const Colour& c, double width)
{
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_move_to(cr, x1, y1);
    cairo_line_to(cr, x2, y2);
    cairo_stroke(cr);
}

void arc(cairo_t* cr, double cx, double cy, double r, double from, double to, const Colour& c, double width)
{
    if (to < from)
        std::swap(from, to);
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, rad(from), rad(to));
    cairo_stroke(cr);
}

void disc(cairo_t* cr, double cx, double cy, double r, const Colour& c)
{
    setColour(cr, c);
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_fill(cr);
}

// The angle (degrees, clockwise from the right) of a dial at position t in 0..1.
double dialAngle(double t) { return kDialStart + kDialSweep * t; }

// A dial's travel and value arc, and its pointer from radius inner to outer.
struct DialLook {
    double arcRadius, arcWidth;
    double pointerInner, pointerOuter, pointerWidth;
    double bodyRadius;  // 0: no body
    bool bipolar;       // the arc starts at the top (amounts around zero)
    Colour arcColour;
};

void dial(cairo_t* cr, double cx, double cy, double t, const DialLook& d)
{
    if (d.bodyRadius > 0) {
        disc(cr, cx, cy, d.bodyRadius, kKnobRim);
        disc(cr, cx, cy, d.bodyRadius - 2, kKnob);
    }
    if (d.arcWidth > 0) {
        arc(cr, cx, cy, d.arcRadius, dialAngle(0), dialAngle(1), kTrack, d.arcWidth);
        const double from = d.bipolar ? 270.0 : dialAngle(0);
        if (std::fabs(dialAngle(t) - from) > 0.5)
            arc(cr, cx, cy, d.arcRadius, from, dialAngle(t), d.arcColour, d.arcWidth);
    }
    const double a = rad(dialAngle(t));
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    line(cr, cx + d.pointerInner * std::cos(a), cy + d.pointerInner * std::sin(a), cx + d.pointerOuter * std::cos(a),
         cy + d.pointerOuter * std::sin(a), kPointer, d.pointerWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
}

double frac(int k, int frames) { return frames > 1 ? double(k) / (frames - 1) : 0.0; }

// --- glyphs for the small buttons ---------------------------------------------------------

enum Glyph { kArrowLeft, kArrowRight, kArrowBoth, kDice, kCircle, kSave, kFolder, kLamp, kCross, kReset,
             kLearn, kSwitch, kWave, kPlay };

void triangle(cairo_t* cr, double x, double y, double w, double h, bool right, const Colour& c)
{
    setColour(cr, c);
    cairo_new_path(cr);
    if (right) {
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + w, y + h * 0.5);
        cairo_line_to(cr, x, y + h);
    } else {
        cairo_move_to(cr, x + w, y);
        cairo_line_to(cr, x, y + h * 0.5);
        cairo_line_to(cr, x + w, y + h);
    }
    cairo_close_path(cr);
    cairo_fill(cr);
}

void glyph(cairo_t* cr, Glyph g, double w, double h, const Colour& c)
{
    const double s = std::fmin(w, h);
    const double cx = w * 0.5, cy = h * 0.5;
    switch (g) {
    case kArrowLeft: triangle(cr, cx - s * 0.22, cy - s * 0.28, s * 0.44, s * 0.56, false, c); break;
    case kArrowRight: triangle(cr, cx - s * 0.22, cy - s * 0.28, s * 0.44, s * 0.56, true, c); break;
    case kPlay: triangle(cr, cx - s * 0.2, cy - s * 0.25, s * 0.4, s * 0.5, true, c); break;
    case kArrowBoth:
        triangle(cr, cx - s * 0.38, cy - s * 0.22, s * 0.3, s * 0.44, false, c);
        triangle(cr, cx + s * 0.08, cy - s * 0.22, s * 0.3, s * 0.44, true, c);
        break;
    case kDice:
        for (int i = 0; i < 5; ++i) {
            const double dx = i == 4 ? 0 : (i % 2 ? 1 : -1) * s * 0.2, dy = i == 4 ? 0 : (i / 2 ? 1 : -1) * s * 0.2;
            disc(cr, cx + dx, cy + dy, s * 0.08, c);
        }
        break;
    case kCircle: arc(cr, cx, cy, s * 0.26, 0, 360, c, 1.6); break;
    case kSave:
        fillRect(cr, cx - s * 0.28, cy - s * 0.28, s * 0.56, s * 0.56, c);
        fillRect(cr, cx - s * 0.16, cy - s * 0.28, s * 0.32, s * 0.18, kPanel);
        break;
    case kFolder:
        fillRound(cr, cx - s * 0.4, cy - s * 0.3, s * 0.35, s * 0.2, 1, c);
        fillRound(cr, cx - s * 0.4, cy - s * 0.18, s * 0.8, s * 0.5, 1, c);
        break;
    case kLamp: disc(cr, cx, cy, s * 0.3, c); break;
    case kCross:
        line(cr, cx - s * 0.22, cy - s * 0.22, cx + s * 0.22, cy + s * 0.22, c, 2.0);
        line(cr, cx - s * 0.22, cy + s * 0.22, cx + s * 0.22, cy - s * 0.22, c, 2.0);
        break;
    case kReset:
        arc(cr, cx, cy, s * 0.24, -60, 220, c, 2.0);
        triangle(cr, cx + s * 0.02, cy - s * 0.38, s * 0.2, s * 0.22, true, c);
        break;
    case kLearn:
        arc(cr, cx, cy, s * 0.26, 0, 360, c, 1.6);
        disc(cr, cx, cy, s * 0.1, c);
        break;
    case kSwitch:
        fillRound(cr, cx - s * 0.25, cy - s * 0.4, s * 0.5, s * 0.8, s * 0.25, c);
        break;
    case kWave:
        setColour(cr, c);
        cairo_set_line_width(cr, 1.6);
        cairo_new_path(cr);
        for (int i = 0; i <= 20; ++i) {
            const double x = cx - s * 0.35 + s * 0.7 * i / 20.0;
            const double y = cy - s * 0.25 * std::sin(2 * kPi * i / 20.0);
            i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
        }
        cairo_stroke(cr);
        break;
    }
}

// A two-state button: frame 0 unlit, frame 1 lit.
void twoState(cairo_t* cr, int w, int h, int k, Glyph g)
{
    fillRound(cr, 0, 0, w, h, kCorner * 0.75, k ? kAccent : kUnlit);
    glyph(cr, g, w, h, k ? kTextOnLit : kText);
}

// A menu row or a name button: frame 0 the name on the panel, frame 1 highlighted.
void nameRow(cairo_t* cr, int w, int h, int k, const std::string& name, Align align = kLeft)
{
    fillRect(cr, 0, 0, w, h, k ? kAccent : kPanel);
    text(cr, name, 5, 0, w - 10, h, kLabelSize, k ? kTextOnLit : kText, align);
}

// --- the pictures -----------------------------------------------------------------------------

// Filter types by their list index, named as the filter menu's rows name them (the menu's
// slot 1 shows the "Bp 12S" row).
const char* const kFilterNames[22] = {"Hp 12",  "Bp 12S",   "Hp 24",     "Hp MS", "Lp 12", "Lp 24",
                                      "Lp 24S", "LP 48",    "Lp MG",     "Lp MS", "LP 3-0-3", "BP 12",
                                      "Bp 12S", "Bp 24",    "Bp MS",     "Bp/Lp MG", "Mid Boost", "Peak",
                                      "Notch",  "Band Reject", "Mid Clear", "Comb"};

struct Named {
    int id;
    const char* label;
};

// The filter menu's rows by picture.
const Named kFilterRows[] = {
    {1084, "BP 12"},  {1085, "Bp 12S"}, {1086, "Bp 24"},     {1087, "Bp MS"},     {1088, "Bp/Lp MG"},
    {1089, "Hp 12"},  {1090, "Hp 24"},  {1091, "Hp MS"},     {1092, "LP 3-0-3"},  {1093, "Lp 12"},
    {1094, "Lp 24"},  {1095, "Lp 24S"}, {1096, "LP 48"},     {1097, "Lp MS"},     {1098, "Lp MG"},
    {1099, "Band Reject"}, {1100, "Comb"}, {1101, "Mid Boost"}, {1102, "Mid Clear"}, {1103, "Notch"},
    {1104, "Peak"},
};

// Drive types in their menu order, with the ids of their label strip and menu row.
struct DriveType {
    const char* name;
    int label, row;
};
const DriveType kDrives[7] = {{"Parabolic", 1064, 1081}, {"Hyperbolic", 1063, 1080}, {"Diabolic", 1061, 1078},
                              {"Sine", 1065, 1083},      {"1Bit", 1059, 1076},       {"Crush", 1060, 1077},
                              {"Digitize", 1062, 1079}};

// Tempo values as note lengths, one per entry of the modulators' rate table (cycles per bar
// 0.25 .. 192).
const char* const kNoteTop[20] = {"4", "3", "2", "2", "1", "1", "1", "1", "1", "1",
                                  "1", "1", "1", "1", "1", "1", "1", "1", "1", "1"};
const char* const kNoteBottom[20] = {"1",  "1",   "1",   "1T",  "1",  "1T", "2",  "2T",  "4",  "4T",
                                     "8",  "8T",  "16",  "16T", "32", "32T", "64", "64T", "128", "128T"};
// The wobble's twelve rates are entries 2, 4 and 6..15 of the same table.
const int kWobbleRates[12] = {2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

std::string note(int i) { return std::string(kNoteTop[i]) + "/" + kNoteBottom[i]; }

// A two-line tempo value (numerator over denominator) on a dark field.
void tempoValue(cairo_t* cr, int w, int h, int i)
{
    fillRound(cr, 0, 0, w, h, 2, kPanelRaised);
    text(cr, kNoteTop[i], 0, 0, w, h * 0.45, kSmallSize, kText);
    line(cr, 3, h * 0.48, w - 3, h * 0.48, kTextDim, 1.0);
    text(cr, kNoteBottom[i], 0, h * 0.5, w, h * 0.5, kSmallSize, kText);
}

// A section title and the line under it.
void title(cairo_t* cr, const std::string& s, double x, double y, double w)
{
    text(cr, s, x, y, w, 14, kTitleSize * 0.85, kText, kLeft, true);
}

void label(cairo_t* cr, const std::string& s, double x, double y, double w, double h = 12, Align a = kCentre)
{
    text(cr, s, x, y, w, h, kLabelSize * 0.85, kText, a);
}

void panel(cairo_t* cr, int w, int h)
{
    fillRect(cr, 0, 0, w, h, kPanel);
    setColour(cr, kEdge);
    cairo_set_line_width(cr, kLineWidth);
    cairo_rectangle(cr, 0.5, 0.5, w - 1, h - 1);
    cairo_stroke(cr);
}

// A pop-up or menu panel: raised, framed, rounded.
void popupPanel(cairo_t* cr, int w, int h)
{
    fillRound(cr, 0, 0, w, h, kCorner, kPanelRaised);
    fillRound(cr, 2, 2, w - 4, h - 4, kCorner, kPanel);
    strokeRound(cr, 0, 0, w, h, kCorner, kEdge, 1.0);
}

// The four main dials, each a 160 x 160 quarter of the square under the cutoff dial.
struct MainDial {
    int id;
    double cx, cy;        // knob centre in the picture
    const char* name;     // label
    double lx, ly, lw;    // label box
};
const MainDial kMainDials[4] = {
    {1054, 55, 55, "Mix Dry Wet", 20, 103, 76},
    {1056, 105, 55, "Volume", 64, 103, 82},
    {1053, 58, 108, "Overdrive", 22, 2, 76},
    {1055, 103, 107, "Resonance", 60, 2, 78},
};

const DialLook kMainLook = {48, kArcWidth, 21, 40, kPointerWidth, 43, false, kAccent};

// The four dials meet at the window's point (360, 200); a label centred on that column is
// drawn by both dials beside it, each showing its half.
void sharedLabels(cairo_t* cr, int id)
{
    const double left = id == 1054 || id == 1053 ? 200 : 360, top = id == 1054 || id == 1056 ? 40 : 200;
    if (top == 40)
        text(cr, "Filter type", 300 - left, 70 - top, 120, 13, kSmallSize, kTextDim);
    else
        text(cr, "Cutoff", 320 - left, 252 - top, 80, 16, kLabelSize, kText, kCentre, true);
}

void mainDial(cairo_t* cr, const MainDial& d, int k, int frames)
{
    fillRect(cr, 0, 0, 160, 160, kPanel);
    dial(cr, d.cx, d.cy, frac(k, frames), kMainLook);
    label(cr, d.name, d.lx, d.ly, d.lw, 13);
    sharedLabels(cr, d.id);
    if (d.id == 1053) {
        disc(cr, 128, 100, 13, kKnobRim);  // the vowel A knob's base
        disc(cr, 128, 100, 11, kKnob);
        label(cr, "Vowel A", 108, 117, 40, 12);
        text(cr, "Type", 44, 48, 32, 10, kSmallSize, kTextDim);
    } else if (d.id == 1055) {
        disc(cr, 32, 100, 13, kKnobRim);  // the vowel B knob's base
        disc(cr, 32, 100, 11, kKnob);
        label(cr, "Vowel B", 12, 117, 40, 12);
    }
}

// Frequency-response shapes of the filter curve's rows, as level 0..1 at position u (the
// cutoff lies at u = 0.5 of the picture).
double response(int row, double u)
{
    const double x = (u - 0.5) * 8.0;  // octaves around the cutoff
    auto lp = [&](double order) { return 1.0 / (1.0 + std::pow(std::exp2(x), order)); };
    auto hp = [&](double order) { return 1.0 / (1.0 + std::pow(std::exp2(-x), order)); };
    auto bell = [&](double width) { return std::exp(-x * x / (2 * width * width)); };
    switch (row) {
    case 0: return hp(2);
    case 1: return hp(4);
    case 2: return lp(2);
    case 3: return lp(4);
    case 4: return bell(0.6);
    case 5: return 0.6 * bell(1.2) + 0.4 * lp(2);
    case 6: return 0.45 + 0.4 * bell(1.0);
    case 7: return 0.45 + 0.5 * bell(0.35);
    case 8: return 0.85 - 0.6 * bell(1.0);
    case 9: return 0.85 - 0.8 * bell(0.25);
    default: return 0.5 + 0.35 * std::cos(x * kPi * 1.5);
    }
}

void curve(cairo_t* cr, int n, const std::function<void(int, double&, double&)>& at, const Colour& c, double width)
{
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_new_path(cr);
    for (int i = 0; i <= n; ++i) {
        double x, y;
        at(i, x, y);
        i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    }
    cairo_stroke(cr);
}

// An LFO wave shape at phase p (0..1), morphing with m (0..1) from sine through triangle and
// saw to square.
double lfoShape(double p, double m)
{
    const double sine = std::sin(2 * kPi * p);
    const double tri = p < 0.25 ? 4 * p : p < 0.75 ? 2 - 4 * p : 4 * p - 4;
    const double saw = p < 0.5 ? 2 * p : 2 * p - 2;
    const double square = p < 0.5 ? 1 : -1;
    const double shapes[4] = {sine, tri, saw, square};
    const double s = m * 3.0;
    const int i = std::min(2, int(s));
    const double f = s - i;
    return shapes[i] * (1 - f) + shapes[i + 1] * f;
}

// Sixteen wave levels of the wobble ring: a small dial of k / 15.
void wobbleWave(cairo_t* cr, int size, int k)
{
    const double c = size * 0.5;
    disc(cr, c, c, c - 0.5, kKnobRim);
    disc(cr, c, c, c - 2, kKnob);
    const double t = k / 15.0;
    arc(cr, c, c, c - 3.5, dialAngle(0), dialAngle(1), kTrack, 2.0);
    if (k > 0)
        arc(cr, c, c, c - 3.5, dialAngle(0), dialAngle(t), kAccent, 2.0);
}

// Page backgrounds: the page's titles and labels on the panel, open where pictures under
// the page show through.
struct Hole {
    int x, y, w, h;
};

void pageBackground(cairo_t* cr, int id)
{
    fillRect(cr, 0, 0, 320, 120, kPanel);
    line(cr, 0, 0.5, 320, 0.5, kEdge, 1.0);
    line(cr, 0, 119.5, 320, 119.5, kEdge, 1.0);
    Hole hole = {0, 0, 0, 0};
    switch (id) {
    case 1025:  // envelope follower
        title(cr, "Envelope Follower", 60, 3, 200);
        text(cr, "EF Gain", 2, 2, 52, 10, kSmallSize, kText);
        // The scope covers the page's middle; the curves' names go under their faders.
        label(cr, "EF Attack", 33, 107, 80);
        label(cr, "EF Release", 113, 107, 80);
        label(cr, "EF Freq Range", 209, 107, 80);
        text(cr, "EF Source", 2, 106, 44, 12, kSmallSize, kText);
        hole = {209, 68, 80, 26};
        break;
    case 1037:  // LFO
        title(cr, "LFO", 36, 3, 60);
        text(cr, "Mode", 96, 5, 38, 14, kLabelSize * 0.85, kText, kRight);
        label(cr, "LFO Wave", 36, 19, 120, 12, kLeft);
        text(cr, "LFO Rate", 36, 77, 120, 11, kSmallSize, kText, kLeft);
        hole = {53, 88, 235, 28};
        break;
    case 1123:  // sequencer
        // The glide switches and the steps fill the page's top: the title goes to its foot.
        text(cr, "Step Sequencer", 170, 105, 146, 14, kTitleSize * 0.85, kText, kRight, true);
        text(cr, "Glide", 1, 3, 31, 11, kSmallSize, kText);
        text(cr, "Steps", 1, 40, 31, 12, kSmallSize, kText);
        text(cr, "Seq Random", 50, 88, 60, 14, kSmallSize, kText, kLeft);
        text(cr, "Seq Direction", 120, 88, 88, 14, kSmallSize, kText, kRight);
        text(cr, "Seq Tempo", 60, 107, 74, 12, kSmallSize, kText, kRight);
        hole = {32, 80, 256, 1};
        break;
    case 1132:  // wobble
        title(cr, "Wobble", 6, 3, 90);
        text(cr, "WBL Set All", 14, 58, 68, 12, kSmallSize, kText);
        text(cr, "WBL Random", 14, 103, 68, 12, kSmallSize, kText);
        label(cr, "WBL Phase", 230, 6, 80);
        text(cr, "Wobble Knob", 230, 100, 80, 12, kSmallSize, kText);
        hole = {230, 20, 80, 26};
        break;
    }
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_rectangle(cr, hole.x, hole.y, hole.w, hole.h);
    cairo_fill(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// The modulation strip's label bands: the destinations' names under the knobs.
struct Band {
    const char* names[5];
    int x[5];
};
const Band kBands[6] = {
    {{"Cutoff", "Reso", "Drive", "Mix", "Volume"}, {49, 97, 145, 193, 241}},
    {{"Attack", "Release", "Range", "Gain", nullptr}, {97, 145, 193, 241, 0}},
    {{"Rate", "Wave", "Trigger", nullptr, nullptr}, {121, 169, 216, 0, 0}},
    {{"Tempo", "Random", nullptr, nullptr, nullptr}, {145, 193, 0, 0, 0}},
    {{"Wobble", "Random", nullptr, nullptr, nullptr}, {145, 193, 0, 0, 0}},
    {{"Vowel A", "Vowel B", nullptr, nullptr, nullptr}, {145, 193, 0, 0, 0}},
};
const char* const kBandTitles[6] = {"Main", "EF", "LFO", "SEQ", "WBL", "Vowel"};

// A pop-up's labels: sources over (or under) the knobs and the three buttons' names.
void modPopup(cairo_t* cr, int w, int h, const char* const* sources, const int* knobX, int count, int knobTop,
              int buttonTop, const int* buttonX)
{
    popupPanel(cr, w, h);
    text(cr, "Modulation", 8, 3, w - 16, 14, kSmallSize, kTextDim, kLeft);
    for (int i = 0; i < count; ++i)
        text(cr, sources[i], knobX[i] - 6, knobTop + 31, 42, 12, kSmallSize, kText);
    const char* const names[3] = {"Reset", "Learn", "Forget"};
    for (int i = 0; i < 3; ++i)
        text(cr, names[i], buttonX[i] - 8, buttonTop + 25, 40, 11, kSmallSize, kText);
}

// Straight RGBA out of Cairo's premultiplied native-endian ARGB.
std::vector<uint8_t> pixels(cairo_surface_t* s, int w, int h)
{
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            const unsigned a = p >> 24;
            uint8_t* o = &out[(size_t(y) * w + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const unsigned v = (p >> (16 - 8 * c)) & 255;
                o[c] = a ? uint8_t(std::min(255u, (v * 255 + a / 2) / a)) : 0;
            }
            o[3] = uint8_t(a);
        }
    }
    return out;
}

void drawFrame(cairo_t* cr, const Sheet& s, int k)
{
    const int w = s.width, h = s.frameHeight, n = s.frames;
    const double t = frac(k, n);
    switch (s.id) {
    case 1000: {  // the window: logo, browser panel, margins
        fillRect(cr, 0, 0, 560, 560, kWindow);
        fillRound(cr, 12, 36, 170, 490, kCorner, kPanel);
        text(cr, "VYR2", 17, 41, 159, 34, 30, kText, kCentre, true);
        text(cr, "about", 17, 74, 159, 14, kSmallSize, kTextDim);
        text(cr, "Presets", 20, 94, 150, 14, kLabelSize, kTextDim, kLeft);
        fillRect(cr, 198, 38, 324, 484, kEdge);
        text(cr, "Resonant filter", 200, 12, 320, 20, kTitleSize, kText, kLeft, true);
        break;
    }
    case 1001: {  // the about screen
        fillRound(cr, 0, 0, w, h, kCorner * 2, kAccent);
        fillRound(cr, 3, 3, w - 6, h - 6, kCorner * 2, kPanelRaised);
        text(cr, "VYR2", 30, 40, 230, 60, 44, kText, kLeft, true);
        text(cr, "Tempo-synchronised modulated resonant filter", 30, 104, 270, 16, kLabelSize, kTextDim, kLeft);
        text(cr, "?", 274, 28, 30, 29, 18, kAccent, kCentre, true);
        text(cr, "Manual", 262, 58, 54, 12, kSmallSize, kText);
        fillRound(cr, 51, 212, 213, 68, kCorner, kPanel);
        text(cr, "Visit the website", 51, 222, 213, 18, kLabelSize, kTextDim);
        text(cr, "www.example.com", 51, 244, 213, 22, kTitleSize, kAccent, kCentre, true);
        text(cr, "Settings", 37, 326, 200, 16, kLabelSize, kTextDim, kLeft, true);
        text(cr, "Ignore program changes", 60, 349, 160, 24, kLabelSize, kText, kLeft);
        text(cr, "CC map recall isolated", 60, 379, 160, 24, kLabelSize, kText, kLeft);
        text(cr, "MIDI CC map", 222, 364, 84, 14, kSmallSize, kTextDim);
        fillRound(cr, 230, 382, 20, 20, 3, kUnlit);
        fillRound(cr, 278, 382, 20, 20, 3, kUnlit);
        triangle(cr, 234, 386, 12, 12, true, kText);
        triangle(cr, 282, 386, 12, 12, false, kText);
        text(cr, "Import", 220, 404, 40, 12, kSmallSize, kText);
        text(cr, "Export", 268, 404, 40, 12, kSmallSize, kText);
        text(cr, "Version", 37, 433, 76, 14, kLabelSize, kText, kLeft);
        fillRound(cr, 115, 431, 116, 18, 3, kPanel);
        break;
    }
    case 1002:  // a settings switch: the state shows in its colour, the lamp stays put so
                // that every pixel that changes with the state changes by the full contrast
        fillRound(cr, 0, 0, w, h, w * 0.5, k ? kAccent : kUnlit);
        glyph(cr, kLamp, w, h, k ? kTextOnLit : kText);
        break;
    case 1003: twoState(cr, w, h, k, kCircle); break;
    case 1004: twoState(cr, w, h, k, kArrowRight); break;
    case 1005: twoState(cr, w, h, k, kArrowLeft); break;
    case 1006: twoState(cr, w, h, k, kDice); break;
    case 1007: twoState(cr, w, h, k, kSave); break;
    case 1008: fillRect(cr, 0, 0, w, h, kEdge); break;
    case 1009: glyph(cr, kFolder, w, h, k ? kAccent : kUnlit); break;
    case 1010: case 1015: case 1017: fillRect(cr, 0, 0, w, h, kPanelRaised); break;
    case 1011: case 1018: case 1019: fillRect(cr, 0, 0, w, h, kTextDim); break;
    case 1012: case 1013: panel(cr, w, h); break;
    case 1014: fillRect(cr, 0, 0, w, h, rgb(0x2f4d73)); break;
    case 1016:
        fillRect(cr, 0, 0, w, h, kPanelRaised);
        fillRound(cr, 1, -5, w - 2, h + 5, 4, kTextDim);
        break;
    case 1020:
        fillRect(cr, 0, 0, w, h, kPanelRaised);
        fillRound(cr, 1, 0, w - 2, h + 5, 4, kTextDim);
        break;
    case 1021: case 1022:  // fader handles
        fillRound(cr, 0, 0, w, h, 2, kHandle);
        if (w > h)
            line(cr, w * 0.5, 1, w * 0.5, h - 1, kAccent, 2.0);
        else
            line(cr, 1, h * 0.5, w - 1, h * 0.5, kAccent, 2.0);
        break;
    case 1023:  // the reflection: a faint gloss on the page's two side edges only
        fillRect(cr, 0, 2, 2, 118, rgb(0xffffff, 0.18));
        fillRect(cr, w - 2, 2, 2, 118, rgb(0xffffff, 0.10));
        break;
    case 1024:  // the wobble's wave, scrolled by its phase
        curve(cr, 128, [&](int i, double& x, double& y) { x = i; y = 32.5 - 26 * std::sin(2 * kPi * i / 64.0); },
              kAccent, kCurveWidth);
        break;
    case 1025: case 1037: case 1123: case 1132: pageBackground(cr, s.id); break;
    case 1026: twoState(cr, w, h, k, kSwitch); break;
    case 1027: case 1029: {  // attack and release shapes, slow to fast
        fillRect(cr, 0, 0, w, s.id == 1027 ? h - 1 : h, kPanel);
        const double tau = 0.05 + 0.9 * (1 - t);
        setColour(cr, kAccentSoft);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, h - 2);
        for (int i = 0; i <= w; ++i) {
            const double u = double(i) / w;
            const double v = s.id == 1027 ? 1 - std::exp(-u / (tau * 0.35)) : std::exp(-u / (tau * 0.35));
            cairo_line_to(cr, i, h - 2 - v * (h - 5));
        }
        cairo_line_to(cr, w, h - 2);
        cairo_close_path(cr);
        cairo_fill_preserve(cr);
        cairo_new_path(cr);
        curve(cr, w, [&](int i, double& x, double& y) {
            const double u = double(i) / w;
            const double v = s.id == 1027 ? 1 - std::exp(-u / (tau * 0.35)) : std::exp(-u / (tau * 0.35));
            x = i;
            y = h - 2 - v * (h - 5);
        }, kAccent, kCurveWidth);
        break;
    }
    case 1028: {  // the envelope follower's frequency range: a band that moves with the range
        fillRect(cr, 0, 0, w, h, kPanel);
        const Colour c = k ? kModulation : kAccent;
        curve(cr, w, [&](int i, double& x, double& y) {
            const double d = (i - 80.0) / 14.0;
            x = i;
            y = h - 2 - (h - 5) * std::exp(-d * d * 0.5);
        }, c, kCurveWidth);
        break;
    }
    case 1030: case 1031: case 1032: case 1033: case 1034: case 1035: {  // bitmap fonts
        const Colour colours[6] = {kFontBlue, kFontGreen, kFontRed, rgb(0xffffff, 0.67), rgb(0xffffff, 0.88),
                                   kFontWhite};
        // A glyph's ink starts at the frame's left edge, where the font's advance table measures
        // it from; small letters are drawn as capitals, as the table sizes them.
        char c = char(32 + k);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        const char ch[2] = {c, 0};
        PangoLayout* layout = pango_cairo_create_layout(cr);
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, kFontFamily);
        // Bold but for the digit one, whose bold foot is wider than its advance.
        pango_font_description_set_weight(font, c == '1' ? PANGO_WEIGHT_NORMAL : PANGO_WEIGHT_BOLD);
        pango_font_description_set_absolute_size(font, kGlyphSize * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_layout_set_text(layout, ch, -1);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        cairo_move_to(cr, -ink.x, std::round((h - logical.height) * 0.5));
        setColour(cr, colours[s.id - 1030]);
        pango_cairo_show_layout(cr, layout);
        pango_font_description_free(font);
        g_object_unref(layout);
        break;
    }
    case 1036:  // the LFO's trigger panel
        fillRect(cr, 0, 0, w, h, kPanel);
        text(cr, "LFO Man Trig", 30, 1, 66, 14, kSmallSize, kText, kLeft);
        text(cr, "Audio Trig", 118, 1, 34, 14, kSmallSize, kText, kLeft);
        text(cr, "Sens", 124, 16, 26, 12, kSmallSize, kText, kLeft);
        break;
    case 1038: twoState(cr, w, h, k, kWave); break;
    case 1039: twoState(cr, w, h, k, kPlay); break;
    case 1040: tempoValue(cr, w, h, k); break;
    case 1041: {  // the LFO's modes
        const char* const modes[3] = {"Song sync", "Tempo", "Free"};
        fillRound(cr, 0, 0, w, h, 3, kPanelRaised);
        text(cr, modes[k], 0, 0, w, h, kSmallSize + 1, kText, kCentre, true);
        break;
    }
    case 1042:  // trigger level meter
        fillRect(cr, 0, 0, w, h, kTrack);
        fillRect(cr, 0, 0, k + 1, h, kMeter);
        break;
    case 1043: {  // LFO waves: thirteen blocks of twenty shapes, three periods of 256 pixels
        fillRect(cr, 0, 0, w, h, kPanel);
        line(cr, 0, h * 0.5, w, h * 0.5, kEdge, 1.0);
        const double m = double(k) / (n - 1);
        curve(cr, w, [&](int i, double& x, double& y) {
            x = i;
            y = h * 0.5 - (h * 0.5 - 3) * lfoShape(std::fmod(i / 256.0, 1.0), m);
        }, kAccent, kCurveWidth);
        break;
    }
    case 1044: text(cr, "Hz", 0, 0, w, h, kSmallSize, kFontBlue); break;
    case 1045:  // opens the drive menu
        fillRound(cr, 2, 2, w - 4, h - 4, kCorner, k ? kAccent : kUnlit);
        curve(cr, 16, [&](int i, double& x, double& y) {
            x = 8 + i;
            y = 16 - 7 * std::tanh(2.5 * std::sin(2 * kPi * i / 16.0));
        }, k ? kTextOnLit : kText, 1.8);
        break;
    case 1046:  // vowel mode
        fillRound(cr, 3, 6, w - 6, 20, kCorner, k ? kAccent : kUnlit);
        text(cr, "A/B", 3, 6, w - 6, 20, kLabelSize, k ? kTextOnLit : kText, kCentre, true);
        break;
    case 1047: {  // filter responses, cutoff at the middle of the picture
        fillRect(cr, 0, 0, w, h, kPanel);
        curve(cr, w, [&](int i, double& x, double& y) {
            x = i;
            y = h - 3 - (h - 7) * response(k, double(i) / w);
        }, kAccent, kCurveWidth);
        break;
    }
    case 1048: case 1049: case 1050: case 1051: {  // modulated values, on the keyed-out white
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        fillRect(cr, 0, 0, w, h, kKeyWhite);
        disc(cr, 16, 16, 14, kKnob);
        arc(cr, 16, 16, 11, dialAngle(0), dialAngle(1), kTrack, 3);
        if (k > 0)
            arc(cr, 16, 16, 11, dialAngle(0), dialAngle(t), kModulation, 3);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        break;
    }
    case 1052: {  // the cutoff ring; clear inside and outside it
        const DialLook look = {63, 9, 55, 71, kPointerWidth, 0, false, kAccent};
        dial(cr, 110, 101, t, look);
        break;
    }
    case 1053: case 1054: case 1055: case 1056:
        for (const MainDial& d : kMainDials)
            if (d.id == s.id)
                mainDial(cr, d, k, n);
        break;
    case 1057: case 1058: {  // vowel pointers (the knob's base is on the dial under it)
        const DialLook look = {14, 2, 3, 11, 2.2, 0, false, kAccent};
        dial(cr, 16, 16, t, look);
        break;
    }
    case 1067: case 1068:
        fillRound(cr, 0, 0, w, h, 2, k ? kAccent : kUnlit);
        glyph(cr, s.id == 1067 ? kArrowRight : kArrowLeft, w, h, k ? kTextOnLit : kText);
        break;
    case 1069:  // the filter type's name
        fillRound(cr, 0, 1, w, h - 2, kCorner, kPanelRaised);
        text(cr, kFilterNames[k], 2, 1, w - 4, h - 2, kLabelSize + 1, kText, kCentre, true);
        break;
    case 1070: {  // level meter, segments from the bottom
        fillRect(cr, 0, 0, w, h, kWindow);
        const int lit = k * 24 / 39;
        for (int i = 0; i < 24; ++i)
            fillRect(cr, 2, h - 4 - i * 4, w - 4, 3, i < lit ? (i >= 20 ? kMeterHot : kMeter) : kTrack);
        break;
    }
    case 1071: case 1072: case 1073: case 1074: {
        const char* const tabs[4] = {"EF", "LFO", "SEQ", "WBL"};
        fillRound(cr, 1, 0, w - 2, h + 4, kCorner, k ? kAccent : kUnlit);
        text(cr, tabs[s.id - 1071], 1, 2, w - 2, h - 2, kLabelSize, k ? kTextOnLit : kText, kCentre, true);
        break;
    }
    case 1075:  // drive menu
        popupPanel(cr, w, h);
        text(cr, "Drive", 10, 6, 142, 18, kTitleSize, kText, kLeft, true);
        text(cr, "Pre", 27, 58, 40, 12, kSmallSize, kText);
        text(cr, "Post", 95, 58, 40, 12, kSmallSize, kText);
        text(cr, "Type", 25, 70, 112, 14, kSmallSize, kTextDim, kLeft);
        break;
    case 1082: twoState(cr, w, h, k, kLamp); break;
    case 1105:  // filter menu
        popupPanel(cr, w, h);
        text(cr, "High-pass", 22, 22, 84, 16, kLabelSize, kTextDim, kLeft, true);
        text(cr, "Band-pass", 107, 22, 84, 16, kLabelSize, kTextDim, kLeft, true);
        text(cr, "Low-pass", 22, 120, 84, 16, kLabelSize, kTextDim, kLeft, true);
        text(cr, "Special", 106, 120, 84, 16, kLabelSize, kTextDim, kLeft, true);
        break;
    case 1106: case 1107: case 1108: case 1109: {
        const char* const all[4] = {"EF", "LFO", "SEQ", "WBL"};
        const int own = s.id == 1106 ? 0 : s.id == 1107 ? 1 : s.id == 1108 ? 3 : 2;
        const char* sources[3];
        for (int i = 0, j = 0; i < 4; ++i)
            if (i != own)
                sources[j++] = all[i];
        const int knobX[3] = {30, 66, 102}, buttonX[3] = {32, 68, 104};
        modPopup(cr, w, h, sources, knobX, 3, 21, 73, buttonX);
        break;
    }
    case 1110: case 1111: {
        const char* const sources[4] = {"EF", "LFO", "SEQ", "WBL"};
        const int knobX[4] = {30, 66, 102, 138}, buttonX[3] = {32, 104, 140};
        const bool up = s.id == 1111;
        modPopup(cr, w, h, sources, knobX, 4, up ? 27 : 21, up ? 79 : 73, buttonX);
        break;
    }
    case 1112: {
        popupPanel(cr, w, h);
        text(cr, "MIDI", 8, 3, w - 16, 14, kSmallSize, kTextDim, kLeft);
        text(cr, "Learn", 25, 46, 40, 12, kSmallSize, kText);
        text(cr, "Forget", 60, 46, 40, 12, kSmallSize, kText);
        break;
    }
    case 1113: twoState(cr, w, h, k, kCross); break;
    case 1114: twoState(cr, w, h, k, kLearn); break;
    case 1115: {  // modulation strip bands
        fillRect(cr, 0, 0, w, h, kPanel);
        line(cr, 0, 0.5, w, 0.5, kEdge, 1.0);
        const Band& b = kBands[k];
        for (int i = 0; i < 5 && b.names[i]; ++i)
            text(cr, b.names[i], b.x[i] - 9, 31, 48, 9, 7.5, kText);
        if (b.names[3] == nullptr)
            text(cr, std::string(kBandTitles[k]) + " amounts", 40, 4, 96, 12, kSmallSize, kTextDim, kLeft);
        break;
    }
    case 1116: case 1117:
        fillRound(cr, 0, 0, w, h, 3, k ? kAccent : kUnlit);
        glyph(cr, s.id == 1116 ? kArrowRight : kArrowLeft, w, h, k ? kTextOnLit : kText);
        break;
    case 1118: twoState(cr, w, h, k, kReset); break;
    case 1119: {  // modulation amounts, around zero at the top
        const DialLook look = {13, 3, 3, 10, 2.2, 11, true, kModulation};
        dial(cr, 15, 15, t, look);
        break;
    }
    case 1120: fillRect(cr, 0, 0, w, h, kModulation); break;
    case 1121: break;  // clear
    case 1122: fillRect(cr, 0, 0, w, h, kAccent); break;
    case 1124: twoState(cr, w, h, k, kArrowLeft); break;
    case 1125: twoState(cr, w, h, k, kArrowBoth); break;
    case 1126: twoState(cr, w, h, k, kArrowRight); break;
    case 1127: twoState(cr, w, h, k, kDice); break;
    case 1128:  // a glide switch that is on
        fillRound(cr, 2, 2, w - 4, h - 4, 2, kAccent);
        line(cr, 4, h - 4, w - 4, 4, kTextOnLit, 1.5);
        break;
    case 1129: case 1130: {  // one step's curve for each step-to-step difference -63..63
        const double d = k - 63;
        const double y0 = 64.5, y1 = 64.5 - d;
        setColour(cr, kAccent);
        cairo_set_line_width(cr, 2.0);
        cairo_new_path(cr);
        cairo_move_to(cr, 0, y0);
        if (s.id == 1129) {
            cairo_line_to(cr, w, y1);
        } else {
            cairo_line_to(cr, w - 1, y0);
            cairo_line_to(cr, w - 1, y1);
            cairo_line_to(cr, w, y1);
        }
        cairo_stroke(cr);
        break;
    }
    case 1131: {  // the sequencer's speed
        fillRect(cr, 0, 0, w, h, kPanel);
        text(cr, note(k), 0, 0, w, h, 7, kText);
        break;
    }
    case 1133: twoState(cr, w, h, k, kDice); break;
    case 1134:  // the wobble's phase
        fillRect(cr, 0, 0, w, h, kPanel);
        curve(cr, w, [&](int i, double& x, double& y) { x = i; y = h * 0.5 - (h * 0.5 - 3) * std::sin(2 * kPi * i / 80.0); },
              kAccent, kCurveWidth);
        break;
    case 1135:  // the wobble ring's mask: the knob's body over the ring from its beginning to
                // this frame's position (the ring's start), so the ring shows the span from its
                // start to its end; a little before the beginning too, for the ring's soft edge
        if (k > 0)
            arc(cr, 20.5, 20.5, 18, dialAngle(0) - 3.0, dialAngle(t), kKnob, 4.5);
        break;
    case 1136: {  // the wobble ring's modulation, a thin arc inside the knob
        if (k > 0)
            arc(cr, 20.5, 20.5, 18, dialAngle(0), dialAngle(t), kModulation, 2.5);
        break;
    }
    case 1137: {  // the wobble knob
        const DialLook look = {37, 4, 23, 33, kPointerWidth, 31, false, kAccent};
        dial(cr, 40.5, 40.5, t, look);
        break;
    }
    case 1138: tempoValue(cr, w, h, kWobbleRates[k]); break;
    case 1139: case 1140: case 1141: case 1142: case 1143: case 1144: case 1145: case 1146: case 1147: case 1148:
    case 1149: case 1150: case 1151: wobbleWave(cr, w, k); break;
    default:
        for (const Named& r : kFilterRows)
            if (r.id == s.id)
                nameRow(cr, w, h, k, r.label);
        for (const DriveType& d : kDrives) {
            if (d.row == s.id)
                nameRow(cr, w, h, k, d.name);
            if (d.label == s.id) {
                // The type's name under the drive knob's centre, where its pointer never goes.
                fillRound(cr, 8, 51, 52, 15, 7, rgb(0x15181d, 0.85));
                text(cr, d.name, 10, 51, 48, 15, kSmallSize + 0.5, kText, kCentre, true);
            }
        }
        break;
    }
}

}  // namespace

std::vector<uint8_t> draw(const Sheet& s)
{
    const int height = s.frameHeight * s.frames;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.width, height);
    cairo_t* cr = cairo_create(surface);
    for (int k = 0; k < s.frames; ++k) {
        cairo_save(cr);
        cairo_translate(cr, 0, double(k) * s.frameHeight);
        cairo_rectangle(cr, 0, 0, s.width, s.frameHeight);
        cairo_clip(cr);
        drawFrame(cr, s, k);
        cairo_restore(cr);
    }
    std::vector<uint8_t> out = pixels(surface, s.width, height);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

}  // namespace artwork
