#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>

#include "GUI/ProjectWindow/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/ProjectWindowParts.h"
#include "GUI/ReusableComponents/BurnCustomProgress.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Widgets/Tables/TableView.h"

namespace gui {

using platform::kit::Outlet;

const ProjectOutlets& burnRunSheetsOutlets() {
    static const ProjectOutlets outlets{
        Outlet::of<QDialog>(QStringLiteral("progressSheet")),
        Outlet::of<BurnCustomProgress>(QStringLiteral("PSburnProgBar")),
        Outlet::of<QLabel>(QStringLiteral("PSburnDstDriveField")),
        Outlet::of<QLabel>(QStringLiteral("PSburnModeField")),
        Outlet::of<QLabel>(QStringLiteral("PSburnSpeedField")),
        Outlet::of<QLabel>(QStringLiteral("PSburnTimeLapsedField")),
        Outlet::of<QLabel>(QStringLiteral("PSappCacheSizeField")),
        Outlet::of<QLabel>(QStringLiteral("PSrecorderCacheSizeField")),
        Outlet::of<QProgressBar>(QStringLiteral("PSappCacheProgBar")),
        Outlet::of<QProgressBar>(QStringLiteral("PSrecorderCacheProgBar")),
        Outlet::of<QPushButton>(QStringLiteral("PSburnProgressCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("alertSheet")),
        Outlet::of<QLabel>(QStringLiteral("ASMsgField")),
        Outlet::of<QLabel>(QStringLiteral("ASErrorTitleField")),
        Outlet::of<QLabel>(QStringLiteral("ASErrorMsgField")),
        Outlet::of<QProgressBar>(QStringLiteral("verifyProgress")),
        Outlet::of<QPushButton>(QStringLiteral("verifyCancelButton")),
        Outlet::of<QPushButton>(QStringLiteral("ASLabelSoftwareButton")),
        Outlet::of<QPushButton>(QStringLiteral("ASOkButton")),
        Outlet::of<QDialog>(QStringLiteral("overburnWindow")),
        Outlet::of<QPushButton>(QStringLiteral("overburnOKButton")),
        Outlet::of<QPushButton>(QStringLiteral("overburnCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("PSWindow")),
        Outlet::of<QLabel>(QStringLiteral("PSTitleField")),
        Outlet::of<QLabel>(QStringLiteral("PStextField")),
        Outlet::of<QProgressBar>(QStringLiteral("PSprogressBar")),
        Outlet::of<QPushButton>(QStringLiteral("PSImageCancelButton")),
        Outlet::of<QDialog>(QStringLiteral("missingFilesSheet")),
        Outlet::of<platform::kit::TableView>(QStringLiteral("missingFilesView")),
        Outlet::of<QPushButton>(QStringLiteral("missingFilesBrowseButton")),
        Outlet::of<QPushButton>(QStringLiteral("missingFilesDeleteButton")),
        Outlet::of<QPushButton>(QStringLiteral("missingFilesCancelButton")),
    };
    return outlets;
}

namespace {

QProgressBar* NewBar(QWidget* sheet, const QString& outlet, const QString& title) {
    auto* bar = platform::kit::named(new QProgressBar(sheet), outlet, title);
    sheet->layout()->addWidget(bar);
    return bar;
}

void BuildProgressSheet(BaseLayoutWinCtlr& /*owner*/, QWidget* nib) {
    const QString title = GuiString(GuiKey("Burn Progress Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("progressSheet"), title);
    auto* ring =
        platform::kit::named(new BurnCustomProgress(sheet), QStringLiteral("PSburnProgBar"), title);
    sheet->layout()->addWidget(ring);
    for (const char* field :
         {"PSburnDstDriveField", "PSburnModeField", "PSburnSpeedField", "PSburnTimeLapsedField",
          "PSappCacheSizeField", "PSrecorderCacheSizeField"})
        newField(sheet, QString::fromLatin1(field), title);
    NewBar(sheet, QStringLiteral("PSappCacheProgBar"), title);
    NewBar(sheet, QStringLiteral("PSrecorderCacheProgBar"), title);
    newButton(sheet, QStringLiteral("PSburnProgressCancelButton"), GuiString(GuiKey("Cancel")));
}

void BuildResultSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Burn Result Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("alertSheet"), title);
    for (const char* field : {"ASMsgField", "ASErrorTitleField", "ASErrorMsgField"})
        newField(sheet, QString::fromLatin1(field), title);
    NewBar(sheet, QStringLiteral("verifyProgress"), title);
    newButton(sheet, QStringLiteral("verifyCancelButton"), GuiString(GuiKey("Cancel")),
              projectAction(owner, &BaseLayoutWinCtlr::verifyCancel));
    newButton(sheet, QStringLiteral("ASLabelSoftwareButton"), GuiString(GuiKey("Label Software")),
              projectAction(owner, &BaseLayoutWinCtlr::ASStartLabel));
    newButton(sheet, QStringLiteral("ASOkButton"), GuiString(GuiKey("OK")),
              projectAction(owner, &BaseLayoutWinCtlr::ASalertOk));
}

void BuildOverburnQuestion(BaseLayoutWinCtlr& /*owner*/, QWidget* nib) {
    QDialog* sheet =
        newSheet(nib, QStringLiteral("overburnWindow"), GuiString(GuiKey("Overburn Title")));
    newButton(sheet, QStringLiteral("overburnCancelButton"), GuiString(GuiKey("Cancel")));
    newButton(sheet, QStringLiteral("overburnOKButton"), GuiString(GuiKey("OK")));
}

void BuildProcessProgressSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Process Progress Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("PSWindow"), title);
    newField(sheet, QStringLiteral("PSTitleField"), title);
    newField(sheet, QStringLiteral("PStextField"), title);
    NewBar(sheet, QStringLiteral("PSprogressBar"), title);
    QPushButton* cancel =
        newButton(sheet, QStringLiteral("PSImageCancelButton"), GuiString(GuiKey("Cancel")),
                  projectAction(owner, &BaseLayoutWinCtlr::PSImageCancel));
    platform::kit::setKeyEquivalent(cancel, QStringLiteral("\x1b"));
}

void BuildMissingFilesSheet(BaseLayoutWinCtlr& owner, QWidget* nib) {
    const QString title = GuiString(GuiKey("Missing Files Title"));
    QDialog* sheet = newSheet(nib, QStringLiteral("missingFilesSheet"), title);
    auto* table = platform::kit::named(new platform::kit::TableView(sheet),
                                       QStringLiteral("missingFilesView"), title);
    table->setDataSource(&owner);
    sheet->layout()->addWidget(table);
    newButton(sheet, QStringLiteral("missingFilesBrowseButton"), GuiString(GuiKey("Browse")));
    newButton(sheet, QStringLiteral("missingFilesDeleteButton"), GuiString(GuiKey("Delete")));
    newButton(sheet, QStringLiteral("missingFilesCancelButton"), GuiString(GuiKey("Cancel")));
}

}  // namespace

void buildBurnRunSheets(BaseLayoutWinCtlr& owner, QWidget* nib) {
    BuildProgressSheet(owner, nib);
    BuildResultSheet(owner, nib);
    BuildOverburnQuestion(owner, nib);
    BuildProcessProgressSheet(owner, nib);
    BuildMissingFilesSheet(owner, nib);
}

}  // namespace gui
