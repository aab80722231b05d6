#pragma once
// Open and save panels, as a sheet on a window or run modal. Answers are kOKButton or
// kCancelButton; with a PanelResponder nothing is shown.

#include <QMetaObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Sheets/Sheet.h"

namespace platform::kit {

class FilePanelDialog;
class PopUpButton;
class Window;

class SavePanel {
  public:
    SavePanel();
    virtual ~SavePanel();
    SavePanel(const SavePanel&) = delete;
    SavePanel& operator=(const SavePanel&) = delete;

    // Extensions without the dot; empty allows every file.
    void setAllowedFileTypes(const QStringList& extensions);
    const QStringList& allowedFileTypes() const { return allowedTypes_; }
    // The extension a typed name gets when it ends in neither it nor one of the allowed ones.
    void setRequiredFileType(const QString& extension) { requiredType_ = extension; }
    const QString& requiredFileType() const { return requiredType_; }
    void setDirectory(const QString& path);
    void setNameFieldStringValue(const QString& name);
    void setTitle(const QString& title);
    // A pop-up of type titles below the file list; `onChoice` gets the chosen index.
    PopUpButton* setAccessoryTypes(const QStringList& titles, std::function<void(int)> onChoice);
    // A view of the caller's below the file list (the panel's dialog becomes its parent).
    void setAccessoryView(QWidget* view);

    // False when the window has a sheet already, or a modal dialog holds it (nothing shown,
    // handler never called).
    bool beginSheetForDirectory(Window* window, Sheet::EndHandler onEnd);
    // kCancelButton at once, with a beep, while another modal dialog is up.
    int runModal();

    // The chosen path (with the required extension); empty before an OK.
    QString filename() const { return filenames_.value(0); }
    const QStringList& filenames() const { return filenames_; }
    // Null once the dialog is gone (deleted with the window it was a sheet on).
    FilePanelDialog* dialog() const { return dialog_; }

  protected:
    explicit SavePanel(bool save);

  private:
    void Finish(int code, const QStringList& paths);
    ShownPanel Shown() const;
    QString WithRequiredType(const QString& path) const;

    // Cleared by the dialog's own destroyed() before anything else hears it: a QPointer
    // still answers the half-destroyed dialog there, and the sheet's handler, which may
    // delete this panel, comes after.
    const bool save_;
    FilePanelDialog* dialog_;
    QMetaObject::Connection dialogGone_;
    QStringList allowedTypes_;
    QString requiredType_;
    QString defaultName_;
    QStringList filenames_;
};

class OpenPanel : public SavePanel {
  public:
    OpenPanel();
    void setCanChooseFiles(bool files);
    void setCanChooseDirectories(bool folders);
    void setAllowsMultipleSelection(bool multiple);

  private:
    void ApplyMode();
    bool files_ = true;
    bool folders_ = false;
    bool multiple_ = false;
};

}  // namespace platform::kit
