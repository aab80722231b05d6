/*
 * Keeps the audio record that hangs on each track node, and judges whether a track's file can be
 * used. A record is a C allocation handed to the node together with its release function, so its
 * members have to be allocated in the way that function frees them. File checks look at the kind
 * of file first, then at a measure already on offer, and decode only if there is none. The CD path
 * query and the decoder probe are replaceable and shared by the whole program; the probe's last
 * answer is kept for the main thread.
 */
#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Engine/CDText/CDTextCharset.h"
#include "Engine/Queries/DiscQueries.h"
#include "Platform/Kit/Core/Files/NativePaths.h"
#include "Platform/Media/AudioDecoder.h"

namespace gui {
namespace {

// Starts out empty, which makes IsPathFromCD fall back to GDT_IsPathFromCDROM.
CDPathQuery& PathQuery() {
    static CDPathQuery query;
    return query;
}

}  // namespace

// The limit counts UTF-8 bytes, not characters. StoreCDTextField copies the result without a check
// of its own, so it must not be longer than kCDTextFieldBytes.
QByteArray CutCDText(const QByteArray& utf8) {
    return utf8.left(static_cast<qsizetype>(
        CDTextCutLength(utf8.constData(), static_cast<size_t>(utf8.size()))));
}

void StoreCDTextField(char* field, const QByteArray& utf8) {
    const QByteArray cut = CutCDText(utf8);
    // The whole field is cleared first, or the tail of a longer old text would stay: "Abba" stored
    // over "Radiohead" would read "Abbaohead".
    std::memset(field, 0, kCDTextFieldBytes);
    std::memcpy(field, cut.constData(), static_cast<size_t>(cut.size()));
}

void StoreCDTextField(char* field, const QString& text) {
    StoreCDTextField(field, text.toUtf8());
}

namespace {

// The fields of `text` that hold an unwritable character, each named `owner` and the field.
void AddUnwritable(AudioCDText& text, const QString& owner, QStringList* names) {
    // Read with the same index as CDTextFieldAt, so the names have to follow its order.
    static const char* const kFieldNames[] = {"title", "performer", "songwriter", "composer",
                                              "arranger"};
    for (int f = 0; f < 5; ++f)
        if (cdtext::HasUnwritable(CDTextFieldAt(text, f)))
            names->append(owner + QLatin1Char(' ') + QLatin1String(kFieldNames[f]));
}

}  // namespace

// Gives entries such as "Disc title" or "Track 3 composer". Track numbers are the list index plus
// one, and a node without a record is passed over without shifting the numbers after it.
QStringList UnwritableCDTextFields(AudioCDText& disc, FS_List* list) {
    QStringList names;
    AddUnwritable(disc, QStringLiteral("Disc"), &names);
    for (uint32_t i = 0; i < TrackCount(list); ++i) {
        // A track's record opens with the five fields of a disc record.
        if (AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i))))
            AddUnwritable(*reinterpret_cast<AudioCDText*>(info),
                          QStringLiteral("Track %1").arg(i + 1), &names);
    }
    return names;
}

// The length is bounded because a text that fills the field leaves no room for a closing zero
// byte.
QString CDTextFieldString(const char* field) {
    return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, kCDTextFieldBytes)));
}

// A null node or one without user data gives null, so callers test the record alone.
AudioTrackInfo* TrackRecord(FS_Node* node) {
    return node != nullptr ? static_cast<AudioTrackInfo*>(UsrData(node)) : nullptr;
}

void ResetTrackGains(FS_List* list) {
    const uint32_t count = TrackCount(list);
    for (uint32_t i = 0; i < count; ++i)
        if (AudioTrackInfo* info = TrackRecord(NodeAtIndex(list, static_cast<uint32_t>(i))))
            info->gain = 1.0F;
}

// Gain that brings a track to the overall level, held back where its peak would clip. Level 4000
// against 6000 gives 1.5: a peak of 20000 becomes 30000 and passes, but a peak of 30000 would
// become 45000, so the gain drops to 32767 / 30000, about 1.09. Without a usable level the track
// keeps its loudness.
float BalancedGain(uint32_t trackLevel, int64_t overallLevel, uint32_t peak) {
    if (trackLevel == 0 || overallLevel <= 0)
        return 1.0F;
    float gain = static_cast<float>(overallLevel) / static_cast<float>(trackLevel);
    // The product in single precision, truncated: 32,767 or more would clip.
    const float loudest = static_cast<float>(peak) * gain;
    // A peak of 0 gives a product of 0 and does not get in here, so the division has no zero
    // divisor.
    if (static_cast<int64_t>(loudest) > 32766)
        gain = static_cast<float>(32767.0 / static_cast<double>(peak));
    return gain;
}

