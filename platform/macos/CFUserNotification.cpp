/*
 * Notices and alerts are turned into a ShownBox and passed to show, which logs the box and then
 * finds an answer. An installed handler decides alone; otherwise an alert takes the oldest queued
 * response, or the default once the queue is empty. All settings, the queue and the log sit in one
 * process-wide State behind a mutex, so answers must be queued before the alert that is to use
 * them.
 */
#include "platform/macos/CFUserNotification.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace {

struct State {
    std::mutex mutex;
    macos::NotificationHandler handler;
    std::deque<int> queued;
    int defaultResponse = kCFUserNotificationDefaultResponse;
    std::vector<macos::ShownBox> shown;
    bool print = true;
};

State& state()
{
    static State s;
    return s;
}

int show(const macos::ShownBox& box)
{
    State& s = state();
    macos::NotificationHandler handler;
    int response = kCFUserNotificationDefaultResponse;
    bool print;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Logged before the handler runs, so a handler that calls shownBoxes finds its own box
        // there.
        s.shown.push_back(box);
        // Working on a copy lets another thread, or the handler itself, replace the installed one
        // while this call is still running.
        handler = s.handler;
        print = s.print;
        // Notices never use up a queued answer, and neither do alerts that a handler answers. With
        // 1 queued and a default of 0, two alerts return 1 and then 0.
        if (!handler && box.alert) {
            if (!s.queued.empty()) {
                response = s.queued.front();
                s.queued.pop_front();
            } else {
                response = s.defaultResponse;
            }
        }
    }
    // The handler runs without the lock so that it may show boxes itself.
    if (handler)
        return handler(box);
    if (print)
        std::fprintf(stderr, "[%s] %s%s\n", box.header.c_str(), box.message.c_str(),
                     box.alert ? (response == kCFUserNotificationDefaultResponse ? " -> OK" : " -> Cancel") : "");
    return response;
}

}  // namespace

void CFUserNotificationDisplayNotice(const std::string& header, const std::string& message,
                                     const std::string& defaultButton)
{
    macos::ShownBox box;
    box.header = header;
    box.message = message;
    box.defaultButton = defaultButton;
    // A notice has no answer to give, so whatever a handler returns for it is dropped.
    show(box);
}

int CFUserNotificationDisplayAlert(const std::string& header, const std::string& message,
                                   const std::string& defaultButton, const std::string& alternateButton)
{
    macos::ShownBox box;
    box.alert = true;
    box.header = header;
    box.message = message;
    box.defaultButton = defaultButton;
    box.alternateButton = alternateButton;
    return show(box);
}

namespace macos {

void setNotificationHandler(NotificationHandler handler)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().handler = std::move(handler);
}

void pushAlertResponse(int response)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().queued.push_back(response);
}

void setDefaultAlertResponse(int response)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().defaultResponse = response;
}

std::vector<ShownBox> shownBoxes()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().shown;
}

void clearShownBoxes()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().shown.clear();
    // Unused answers go too, so they cannot leak into later alerts; the handler, the default
    // response and the print setting stay.
    state().queued.clear();
}

void setPrintNotices(bool print)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().print = print;
}

}  // namespace macos
