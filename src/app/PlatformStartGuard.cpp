/*
 * Holds Qt's log messages in a process-wide list while a guard lives, through a handler installed
 * by the constructor and removed by the destructor. A fatal message prints the guard's line and
 * exits with status 1 at once. Otherwise the destructor replays the held messages through Qt's
 * output in the order they came.
 */
#include "app/PlatformStartGuard.h"

#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace lumra {

namespace {

struct HeldMessage {
    QtMsgType type;
    // Qt's own static strings, or null.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

// Process-wide, since the handler is a plain function pointer with no context; the constructor
// sets it.
std::string failureLine;
// Qt may report from a thread of its platform plugin as it starts.
std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler previous = nullptr;

void hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Handled before taking the lock. _Exit skips destructors and exit handlers, so the abort Qt
    // would follow with never happens.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", failureLine.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    const std::lock_guard lock(heldMutex);
    held.push_back({type, context.file, context.line, context.function, context.category, text});
}

} // namespace

PlatformStartGuard::PlatformStartGuard(std::string line) {
    failureLine = std::move(line);
    previous = qInstallMessageHandler(&hold);
}

PlatformStartGuard::~PlatformStartGuard() {
    // Restored before replaying, so qt_message_output reaches the earlier handler rather than
    // hold.
    qInstallMessageHandler(previous);
    std::vector<HeldMessage> messages;
    {
        const std::lock_guard lock(heldMutex);
        // Swapped out under the lock, then replayed outside it.
        messages.swap(held);
    }
    for (const HeldMessage& message : messages) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        qt_message_output(message.type, context, message.text);
    }
}

} // namespace lumra
