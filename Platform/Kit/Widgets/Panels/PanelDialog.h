#pragma once
// The Qt file dialog behind the open and save panels, kept once made. Deleting one waits on
// the main thread for its model's folder reader to finish the file it is on (a quarter of a
// second on a cold or large folder, longer on a slow disc): a panel borrows a dialog that
// looks as a new one does and gives it back hidden and off its window; the kept ones go as
// the application quits.

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace platform::kit {

class PanelDialog final : public QFileDialog {
  public:
    // One of those given back in `mode`, else a new one.
    static PanelDialog* borrow(AcceptMode mode);
    // Hidden, off its window, looking new again; `added` (what the panel put in it) goes.
    static void giveBack(PanelDialog* dialog, const std::vector<QPointer<QWidget>>& added);
    // Those kept, not lent; for tests.
    static int keptCount();

    // An open panel that may choose folders answers them as it does files.
    bool choosesFolders = false;
    // The panel's own title; the dialog's own one comes back with giveBack.
    void setPanelTitle(const QString& title);

    void accept() override;

  private:
    explicit PanelDialog(AcceptMode mode);
    void LookNew();

    // What a new dialog of its mode has of what the panels change.
    struct New {
        FileMode fileMode;
        Options options;
        QStringList nameFilters;
        Qt::WindowFlags flags;
    };
    New new_;
    // The title Qt gave it before the panel's, which Qt keeps following the file mode.
    QString qtTitle_;
    bool titled_ = false;
};

}  // namespace platform::kit
