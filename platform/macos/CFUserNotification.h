#pragma once
// Stand-in for the platform's user notifications: a notice with one button
// that does not wait, and an alert with a default and an alternate button that
// blocks until answered.
//
// Nothing here opens a window. Every box goes to a handler; tests install one
// (or script the answers) and read what was shown. Without a handler a notice
// is printed to standard error and an alert gets the scripted or default answer.
#include <functional>
#include <string>
#include <vector>

enum {
    kCFUserNotificationDefaultResponse = 0,
    kCFUserNotificationAlternateResponse = 1,
};

void CFUserNotificationDisplayNotice(const std::string& header, const std::string& message,
                                     const std::string& defaultButton);
// Returns kCFUserNotificationDefaultResponse or kCFUserNotificationAlternateResponse.
int CFUserNotificationDisplayAlert(const std::string& header, const std::string& message,
                                   const std::string& defaultButton, const std::string& alternateButton);

namespace macos {

struct ShownBox {
    bool alert = false;  // false: notice
    std::string header;
    std::string message;
    std::string defaultButton;
    std::string alternateButton;
};

// A handler sees every box; for an alert its result is the response.
using NotificationHandler = std::function<int(const ShownBox&)>;
void setNotificationHandler(NotificationHandler handler);  // empty: the default behaviour

// Answers for alerts shown without a handler: queued answers first, then the default.
void pushAlertResponse(int response);
void setDefaultAlertResponse(int response);

// Every box shown since the last clear, in order (kept whatever the handler).
std::vector<ShownBox> shownBoxes();
void clearShownBoxes();
// When false, notices are not printed to standard error (tests that expect them).
void setPrintNotices(bool print);

}  // namespace macos
