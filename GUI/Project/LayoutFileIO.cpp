/*
 * Holds a project file as a property-list dictionary and gives typed access to its values. A new
 * project starts with just its signature; a loaded one is filtered and limited while it is parsed,
 * and the table of key rules decides which top-level keys are kept. The getters check a value's
 * stored type and give nothing, or a default, when it does not fit, while the setters write
 * straight into the dictionary. If loading is refused the dictionary stays unset: from then on
 * getters find nothing, setters do nothing and writing fails.
 */
#include "GUI/Project/LayoutFileIO.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "Platform/Kit/Core/PropertyList/PropertyList.h"

using platform::kit::PropertyList;

namespace {

// These texts are the file format itself and are compared exactly, case included, as in "system
// Name". Changing one would leave the value in existing files unread.
constexpr char kSignature[] = "Signature";
constexpr char kDstVendor[] = "Destination Vendor";
constexpr char kDstModel[] = "Destination Model";
constexpr char kDstVersion[] = "Destination Version";
constexpr char kDstPath[] = "Destination Path";
constexpr char kDstISOPath[] = "Destination ISO Path";
constexpr char kSrcVendor[] = "Source Vendor";
constexpr char kSrcModel[] = "Source Model";
constexpr char kSrcVersion[] = "Source Version";
constexpr char kSrcPath[] = "Source Path";
constexpr char kDstPlace[] = "Destination Place";
constexpr char kSrcPlace[] = "Source Place";
constexpr char kTitle[] = "Title";
constexpr char kFSTreeMap[] = "FSTree Map";
constexpr char kFSListMap[] = "FSList Map";
constexpr char kDataFilter[] = "Data Filter Key";
constexpr char kDiscSpan[] = "Enable Disc Span Key";
constexpr char kWriteXA[] = "CDROM XA";
constexpr char kAppleExtension[] = "Apple Extension";
constexpr char kVolumeSetName[] = "Volume Set Name";
constexpr char kSystemName[] = "system Name";
constexpr char kPublisherName[] = "Publisher Name";
constexpr char kPreparerName[] = "Preparer Name";
constexpr char kFileFormat[] = "Data File Format";
constexpr char kCDText[] = "CD Text";
constexpr char kDstRecorders[] = "Destination Recorders";
// The fields of one stored recorder.
constexpr char kDriveVendor[] = "Vendor";
// These names occur inside the entries of the recorder list, not at the top level, so they have no
// rows in kKeys.
constexpr char kDriveModel[] = "Model";
constexpr char kDriveVersion[] = "Version";
constexpr char kDrivePlace[] = "Place";

// What a key's value is stored as; kNumber is an integer or a boolean, read by its value.
enum class Kind { kString, kData, kNumber, kDictionary, kDrives };

// Ties a top-level key to the type its value must have and to the group bits under which a project
// kind reads it.
struct KeyRule {
    const char* key;
    Kind kind;
    LayoutFileIO::ProjectKeys group;  // 0: every kind's, never read
};

// The reading constructor drops every top-level key without a row here. A new key therefore needs
// a row as well as its getter and setter, or it would be written but lost on the next load.
constexpr KeyRule kKeys[] = {
    {kSignature, Kind::kString, 0},
    {kDstVendor, Kind::kString, LayoutFileIO::kDestinationKeys},
    {kDstModel, Kind::kString, LayoutFileIO::kDestinationKeys},
    {kDstVersion, Kind::kString, LayoutFileIO::kDestinationKeys},
    {kDstPath, Kind::kString, LayoutFileIO::kDestinationKeys},
    {kDstPlace, Kind::kString, LayoutFileIO::kDestinationKeys},
    {kDstISOPath, Kind::kString, LayoutFileIO::kIsoDestinationKey},
    {kSrcVendor, Kind::kString, LayoutFileIO::kSourceKeys},
    {kSrcModel, Kind::kString, LayoutFileIO::kSourceKeys},
    {kSrcVersion, Kind::kString, LayoutFileIO::kSourceKeys},
    {kSrcPath, Kind::kString, LayoutFileIO::kSourceKeys},
    {kSrcPlace, Kind::kString, LayoutFileIO::kSourceKeys},
    {kTitle, Kind::kString, LayoutFileIO::kDiscTitleKeys},
    {kCDText, Kind::kDictionary, LayoutFileIO::kDiscTitleKeys},
    {kFSTreeMap, Kind::kData, LayoutFileIO::kTreeKey},
    {kFSListMap, Kind::kData, LayoutFileIO::kListKey},
    {kDataFilter, Kind::kNumber, LayoutFileIO::kFilterKey},
    {kDiscSpan, Kind::kNumber, LayoutFileIO::kDiscSpanKey},
    {kWriteXA, Kind::kNumber, LayoutFileIO::kWriteXAKey},
    {kAppleExtension, Kind::kNumber, LayoutFileIO::kVolumeKeys},
    {kVolumeSetName, Kind::kString, LayoutFileIO::kVolumeKeys},
    {kSystemName, Kind::kString, LayoutFileIO::kVolumeKeys},
    {kPublisherName, Kind::kString, LayoutFileIO::kVolumeKeys},
    {kPreparerName, Kind::kString, LayoutFileIO::kVolumeKeys},
    {kFileFormat, Kind::kNumber, LayoutFileIO::kVolumeKeys},
    {kDstRecorders, Kind::kDrives, LayoutFileIO::kRecordersKey},
};

// Beyond the file's own size, what the values kept of a record may take in memory.
constexpr qint64 kRecordBytesOverFile = qint64(64) << 20;

// Put into a new project by the default constructor; a loaded project keeps whatever signature its
// file holds.
constexpr char kSignatureValue[] = "VYR PYQ 9988";
constexpr int kDefaultFileFormat = 2;

// Narrows only after checking the range: 2147483647 passes, while 2147483648 gives nothing instead
// of wrapping to a negative number.
std::optional<int> ToInt(qlonglong value) {
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(value);
}

// A stored recorder's field; a value of another kind reads as absent.
std::optional<QString> DriveField(const QVariantMap& drive, const char* key) {
    // A missing key yields an invalid variant, whose type is not a string either, so missing and
    // mistyped fields end the same way.
    const QVariant value = drive.value(key);
    return value.typeId() == QMetaType::QString ? std::optional(value.toString()) : std::nullopt;
}

// Vendor, model and version must all be present as strings, though they may be empty. The place is
// optional: missing or of another type, it becomes an empty string. Both the check in ReadsAs and
// the reading in DstRecorders rest on this one rule.
std::optional<StoredDrive> ToStoredDrive(const QVariant& entry) {
    if (entry.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap drive = entry.toMap();
    const std::optional<QString> vendor = DriveField(drive, kDriveVendor);
    const std::optional<QString> model = DriveField(drive, kDriveModel);
    const std::optional<QString> version = DriveField(drive, kDriveVersion);
    if (!vendor || !model || !version)
        return std::nullopt;
    return StoredDrive{*vendor, *model, *version,
                       DriveField(drive, kDrivePlace).value_or(QString())};
}

// Accepts just the three types listed. A plain int variant is not among them, which is why the
// setters store their numbers as qlonglong.
std::optional<int> IntegerOf(const QVariant& value) {
    switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Bool:
            return ToInt(value.toLongLong());
        case QMetaType::Double: {
            // Drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
            const double real = std::trunc(value.toDouble());
            // Beyond this range (or NaN) a conversion would be undefined.
            if (!(real >= -9.2e18 && real <= 9.2e18))
                return std::nullopt;
            // The value now fits 64 bits but perhaps not an int: 3e9 gets this far and is turned
            // down by ToInt.
            return ToInt(static_cast<qlonglong>(real));
        }
        default:
            return std::nullopt;
    }
}

// Whether `value` reads as the kind its key holds: a list of recorders only when every entry
// is one.
bool ReadsAs(const QVariant& value, Kind kind) {
    switch (kind) {
        case Kind::kString:
            return value.typeId() == QMetaType::QString;
        case Kind::kData:
            return value.typeId() == QMetaType::QByteArray;
        case Kind::kNumber:
            return IntegerOf(value).has_value();
        case Kind::kDictionary:
            return value.typeId() == QMetaType::QVariantMap;
        case Kind::kDrives: {
            if (value.typeId() != QMetaType::QVariantList)
                return false;
            // Kept in a variable because toList() returns a new list object on each call, and
            // begin and end must come from the same one.
            const QVariantList entries = value.toList();
            // An empty list passes, since no entry fails the test.
            return std::all_of(entries.begin(), entries.end(), [](const QVariant& entry) {
                return ToStoredDrive(entry).has_value();
            });
        }
    }
    // Reached only if `kind` holds a value outside the enumeration, as each case above returns.
    return false;
}

// Size and string length keep their own reasons; any other reason, including one added to
// PropertyList later, is reported as kNoProject.
LayoutFileIO::Refusal RefusalOf(PropertyList::Refusal refusal) {
    switch (refusal) {
        case PropertyList::Refusal::kTooLarge:
            return LayoutFileIO::Refusal::kTooLarge;
        case PropertyList::Refusal::kLongString:
            return LayoutFileIO::Refusal::kLongString;
        default:
            return LayoutFileIO::Refusal::kNoProject;
    }
}

}  // namespace

