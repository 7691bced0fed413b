/*
 * Shows text under the application name as a notice or a question. The two variadic functions only
 * format into a stack buffer, then hand the result to MBREAKT or MBREAKABORT, which check the
 * encoding and call the platform.
 */
#include "QLLib/foundation/QLMessageBox.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "QLLib/foundation/QLLIB.h"
#include "platform/macos/CFString.h"
#include "platform/macos/CFUserNotification.h"

namespace {
// Set while a QLMSGBOX call formats and shows its notice.
std::atomic<int> reEntrance{0};
constexpr int kMessageBytes = 8192;
}  // namespace

void MBREAKT(const char* text)
{
    const std::string header = QLLIB::getApplicationName();
    const std::string message = text ? text : "";
    if (!macos::isValidUTF8(header) || !macos::isValidUTF8(message))
        return;
    CFUserNotificationDisplayNotice(header, message, "OK");
}

int MBREAKABORT(const char* text)
{
    const std::string header = QLLIB::getApplicationName();
    const std::string message = text ? text : "";
    // A text the platform cannot show counts as confirmed.
    if (!macos::isValidUTF8(header) || !macos::isValidUTF8(message))
        return 1;
    int response = CFUserNotificationDisplayAlert(header, message, "OK", "Cancel");
    // Only the default button confirms; every other response gives 0.
    return response == kCFUserNotificationDefaultResponse ? 1 : 0;
}

void QLMSGBOX(const char* format, ...)
{
    // The exchange sets the flag and reads its old value in one atomic step. The flag is shared by
    // all threads, so a notice from another thread is dropped too while one is in progress.
    if (reEntrance.exchange(1))
        return;
    char text[kMessageBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    MBREAKT(text);
    reEntrance = 0;
}

int QLMSGBOXOKAY(const char* format, ...)
{
    char text[kMessageBytes];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    return MBREAKABORT(text);
}
