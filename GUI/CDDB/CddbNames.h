/*
 * Strings shared by the CDDB client and those who listen to it: the names CddbSession posts under,
 * and the keys for reading what its discDict and choices return.
 */
#pragma once
// The CDDB client's notifications (object: the audio table of the lookup) and the keys of
// its disc and choice dictionaries.

#include <QString>

namespace gui {

// Posted once an entry with a disc title has been stored, so discDict already holds it.
inline const QString PYQ_CDDBInfoRetrievedNotification =
    QStringLiteral("PYQ_CDDBInfoRetrievedNotification");
// Posted only for a list with at least one choice.
inline const QString PYQ_MultipleCDDBMatchesNotification =
    QStringLiteral("PYQ_MultipleCDDBMatchesNotification");
inline const QString PYQ_NoCDDBMatchesFoundsNotification =
    QStringLiteral("PYQ_NoCDDBMatchesFoundsNotification");
// Not posted by a lookup that ends in choices.
inline const QString PYQ_CDDBQueryFinishedNotification =
    QStringLiteral("PYQ_CDDBQueryFinishedNotification");

inline const QString CD_GENRE_TAG = QStringLiteral("CD_GENRE_TAG");
// Names the entry to read; removed once that entry is stored.
inline const QString CD_CDDB_MAGIC_NUMBER_TAG = QStringLiteral("CD_CDDB_MAGIC_NUMBER_TAG");
inline const QString CD_TRACK_TITLE_LIST_TAG = QStringLiteral("CD_TRACK_TITLE_LIST_TAG");
inline const QString CD_ARTIST_TAG = QStringLiteral("CD_ARTIST_TAG");
inline const QString CD_TITLE_TAG = QStringLiteral("CD_TITLE_TAG");
inline const QString CD_INFO_TAG = QStringLiteral("CD_INFO_TAG");
inline const QString FREEDB_REVISION_TAG = QStringLiteral("FREEDB_REVISION_TAG");

inline const QString DiskChoiceGenre = QStringLiteral("DiskChoiceGenre");
inline const QString DiskChoiceFreeDB = QStringLiteral("DiskChoiceFreeDB");
// Missing from a choice whose line had no " / ".
inline const QString DiscChoiceArtist = QStringLiteral("DiscChoiceArtist");
inline const QString DiskChoiceTitle = QStringLiteral("DiskChoiceTitle");

}  // namespace gui