// Each part goes back the way it was made: the path from strdup and the record from calloc with
// free, the icon from new with delete. The record goes last, since the other two are reached
// through it.
void ReleaseAudioTrackRecord(void* record) {
    auto* info = static_cast<AudioTrackInfo*>(record);
    if (info == nullptr)
        return;
    std::free(info->cdSourcePath);
    delete static_cast<QIcon*>(info->icon);
    std::free(info);
}

QString CDSourcePath(const AudioTrackInfo* info) {
    return info != nullptr && info->cdSourcePath != nullptr
               ? platform::kit::pathText(static_cast<const char*>(info->cdSourcePath))
               : QString();
}

void ClearCDSourcePath(AudioTrackInfo* info) {
    if (info == nullptr)
        return;
    std::free(info->cdSourcePath);
    // The record lives on, and its release frees this pointer again; null makes that second free
    // harmless.
    info->cdSourcePath = nullptr;
}

void AttachCDOriginTrackRecord(FS_Node* node, const QString& cdPath, const QIcon& icon) {
    // Zeroed memory leaves the fields not set below empty. If the allocation fails, the node is
    // left without a record.
    auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
    if (info == nullptr)
        return;
    const QByteArray source = platform::kit::nativePath(cdPath);
    SetOriginPathNode(node, source.constData());
    info->cdSourcePath = strdup(source.constData());
    info->seconds = 0;
    info->timeScale = 0;
    // While this is set, unusableTracks passes the track over, so the zero rate above is not taken
    // for a file without sound.
    info->bCopyPending = 1;
    info->gain = 1.0F;
    info->icon = new QIcon(icon);
    SetPauseLength(node, 2);
    // From here the node holds the record along with the function that frees it.
    SetUserData(node, info, ReleaseAudioTrackRecord);
}

bool IsPathFromCD(const QString& path, deviceRef* drive) {
    const QByteArray utf8 = platform::kit::nativePath(path);
    // A query that has been set answers alone; the system check is then not asked as well.
    if (PathQuery())
        return PathQuery()(utf8.constData(), drive) != 0;
    return GDT_IsPathFromCDROM(utf8.constData(), drive) != 0;
}

// Hands back the former query so that a caller can put it back later. Setting an empty one returns
// to the system check.
CDPathQuery setCDPathQuery(CDPathQuery query) {
    CDPathQuery former = std::move(PathQuery());
    PathQuery() = std::move(query);
    return former;
}

void setAudioMeasureWatch(AudioMeasureWatch watch) {
    AudioMeasureOffer::setWatch(std::move(watch));
}

AudioMeasure MeasureWithDecoder(const QString& path) {
    // Noted ahead of the early returns, so an attempt that fails is reported too.
    AudioMeasureOffer::noteRead(path);
    AudioMeasure measure;
    // Asked here, on the thread that measures, so that the module loads there.
    if (!audioDecodingInstalled())
        return measure;
    MP3Reader* reader = initAudio(platform::kit::nativePath(path).constData());
    if (reader == nullptr)
        return measure;
    measure.timeScale = GetMP3TrackRate(reader);
    // A file the decoder cannot measure has no rate: its length stays 0.
    if (measure.timeScale != 0) {
        measure.frames = GetMP3FrameCount(reader);
        // Whole seconds, with the rest cut off: 463,050 frames at 44,100 give 10, not 10.5. The
        // rate is known not to be 0 here.
        measure.seconds = static_cast<uint32_t>(measure.frames / measure.timeScale);
    }
    termAudio(reader);
    return measure;
}

namespace {

AudioDecodingProbe& DecodingProbe() {
    static AudioDecodingProbe probe = &AudioDecoderInstalled;
    return probe;
}

// What the probe last answered, for the main thread, which never asks it: 0 not asked yet,
// 1 installed, 2 missing.
std::atomic<int>& DecodingAnswer() {
    static std::atomic<int> answer{0};
    return answer;
}

}  // namespace

