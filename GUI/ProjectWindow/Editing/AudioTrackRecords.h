#pragma once
// What every audio window does to its tracks' records: the CD-Text cut into a 160-byte field,
// the gain reset, the record of a track still being copied from a CD, and the query that
// tells whether a file lies on a CD.

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/Device/DeviceTypes.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/LayoutFill/OfferedReadings.h"
#include "GUI/LeftOut/LeftOutFiles.h"
#include "GUI/ProjectWindow/Editing/CDTextCut.h"

namespace gui {

// `utf8` cut to at most 159 bytes, never inside a character (a character that would cross
// the limit is left out whole); an embedded zero ends the text.
QByteArray CutCDText(const QByteArray& utf8);
// Writes the cut text into the 160-byte `field` and zeroes the rest of it.
void StoreCDTextField(char* field, const QString& text);
void StoreCDTextField(char* field, const QByteArray& utf8);
// The text of a field, read up to its first zero (never past its 160 bytes).
QString CDTextFieldString(const char* field);

// The five fields of a record in order: title, performer, songwriter, composer, arranger.
inline char* CDTextFieldAt(AudioCDText& text, int index) {
    char* const fields[] = {text.title, text.performer, text.songwriter, text.composer,
                            text.arranger};
    return fields[index];
}
inline char* CDTextFieldAt(AudioTrackInfo& info, int index) {
    char* const fields[] = {info.cdTextTitle, info.cdTextPerformer, info.cdTextSongwriter,
                            info.cdTextComposer, info.cdTextArranger};
    return fields[index];
}

// The fields a burn would write with a '?' for some character CD-Text cannot carry, named
// "Disc title", "Track 2 performer" and so on, in the order of the editor's pages.
QStringList UnwritableCDTextFields(AudioCDText& disc, FS_List* list);

// The tracks of a list; 0 for no list.
inline uint32_t TrackCount(FS_List* list) {
    return list != nullptr ? SizeOfList(list) : 0;
}

// The record of a track node; null without one.
AudioTrackInfo* TrackRecord(FS_Node* node);

// Whether the media layer opens the file and finds a sound stream in it.
bool hasAudioStream(const QString& path);

// Why the file at `path` makes no track: not a regular file, no sound, no samples; none for a
// file that does.
std::optional<LeftOutReason> trackFileProblem(const QString& path);

// The tracks of `list` that cannot be burnt as they stand, each with why: what the file system
// says of its path (nothing there, a pipe, a device, a file the user may not read), else a
// record whose measure found no sound, or an offered measure that found no sound or no
// samples. Tracks still being copied from a CD are not judged. Opens no file: the records
// were measured as they were made.
LeftOutFiles unusableTracks(FS_List* list);

// Whether this install decodes audio at all; without its audio module no file opens, which
// says nothing of the file. The first question loads the module: asked on workers only.
// Tests stand in for a missing module with setAudioDecodingProbe, which answers the probe it
// replaced.
bool audioDecodingInstalled();
// For the main thread, which must not wait for the module: whether a worker's question found
// it missing. Every file the decoder judged was judged after such a question, so a list of
// files left out for their sound is told apart from one left out for want of the module.
bool audioDecodingFoundMissing();
using AudioDecodingProbe = bool (*)();
AudioDecodingProbe setAudioDecodingProbe(AudioDecodingProbe probe);

// What the decoder measures of a file: its time scale (0 when it cannot open it, finds no
// sound in it or is not installed) and its whole seconds. Opens the file and, the first time,
// loads the decoder: on a worker, not on the main thread. Safe on any thread.
struct AudioMeasure {
    uint32_t seconds = 0;
    uint32_t timeScale = 0;
    uint64_t frames = 0;
};

AudioMeasure MeasureWithDecoder(const QString& path);
// Why a file so measured makes no track: no sound, or sound without samples; none when it
// holds samples.
std::optional<LeftOutReason> measuredProblem(const AudioMeasure& measure);
// Converts `source` with `convert` (true when it wrote `destination`) unless the file system
// already tells why it makes no track, then measures what was written: why it makes no track
// (kNotConverted for a failed conversion), or none with its measure in `measured`. Opens
// files: on a worker.
std::optional<LeftOutReason> convertedTrackProblem(const QString& source,
                                                   const QString& destination,
                                                   const std::function<bool()>& convert,
                                                   AudioMeasure* measured);
// Tests see where the decoder measures: `watch` runs with each path MeasureWithDecoder opens,
// on the thread that measures. Install it while no measure runs; an empty one removes it.
using AudioMeasureWatch = std::function<void(const QString& path)>;
void setAudioMeasureWatch(AudioMeasureWatch watch);
// Files measured ahead on a worker, offered to the step the main thread runs (a drop's fill):
// hasAudioStream and the track records take a measure from here instead of opening the file
// again. Main thread only.
class AudioMeasureOffer : public layoutfill::OfferedReadings<AudioMeasure> {
  public:
    using Measures = Readings;
    using OfferedReadings::OfferedReadings;
};

// Every track's gain back to 1.0: what a burn with balancing off starts from.
void ResetTrackGains(FS_List* list);

// The gain that brings a track of `trackLevel` to `overallLevel` without letting its `peak`
// pass 32,767; 1.0 for a silent track (or a silent layout), whose quotient has no bound.
float BalancedGain(uint32_t trackLevel, int64_t overallLevel, uint32_t peak);

// A track's source path on a CD is a malloc'ed UTF-8 string owned by its record, and the icon
// a QIcon owned by it; the node lets both go with ReleaseAudioTrackRecord.
void ReleaseAudioTrackRecord(void* record);
QString CDSourcePath(const AudioTrackInfo* info);
void ClearCDSourcePath(AudioTrackInfo* info);
// Attaches the record of a track whose file is still being copied from a CD: no text, length
// and scale 0, copy pending, gain 1.0, the CD path and the icon; the node's pause becomes 2.
// The node stands for the CD's track, which a project keeps: the copy goes with the
// temporary folder.
void AttachCDOriginTrackRecord(FS_Node* node, const QString& cdPath, const QIcon& icon);

// Whether the file lies on a CD medium, and in which drive (GDT_IsPathFromCDROM unless a
// test put a fake in its place).
using CDPathQuery = std::function<int(const char* path, deviceRef* drive)>;
bool IsPathFromCD(const QString& path, deviceRef* drive);
// Installs `query` (the engine's again when empty) and returns the former one.
CDPathQuery setCDPathQuery(CDPathQuery query);

}  // namespace gui
