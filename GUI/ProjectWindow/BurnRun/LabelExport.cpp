// The layout's titles written for the label program: TAB fields, CR records, UTF-8.

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <vector>

#include <unistd.h>

#include "Engine/Burn/AudioTrackInfo.h"
#include "Engine/FileTree/FileTreeHandles.h"
#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/LayoutModels.h"
#include "GUI/Services/VYRUtils.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Resources/Format.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Panels/FilePanels.h"

namespace gui {
namespace {

constexpr uint32_t kLabelProgramCreator = 0x41525444;  // 'ARTD'
constexpr int kFields = 7;

using Record = std::vector<QByteArray>;

// A text as one field: its UTF-8 bytes, with a blank for each TAB or CR that would split
// the record.
QByteArray Field(const QString& text) {
    // Replacing after the conversion is sound because TAB and CR are single ASCII bytes that never
    // occur inside a longer UTF-8 sequence. An LF stays as it is.
    QByteArray bytes = text.toUtf8();
    bytes.replace('\t', ' ');
    bytes.replace('\r', ' ');
    return bytes;
}

// The parameter is an array of exactly kFields names, so a heading with more than seven does not
// compile.
Record Header(const char* const (&names)[kFields]) {
    Record record;
    for (const char* name : names)
        record.push_back(name);
    return record;
}

// Seven fields: `leading` first, then empty ones.
Record Padded(std::initializer_list<QByteArray> leading) {
    // resize fills up with empty byte arrays: two leading texts are followed by five empty fields.
    // More than seven would be cut off.
    Record record(leading);
    record.resize(kFields);
    return record;
}

// The C library's asctime text (24 characters and LF for every date it can print), made
// with room for any field values.
QByteArray Asctime(const struct tm* date) {
    // No date gives an empty field, not a placeholder.
    if (date == nullptr)
        return {};
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = date->tm_wday >= 0 && date->tm_wday < 7 ? kDays[date->tm_wday] : "???";
    const char* month = date->tm_mon >= 0 && date->tm_mon < 12 ? kMonths[date->tm_mon] : "???";
    // Even with extreme int values the text needs at most 67 characters and the closing NUL, so 96
    // is enough. The year is widened before 1900 is added, which keeps the sum from overflowing.
    // For tm_mday 5, tm_mon 0 and tm_year 100 the line has "Jan  5" and ends in 2000 and LF.
    char text[96];
    std::snprintf(text, sizeof text, "%.3s %.3s%3d %.2d:%.2d:%.2d %lld\n", day, month,
                  date->tm_mday, date->tm_hour, date->tm_min, date->tm_sec,
                  static_cast<long long>(date->tm_year) + 1900);
    return text;
}

struct Track {
    QByteArray title;
    QByteArray duration;
};

}  // namespace

// ---- what the records are made of ----

namespace {

// Volume and tracks have passed through Field. The date comes straight from Asctime and keeps its
// final LF, which separates nothing in this format.
struct LayoutTexts {
    QByteArray volume;
    QByteArray date;
    std::vector<Track> tracks;
};

// Takes what the window has: without a data tree, volume and date stay empty, and without an audio
// list there are no tracks. The record builders therefore need no checks of their own.
LayoutTexts CollectTexts(BaseLayoutWinCtlr& window) {
    LayoutTexts texts;
    if (DataTreeModel* data = window.dataModel(); data != nullptr && data->treeData() != nullptr) {
        FS_Tree* tree = data->treeData();
        texts.volume = Field(QString::fromUtf8(GetTreeTitle(tree)));
        texts.date = Asctime(creationDate(GetRootTreeNode(tree)));
    }
    AudioListModel* audio = window.audioModel();
    FS_List* list = audio != nullptr ? audio->listData() : nullptr;
    for (uint32_t i = 0, n = list != nullptr ? SizeOfList(list) : 0; i < n; ++i) {
        FS_Node* node = NodeAtIndex(list, static_cast<uint32_t>(i));
        const auto* info = static_cast<const AudioTrackInfo*>(UsrData(node));
        // A track without info gets the time text for 0, so its record is still written.
        texts.tracks.push_back({Field(QString::fromUtf8(GetTitleNode(node))),
                                Field(audio->frameToTime(info != nullptr ? info->seconds : 0))});
    }
    return texts;
}

std::vector<Record> DataRecords(const LayoutTexts& texts) {
    return {Header({"Title", "Date", "Size", "Kind", "Time", "Comments", "Location"}),
            Padded({texts.volume, texts.date})};
}

// A disc copy has no titles of its own to collect; its one record carries a stock label.
std::vector<Record> CopyRecords() {
    return {Header({"Title", "Date", "Size", "Kind", "Time", "Comments", "Location"}),
            Padded({Field(GuiString(GuiKey("New CD Label")))})};
}

// One record per track in list order; with no tracks just the heading is written.
std::vector<Record> AudioRecords(const LayoutTexts& texts) {
    std::vector<Record> records{Header(
        {"Track Title", "Track Duration", "Composer", "Kind", "Time", "Comments", "Location"})};
    for (const Track& track : texts.tracks)
        records.push_back(Padded({track.title, track.duration}));
    return records;
}

std::vector<Record> CDExtraRecords(const LayoutTexts& texts) {
    std::vector<Record> records{Header(
        {"Track Title", "Track Duration", "Track Date", "Kind", "Time", "Comments", "Location"})};
    for (const Track& track : texts.tracks)
        records.push_back(Padded({track.title, track.duration}));
    // The data part follows the tracks. Its empty second field skips "Track Duration", so the date
    // lands under "Track Date".
    records.push_back(Padded({texts.volume, QByteArray(), texts.date}));
    return records;
}

std::vector<Record> MixedModeRecords(const LayoutTexts& texts) {
    std::vector<Record> records{
        Header({"Title", "Date", "Track Duration", "Kind", "Time", "Comments", "Location"}),
        Padded({texts.volume, texts.date})};
    for (const Track& track : texts.tracks)
        records.push_back(Padded({track.title, QByteArray(), track.duration}));
    return records;
}

// The layout type picks both the heading and the order of the records; an MP3 layout is written
// like a data one.
std::vector<Record> RecordsOf(BaseLayoutWinCtlr& window) {
    switch (window.currentLayoutType) {
        case kLayoutDeviceCopy:
            return CopyRecords();
        case kLayoutAudio:
            return AudioRecords(CollectTexts(window));
        case kLayoutData:
        case kLayoutMP3:
            return DataRecords(CollectTexts(window));
        case kLayoutCDExtra:
            return CDExtraRecords(CollectTexts(window));
        case kLayoutMixedMode:
            return MixedModeRecords(CollectTexts(window));
        default:
            return {};  // other kinds leave the file empty
    }
}

QByteArray Encoded(const std::vector<Record>& records) {
    QByteArray bytes;
    for (const Record& record : records) {
        for (size_t i = 0; i < record.size(); ++i)
            bytes += record[i] + (i + 1 < record.size() ? '\t' : '\r');
    }
    return bytes;
}

}  // namespace

void BaseLayoutWinCtlr::outputLayoutToFile(const QString& path) {
    if (path.isEmpty())
        return;
    QFile file(path);
    // A file already there is replaced; one that cannot be made is left out silently.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write(Encoded(RecordsOf(*this)));
    // flush hands Qt's buffer to the system, and fsync then waits for the disk. The order matters,
    // as fsync knows nothing of bytes still in QFile's buffer.
    file.flush();
    ::fsync(file.handle());
}

void BaseLayoutWinCtlr::ASStartLabel(QObject* /*sender*/) {
    platform::kit::SavePanel panel;
    panel.setRequiredFileType(QStringLiteral("export"));
    panel.setAllowedFileTypes({QStringLiteral("export")});
    panel.setDirectory(QDir::homePath());
    // Without a document the name is empty and the panel suggests ".export"; a document shown as
    // "Mix" gives "Mix.export".
    const QString name = document() != nullptr ? document()->displayName() : QString();
    panel.setNameFieldStringValue(platform::kit::formatArgs(QStringLiteral("%@.export"), {name}));
    // An answer other than 1 ends here, with no file written and no program launched.
    if (panel.runModal() != 1)
        return;
    outputLayoutToFile(panel.filename());
    // Launched after the export, so that the file is written before the label program starts.
    VYRUtils::LaunchApplicationByCreator(kLabelProgramCreator);
}

}  // namespace gui
