#pragma once
// The dialog of the open and save panels: a folder's entries (FolderModel), a name field,
// the button that answers and Cancel. The answer is the chosen paths, each checked as the
// panel's kind asks: an existing file or folder to open, a name in an existing folder to
// save, a file there replaced only once the user said so. The file system is asked on a
// worker (PathFacts); the panel answers once it has heard. What the panel asks or refuses it
// shows window-modal over itself and hears through the event loop: no loop of its own runs
// inside it, so it may be ended or deleted whatever it shows.

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

#include "Platform/Kit/Widgets/Panels/PathFacts.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeView;
class QVBoxLayout;

namespace platform::kit {

class FolderModel;

class FilePanelDialog final : public QDialog {
  public:
    explicit FilePanelDialog(bool save, QWidget* parent = nullptr);

    bool isSave() const { return save_; }
    void setDirectory(const QString& path);
    const QString& directory() const { return directory_; }
    // Extensions without the dot; empty shows every file.
    void setAllowedTypes(const QStringList& extensions);
    // What an open panel answers; a save panel answers one file.
    void setChoosing(bool files, bool folders, bool multiple);
    bool choosesFiles() const { return files_; }
    bool choosesFolders() const { return folders_; }
    bool choosesMany() const { return multiple_; }
    // A name (in the panel's folder) or a path, put in the name field.
    void selectFile(const QString& nameOrPath);
    // The answer once accepted: the rows chosen in the list, all of them in the list's order,
    // unless the user typed in the name field since.
    const QStringList& selectedFiles() const { return answer_; }
    // The name field's text as paths: several quoted names, or one name or path, each in the
    // panel's folder unless absolute ("~" is the home folder).
    QStringList typedPaths() const;
    // A control of the caller's, below the name field.
    void addAccessory(QWidget* accessory);
    // What a save panel makes of the typed path before it checks it (its file type added).
    void setFinalPath(std::function<QString(const QString&)> finalPath);

    QTreeView* view() const { return view_; }
    QLineEdit* nameField() const { return name_; }
    FolderModel* model() const { return model_; }
    // Whether the panel says its folder cannot be read.
    bool tellsUnreadable() const;

    // Asks about the paths on a worker and answers when it has heard; a later accept, or the
    // panel's end, passes over a check still under way.
    void accept() override;
    void done(int result) override;
    // Whether an accept waits: for its check, or for the user's answer to what the panel asks
    // or refuses (also the name New Folder asks for).
    bool isChecking() const { return checking_ || asking_ != nullptr; }
    QSize sizeHint() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void BuildControls();
    void Connect(QToolButton* up);
    void ShowFolderChain();
    void Activated(int row);
    // Return in the list: the rows chosen are answered, a folder chosen alone gone into.
    void ReturnInList();
    std::optional<int> FolderChosenAlone() const;
    void SelectionChanged();
    void UpdateAnswerButton();
    // The rows chosen, in the list's order; only those of the kinds the panel answers when
    // `answered` (a save panel answers no folder).
    std::vector<int> ChosenRows(bool answered) const;
    void ShowChosenNames(const std::vector<int>& rows);
    void MakeFolder();
    void MakeFolderNamed(const QString& name);
    void Refuse(const QString& text);
    // Shows `box` window-modal over the panel and hands its answer to `onAnswer` (the box's
    // result and the button it was given), unless the panel ended or was asked again meanwhile.
    void Ask(QDialog* box, std::function<void(QDialog* box)> onAnswer);
    // What an accept asks about: the paths, and for a save the path with its type added.
    struct Asked {
        QStringList paths;
        // Rows chosen in the list: their folder and names, made into `paths` on the worker.
        QString rowFolder;
        QStringList names;
        QString saved;
        bool goInto = false;  // a folder named alone is gone into, whatever the panel answers
    };
    void Answer(const Asked& asked, const std::vector<PathFacts>& facts);
    void SaveAnswer(const QString& path, PathFacts file, PathFacts folder);
    void AnswerWith(QStringList paths);
    bool PointsAtQuestion();
    // Takes down what the panel asks, unanswered: the panel ended or went out of sight.
    void DropQuestion();
    std::optional<QStringList> OpenAnswer(const QStringList& paths,
                                          const std::vector<PathFacts>& facts);
    void ApplyFilter();
    static QString TypesText(const QStringList& extensions);

    const bool save_;
    bool files_ = true;
    bool folders_ = false;
    bool multiple_ = false;
    QStringList extensions_;
    QString directory_;
    QStringList answer_;
    quint64 checks_ = 0;  // the number of the check an answer may come from
    bool checking_ = false;
    // The name field holds what the user typed, rather than the names of the rows chosen.
    bool typed_ = false;
    // What the rows chosen last wrote in the name field; while the field holds it, the rows
    // are the answer (it holds nothing when their names would not fit).
    QString shownNames_;
    std::function<QString(const QString&)> finalPath_;
    QPointer<QDialog> asking_;  // what the panel asks or refuses, while it is up
    FolderModel* model_ = nullptr;
    QComboBox* folderChain_ = nullptr;
    QTreeView* view_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* types_ = nullptr;
    QLabel* unreadable_ = nullptr;  // shown while the folder cannot be read
    QVBoxLayout* accessories_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPushButton* answerButton_ = nullptr;
};

}  // namespace platform::kit