// The dictionary is set from the start, so the setters work at once on a new project.
LayoutFileIO::LayoutFileIO() : m_dict(QVariantMap{{kSignature, QString(kSignatureValue)}}) {}

// Keys no project kind reads are checked and let go: a save writes only what the window
// stores. What is kept may take about the file's size again, and no string is longer than a
// megabyte; a file whose values would take more is no project. Of a list of recorders only
// the first are kept, however many follow.
LayoutFileIO::LayoutFileIO(const QByteArray& data) {
    PropertyList::Report report;
    PropertyList::Keep keep;
    // Decides for each top-level key whether its value is kept. It records unknown names in this
    // object as it goes, so they are still known after their values have been dropped.
    keep.topLevelKey = [this](QStringView key) {
        const bool known =
            std::any_of(std::begin(kKeys), std::end(kKeys),
                        [key](const KeyRule& rule) { return key == QLatin1String(rule.key); });
        if (!known)
            NoteUnknownKey(key);
        return known;
    };
    // The allowance grows with the input: 64 << 20 is 67108864 bytes, so a file of 1000000 bytes
    // may take up to 68108864.
    keep.maxBytes = data.size() + kRecordBytesOverFile;
    keep.maxStringChars = kMaxStringChars;
    // Only the recorder list is given a cap; every other key gets -1.
    keep.maxTopLevelItems = [](QStringView key) {
        return key == QLatin1String(kDstRecorders) ? kMaxStoredRecorders : qsizetype{-1};
    };
    // The reader fills the report through this pointer, so it must live until the read is over. It
    // carries the reason for a refusal as well as the number of recorders left out.
    keep.report = &report;
    const std::optional<QVariant> value = PropertyList::read(data, keep);
    if (!value) {
        m_refusal = RefusalOf(report.refusal);
        return;
    }
    // A property list may be well formed and still have an array or a single value at its root.
    // That is refused too, since everything here looks values up by key.
    if (value->typeId() != QMetaType::QVariantMap) {
        m_refusal = Refusal::kNoProject;
        m_unknownKeys.clear();
        m_unknownKeyCount = 0;
        return;
    }
    // Set only after all checks have passed, so an unset m_dict is what marks a refused file in
    // the other methods.
    m_dict = value->toMap();
    m_recordersLeftOut = report.itemsLeftOut.value(QLatin1String(kDstRecorders));
}

