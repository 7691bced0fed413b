/*
 * Runs a plug-in's editor against an in-memory window: open() builds the window record, port and
 * pixel buffer and passes the port to the insert, which must leave a mouse handler in the record.
 * Gestures then become events passed to that handler, with tick() after each one so the insert can
 * respond before the next. writePicture() asks for a redraw and encodes the pixels below the strip
 * as a PNG built by hand, without a compression library. open() has to succeed before gestures or
 * pictures mean anything.
 */
#include "tools/vyr2-host/EditorWindow.h"

#include "tools/vyr2-host/io/FileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vyr2host {

namespace {

// The value is inverted on entry and again on return, so a previous result can be passed as crc to
// continue over more data. The table is built on the first call and kept.
uint32_t crc32(const uint8_t* data, size_t n, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

void putBig32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(uint8_t(v >> s));
}

// The length field counts only the data, while the CRC covers the four type characters and the
// data, hence start is taken after the length is written.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    putBig32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig32(out, crc32(&out[start], out.size() - start));
}

}  // namespace

// The stride counts pixels, not bytes, and may exceed the width; the extra words of a row are
// skipped.
bool writePngFile(const std::string& path, const uint32_t* pixels, int width, int height, int stride,
                  std::string* error)
{
    // The image data: each row a filter byte 0 and RGBA, in stored (uncompressed) deflate
    // blocks inside a zlib stream.
    std::vector<uint8_t> raw;
    raw.reserve(size_t(height) * (size_t(width) * 4 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y) * size_t(stride) + size_t(x)];
            // Words hold alpha in the top byte and PNG wants it last: 0x80112233 is written as 11
            // 22 33 80.
            raw.push_back(uint8_t(p >> 16));
            raw.push_back(uint8_t(p >> 8));
            raw.push_back(uint8_t(p));
            raw.push_back(uint8_t(p >> 24));
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    // A stored block's length has 16 bits, so 70000 bytes become blocks of 65535 and 4465, only
    // the second flagged as final. The pos == 0 test still emits one empty final block when there
    // are no rows.
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n >= raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(uint8_t(n));
        z.push_back(uint8_t(n >> 8));
        // The length is followed by its complement, both low byte first: 4465 (0x1171) gives 71 11
        // 8e ee.
        z.push_back(uint8_t(~n));
        z.push_back(uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(pos), raw.begin() + long(pos + n));
        pos += n;
        if (last)
            break;
    }
    // Adler-32 of the uncompressed bytes, filter bytes included. Unlike the block lengths, it is
    // stored high byte first.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    putBig32(z, (b << 16) | a);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    putBig32(header, uint32_t(width));
    putBig32(header, uint32_t(height));
    // Eight bits per sample, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});

    // Through a temporary file, as every output of the host: a failed write keeps the
    // older picture, and a device or fifo is written into, never replaced.
    return FileAccess::writeWhole(path, png, error);
}

EditorWindow::EditorWindow(RTASHostInstance& insert, bool audio) : insert_(insert), audio_(audio) {}

EditorWindow::~EditorWindow() { close(); }

bool EditorWindow::open(std::string* error)
{
    Rect view = {0, 0, 0, 0};
    if (!insert_.viewRect(&view) || view.right - view.left <= 0 || view.bottom - view.top <= 0) {
        if (error)
            *error = "the plug-in has no editor";
        return false;
    }
    width_ = view.right - view.left;
    height_ = view.bottom - view.top;
    const int16_t contentHeight = int16_t(height_ + kStripHeight);
    // The window record keeps a raw pointer into this buffer, so it must not be resized while the
    // window is in use.
    surface_.assign(size_t(width_) * size_t(contentHeight), 0xff202020u);
    window_.signature = kWindowRecordSignature;
    window_.port = &port_;
    window_.contentBounds = Rect{0, 0, contentHeight, int16_t(width_)};
    window_.active = 1;
    window_.surface = surface_.data();
    window_.surfaceWidth = width_;
    window_.surfaceHeight = contentHeight;
    port_.window = &window_;
    port_.portBounds = window_.contentBounds;
    // The record, port and surface must be complete before this call. Success also requires an
    // installed handler, since all events go through it.
    if (!insert_.openView(&port_) || !window_.mouseHandler) {
        if (error)
            *error = "the plug-in's editor did not open in the host window";
        return false;
    }
    open_ = true;
    tick();
    return true;
}

