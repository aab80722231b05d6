/*
 * Runs a CDDB lookup: it tests the connection, connects, shakes hands, sends the disc's query and
 * stores what comes back. An exact match is read at once; an inexact one leaves a list, from which
 * readChoice later reads one entry over the same socket. runMutex_ lets one such run go at a time,
 * while mutex_ guards the results and the socket pointers and is held only briefly, so cancel and
 * the getters need not wait for the server. Status and Post reach the user through the reporter;
 * when it refuses, Quitting unwinds the whole run.
 */
#include "GUI/CDDB/CddbSession.h"

#include <cstdlib>

#include "Engine/Queries/DiscQueries.h"
#include "GUI/CDDB/CddbEntry.h"
#include "GUI/CDDB/CddbNames.h"
#include "GUI/CDDB/DiscId.h"
#include "GUI/Strings/GuiStrings.h"
#include "Platform/Kit/Core/Threads/Timer.h"

namespace gui::cddb {
namespace {

constexpr const char* kHello = "cddb hello anonymous unknown Quillmar 4.1\n\r";

// Owns the table of contents GDT_GetTOC allocates, so it is freed even when a socket call throws.
struct TocBytes {
    uint8_t* bytes = nullptr;
    int length = 0;
    ~TocBytes() { std::free(bytes); }
};

void SetArtistAndTitle(QVariantMap& dict, const ArtistAndTitle& names, bool decode) {
    const auto text = [decode](const QString& s) { return decode ? decodeString(s) : s; };
    // The old artist goes first: names without one would otherwise keep that of an earlier disc.
    dict.remove(CD_ARTIST_TAG);
    if (names.artist)
        dict[CD_ARTIST_TAG] = text(*names.artist);
    dict[CD_TITLE_TAG] = text(names.title);
}

}  // namespace

CddbSession::CddbSession(QString server, int port, SocketLimits limits, Reporter reporter)
    : server_(std::move(server)), port_(port), limits_(limits), reporter_(std::move(reporter)) {}

void CddbSession::Status(const char* key) {
    if (!reporter_.onMain([this, key] { reporter_.status(key); }))
        throw Quitting();
}

void CddbSession::Post(const QString& name) {
    if (!reporter_.onMain([this, name, view = view_] { reporter_.post(name, view); }))
        throw Quitting();
}

void CddbSession::cancel() {
    // The flag is set before the lock is taken. A socket published under the lock is then either
    // seen here and aborted, or its publisher sees the flag.
    cancelled_ = true;
    const std::lock_guard lock(mutex_);
    if (socket_ != nullptr)
        socket_->abort();
    if (probe_ != nullptr)
        probe_->abort();
}

bool CddbSession::testConnection() {
    GHSocket probe(server_, port_, limits_);
    {
        const std::lock_guard lock(mutex_);
        if (cancelled_)
            return false;
        // Lets cancel abort the attempt while start() blocks.
        probe_ = &probe;
    }
    bool connected = true;
    try {
        probe.start();
    } catch (const SocketFailure&) {
        connected = false;
    }
    const std::lock_guard lock(mutex_);
    // `probe` lives on this stack, so the pointer is cleared under the lock before it goes.
    probe_ = nullptr;
    return connected;
}

void CddbSession::Keep(std::unique_ptr<GHSocket> socket) {
    const std::lock_guard lock(mutex_);
    // The old socket is destroyed under the lock, so cancel cannot be aborting it at that moment.
    socket_ = std::move(socket);
    if (cancelled_ && socket_ != nullptr)
        socket_->abort();
}

void CddbSession::lookup(uint32_t drive, const void* view) {
    const std::lock_guard run(runMutex_);
    if (cancelled_)
        return;
    view_ = view;
    try {
        int outcome = 0;
        Status(GuiKey("Connecting to Freedb Server..."));
        if (!testConnection()) {
            Status(GuiKey("No Internet Connection"));
            platform::kit::sleepFor(1);
        } else {
            try {
                // The last lookup's socket goes first; if the new one cannot be made, readChoice
                // finds none instead of a stale one.
                Keep(nullptr);
                Keep(GHSocket::makeSocketFromServerAndPort(server_, port_, limits_));
                Socket().start();
                if (Handshake() != 0)
                    outcome = RunInteriorProtocol(drive);
            } catch (const SocketFailure&) {
                outcome = 0;
            }
        }
        // 211 means that choices were offered and the user has yet to pick. Any other outcome, a
        // failed connection included, is announced as finished.
        if (outcome != 211)
            Post(PYQ_CDDBQueryFinishedNotification);
        reporter_.onMain([this] { reporter_.ended(); });
    } catch (const Quitting&) {
    }
}

// A line without a leading number gives 0, which the callers treat as an unknown answer.
int CddbSession::GetCommandNumber() {
    return LeadingNumber(Socket().readLine());
}

// Answers 1 when the server takes commands, 0 when it refused; the reason has then been shown.
int CddbSession::Handshake() {
    switch (GetCommandNumber()) {
        case 200:
        case 201:
            Status(GuiKey("Connection accepted"));
            break;
        case 432:
            Status(GuiKey("Connection refused"));
            return 0;
        case 433:
            Status(GuiKey("Connection Refused: too many users"));
            return 0;
        case 434:
            Status(GuiKey("Connection Refused: server overloaded"));
            return 0;
        default:
            Status(GuiKey("Unknown result from server"));
            return 0;
    }
    Socket().writeLine(QString::fromLatin1(kHello));
    const int answer = GetCommandNumber();
    // 402 says that hands were shaken already, which is as good as 200.
    if (answer == 200 || answer == 402)
        return 1;
    Status(answer == 431 ? GuiKey("Handshake refused by freedb server") : GuiKey("Protocol Error"));
    return 0;
}

int CddbSession::RunInteriorProtocol(uint32_t drive) {
    TocBytes toc;
    // Without a table of contents the query is still made, from a length of 0, and the server's
    // answer decides.
    if (GDT_GetTOC(drive, &toc.bytes, &toc.length) != 0 || toc.bytes == nullptr)
        toc.length = 0;
    Socket().writeLine(QString::fromStdString(QueryLine(toc.bytes, toc.length)));
    const QString answer = Socket().readLine();
    const int code = LeadingNumber(answer);
    Status(GuiKey("Looking up Disc Information..."));
    platform::kit::sleepFor(1);
    switch (code) {
        case 200:
            if (!HandleExactMatchString(answer))
                Status(GuiKey("Protocol Error"));
            break;
        case 202:
            Post(PYQ_NoCDDBMatchesFoundsNotification);
            Status(GuiKey("Disk not found in database"));
            break;
        case 203:
            Status(GuiKey("The server database is corrupt"));
            break;
        case 211:
            // An empty list offers nothing to choose: the lookup ends like any other.
            return HandleInexactMatch() ? 211 : 0;
        default:
            Status(GuiKey("Protocol Error"));
            break;
    }
    return code;
}

bool CddbSession::HandleExactMatchString(const QString& line) {
    // The answer has the form "200 genre id artist / title"; the code is dropped.
    const Choice match = ParseChoiceLine(line, true);
    {
        const std::lock_guard lock(mutex_);
        cdDictionary_[CD_GENRE_TAG] = match.genre;
        cdDictionary_[CD_CDDB_MAGIC_NUMBER_TAG] = match.discId;
        // Kept raw, as these names only stand in until the entry's own title replaces them.
        SetArtistAndTitle(cdDictionary_, match.names, false);
    }
    // Called after the lock is released, since ReadInDiskInfo takes mutex_ itself and waits for
    // the server.
    return ReadInDiskInfo();
}

bool CddbSession::HandleInexactMatch() {
    QVariantList choices;
    for (QString line = Socket().readLine(); line != QStringLiteral(".");
         line = Socket().readLine()) {
        const Choice choice = ParseChoiceLine(line, false);
        QVariantMap entry{{DiskChoiceGenre, choice.genre},
                          {DiskChoiceFreeDB, choice.discId},
                          {DiskChoiceTitle, choice.names.title}};
        if (choice.names.artist)
            entry[DiscChoiceArtist] = *choice.names.artist;
        choices.append(entry);
    }
    {
        // The list is replaced only when it has been read to its end, so choices() does not show
        // part of one.
        const std::lock_guard lock(mutex_);
        multipleMatchCDDBArray_ = choices;
    }
    if (choices.isEmpty())
        return false;
    Post(PYQ_MultipleCDDBMatchesNotification);
    return true;
}

bool CddbSession::ReadInDiskInfo() {
    QString genre;
    QString discId;
    {
        const std::lock_guard lock(mutex_);
        genre = cdDictionary_.value(CD_GENRE_TAG).toString();
        discId = cdDictionary_.value(CD_CDDB_MAGIC_NUMBER_TAG).toString();
    }
    // Both values go into one arg call, so a "%2" inside the genre is not taken for a place to
    // fill.
    Socket().writeLine(QStringLiteral("cddb read %1 %2\n\r").arg(genre, discId));
    if (GetCommandNumber() != 210) {
        Status(GuiKey("Protocol Error"));
        return false;
    }
    {
        // Titles of an earlier disc never carry over to this one.
        const std::lock_guard lock(mutex_);
        cdTracksArray_.clear();
        cdDictionary_.remove(CD_TITLE_TAG);
    }
    // Read without the lock, as each line may wait on the network. If the socket fails here, the
    // exception leaves the titles cleared.
    const Entry entry = ReadEntry([this] { return Socket().readLine(); });
    {
        const std::lock_guard lock(mutex_);
        cdTracksArray_ = entry.titles;
        if (entry.revision)
            cdDictionary_[FREEDB_REVISION_TAG] = *entry.revision;
        if (!entry.extendedData.isEmpty())
            cdDictionary_[CD_INFO_TAG] = decodeString(entry.extendedData);
        // An entry without a disc title counts as failed and is not announced.
        if (entry.discTitle.isEmpty())
            return false;
        // Split while still raw, then decoded: an escaped slash, as in " \/ ", does not part
        // artist from title.
        SetArtistAndTitle(cdDictionary_, SplitArtistTitle(entry.discTitle), true);
        cdDictionary_.remove(CD_CDDB_MAGIC_NUMBER_TAG);
    }
    // Posted after the lock is released, because a listener may call discDict, which takes it.
    Post(PYQ_CDDBInfoRetrievedNotification);
    return true;
}

// False only when `n` is not in the list; a cancelled or failed read still answers true, with
// failures shown as a status.
bool CddbSession::readChoice(int n) {
    QString line;
    {
        const std::lock_guard lock(mutex_);
        if (n < 0 || n >= multipleMatchCDDBArray_.size())
            return false;
        const QVariantMap choice = multipleMatchCDDBArray_[n].toMap();
        // Rebuilds the answer line of an exact match, such as "200 rock 1a2b3c4d Artist / Title",
        // so that a choice takes the same path. The single arg call leaves any "%" in the names
        // alone.
        line = QStringLiteral("200 %1 %2 %3 / %4")
                   .arg(choice.value(DiskChoiceGenre).toString(),
                        choice.value(DiskChoiceFreeDB).toString(),
                        choice.value(DiscChoiceArtist).toString(),
                        choice.value(DiskChoiceTitle).toString());
    }
    // Taken only after mutex_ is released: lookup locks runMutex_ first and mutex_ inside it, and
    // the opposite nesting could deadlock.
    const std::lock_guard run(runMutex_);
    try {
        if (cancelled_)
            return true;
        bool read = false;
        try {
            // Uses the connection the lookup left open; without one the choice ends as a protocol
            // error.
            read = socket_ != nullptr && HandleExactMatchString(line);
        } catch (const SocketFailure&) {
        }
        if (!read)
            Status(GuiKey("Protocol Error"));
    } catch (const Quitting&) {
    }
    return true;
}

QVariantMap CddbSession::discDict() const {
    const std::lock_guard lock(mutex_);
    QVariantMap dict = cdDictionary_;
    // The titles are kept apart and join only this copy.
    dict[CD_TRACK_TITLE_LIST_TAG] = cdTracksArray_;
    return dict;
}

QVariantList CddbSession::choices() const {
    const std::lock_guard lock(mutex_);
    return multipleMatchCDDBArray_;
}

// The choices stay, so readChoice can still use them.
void CddbSession::clearDiscDictAndTitles() {
    const std::lock_guard lock(mutex_);
    cdTracksArray_.clear();
    cdDictionary_.clear();
}

}  // namespace gui::cddb
