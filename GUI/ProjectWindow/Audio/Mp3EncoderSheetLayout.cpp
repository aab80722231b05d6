/*
 * Builds the MP3 progress sheet, hidden, from top to bottom: bold title, current file label, two
 * captioned bars and a cancel button. The controller keeps the sheet and finds its label, bars and
 * button again by outlet name, so a name changed here has to change there too. Only the cancel
 * button calls back into the controller, which it holds by reference.
 */
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

#include "GUI/ProjectWindow/Audio/Mp3EncoderWindowController.h"
#include "GUI/ProjectWindow/Core/ProjectWindowParts.h"
#include "GUI/Strings/GuiStrings.h"

namespace gui {
namespace {

QProgressBar* NewEncoderBar(QDialog* sheet, const QString& outlet, const QString& title) {
    sheet->layout()->addWidget(new QLabel(title, sheet));
    auto* bar = platform::kit::named(new QProgressBar(sheet), outlet, title);
    bar->setRange(0, mp3EncoderBarSteps());
    bar->setMinimumWidth(360);
    sheet->layout()->addWidget(bar);
    return bar;
}

}  // namespace

// Bars count in thousandths because QProgressBar takes int values, which large byte totals can
// exceed; a quarter of the work is step 250.
int mp3EncoderBarSteps() {
    return 1000;
}

QDialog* buildMp3EncoderSheet(Mp3EncoderWindowController& owner, QWidget* parent) {
    const QString title = GuiString(GuiKey("MP3 Encoder Title"));
    QDialog* sheet = newSheet(parent, QStringLiteral("encoderProgressWindow"), title);
    sheet->hide();
    auto* heading = new QLabel(title, sheet);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    sheet->layout()->addWidget(heading);
    // Heard as the name it shows.
    sheet->layout()->addWidget(
        platform::kit::named(new QLabel(sheet), QStringLiteral("currentFileTextField")));
    NewEncoderBar(sheet, QStringLiteral("currentProgBar"),
                  GuiString(GuiKey("MP3 Encoder Current File")));
    NewEncoderBar(sheet, QStringLiteral("overallProgBar"),
                  GuiString(GuiKey("MP3 Encoder All Files")));
    QPushButton* cancel =
        newButton(sheet, QStringLiteral("cancelEncodeButton"), GuiString(GuiKey("Cancel")),
                  [&owner](QObject* sender) { owner.cancelEncode(sender); });
    // Alignment can be set only on a widget the layout already holds.
    sheet->layout()->setAlignment(cancel, Qt::AlignRight);
    return sheet;
}

}  // namespace gui