bool audioDecodingInstalled() {
    const bool installed = DecodingProbe()();
    // Every call asks the probe afresh and publishes the answer; the release store pairs with the
    // acquire load in audioDecodingFoundMissing.
    DecodingAnswer().store(installed ? 1 : 2, std::memory_order_release);
    return installed;
}

bool audioDecodingFoundMissing() {
    // False also while nobody has asked yet, so a missing module is reported only once a probe has
    // said so.
    return DecodingAnswer().load(std::memory_order_acquire) == 2;
}

AudioDecodingProbe setAudioDecodingProbe(AudioDecodingProbe probe) {
    // The old answer came from the old probe, so it goes back to "not asked yet". Passing null
    // brings back AudioDecoderInstalled, which keeps the stored probe callable.
    DecodingAnswer().store(0, std::memory_order_release);
    return std::exchange(DecodingProbe(), probe != nullptr ? probe : &AudioDecoderInstalled);
}

bool hasAudioStream(const QString& path) {
    if (!audioDecodingInstalled())
        return false;
    // A measure on offer saves opening the file. Only the rate counts here, so a file with a rate
    // but no frames still has a stream.
    if (const AudioMeasure* measured = AudioMeasureOffer::Find(path))
        return measured->timeScale > 0;
    MP3Reader* decoder = initAudio(platform::kit::nativePath(path).constData());
    const bool sound = GetMP3TrackRate(decoder) > 0;
    termAudio(decoder);
    return sound;
}

// A file refused for its kind is not opened by the decoder.
std::optional<LeftOutReason> trackFileProblem(const QString& path) {
    if (const std::optional<LeftOutReason> kind = fileKindProblem(path))
        return kind;
    const AudioMeasure* offered = AudioMeasureOffer::Find(path);
    return measuredProblem(offered != nullptr ? *offered : MeasureWithDecoder(path));
}

// Lists the tracks in order, at most one reason for each; a file used by two tracks appears twice.
LeftOutFiles unusableTracks(FS_List* list) {
    LeftOutFiles unusable;
    for (uint32_t i = 0; i < TrackCount(list); ++i) {
        FS_Node* node = NodeAtIndex(list, i);
        const AudioTrackInfo* record = TrackRecord(node);
        const char* path = GetFullPathNameNode(node);
        if (path == nullptr || (record != nullptr && record->bCopyPending != 0))
            continue;
        const QString file = platform::kit::pathText(path);
        std::optional<LeftOutReason> problem = fileKindProblem(file);
        // Without its module no file decodes: that is told for itself, not as the files' fault.
        if (!problem && record != nullptr && !audioDecodingFoundMissing()) {
            // The measure taken as the project was read also tells sound without samples,
            // which a record does not keep.
            if (const AudioMeasure* measured = AudioMeasureOffer::Find(file))
                problem = measuredProblem(*measured);
            else if (record->timeScale == 0)
                problem = LeftOutReason::kNotSound;
        }
        if (problem)
            unusable.push_back({file, *problem});
    }
    return unusable;
}

std::optional<LeftOutReason> measuredProblem(const AudioMeasure& measure) {
    // The rate is tested first: an unmeasured file has no frames either and would otherwise be
    // reported as sound without samples.
    if (measure.timeScale == 0)
        return LeftOutReason::kNotSound;
    if (measure.frames == 0)
        return LeftOutReason::kNoSamples;
    return std::nullopt;
}

std::optional<LeftOutReason> convertedTrackProblem(const QString& source,
                                                   const QString& destination,
                                                   const std::function<bool()>& convert,
                                                   AudioMeasure* measured) {
    // A file the user may not read is no fault of its sound.
    if (const std::optional<LeftOutReason> kind = fileKindProblem(source))
        return kind;
    // Asked here, on the converting worker: without the module nothing converts, and the
    // alert then blames the install.
    if (!audioDecodingInstalled() || !convert())
        return LeftOutReason::kNotConverted;
    // A source whose samples the decoder cannot reach converts to a header alone.
    *measured = MeasureWithDecoder(destination);
    return measuredProblem(*measured);
}

}  // namespace gui
