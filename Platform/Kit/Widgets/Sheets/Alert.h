#pragma once
// Alerts: as a sheet on a window (returns at once, answers through the end handler) or run
// application-modal. Answers are kAlertFirstButtonReturn + the button's index.

#include <QString>
#include <QStringList>

#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace platform::kit {

class Window;

class Alert {
  public:
    // Shown at once, or after the sheet `window` shows and those waiting before it. False,
    // with the handler never called, without a window or when the same alert is already up
    // or waiting there. No buttons means a single "OK". `details`, when not empty, are
    // shown on asking below the message, to read whole and copy.
    static bool beginSheet(Window* window, AlertStyle style, const QString& title,
                           const QString& message, const QStringList& buttons,
                           Sheet::EndHandler onEnd, const QString& details = {});
    // A free-standing alert that returns at once; it closes itself when answered.
    static void showFreeStanding(AlertStyle style, const QString& title, const QString& message,
                                 const QStringList& buttons);
    // An alert with only "OK" that must be read now, not once the work behind the window's
    // sheets has ended: as a sheet on `window` when it has none, else free-standing. Said
    // once while it is up.
    static void tellAtOnce(Window* window, AlertStyle style, const QString& title,
                           const QString& message);
    static int runModal(AlertStyle style, const QString& title, const QString& message,
                        const QStringList& buttons, const QString& details = {});
};

// The system beep; counted so that tests can see it.
void beep();
int beepCount();

}  // namespace platform::kit
