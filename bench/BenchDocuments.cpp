#include "bench/BenchDocuments.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QVariantMap>
#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <optional>

#include "GUI/ProjectWindow/Core/BaseLayoutWinCtlr.h"
#include "GUI/ProjectWindow/Core/ProjectDocument.h"
#include "Platform/Kit/Core/Memory/FreeOffMainThread.h"
#include "Platform/Kit/Core/PropertyList/PropertyList.h"
#include "Platform/Kit/Core/Threads/MainThread.h"
#include "Platform/Kit/Widgets/Documents/Document.h"
#include "Platform/Kit/Widgets/Documents/DocumentController.h"
#include "Platform/Kit/Widgets/Sheets/Responders.h"
#include "Platform/Kit/Widgets/Windows/Window.h"

namespace bench {

using platform::kit::Document;
using platform::kit::DocumentController;

void useBenchEnvironment(const QTemporaryDir& home, const char* resources) {
    ::setenv("HOME", home.path().toUtf8().constData(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8().constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", home.path().toUtf8().constData(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("QUILLMAR_RESOURCES", resources, 0);
}

QByteArray layoutRecord(const QByteArray& title, const QByteArray& path, bool folder,
                        quint32 parent, bool expanded) {
    constexpr int kHeader = 59;
    QByteArray record(kHeader, '\0');
    auto* at = reinterpret_cast<uchar*>(record.data());
    std::memcpy(at, "TMND", 4);
    const quint16 fields[] = {2,
                              static_cast<quint16>(kHeader + title.size() + path.size()),
                              static_cast<quint16>(title.size()),
                              static_cast<quint16>(path.size()),
                              folder ? quint16(1) : quint16(0),
                              expanded ? quint16(1) : quint16(0)};
    for (int i = 0; i < 6; ++i)
        qToBigEndian(fields[i], at + 4 + 2 * i);
    qToBigEndian(parent, at + 16);
    return record + title + path;
}

qint64 writeDataProject(const QString& path, const QByteArray& tree) {
    const QVariantMap project{{QStringLiteral("Signature"), QStringLiteral("VYR PYQ 9988")},
                              {QStringLiteral("FSTree Map"), tree},
                              {QStringLiteral("Data File Format"), 514}};
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !platform::kit::PropertyList::write(project, file))
        return -1;
    return file.size();
}

void until(const std::function<bool()>& done) {
    while (!done() || platform::kit::liveWorkers() != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

Document* open(const QString& path) {
    std::optional<Document*> opened;
    DocumentController::shared().openDocumentWithContentsOfFileInBackground(
        path, true, [&opened](Document* document) { opened = document; });
    until([&] {
        return opened.has_value() && (*opened == nullptr || ((*opened)->window() != nullptr &&
                                                             (*opened)->window()->isVisible()));
    });
    return opened.value_or(nullptr);
}

bool isRemoving(platform::kit::Document& document) {
    const auto* project = dynamic_cast<gui::ProjectDocument*>(&document);
    const gui::BaseLayoutWinCtlr* window = project != nullptr ? project->projectWindow() : nullptr;
    return window != nullptr && window->isWorking(gui::BaseLayoutWinCtlr::Work::Removing);
}

bool saveAs(Document& document, const QString& path) {
    platform::kit::PanelResponder answers({{platform::kit::kOKButton, {path}}});
    std::optional<bool> saved;
    document.saveDocumentAs([&saved](bool ok) { saved = ok; });
    until([&saved] { return saved.has_value(); });
    return saved.value_or(false);
}

void close(Document& document) {
    document.close();
    closed();
}

void closed() {
    until([] { return DocumentController::shared().documents().empty(); });
    // The document goes in a later turn and hands its tree to the freeing worker.
    QCoreApplication::processEvents();
    platform::kit::waitForFreeing();
}

}  // namespace bench