void EditorWindow::tick()
{
    if (!audio_) {
        insert_.idle();
        return;
    }
    constexpr long kFrames = 256;
    // All inputs share one silent buffer, zeroed again on every tick, while each output has its
    // own stretch of output_: with two channels, the second starts at sample 256.
    silence_.assign(size_t(kFrames), 0.0f);
    const int channels = std::max({insert_.numInputs(), insert_.numOutputs(), 2});
    output_.assign(size_t(kFrames) * size_t(channels), 0.0f);
    std::vector<float*> inputs(size_t(channels), silence_.data());
    std::vector<float*> outputs;
    for (int c = 0; c < channels; ++c)
        outputs.push_back(output_.data() + size_t(c) * size_t(kFrames));
    insert_.render(inputs.data(), outputs.data(), kFrames);
    insert_.idle();
}

void EditorWindow::send(uint32_t kind, int x, int y, uint32_t buttons, uint32_t modifiers, uint32_t clickCount,
                        int32_t wheelDelta)
{
    if (!window_.mouseHandler)
        return;
    OpaqueEventRef event{};
    event.eventClass = kEventClassMouse;
    event.kind = kind;
    event.h = int16_t(x);
    event.v = int16_t(y + kStripHeight);  // the editor lies below the host's strip
    event.buttons = buttons;
    event.modifiers = modifiers;
    event.clickCount = clickCount;
    event.wheelAxis = 1;
    event.wheelDelta = wheelDelta;
    window_.mouseHandler(nullptr, &event, window_.mouseHandlerData);
}

void EditorWindow::sendKey(uint32_t kind, const EditorGesture& key)
{
    if (!window_.mouseHandler)
        return;
    OpaqueEventRef event{};
    event.eventClass = kEventClassKeyboard;
    event.kind = kind;
    event.modifiers = key.modifiers;
    event.keyCode = key.keyCode;
    event.charCode = key.character;
    window_.mouseHandler(nullptr, &event, window_.mouseHandlerData);
}

void EditorWindow::apply(const EditorGesture& g)
{
    const uint32_t m = g.modifiers;
    switch (g.kind) {
    case EditorGesture::Key:
        sendKey(kEventRawKeyDown, g);
        tick();
        sendKey(kEventRawKeyUp, g);
        tick();
        return;
    case EditorGesture::Wheel:
        // One event per step, as a wheel with notches sends them.
        for (int i = 0; i < std::abs(g.steps); ++i) {
            send(kEventMouseWheelMoved, g.x1, g.y1, 0, m, 1, g.steps > 0 ? 1 : -1);
            tick();
        }
        return;
    case EditorGesture::DoubleClick:
        // The second press of a double click counts two clicks.
        for (uint32_t count = 1; count <= 2; ++count) {
            send(kEventMouseDown, g.x1, g.y1, 1u, m, count);
            tick();
            send(kEventMouseUp, g.x1, g.y1, 1u, m, count);
            tick();
        }
        return;
    default:
        break;
    }
    const uint32_t buttons = g.kind == EditorGesture::RightClick ? 2u : 1u;
    send(kEventMouseDown, g.x1, g.y1, buttons, m);
    tick();
    if (g.kind == EditorGesture::Drag) {
        // The pointer travels in even steps.
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i) {
            // Multiplying before dividing keeps the last step exact: from 10 to 30 the pointer
            // visits 12, 15, 17 and so on, and ends on 30.
            send(kEventMouseDragged, g.x1 + (g.x2 - g.x1) * i / kSteps, g.y1 + (g.y2 - g.y1) * i / kSteps, buttons, m);
            tick();
        }
    }
    // Plain clicks are released at x2, y2 as well, so a gesture must carry its press point there
    // too if the pointer is not to move.
    send(kEventMouseUp, g.x2, g.y2, buttons, m);
    tick();
}

bool EditorWindow::writePicture(const std::string& path, std::string* error)
{
    insert_.drawView(nullptr);
    insert_.idle();
    // Skipping 22 full rows leaves the host's strip out of the picture.
    return writePngFile(path, surface_.data() + size_t(kStripHeight) * size_t(width_), width_, height_, width_, error);
}

void EditorWindow::close()
{
    // open_ is set only when open() succeeds and cleared here, so a repeated close, such as the
    // destructor's, does nothing. The insert must outlive this object.
    if (open_)
        insert_.closeView();
    open_ = false;
}

}  // namespace vyr2host
