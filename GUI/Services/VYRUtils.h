#pragma once
// Small services the windows share; class methods only, no state. Texts of sizes and disc
// times, file-type filters, the user's folders, unmounting and ejecting the disc of a drive,
// and launching the label program. The drive facts and the burn log's methods are built in
// GUI/BurnLog (library qm_gui_burn_log), which reads the drive list.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <functional>

class VYRUtils {
  public:
    VYRUtils() = delete;

    // This system has no such version: nil, and every test answers NO.
    static QString currentOSXVersion() { return {}; }
    static bool isX2orLater() { return false; }
    static bool isX3orLater() { return false; }
    static bool isX4orLater() { return false; }

    // Free bytes of the volume holding `path`, or of its parent folder's volume when the
    // path does not exist yet (one level only); 0 on any failure.
    static uint64_t freeBytesAtPath(const QString& path);

    // Answers freeBytesAtPath in the volumes' place; tests install one to set the figures.
    using FreeSpaceProvider = std::function<uint64_t(const QString& path)>;
    // Installs `provider` (an empty one restores the volumes') and answers the one it
    // replaces. Any thread.
    static FreeSpaceProvider setFreeSpaceProvider(FreeSpaceProvider provider);

    // "4.4 GB", "700.0 MB", "1023 KB", "12" followed by the "Byte(s)" text.
    static QString bytesToString(uint64_t bytes);
    // 75 frames a second, 4,500 a minute; no lead-in offset.
    static uint32_t MSFToSectorsSecondsFrames(int32_t minutes, int32_t seconds, int32_t frames);

    // Starts the program of the "Label Program" setting (an argument vector, no shell) and
    // leaves it running; answers whether it started. NO without a call while it is empty.
    static bool LaunchApplicationByCreator(uint32_t creator);

    // The media framework's version in the layout the filters compare: above 06517FFF, so
    // protected "m4p" files, which cannot be decoded here, are not offered.
    static int32_t quickTimeVersionLong() { return 0x07000000; }

    // Filters of the open panels and layouts; the filter named by the "GUIMsgs" key "All"
    // stands for every known type: every kind of sound the decoder reads, for the audio
    // tracks and the MP3 disc's encoding alike.
    static bool filterTestFilter(const QString& path, const QString& filter);
    // The same with `all`, the text of "All", given: safe on any thread.
    static bool filterTestFilter(const QString& path, const QString& filter, const QString& all);
    static QStringList audioFilterTypes(const QString& filter);
    static bool filterVideoTestFilter(const QString& path, const QString& filter);
    static QStringList videoFilterTypes(const QString& filter);
    static bool imageFilterTest(const QString& path);
    static bool audioNeedsConvert(const QString& path);

    // The music folder when it exists, else "".
    static QString getUserMusicDirectoryPath();
    // The user's Documents folder ending with "/"; the home folder when there is no
    // Documents folder; empty when neither exists.
    static QString getUserDocumentDirectoryPath();

    // Unmount (and eject) or mount the medium of a drive through the device layer, blocking
    // the calling thread. -1 and -2 answer NO. Without a medium, ejecting still opens the tray
    // and answers YES.
    static bool unmountDiskWithRefEject(uint32_t ref, bool eject);
    static bool mountDiskWithRef(uint32_t ref);
    // The same on the drive whose medium has this device name (as GDT_GetBSDPath gives it);
    // any other name answers NO without a call.
    static bool unmountDisk(const char* bsdName);
    static bool mountDisk(const char* bsdName);
    static bool unmountNEjectVolume(const char* bsdName);

    // Drive facts as text; "Image Writer"/"ISO Writer" and "N/A" for the pseudo drives.
    // Main thread (they read the drive list).
    static QString vendorName(uint32_t ref);
    static QString modelName(uint32_t ref);
    static QString firmwareVersion(uint32_t ref);
    static QString cacheSize(uint32_t ref);
    static QString bufferUnderrunSupport(uint32_t ref);
    static QString overburnSupport(uint32_t ref);
    static QString deviceInterface(uint32_t ref);

    // The burn log. Each write is one call of its whole UTF-8 text; a null stream writes
    // nothing.
    static void writeLogFileHeaderDeviceRef(FILE* log, uint32_t ref);
    static void writeToLogFileMessage(FILE* log, const QString& message);
    // result 0 completed, 1 cancelled, 2 engine error.
    static void writeLogFileEndResultTimeErrorTitleErrorMsg(FILE* log, uint32_t result,
                                                            const QString& time,
                                                            const QString& errorTitle,
                                                            const QString& errorMsg);
    // Where a burn's log stays when it could not join the burn log, and why.
    struct KeptBurnLog {
        QString reason;
        QString path;
    };
    // Appends a finished per-burn log to the burn log and deletes it once the bytes are
    // written and flushed. After a failure it is moved out of the temporary folder, which goes
    // at Quit, into the burn log's folder or else the home folder (`kept` says where and why,
    // and so does standard error); it stays where it was only when neither takes it.
    static bool appendLogFile(const QString& path, KeptBurnLog* kept = nullptr);
    // appendLogFile on a worker, after every append asked for before: neither its move nor
    // its flush to disk may hold the window. The burn's log first leaves the temporary folder
    // for the burn log's folder; one that could not be appended is named to the user in an
    // alert.
    static void appendLogFileLater(const QString& path);
    // Moves the logs still waiting in the temporary folder into the burn log's folder at once,
    // so that removing the temporary folders at Quit loses none; the worker appends them.
    static void moveWaitingLogsOutOfTemporaryFolder();
    static QString startTimeInString();
    static QString finishTimeInString();

    // The system facts of the burn log's header.
    static QString processorType();
    static QString numberOfProcessors();
    static QString processorClockSpeedInMhz();
    static QString totalMemory();
    static QString memoryAvailable();
    static QString systemVersion();
    static QString quickTimeVersion();
    static QString PYQ_Version();
    static QString PYQ_BDBVersion();
};
