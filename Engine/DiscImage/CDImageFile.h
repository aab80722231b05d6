#pragma once
// One own-format disc image, written by the image writer or read by planning, queries and the
// image-track producers. Raw mode writes a single track's bytes with no header (plain ISO).
// Used by one thread at a time; OpenTrack and ReadData share one file position.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Base/ReplacingFile.h"
#include "Base/UniqueFd.h"
#include "Base/WriteBehind.h"
#include "Engine/DiscImage/QRZFormat.h"

class CDImageFile {
  public:
    explicit CDImageFile(bool raw);
    // Closes an open file without writing the header; an image being written is dropped.
    virtual ~CDImageFile();
    CDImageFile(const CDImageFile&) = delete;
    CDImageFile& operator=(const CDImageFile&) = delete;

    // Writing goes to a temporary file beside `path`, which replaces the file or link at
    // `path` when closed; a device or pipe there is refused (-1371), as is reading anything
    // but a regular file. -1001, -1371, -1376 (not an image), -1377 (header
    // not written).
    virtual int Open(const char* path, bool forWriting);
    // Writes the header (not in raw mode), flushes and closes; -1377 when any of it fails.
    // The image takes its name only when every write of it worked: after a failed one the
    // file is dropped and whatever stood at the name stays.
    virtual int Close();
    // Closes an image being written without it taking its name (a run that did not finish).
    void Abandon();
    // The system's error of the first write of the image that failed (ENOSPC: the disk
    // filled); 0 when none did.
    int WriteError() const { return writeError_; }
    // The image's name while it is written, for telling where a write failed.
    const std::string& Destination() const { return destination_; }

    virtual int NewSession(const QRZSESSION* session);
    virtual int CloseSession();
    virtual int NewTrack(const QRZTRACK* track);
    // Appends blockCount blocks of the current track's block size.
    virtual int WriteData(const void* blocks, unsigned long blockCount);
    virtual int CloseTrack();
    // The current track's index points 2, 3, ... in blocks from its start (the entry keeps 98).
    // 0; -1375 not opened for writing; -1001 before the first track.
    int SetTrackIndexes(const std::vector<uint32_t>& starts);
    // The disc's catalogue number, kept in the header for a copy of the image. 0; -1375 not
    // opened for writing; -1001 unless it has 13 characters.
    int SetCatalogueNumber(std::string_view mcn);
    virtual int WriteCDTextRawData(const void* data, unsigned long size);

    // Always 0; either pointer may be null.
    virtual int CDImageInfo(uint16_t* sessionCount, uint16_t* trackCount);
    virtual int GetSessionInfo(uint16_t session, QRZSESSION* out);
    virtual int GetTrackInfo(uint16_t track, QRZTRACK* out);
    // A malloc'ed copy the caller frees; null and 0 when there is none or memory is short.
    virtual int GetCDTextRawData(void** data, unsigned long* size);
    // Positions at the track's data; its block count, or 0 with the position unchanged.
    virtual uint32_t OpenTrack(uint16_t track, unsigned long* blockSize);
    // Whole blocks read at the position: blockCount, or 0 when that many cannot be read.
    virtual unsigned long ReadData(void* buffer, unsigned long blockCount);
    // `blockCount` whole blocks of track `track` from its block `first`, leaving the position
    // where it is: blockCount, or 0 when they do not all lie in the track or cannot be read.
    unsigned long ReadTrackData(uint16_t track, uint32_t first, void* buffer,
                                unsigned long blockCount);

    const ::QRZHeader* QRZHeader() const { return &header_; }
    // The file opened for reading; empty for one being written or none.
    const std::string& Path() const { return path_; }

  private:
    int OpenForWriting(const char* path);
    int OpenForReading(const char* path);
    bool Writable() const;
    bool FileSize(uint64_t* size) const;
    // Appends at the end within the disk's room; false with the failure noted.
    bool Append(const void* bytes, uint64_t length);
    // Notes the first failed write (errno, EIO when the system gave none); false.
    bool WriteFailed();
    int Finish(bool keep);

    bool raw_;
    bool writing_ = false;
    platform::UniqueFd file_;
    std::unique_ptr<platform::ReplacingFile> replacing_;  // the image being written
    platform::WriteBehind writeBehind_;                   // its data going to the disk
    ::QRZHeader header_;
    std::string path_;
    std::string destination_;
    uint64_t room_ = 0;  // the bytes the disk lets the image hold
    int writeError_ = 0;
    uint16_t currentBlockSize_ = 0;
};
