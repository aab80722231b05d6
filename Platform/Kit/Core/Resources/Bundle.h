#pragma once
// The application's resources: string tables, pictures, the drive database. The folder is
// $QUILLMAR_RESOURCES when set, else Resources/ beside the executable (build tree) or
// ../share/quillmar/Resources (installed). A per-user folder may override single files.

#include <QString>
#include <QStringList>
#include <QVariant>

class QIcon;

#include <map>
#include <mutex>

#include "Platform/Kit/Core/Resources/StringTable.h"

namespace platform::kit {

class Bundle {
  public:
    static constexpr const char* kResourcesVariable = "QUILLMAR_RESOURCES";
    static constexpr const char* kDefaultTable = "Localizable";

    static Bundle& main();
    // Puts `bundle` in main()'s place until called again with null (tests swap their string
    // tables per test this way). The caller keeps `bundle` alive meanwhile.
    static void setMain(Bundle* bundle);

    // `languages` in order of preference; English is always tried last.
    Bundle(QString resourcePath, QString overridePath, QStringList languages);
    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    const QString& resourcePath() const { return resourcePath_; }
    // The per-user folder whose files replace the shipped ones of the same name; empty when
    // there is none. The application writes its own updates of resources only here.
    const QString& overridePath() const { return overridePath_; }
    // The file `name`.`type` (just `name` when `type` is empty), from the override folder
    // first; null when neither has it.
    QString pathForResource(const QString& name, const QString& type) const;
    // A value of the application's fixed information table; invalid for an unknown key.
    QVariant infoValue(const QString& key) const;
    // The text of `key` in the table (kDefaultTable when empty); the key when missing.
    QString localizedString(const QString& key, const QString& table) const;
    const StringTable& stringTable(const QString& table) const;
    // Serves `table` from `strings` instead of its file.
    void setStringTable(const QString& table, StringTable strings);

    // The picture `name` (Images/<name>.png or .svg, the per-user folder first, else the
    // desktop icon theme's picture that stands for the name); null when none exists. Cached.
    // Defined in the Widgets library, which draws pictures: only windows ask for them.
    QIcon image(const QString& name) const;
    // The per-user folder whose pictures replace the shipped ones of the same name.
    QString userImagesPath() const;

    // The folder main() uses, found as described above; null when none exists.
    static QString locateResources();
    // The user's languages from the system locale, most preferred first ("de_DE", "de").
    static QStringList systemLanguages();

  private:
    QString resourcePath_;
    QString overridePath_;
    QStringList languages_;
    mutable std::mutex mutex_;
    mutable std::map<QString, StringTable> tables_;
    mutable std::map<QString, QVariant> images_;  // QIcon values, filled by image()
};

}  // namespace platform::kit
