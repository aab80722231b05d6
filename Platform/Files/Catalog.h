#pragma once
// Reading an item's catalog facts and turning dates into local time.

#include <sys/stat.h>

#include <ctime>
#include <string>

#include "Platform/Files/FileRef.h"

namespace platform::files {

// Fills `info` from the item `ref` designates (its target unless it designates a link) and its
// AppleDouble companion. Returns 0 or the errno of the failed lookup.
int ReadCatalogInfo(const FSRef& ref, FSCatalogInfo& info);

// The facts of an item read with statx (its companion's facts not included).
void CatalogFromStatx(const struct statx& st, FSCatalogInfo& info);
struct AppleDoubleInfo;
// Adds the resource fork and Finder information of an AppleDouble companion.
void TakeAppleDouble(const AppleDoubleInfo& companion, FSCatalogInfo& info);

// Local broken-down time of `seconds` since the epoch, with tm_gmtoff kept.
void ToLocalTime(int64_t seconds, struct tm& out);

// The current local time.
void NowLocalTime(struct tm& out);

}  // namespace platform::files
