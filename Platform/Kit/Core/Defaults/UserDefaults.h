#pragma once
// The per-user settings store. Registered defaults live in memory only and answer every key
// the user never set; the user's own values are kept in an XML property list written whole
// on each synchronize(). Keys are opaque strings: "a/b" and "a//b" are two keys.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <mutex>
#include <optional>

#include "Platform/Kit/Core/Files/LatestFileWriter.h"

namespace platform::kit {

class UserDefaults {
  public:
    // A colour as 0xAARRGGBB; stored as data holding the text "#AARRGGBB".
    using Argb = quint32;

    // The store of this user: $XDG_CONFIG_HOME/quillmar/defaults.plist.
    static UserDefaults& standard();
    static QString standardStorePath();

    // A store kept in `storePath`. A file there that cannot be read as a dictionary is
    // renamed aside (never overwritten) and the store starts empty.
    explicit UserDefaults(QString storePath);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    void registerDefaults(const QVariantMap& defaults);

    // The user's value, else the registered one; invalid when neither exists.
    QVariant objectForKey(const QString& key) const;
    bool boolForKey(const QString& key) const;
    qlonglong integerForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;  // null unless a string or number
    std::optional<QVariantList> arrayForKey(const QString& key) const;
    std::optional<QStringList> stringArrayForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;  // null unless data
    std::optional<Argb> colorForKey(const QString& key) const;

    // False (and nothing stored) for a value a property list cannot hold.
    bool setObjectForKey(const QVariant& value, const QString& key);
    void setBoolForKey(bool value, const QString& key);
    void setIntegerForKey(qlonglong value, const QString& key);
    void setColorForKey(Argb color, const QString& key);
    void removeObjectForKey(const QString& key);

    // Hands the user's values as they are now to the writer and returns at once; false when
    // they cannot be made into a document. A write that fails is logged and leaves the
    // previous file as it was.
    bool synchronize();
    // Waits until every synchronize() so far is on disk; false when a write since the last
    // flush failed. The store's end waits the same way.
    bool flush();

    static QByteArray colorData(Argb color);
    const QString& storePath() const { return path_; }

  private:
    void Load();
    void SetAside() const;

    const QString path_;
    mutable std::mutex mutex_;
    QVariantMap registered_;
    QVariantMap user_;
    LatestFileWriter writer_;
};

}  // namespace platform::kit
