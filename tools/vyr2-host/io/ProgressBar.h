#pragma once
// A one-line progress bar for long renders, redrawn in place with a carriage return.
// Shown only on a terminal, so that logs and pipes stay clean. Call from the thread that
// drives the render, between blocks; it writes at most once per percent.
#include <cstdint>
#include <cstdio>
#include <string>

namespace vyr2host {

class ProgressBar {
public:
    // A bar on standard error, shown when standard error is a terminal.
    ProgressBar(std::string label, int64_t total);
    // A bar on the given stream, shown when `enabled` (for tests and callers that decide).
    ProgressBar(std::string label, int64_t total, std::FILE* stream, bool enabled);
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool enabled() const { return enabled_; }
    // Progress so far, 0..total; values outside are clamped.
    void update(int64_t done);
    // Draws the full bar and ends its line; further updates draw nothing.
    void finish();

private:
    void draw(int percent, int64_t done);

    std::string label_;
    int64_t total_;
    std::FILE* stream_;
    bool enabled_;
    bool finished_ = false;
    int shown_ = -1;  // percent last drawn
};

}  // namespace vyr2host
