#pragma once
// Disc spanning in the data window offscreen over emulated recorders: the data window's
// fixture with sparse files of any size, short blank CD-Rs, and the spanning controls.

#include <QCheckBox>
#include <QLabel>
#include <QMimeData>

#include <filesystem>
#include <memory>
#include <string>

#include "Platform/Emulator/Media/MediaFactories.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "tests/GUI/DataWindow/DataWindowFixture.h"

namespace dataspanningtest {

// The smallest disc size offered, in 2048-byte blocks.
inline constexpr uint32_t kSmallDisc = 94'720;

class DataSpanningFixture : public datawindowtest::DataWindowFixture {
  protected:
    ~DataSpanningFixture() override;

    // A file of `bytes` that takes no room on the test's disk.
    void SparseFile(const std::string& relative, uint64_t bytes);
    // A blank CD-R of `blocks` blocks.
    static std::shared_ptr<platform::emulator::Medium> ShortCdR(uint32_t blocks);
    QCheckBox* Switch();
    platform::kit::PopUpButton* Sizes();
    QString Text(const char* field);
    // Works the switch as the user does.
    void TurnSpanning(bool on);
    // A file drag of `paths` below the test's folder dropped on the layout's root; false when
    // the outline refused it.
    bool DropFiles(const QStringList& relatives);
    // The alert titles and the warning sheet's message since the last call.
    QString WarningMessage();
    bool WarningUp() { return Attached("warningPanel"); }
    // Saves how the sheet `outlet` looks to <name>.png in the build folder; false when it
    // could not.
    bool SaveLook(const char* outlet, const char* name);
};

}  // namespace dataspanningtest