// A key met again counts once among the few named; past them every one counts.
void LayoutFileIO::NoteUnknownKey(QStringView key) {
    if (m_unknownKeys.contains(key))
        return;
    // Counted before the limit on names is tested, so the total goes on rising when the list is
    // full. A key met twice after that point adds 2, because it was never listed and cannot be
    // recognized.
    ++m_unknownKeyCount;
    if (m_unknownKeys.size() < kMostUnknownNamed)
        m_unknownKeys << key.toString();
}

// Whatever the kind does not take is named: a save writes only what the window holds, so
// another kind's key or block, or one no kind knows, would be gone from the file.
LayoutFileIO::UnreadKeys LayoutFileIO::unreadKeys(ProjectKeys kept) const {
    // Sorts what would be lost into three lists: keys belonging to other project kinds, keys whose
    // value has the wrong type, and keys with no rule. `kept` is the set of group bits the calling
    // kind reads.
    UnreadKeys unread;
    if (!m_dict)
        return unread;
    for (const KeyRule& rule : kKeys) {
        const auto it = m_dict->constFind(QLatin1String(rule.key));
        // The signature, whose group is 0, is never reported, and neither is a key the file does
        // not have.
        if (rule.group == 0 || it == m_dict->constEnd())
            continue;
        // The group is tested first, so a key of another kind is named once and its value is not
        // checked. Data blocks of the wrong type are not listed here; FSTreeMapOfOtherKind and
        // FSListMapOfOtherKind answer for them.
        if ((rule.group & kept) == 0)
            unread.ofOtherKinds << QLatin1String(rule.key);
        else if (rule.kind != Kind::kData && !ReadsAs(*it, rule.kind))
            unread.ofWrongKind << QLatin1String(rule.key);  // a block's reader tells its own
    }
    unread.unknown = m_unknownKeys;
    unread.unknownCount = m_unknownKeyCount;
    return unread;
}

