#pragma once
// A project as saved and opened: a dictionary of fixed keys kept as an XML property list.
// The record knows nothing of layouts; trees and lists travel as opaque "TMND" blocks.
// Files come from elsewhere: a value of an unexpected kind reads as absent.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>
#include <vector>

class QIODevice;

// A drive as a project names it: the names the drive list reports and, where known, its place.
struct StoredDrive {
    QString vendor;
    QString model;
    QString version;
    QString place;
    bool operator==(const StoredDrive&) const = default;
};

class LayoutFileIO {
  public:
    // The most recorders a record keeps of a multiple copy's list: far more than a machine
    // holds. A list past it comes from no save of the program.
    static constexpr qsizetype kMaxStoredRecorders = 256;

    // Why data gave no dictionary.
    enum class Refusal {
        kNone,
        kNoProject,   // no property list with a dictionary at its top, or a damaged one
        kTooLarge,    // its values would take far more memory than the file's size
        kLongString,  // a text longer than kMaxStringChars
    };
    // Far beyond any name, path or text a project holds.
    static constexpr qint64 kMaxStringChars = qint64(1) << 20;

    // The groups of keys a project kind holds, as its window reads and writes them.
    using ProjectKeys = unsigned;
    static constexpr ProjectKeys kDestinationKeys = 1u << 0;    // the destination drive or path
    static constexpr ProjectKeys kIsoDestinationKey = 1u << 1;  // the ISO image writer's file
    static constexpr ProjectKeys kSourceKeys = 1u << 2;         // a copy's source
    static constexpr ProjectKeys kDiscTitleKeys = 1u << 3;      // disc title and CD-Text
    static constexpr ProjectKeys kTreeKey = 1u << 4;
    static constexpr ProjectKeys kListKey = 1u << 5;
    static constexpr ProjectKeys kFilterKey = 1u << 6;
    static constexpr ProjectKeys kDiscSpanKey = 1u << 7;
    static constexpr ProjectKeys kWriteXAKey = 1u << 8;
    static constexpr ProjectKeys kVolumeKeys = 1u << 9;  // format, Apple extension, ISO names
    static constexpr ProjectKeys kRecordersKey = 1u << 10;

    // What a kind does not take of the file as stored: keys it holds whose value is of
    // another kind than theirs (a list of recorders holding anything but recorders too; the
    // blocks aside, whose readers tell them), keys and blocks only other kinds read, and keys
    // no kind knows (the first kMostUnknownNamed of them by name, `unknownCount` in all).
    struct UnreadKeys {
        QStringList ofWrongKind;
        QStringList ofOtherKinds;
        QStringList unknown;
        qsizetype unknownCount = 0;
        bool empty() const {
            return ofWrongKind.isEmpty() && ofOtherKinds.isEmpty() && unknownCount == 0;
        }
    };
    static constexpr qsizetype kMostUnknownNamed = 20;
    UnreadKeys unreadKeys(ProjectKeys kept) const;

    // A new record holding only the signature.
    LayoutFileIO();
    // The record in `data`; without a dictionary when the data is not a property list whose
    // top level is one.
    explicit LayoutFileIO(const QByteArray& data);

    // Whether the data read was a property list whose top level is a dictionary.
    bool hasDictionary() const { return m_dict.has_value(); }
    // Why there is none; kNone when there is.
    Refusal refusal() const { return m_refusal; }

    // Nothing when there is no dictionary or it holds what a property list cannot carry.
    std::optional<QByteArray> XMLData() const;
    // The same document written into `device` as it is made; false when XMLData would give
    // nothing or the device refused a write.
    bool writeXMLData(QIODevice& device) const;

