/*
 * Draws a text progress bar over itself on one terminal line. update() turns a frame count into a
 * percentage and calls draw() only when that number changes; finish() draws the full bar, ends the
 * line and makes later calls do nothing.
 */
#include "tools/vyr2-host/io/ProgressBar.h"

#include <algorithm>
#include <unistd.h>
#include <utility>

namespace vyr2host {

namespace {
constexpr int kWidth = 40;
}

ProgressBar::ProgressBar(std::string label, int64_t total)
    : ProgressBar(std::move(label), total, stderr, isatty(STDERR_FILENO) == 1)
{
}

// A null stream turns the bar off, so the enabled_ test also guards each write.
ProgressBar::ProgressBar(std::string label, int64_t total, std::FILE* stream, bool enabled)
    : label_(std::move(label)), total_(std::max<int64_t>(total, 0)), stream_(stream), enabled_(enabled && stream)
{
}

ProgressBar::~ProgressBar()
{
    // A render cut short still leaves the terminal on a fresh line.
    if (enabled_ && shown_ >= 0 && !finished_)
        std::fputc('\n', stream_);
}

void ProgressBar::update(int64_t done)
{
    if (!enabled_ || finished_)
        return;
    done = std::clamp<int64_t>(done, 0, total_);
    // Rounds down, so 999 of 1000 shows 99; a total of 0 counts as complete and avoids the
    // division.
    const int percent = total_ > 0 ? static_cast<int>(done * 100 / total_) : 100;
    if (percent != shown_)
        draw(percent, done);
}

void ProgressBar::finish()
{
    if (!enabled_ || finished_)
        return;
    draw(100, total_);
    std::fputc('\n', stream_);
    std::fflush(stream_);
    finished_ = true;
}

void ProgressBar::draw(int percent, int64_t done)
{
    shown_ = percent;
    const int filled = total_ > 0 ? static_cast<int>(done * kWidth / total_) : kWidth;
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i)
        bar[i] = i < filled ? '#' : '-';
    bar[kWidth] = '\0';
    std::fprintf(stream_, "\r%s [%s] %3d%%", label_.c_str(), bar, percent);
    std::fflush(stream_);
}

}  // namespace vyr2host
