#include "Platform/Kit/Widgets/Panels/PanelDialog.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSettings>
#include <QTreeView>

#include <algorithm>
#include <iterator>
#include <mutex>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Panels/PanelFileIcons.h"

namespace platform::kit {
namespace {

// Qt's file dialog saves its own state (sidebar, history, view) to its settings file as it
// is deleted, synced to disc on the main thread: up to a second on a busy disc. Its settings
// get a place that cannot be made, so each save fails at once; the panels set their folder
// themselves and lose only Qt's memory of the last one between runs.
void KeepQtPanelSettingsOffDisc() {
    static std::once_flag once;
    std::call_once(once, [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStringLiteral("/dev/null"));
    });
}

struct Kept {
    std::vector<QPointer<PanelDialog>> dialogs;
    bool quitting = false;
};

// Never destroyed: what is kept when a program ends without quitting (a test) stays
// reachable, and the application deletes nothing twice.
Kept& TheKept() {
    static auto* kept = new Kept;
    return *kept;
}

// Widgets must go before the application object does.
void DeleteKeptAtQuit() {
    static std::once_flag once;
    std::call_once(once, [] {
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
            Kept& kept = TheKept();
            kept.quitting = true;
            for (const QPointer<PanelDialog>& dialog : kept.dialogs)
                delete dialog.data();
            kept.dialogs.clear();
        });
    });
}

}  // namespace

PanelDialog::PanelDialog(AcceptMode mode) {
    setIconProvider(PanelFileIcons::shared());
    setOption(DontUseNativeDialog, true);
    // Every row of a folder is one line high: the detail view lays out tens of thousands of
    // them without asking each for its height.
    for (auto* view : findChildren<QTreeView*>())
        view->setUniformRowHeights(true);
    setAcceptMode(mode);
    named(this, mode == AcceptSave ? QStringLiteral("savePanel") : QStringLiteral("openPanel"));
    new_ = {fileMode(), options(), nameFilters(), windowFlags()};
}

PanelDialog* PanelDialog::borrow(AcceptMode mode) {
    KeepQtPanelSettingsOffDisc();
    DeleteKeptAtQuit();
    auto& dialogs = TheKept().dialogs;
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), nullptr), dialogs.end());
    // The last given back: its folder is the likeliest to be read already.
    const auto kept = std::find_if(dialogs.rbegin(), dialogs.rend(), [mode](const auto& dialog) {
        return dialog->acceptMode() == mode;
    });
    if (kept == dialogs.rend())
        return new PanelDialog(mode);
    PanelDialog* dialog = *kept;
    dialogs.erase(std::next(kept).base());
    return dialog;
}

void PanelDialog::giveBack(PanelDialog* dialog, const std::vector<QPointer<QWidget>>& added) {
    // The panel may go while its dialog, or something of the panel's in it, is still
    // emitting.
    for (const QPointer<QWidget>& widget : added) {
        if (widget != nullptr && widget->parent() == dialog) {
            widget->hide();
            widget->deleteLater();
        }
    }
    if (TheKept().quitting) {
        dialog->deleteLater();
        return;
    }
    dialog->hide();
    dialog->LookNew();
    TheKept().dialogs.emplace_back(dialog);
}

int PanelDialog::keptCount() {
    const auto& dialogs = TheKept().dialogs;
    return static_cast<int>(std::count_if(dialogs.begin(), dialogs.end(),
                                          [](const auto& dialog) { return dialog != nullptr; }));
}

void PanelDialog::setPanelTitle(const QString& title) {
    if (!titled_)
        qtTitle_ = windowTitle();
    titled_ = true;
    setWindowTitle(title);
}

void PanelDialog::LookNew() {
    // Off the window it was a sheet on, which would take it along as it goes; without its
    // window-system window, which the accessibility tree would still list with every row.
    setParent(nullptr, new_.flags);
    destroy();
    setWindowModality(Qt::NonModal);
    // Back to the title Qt keeps, which then follows the file mode again.
    if (titled_)
        setWindowTitle(qtTitle_);
    titled_ = false;
    setFileMode(new_.fileMode);
    setOptions(new_.options);
    setNameFilters(new_.nameFilters);
    choosesFolders = false;
    // Nothing chosen or typed before comes back as the next panel's answer.
    for (const char* name : {"listView", "treeView"}) {
        auto* view = findChild<QAbstractItemView*>(QLatin1String(name));
        if (view != nullptr && view->selectionModel() != nullptr)
            view->selectionModel()->clear();
    }
    if (auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        typed->clear();
}

// QFileDialog's open modes go into a folder the user chose instead of answering it.
void PanelDialog::accept() {
    const QStringList chosen = selectedFiles();
    const bool answer = choosesFolders && acceptMode() == AcceptOpen && !chosen.isEmpty() &&
                        std::all_of(chosen.begin(), chosen.end(), [](const QString& path) {
                            return QFileInfo::exists(path);
                        });
    if (answer)
        QDialog::accept();
    else
        QFileDialog::accept();
}

}  // namespace platform::kit
