#pragma once
// Reads a bin/cue image's cue sheet and describes the image as one session of tracks. The data
// file is the one the sheet's FILE line names, beside the sheet unless its name is absolute.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Engine/CueSheet/BinQ_Session.h"
#include "Engine/CueSheet/CueSheetLayout.h"

class BinCue_Parser {
  public:
    BinCue_Parser() = default;
    virtual ~BinCue_Parser();
    BinCue_Parser(const BinCue_Parser&) = delete;
    BinCue_Parser& operator=(const BinCue_Parser&) = delete;

    // Parses the sheet: see parse.
    virtual int init(const char* cuePath);
    virtual void term();
    // 0 with a malloc'ed copy of the table (the caller frees it); -1001 for a null out; -1390
    // when no table with tracks exists; -1002 when memory is short.
    virtual int getSessionInfo(BinQ_Session** out);
    // Single-file sheets only: there is never a path to give.
    virtual const char* getfilePathWithIndex(int index);
    // One INDEX, PREGAP or POSTGAP entry from its keyword on: the index number (0 for gaps) or
    // -1; *blocks gets the time in blocks when given.
    virtual int stringToLBA(char* text, unsigned long* blocks);
    // 0; -1001 for a null path or one shorter than 3 characters; -1002; -1390 for a sheet that
    // is unreadable or malformed; -1391 for a data file that is missing, empty or no regular
    // file. Each refusal is logged with the sheet's line that caused it.
    virtual int parse(const char* cuePath);
    virtual const char* praseFilePath(const char* text);

    // After a successful parse: the tracks' gaps and index points, and the data file's path.
    const engine::cuesheet::CueLayout& layout() const { return layout_; }
    const std::string& dataPath() const { return dataPath_; }

  private:
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };

    std::vector<std::string> paths_;
    std::unique_ptr<BinQ_Session, Free> session_;
    engine::cuesheet::CueLayout layout_;
    std::string dataPath_;
};
