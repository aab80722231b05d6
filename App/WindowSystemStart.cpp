/*
 * Holds back Qt's messages while a WindowSystemStart lives and replays them when it goes. The
 * constructor installs HoldMessage as Qt's handler, which queues each message, and the destructor
 * puts the former handler back and empties the queue into it. The handler is a plain function, so
 * the queue and the former handler are globals, and two guards must not overlap.
 */
#include "App/WindowSystemStart.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace app {
namespace {

struct HeldMessage {
    QtMsgType type;
    // Qt's log contexts point at string literals, which outlive the start.
    const char* file;
    int line;
    const char* function;
    const char* category;
    QString text;
};

std::mutex g_mutex;
QtMessageHandler g_previous = nullptr;
std::vector<HeldMessage> g_held;

void HoldMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The only fatal message of the start: no platform plug-in could connect.
        std::fputs("quillmar: cannot open a display\n", stderr);
        // Qt aborts once a fatal message's handler returns, so the process ends here, without
        // running static destructors or exit handlers.
        std::_Exit(WindowSystemStart::kNoDisplayStatus);
    }
    std::lock_guard lock(g_mutex);
    g_held.push_back({type, context.file, context.line, context.function, context.category, text});
}

}  // namespace

WindowSystemStart::WindowSystemStart() {
    g_previous = qInstallMessageHandler(HoldMessage);
}

WindowSystemStart::~WindowSystemStart() {
    // Must come before the replay, or HoldMessage would queue the replayed messages again.
    qInstallMessageHandler(g_previous);
    std::vector<HeldMessage> held;
    {
        std::lock_guard lock(g_mutex);
        // Taken out under the lock and replayed after its release, so no handler runs with g_mutex
        // held.
        held.swap(g_held);
    }
    for (const HeldMessage& message : held) {
        const QMessageLogContext context(message.file, message.line, message.function,
                                         message.category);
        qt_message_output(message.type, context, message.text);
    }
}

}  // namespace app
