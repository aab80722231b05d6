#pragma once
// The pieces project window layouts are made of. A subclass's window layout is made with
// buildProjectWindow() from the areas it shows; the shared layout "UniversalNib" holds every
// sheet and panel the base drives, one builder per group. Each builder lives in the file
// named beside it and lists its outlets, so the two layouts' outlets are known by name.

#include <QString>
#include <QStringList>

#include <functional>

#include <memory>
#include <vector>

#include "Platform/Kit/Widgets/Controls/ControlHelpers.h"
#include "Platform/Kit/Widgets/Windows/LayoutRegistry.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

class QAbstractButton;
class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;
class QSlider;

namespace platform::kit {
class WindowController;
}

namespace gui {

class BaseLayoutWinCtlr;

using ProjectOutlets = std::vector<platform::kit::Outlet>;

// ---- helpers of every builder (ProjectWindowParts.cpp) ----

// The project window a layout is built for.
BaseLayoutWinCtlr& projectOwner(platform::kit::WindowController& owner);
// Calls `member` of the window when the control is worked; a hook runs the subclass's. Not
// while a sheet or a dialog holds the window: the request is refused with a beep.
platform::kit::Action projectAction(BaseLayoutWinCtlr& owner,
                                    void (BaseLayoutWinCtlr::*member)(QObject*));
platform::kit::Action projectAction(BaseLayoutWinCtlr& owner,
                                    std::function<void(BaseLayoutWinCtlr&, QObject*)> act);
// A sheet or panel of the shared layout, titled (and named for people) by `titleKey`'s text.
QDialog* newSheet(QWidget* parent, const QString& outlet, const QString& title);
// A sheet that serves more than one end (the result sheet of a burn and of a conversion)
// takes the title of the one it shows.
void retitleSheet(QDialog* sheet, const QString& title);
QPushButton* newButton(QWidget* parent, const QString& outlet, const QString& title,
                       platform::kit::Action action = {});
QCheckBox* newSwitch(QWidget* parent, const QString& outlet, const QString& title);
// A text the window fills; `title` is what people hear it called.
QLabel* newField(QWidget* parent, const QString& outlet, const QString& title);

// ---- the project window's own layout ----

struct ProjectWindowAreas {
    bool data = false;   // the data outline (data, picture, MP3, mixed mode, CD Extra)
    bool audio = false;  // the audio track table
    bool video = false;  // the video track table
};

// A project window titled `title`: the areas asked for (in tabs when more than one) above
// the destination drive panel; the menus are added when it loads.
std::unique_ptr<platform::kit::Window> buildProjectWindow(platform::kit::WindowController& owner,
                                                          const QString& title,
                                                          ProjectWindowAreas areas);

// Destination drive panel (DestinationDrivePanelLayout.cpp).
QWidget* buildDestinationDrivePanel(BaseLayoutWinCtlr& owner, QWidget* parent);
const ProjectOutlets& destinationDrivePanelOutlets();
// Data outline with its buttons, totals, format and filter pop-ups, the options drawer with
// the ISO 9660 tabs, and the MP3 options drawer (DataAreaLayout.cpp).
QWidget* buildDataLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent);
const ProjectOutlets& dataLayoutAreaOutlets();
// Audio track table with its buttons, totals, filter pop-up, title field, preview and the
// audio options drawer (AudioAreaLayout.cpp).
QWidget* buildAudioLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent);
const ProjectOutlets& audioLayoutAreaOutlets();
// Video track table with its buttons, count and the preview drawer (VideoAreaLayout.cpp).
QWidget* buildVideoLayoutArea(BaseLayoutWinCtlr& owner, QWidget* parent);
const ProjectOutlets& videoLayoutAreaOutlets();

// Adds, hidden, every area whose outlets `window` lacks, so each base outlet exists in every
// project window (a window without an audio part has a hidden audio table).
void addMissingBaseOutlets(BaseLayoutWinCtlr& owner, platform::kit::Window& window);
// Every outlet of the window side and of the shared layout.
ProjectOutlets baseWindowOutlets();
ProjectOutlets universalNibOutlets();

// ---- the shared layout "UniversalNib" (UniversalNib.cpp) ----

// Registers "UniversalNib" (once).
void registerUniversalNib();

// Each group adds its sheets and panels as children of `nib`.
// Burn options sheet and the wait-for-blank-disc sheet (BurnOptionsSheetLayout.cpp).
void buildBurnOptionsSheets(BaseLayoutWinCtlr& owner, QWidget* nib);
const ProjectOutlets& burnOptionsSheetsOutlets();
// Centres `label` (a child of the slider's area, outside its layout) over the slider's knob.
void placeLabelOverSliderKnob(QLabel* label, QSlider* slider);
// Burn progress, burn result (with verify), overburn question, process progress and missing
// files (BurnRunSheetsLayout.cpp).
void buildBurnRunSheets(BaseLayoutWinCtlr& owner, QWidget* nib);
const ProjectOutlets& burnRunSheetsOutlets();
// File properties and the data filter list (EditingPanelsLayout.cpp).
void buildEditingPanels(BaseLayoutWinCtlr& owner, QWidget* nib);
const ProjectOutlets& editingPanelsOutlets();
// CD-Text editor, CDDB matches and the conversion panels' accessory views
// (AudioPanelsLayout.cpp).
void buildAudioPanels(BaseLayoutWinCtlr& owner, QWidget* nib);
const ProjectOutlets& audioPanelsOutlets();
// The MP3 encoder's progress sheet, loaded into the project window on its first run
// (Mp3EncoderSheetLayout.cpp); its bars run from 0 to mp3EncoderBarSteps().
class Mp3EncoderWindowController;
QDialog* buildMp3EncoderSheet(Mp3EncoderWindowController& owner, QWidget* parent);
int mp3EncoderBarSteps();
// Disk-image password (CopyPanelsLayout.cpp).
void buildCopyPanels(BaseLayoutWinCtlr& owner, QWidget* nib);
const ProjectOutlets& copyPanelsOutlets();

}  // namespace gui
