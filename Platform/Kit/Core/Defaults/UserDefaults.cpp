#include "Platform/Kit/Core/Defaults/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "Base/Diagnostics.h"
#include "Platform/Kit/Core/Files/OutsideFileRead.h"
#include "Platform/Kit/Core/PropertyList/PropertyList.h"

namespace platform::kit {
namespace {

bool IsNumber(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
            return true;
        default:
            return false;
    }
}

// Numbers and their usual texts ("YES", "true", "1") count as true.
bool AsBool(const QVariant& v) {
    if (IsNumber(v))
        return v.toDouble() != 0;
    if (v.typeId() != QMetaType::QString)
        return false;
    const QString text = v.toString().trimmed();
    if (text.compare(u"YES", Qt::CaseInsensitive) == 0 ||
        text.compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    return text.toLongLong() != 0;
}

qlonglong AsInteger(const QVariant& v) {
    if (IsNumber(v))
        return v.typeId() == QMetaType::Double ? qlonglong(v.toDouble()) : v.toLongLong();
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toLongLong();
    return 0;
}

// Settings are a few kilobytes; far more is no settings file.
constexpr qint64 kMaxSettingsBytes = qint64(16) << 20;

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardStorePath());
    return defaults;
}

QString UserDefaults::standardStorePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quillmar/defaults.plist");
}

UserDefaults::UserDefaults(QString storePath)
    : path_(std::move(storePath)), writer_(path_, "defaults") {
    Load();
}

void UserDefaults::Load() {
    if (!QFile::exists(path_))
        return;
    // A pipe, a device or a huge file in its place is no settings file either: it is set aside
    // unread.
    std::optional<QVariant> value;
    if (const std::optional<QByteArray> bytes = readOutsideFile(path_, kMaxSettingsBytes))
        value = PropertyList::read(*bytes);
    if (value && value->typeId() == QMetaType::QVariantMap) {
        user_ = value->toMap();
        return;
    }
    SetAside();
}

// A damaged store is kept for the user under a name that no earlier one holds.
void UserDefaults::SetAside() const {
    QString aside = path_ + QStringLiteral(".damaged");
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path_ + QStringLiteral(".damaged-") + QString::number(n);
    const bool moved = QFile::rename(path_, aside);
    engine::DiagLine("defaults: %s is not a settings file; %s %s", qPrintable(path_),
                     moved ? "kept as" : "could not be moved to", qPrintable(aside));
}

void UserDefaults::registerDefaults(const QVariantMap& defaults) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        registered_.insert(it.key(), it.value());
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = user_.constFind(key);
    if (it != user_.cend())
        return *it;
    return registered_.value(key);
}

bool UserDefaults::boolForKey(const QString& key) const {
    return AsBool(objectForKey(key));
}

qlonglong UserDefaults::integerForKey(const QString& key) const {
    return AsInteger(objectForKey(key));
}

QString UserDefaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() == QMetaType::QString || (IsNumber(v) && v.typeId() != QMetaType::Bool))
        return v.toString();
    return {};
}

std::optional<QVariantList> UserDefaults::arrayForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return v.toList();
}

std::optional<QStringList> UserDefaults::stringArrayForKey(const QString& key) const {
    std::optional<QVariantList> items = arrayForKey(key);
    if (!items)
        return std::nullopt;
    QStringList strings;
    for (const QVariant& item : *items) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(item.toString());
    }
    return strings;
}

QByteArray UserDefaults::dataForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

std::optional<UserDefaults::Argb> UserDefaults::colorForKey(const QString& key) const {
    const QByteArray data = dataForKey(key);
    if (data.size() != 9 || data[0] != '#')
        return std::nullopt;
    bool ok = false;
    const uint argb = data.mid(1).toUInt(&ok, 16);
    return ok ? std::optional<Argb>(argb) : std::nullopt;
}

QByteArray UserDefaults::colorData(Argb color) {
    return '#' + QByteArray::number(color, 16).rightJustified(8, '0').toUpper();
}

bool UserDefaults::setObjectForKey(const QVariant& value, const QString& key) {
    if (!PropertyList::write(value)) {
        engine::DiagLine("defaults: the value of \"%s\" cannot be stored", qPrintable(key));
        return false;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    user_.insert(key, value);
    return true;
}

void UserDefaults::setBoolForKey(bool value, const QString& key) {
    setObjectForKey(value, key);
}

void UserDefaults::setIntegerForKey(qlonglong value, const QString& key) {
    setObjectForKey(value, key);
}

void UserDefaults::setColorForKey(Argb color, const QString& key) {
    setObjectForKey(colorData(color), key);
}

void UserDefaults::removeObjectForKey(const QString& key) {
    std::lock_guard<std::mutex> guard(mutex_);
    user_.remove(key);
}

bool UserDefaults::synchronize() {
    // Made and handed over under the lock: the writer gets documents in the order of the
    // calls, each holding what was set before its call.
    std::lock_guard<std::mutex> guard(mutex_);
    std::optional<QByteArray> document = PropertyList::write(user_);
    if (!document)
        return false;
    writer_.write(*std::move(document));
    return true;
}

bool UserDefaults::flush() {
    return writer_.flush();
}

}  // namespace platform::kit