// Writes the whole dictionary, including loaded values that no setter has touched. A refused file
// gives nothing.
std::optional<QByteArray> LayoutFileIO::XMLData() const {
    if (!m_dict)
        return std::nullopt;
    return PropertyList::write(*m_dict);
}

bool LayoutFileIO::writeXMLData(QIODevice& device) const {
    // For a refused file the first operand is false, so the device is not touched.
    return m_dict && PropertyList::write(*m_dict, device);
}

// The value under `key` when it has the given kind; invalid otherwise.
QVariant LayoutFileIO::Value(const char* key, QMetaType::Type kind) const {
    if (!m_dict)
        return {};
    // Types must match exactly and nothing is converted: a title stored as the number 5 reads as
    // absent, not as the text "5".
    const QVariant value = m_dict->value(key);
    return value.typeId() == kind ? value : QVariant();
}

// Separates two cases that Value() reports alike: true when the key is there with another type,
// false when it is missing.
bool LayoutFileIO::OfOtherKind(const char* key, QMetaType::Type kind) const {
    if (!m_dict)
        return false;
    const auto it = m_dict->constFind(key);
    return it != m_dict->constEnd() && it->typeId() != kind;
}

// An empty stored string comes back as an empty string; only a missing or mistyped value gives
// nothing.
std::optional<QString> LayoutFileIO::String(const char* key) const {
    const QVariant value = Value(key, QMetaType::QString);
    return value.isValid() ? std::optional(value.toString()) : std::nullopt;
}

std::optional<QByteArray> LayoutFileIO::Data(const char* key) const {
    const QVariant value = Value(key, QMetaType::QByteArray);
    return value.isValid() ? std::optional(value.toByteArray()) : std::nullopt;
}

// A number of any kind gives its integer value, as a number object would; one past an int
// reads as absent.
std::optional<int> LayoutFileIO::Integer(const char* key) const {
    return m_dict ? IntegerOf(m_dict->value(key)) : std::nullopt;
}

// Goes through Integer, so a stored 0.5 is cut to 0 and reads as false, as does a number too large
// for an int.
bool LayoutFileIO::Boolean(const char* key) const {
    return Integer(key).value_or(0) != 0;
}

// Replaces any earlier value. On a refused file it does nothing and does not tell the caller.
void LayoutFileIO::Set(const char* key, const QVariant& value) {
    if (m_dict)
        m_dict->insert(key, value);
}

// A value that is not given leaves the stored one as it was; it does not remove the key.
// `emptyToo` decides whether an empty string counts as given.
void LayoutFileIO::SetIfGiven(const char* key, const std::optional<QString>& value, bool emptyToo) {
    if (value && (emptyToo || !value->isEmpty()))
        Set(key, *value);
}

