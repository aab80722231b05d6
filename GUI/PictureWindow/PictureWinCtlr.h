#pragma once
// The project window of a picture CD: a Joliet data CD of JPEG pictures. It burns as the data
// disc window does, with a fixed format and the picture outline, refuses DVD media and asks
// no multisession questions; it has no DVD-Video mode and no disc spanning, sizes the job
// with the base's size pass and starts every burn on a new handle.

#include "GUI/DataWindow/DataWinCtlr.h"

namespace gui {

// The window layout's name.
inline const QString kPictureWindowLayout = QStringLiteral("PictureDiscDoc");

class PictureWinCtlr : public DataWinCtlr {
  public:
    PictureWinCtlr();

    void awakeFromNib() override;
    // "<Picture CD Title> - <display name>".
    QString windowTitleForDocumentDisplayName(const QString& displayName) const;
    // The format is the picture disc's own: the pop-up changes nothing.
    void toggleFormat(QObject* sender) override;
    bool BSburnDisc(QObject* sender) override;
    // A data disc's keys but the spanning switch, which the window lacks.
    unsigned projectKeys() const override;

  protected:
    std::unique_ptr<DataLayoutCtlr> makeOutline() override;
    // Return is Burn Disc here, Ctrl+S Burn Session.
    bool returnBurnsDisc() const override { return true; }
};

}  // namespace gui
