// An alert naming thousands of items left out, in the release build, offscreen:
//
//   QT_QPA_PLATFORM=offscreen alert_bench [lines]     (20,000 by default)
//
// open: the alert sheet with every line under its details, from the call until it is up,
// against a message box given the same details as text at once (what the alert's opening held
// the main thread for while the lines were laid out). shown: the details button pressed, the
// lines laid out to read. Medians of five rounds, in milliseconds, with the ratio.

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "Platform/Kit/Widgets/Sheets/Alert.h"
#include "Platform/Kit/Widgets/Windows/Window.h"
#include "bench/RoundTimes.h"

namespace {

using namespace platform::kit;
using bench::Median;
using bench::Milliseconds;

constexpr int kRounds = 5;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("/home/user/Music/album %1/track %2.mp3: not an MP3 file")
                     .arg(i / 20)
                     .arg(i % 20);
    const QString details = lines.join(u'\n');

    Window window;
    window.resize(640, 480);
    window.show();
    std::vector<double> opens, atOnce, shows, laidOut;
    for (int round = 0; round < kRounds; ++round) {
        opens.push_back(Milliseconds([&] {
            Alert::beginSheet(&window, AlertStyle::Warning, QStringLiteral("Left out"),
                              QStringLiteral("These files were not added:"), {}, {}, details);
            QApplication::processEvents();
        }));
        auto* box = qobject_cast<QMessageBox*>(window.attachedSheet());
        auto* show = box != nullptr
                         ? box->findChild<QPushButton*>(QStringLiteral("alertDetailsButton"))
                         : nullptr;
        if (show != nullptr) {
            shows.push_back(Milliseconds([&] { show->click(); }));
            laidOut.push_back(Milliseconds([&] { QApplication::processEvents(); }));
        }
        if (box != nullptr)
            box->findChild<QPushButton*>(QStringLiteral("alertButton0"))->click();
        QApplication::processEvents();

        atOnce.push_back(Milliseconds([&] {
            QMessageBox plain(QMessageBox::Warning, QStringLiteral("Left out"),
                              QStringLiteral("Left out"), QMessageBox::Ok, &window);
            plain.setInformativeText(QStringLiteral("These files were not added:"));
            plain.setDetailedText(details);
            plain.show();
            QApplication::processEvents();
        }));
    }
    const double open = Median(opens);
    const double plain = Median(atOnce);
    std::printf("lines %d\nopen %.1f ms, details laid out at once %.1f ms (ratio %.3f)\n", count,
                open, plain, open / plain);
    if (!shows.empty())
        std::printf("shown %.1f ms, then laid out and drawn %.1f ms\n", Median(shows),
                    Median(laidOut));
    return 0;
}