std::optional<QString> LayoutFileIO::DstVendor() const {
    return String(kDstVendor);
}
std::optional<QString> LayoutFileIO::DstModel() const {
    return String(kDstModel);
}
std::optional<QString> LayoutFileIO::DstVersion() const {
    return String(kDstVersion);
}
std::optional<QString> LayoutFileIO::DstCDImagePath() const {
    return String(kDstPath);
}
std::optional<QString> LayoutFileIO::DstISOImagePath() const {
    return String(kDstISOPath);
}
std::optional<QString> LayoutFileIO::DstPlace() const {
    return String(kDstPlace);
}
std::optional<QString> LayoutFileIO::SrcPlace() const {
    return String(kSrcPlace);
}
std::optional<QString> LayoutFileIO::SrcVendor() const {
    return String(kSrcVendor);
}
std::optional<QString> LayoutFileIO::SrcModel() const {
    return String(kSrcModel);
}
std::optional<QString> LayoutFileIO::SrcVersion() const {
    return String(kSrcVersion);
}
std::optional<QString> LayoutFileIO::SrcCDImagePath() const {
    return String(kSrcPath);
}
std::optional<QString> LayoutFileIO::Title() const {
    return String(kTitle);
}
std::optional<QByteArray> LayoutFileIO::FSTreeMap() const {
    return Data(kFSTreeMap);
}
std::optional<QByteArray> LayoutFileIO::FSListMap() const {
    return Data(kFSListMap);
}

// Lets a caller tell a project without a tree from one whose tree is stored as something else,
// since FSTreeMap() gives nothing for both.
bool LayoutFileIO::FSTreeMapOfOtherKind() const {
    return OfOtherKind(kFSTreeMap, QMetaType::QByteArray);
}

bool LayoutFileIO::FSListMapOfOtherKind() const {
    return OfOtherKind(kFSListMap, QMetaType::QByteArray);
}
// A missing or unreadable value selects index 0.
int LayoutFileIO::dataFilterIndex() const {
    return Integer(kDataFilter).value_or(0);
}
bool LayoutFileIO::discSpan() const {
    return Boolean(kDiscSpan);
}
bool LayoutFileIO::writeXA() const {
    return Boolean(kWriteXA);
}
bool LayoutFileIO::appendAppleExtension() const {
    return Boolean(kAppleExtension);
}
std::optional<QString> LayoutFileIO::VolumeSetName() const {
    return String(kVolumeSetName);
}
std::optional<QString> LayoutFileIO::SystemName() const {
    return String(kSystemName);
}
std::optional<QString> LayoutFileIO::PublisherName() const {
    return String(kPublisherName);
}
std::optional<QString> LayoutFileIO::PreparerName() const {
    return String(kPreparerName);
}

int LayoutFileIO::FileFormat() const {
    // The default stands in only for a missing or unreadable number; a stored 0 is returned as 0.
    return Integer(kFileFormat).value_or(kDefaultFileFormat);
}

// Checks only that the value is a dictionary. What its entries hold is passed on unchecked.
std::optional<QVariantMap> LayoutFileIO::CdTextEntries() const {
    const QVariant value = Value(kCDText, QMetaType::QVariantMap);
    return value.isValid() ? std::optional(value.toMap()) : std::nullopt;
}

// Gives nothing when there is no list, but an empty vector when the list is empty or none of its
// entries can be read.
std::optional<std::vector<StoredDrive>> LayoutFileIO::DstRecorders() const {
    const QVariant value = Value(kDstRecorders, QMetaType::QVariantList);
    if (!value.isValid())
        return std::nullopt;
    std::vector<StoredDrive> drives;
    // Unreadable entries are skipped one by one. Of three recorders whose second lacks a model,
    // two are returned, although unreadKeys names the whole key as being of the wrong kind.
    for (const QVariant& entry : value.toList())
        if (std::optional<StoredDrive> drive = ToStoredDrive(entry))
            drives.push_back(std::move(*drive));
    return drives;
}

// Shared by the destination and the source. Empty vendor, model and version strings are not stored
// for either; only the path's treatment differs.
void LayoutFileIO::SetDevice(const DeviceKeys& keys, const DeviceFields& fields,
                             bool emptyPathToo) {
    SetIfGiven(keys.vendor, fields.vendor, false);
    SetIfGiven(keys.model, fields.model, false);
    SetIfGiven(keys.version, fields.version, false);
    SetIfGiven(keys.path, fields.path, emptyPathToo);
}

