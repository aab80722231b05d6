#pragma once
// The engine's one window onto a source item: its catalog facts (sizes of both forks, dates,
// HFS type, creator and Finder flags) and one fork at a time, read by position.

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "Platform/Files/FileRef.h"

namespace platform::files {
class ForkStream;
}

class FS_FileWrapper {
  public:
    // Opens `path` (when not null); `symbolic` opens a symbolic link itself, not its target.
    FS_FileWrapper(const char* path, bool symbolic);
    // Opens the item `fsref` designates; `catalogInfo`, when given, is taken as its facts.
    FS_FileWrapper(const FSRef* fsref, const FSCatalogInfo* catalogInfo);
    virtual ~FS_FileWrapper();
    FS_FileWrapper(const FS_FileWrapper&) = delete;
    FS_FileWrapper& operator=(const FS_FileWrapper&) = delete;

    // 0, or -1322 when the item cannot be found.
    virtual int16_t SetFullPathName(const char* path);
    // 0, or -1322 (null reference or the item cannot be read).
    virtual int16_t SetupByFSRef(const FSRef* fsref, const FSCatalogInfo* catalogInfo);

    virtual bool isExisted() const;
    virtual bool isShortcut() const;
    virtual bool isFolder() const;
    virtual bool isVisible() const { return true; }
    virtual uint64_t dataSize() const;
    // 0, or -1001 for a null argument; leaves `date` alone when not valid.
    virtual int16_t creationDate(struct tm* date) const;
    virtual int16_t modificationDate(struct tm* date) const;
    // Bytes read from the open fork at its mark; 0 without an open fork.
    virtual uint32_t Read(void* buffer, uint32_t count);
    // Bytes read from the open fork at `position`, the mark left alone; safe beside other
    // ReadAt calls on other threads. 0 without an open fork.
    uint32_t ReadAt(void* buffer, uint32_t count, uint64_t position) const;
    // The open fork's length now: a file being written to grows after it was opened. 0
    // without an open fork.
    uint64_t ForkLengthNow() const;
    // Origin 0 start, 1 mark, 2 end (anything else: mark). The new position; 0 when not valid.
    virtual int64_t Seek(int64_t offset, int16_t origin);
    // Opens the data fork (`dataFork`) or the resource fork, read only. 0 or -1322.
    virtual int16_t Open(int8_t permission, bool dataFork);
    virtual int16_t Close();
    virtual uint32_t creatorType() const;
    virtual uint32_t fileType() const;
    virtual uint64_t rsrcSize() const;
    // Copies the first min(length, sizeof(FSCatalogInfo)) bytes of the facts; -1001 for null.
    virtual int16_t GetFSCatalogInfo(void* destination, uint32_t length) const;
    virtual uint16_t FinderFlags() const;
    virtual bool IsValid() const { return valid_; }

    const FSRef* GetFSRef() const { return &ref_; }

  private:
    void reset();
    int16_t LocalDate(int64_t seconds, struct tm* date) const;
    std::unique_ptr<platform::files::ForkStream> OpenFork(bool dataFork) const;

    std::string path_;
    FSRef ref_;
    FSCatalogInfo catalog_;
    std::unique_ptr<platform::files::ForkStream> fork_;
    bool valid_ = false;
    bool shortcut_ = false;
    bool symbolic_ = false;
};