    std::optional<QString> DstVendor() const;
    std::optional<QString> DstModel() const;
    std::optional<QString> DstVersion() const;
    std::optional<QString> DstCDImagePath() const;
    std::optional<QString> DstISOImagePath() const;
    // Where the stored recorder sat (DeviceListManager's place); absent in older files.
    std::optional<QString> DstPlace() const;
    std::optional<QString> SrcVendor() const;
    std::optional<QString> SrcModel() const;
    std::optional<QString> SrcVersion() const;
    std::optional<QString> SrcCDImagePath() const;
    std::optional<QString> SrcPlace() const;
    std::optional<QString> Title() const;
    std::optional<QByteArray> FSTreeMap() const;
    std::optional<QByteArray> FSListMap() const;
    // Whether the file holds the block under its key as something other than data: a damaged
    // file, whose block reads as absent.
    bool FSTreeMapOfOtherKind() const;
    bool FSListMapOfOtherKind() const;
    int dataFilterIndex() const;
    bool discSpan() const;
    bool writeXA() const;
    bool appendAppleExtension() const;
    std::optional<QString> VolumeSetName() const;
    std::optional<QString> SystemName() const;
    std::optional<QString> PublisherName() const;
    std::optional<QString> PreparerName() const;
    int FileFormat() const;
    std::optional<QVariantMap> CdTextEntries() const;
    // The recorders a multiple copy writes to; absent in older files. An entry without the
    // three names is no drive and left out; so is every entry past kMaxStoredRecorders.
    std::optional<std::vector<StoredDrive>> DstRecorders() const;
    // The stored entries past kMaxStoredRecorders, not read.
    qsizetype DstRecordersLeftOut() const { return m_recordersLeftOut; }

    // Vendor, model and version are stored when given and not empty; the path whenever given.
    void SetDstDeviceModelVersionImagePath(const std::optional<QString>& vendor,
                                           const std::optional<QString>& model,
                                           const std::optional<QString>& version,
                                           const std::optional<QString>& imagePath);
    // The ISO image writer's file; stored whenever given.
    void SetDstISOImagePath(const std::optional<QString>& path);
    // Each of the four is stored when given and not empty.
    void SetSrcDeviceModelVersionImagePath(const std::optional<QString>& vendor,
                                           const std::optional<QString>& model,
                                           const std::optional<QString>& version,
                                           const std::optional<QString>& imagePath);
    // A drive's place beside its names; stored when not empty.
    void SetDstPlace(const QString& place);
    void SetSrcPlace(const QString& place);
    void SetTitle(const QString& title);
    void SetFSTreeMap(const QByteArray& block);
    void SetFSListMap(const QByteArray& block);
    void setDataFilterIndex(int index);
    void SetDiscSpan(bool on);
    void SetWriteXA(bool on);
    void SetAppendAppleExtension(bool on);
    // These four store nothing when given nothing.
    void SetVolumeSetName(const std::optional<QString>& name);
    void SetSystemName(const std::optional<QString>& name);
    void SetPublisherName(const std::optional<QString>& name);
    void SetPreparerName(const std::optional<QString>& name);
    void SetFileFormat(int format);
    void SetCDTextEntries(const QVariantMap& entries);
    // Stored also when empty: none ticked is a choice too.
    void SetDstRecorders(const std::vector<StoredDrive>& drives);

  private:
    QVariant Value(const char* key, QMetaType::Type kind) const;
    std::optional<QString> String(const char* key) const;
    std::optional<QByteArray> Data(const char* key) const;
    bool OfOtherKind(const char* key, QMetaType::Type kind) const;
    void NoteUnknownKey(QStringView key);
    std::optional<int> Integer(const char* key) const;
    bool Boolean(const char* key) const;
    void Set(const char* key, const QVariant& value);
    void SetIfGiven(const char* key, const std::optional<QString>& value, bool emptyToo);
    struct DeviceKeys {
        const char* vendor;
        const char* model;
        const char* version;
        const char* path;
    };
    struct DeviceFields {
        const std::optional<QString>& vendor;
        const std::optional<QString>& model;
        const std::optional<QString>& version;
        const std::optional<QString>& path;
    };
    void SetDevice(const DeviceKeys& keys, const DeviceFields& fields, bool emptyPathToo);

    std::optional<QVariantMap> m_dict;
    Refusal m_refusal = Refusal::kNone;
    qsizetype m_recordersLeftOut = 0;
    // Top-level keys no kind knows, passed over as read: a few names and how many.
    QStringList m_unknownKeys;
    qsizetype m_unknownKeyCount = 0;
};