void LayoutFileIO::SetDstDeviceModelVersionImagePath(const std::optional<QString>& vendor,
                                                     const std::optional<QString>& model,
                                                     const std::optional<QString>& version,
                                                     const std::optional<QString>& imagePath) {
    // An empty destination path is stored: setting "a.img" and then "" leaves "". The source
    // setter passes false, so the same two calls there leave "a.img".
    SetDevice({kDstVendor, kDstModel, kDstVersion, kDstPath}, {vendor, model, version, imagePath},
              true);
}

void LayoutFileIO::SetDstISOImagePath(const std::optional<QString>& path) {
    SetIfGiven(kDstISOPath, path, true);
}

void LayoutFileIO::SetSrcDeviceModelVersionImagePath(const std::optional<QString>& vendor,
                                                     const std::optional<QString>& model,
                                                     const std::optional<QString>& version,
                                                     const std::optional<QString>& imagePath) {
    SetDevice({kSrcVendor, kSrcModel, kSrcVersion, kSrcPath}, {vendor, model, version, imagePath},
              false);
}

void LayoutFileIO::SetDstPlace(const QString& place) {
    // An empty place leaves an earlier one standing, so this cannot be used to clear it.
    SetIfGiven(kDstPlace, place, false);
}
void LayoutFileIO::SetSrcPlace(const QString& place) {
    SetIfGiven(kSrcPlace, place, false);
}

void LayoutFileIO::SetTitle(const QString& title) {
    // Stored even when empty, so Title() then gives an empty string and not an absent one.
    Set(kTitle, title);
}
void LayoutFileIO::SetFSTreeMap(const QByteArray& block) {
    Set(kFSTreeMap, block);
}
void LayoutFileIO::SetFSListMap(const QByteArray& block) {
    Set(kFSListMap, block);
}
void LayoutFileIO::setDataFilterIndex(int index) {
    // Widened to qlonglong because IntegerOf does not accept a variant holding a plain int;
    // without this the index would read back as 0 from this very object.
    Set(kDataFilter, qlonglong{index});
}
void LayoutFileIO::SetDiscSpan(bool on) {
    // Stored as a boolean, which IntegerOf reads as 0 or 1.
    Set(kDiscSpan, on);
}
void LayoutFileIO::SetWriteXA(bool on) {
    Set(kWriteXA, on);
}
void LayoutFileIO::SetAppendAppleExtension(bool on) {
    Set(kAppleExtension, on);
}
void LayoutFileIO::SetVolumeSetName(const std::optional<QString>& name) {
    // An empty name is stored and replaces an earlier one; a name not given changes nothing. The
    // three setters below follow the same rule.
    SetIfGiven(kVolumeSetName, name, true);
}
void LayoutFileIO::SetSystemName(const std::optional<QString>& name) {
    SetIfGiven(kSystemName, name, true);
}
void LayoutFileIO::SetPublisherName(const std::optional<QString>& name) {
    SetIfGiven(kPublisherName, name, true);
}
void LayoutFileIO::SetPreparerName(const std::optional<QString>& name) {
    SetIfGiven(kPreparerName, name, true);
}
void LayoutFileIO::SetFileFormat(int format) {
    // Widened for the same reason as the filter index; a plain int would read back as the default
    // format.
    Set(kFileFormat, qlonglong{format});
}
void LayoutFileIO::SetCDTextEntries(const QVariantMap& entries) {
    Set(kCDText, entries);
}
// Replaces the whole list. An empty vector still stores an empty list, so the key is then present.
void LayoutFileIO::SetDstRecorders(const std::vector<StoredDrive>& drives) {
    QVariantList list;
    for (const StoredDrive& drive : drives) {
        QVariantMap entry{{kDriveVendor, drive.vendor},
                          {kDriveModel, drive.model},
                          {kDriveVersion, drive.version}};
        // Left out when empty; ToStoredDrive turns the missing field back into an empty string, so
        // the recorder reads back unchanged.
        if (!drive.place.isEmpty())
            entry.insert(kDrivePlace, drive.place);
        list.push_back(entry);
    }
    Set(kDstRecorders, list);
}
