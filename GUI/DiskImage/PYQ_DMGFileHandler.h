#pragma once
// A disk image of the kinds users keep (dmg, toast, cdr, iso, img) as the source of a copy:
// which images can be used, their check, and a plain file of 2048-byte blocks for the engine.
// A UDIF image is read from its own trailer and decoded into a temporary file by the check;
// any other image is a plain master image read in place. Encrypted and scrambled images are
// recognised and refused: no pass phrase is ever taken, kept or handed to a tool.
// One thread at a time; the check (which runs a tool) on the window's check thread.

#include <QString>

#include <cstdint>
#include <optional>

#include "GUI/DiskImage/DiskImageFailure.h"
#include "GUI/DiskImage/UdifImage.h"

struct GDT_DiscInfo;

class PYQ_DMGFileHandler {
  public:
    explicit PYQ_DMGFileHandler(const QString& path);
    // Deletes the decoded disk, if one was made.
    ~PYQ_DMGFileHandler();
    PYQ_DMGFileHandler(const PYQ_DMGFileHandler&) = delete;
    PYQ_DMGFileHandler& operator=(const PYQ_DMGFileHandler&) = delete;

    QString filePath() const { return m_filePath; }
    bool isEncrypted() const { return m_encrypted; }
    bool hasChecksum() const { return m_hasChecksum; }
    bool isDVDCD_ISOFile() const { return m_bDVDCDISO; }

    bool isToastFile() const;
    // YES for 2048-byte sectors, NO for raw ones (then notes whether they are scrambled).
    bool isToast2048File();
    bool checkDMGEncryption() const;
    // Encrypted images are not supported: the phrase is dropped at once and the answer is NO.
    bool setPassword(const QString& passPhrase);
    bool needTimeToVerify() const;

    // The image query: size, checksums and format from the image itself. A file that carries a
    // UDIF image with bytes after it is refused, never taken as a plain image.
    bool setupDMGInfo();
    // The query, then for a UDIF image its decode into a temporary disk, proven by size and
    // CRC32. Runs a tool: never on the main thread.
    bool prepareAndVerify();
    // Why the last query or check answered NO (kNone after a YES).
    gui::diskimage::DiskImageFailure failure() const { return m_failure; }
    // The reader's own words for a plain image it refused, with its engine code; empty
    // otherwise.
    QString refusalReason() const { return m_refusalReason; }
    int16_t refusalCode() const { return m_refusalCode; }
    // Hands out the disk the check decoded; runs nothing. `mount` cannot be honoured here: no
    // volume of the image is ever mounted.
    bool mountDMG(bool mount);
    // Ends a job's use of the disk handed out; NO when none was. The decoded disk itself stays
    // until the handler goes, so every later copy of the same image gets the same disc.
    bool unmountDMG();
    // Deletes a decoded disk: only a file inside a temporary folder of the application.
    static bool ejectVolume(const QString& devicePath);

    // The image size in 2048-byte blocks, rounded up.
    uint32_t totalBlocks() const;
    // The plain image itself, or the decoded disk once handed out; empty otherwise.
    QString rawDiskPath() const;
    // A one-track data disc of totalBlocks() blocks, malloc'ed for the caller.
    void GetDMGImageInfo(GDT_DiscInfo** info) const;

  private:
    void DropDecodedDisk();
    bool HasRightSize(const QString& disk) const;
    // The file as a plain image: false, with the reader's reason, when it is none.
    bool TakePlainImage();

    const QString m_filePath;
    QString m_rawDiskPath;
    QString m_decodedPath;  // made by the check, handed out by mountDMG
    bool m_encrypted = false;
    bool m_hasChecksum = false;
    uint32_t m_totalSectors = 0;
    bool m_scrambled = false;
    bool m_bDVDCDISO = false;
    gui::diskimage::DiskImageFailure m_failure = gui::diskimage::DiskImageFailure::kNone;
    QString m_refusalReason;
    int16_t m_refusalCode = 0;
    std::optional<gui::diskimage::UdifImage> m_udif;  // from the last query of a UDIF image
};
