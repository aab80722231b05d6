#pragma once
// A table of texts in the `"key" = "value";` syntax, read by platform::text::StringsTable.
// Reading stops at the first malformed entry and keeps the entries before it. A key the
// table lacks answers itself.

#include <QByteArray>
#include <QHash>
#include <QString>

namespace platform::kit {

class StringTable {
  public:
    StringTable() = default;  // empty: every key shows itself

    static StringTable parse(const QByteArray& text);
    // An empty table when the file cannot be read.
    static StringTable load(const QString& path);

    QString value(const QString& key) const { return entries_.value(key, key); }
    bool contains(const QString& key) const { return entries_.contains(key); }
    qsizetype size() const { return entries_.size(); }

  private:
    QHash<QString, QString> entries_;
};

}  // namespace platform::kit
