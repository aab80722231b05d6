/*
 * Backs the worker tests with a real FS_List and builds track records straight from files on disk.
 * Add appends a node and gives it a built record at once, while AddPending attaches a CD origin
 * record that a later rebuildTrackRecord call replaces, keeping its source path. Nodes waiting in
 * `waiting` are also in the list, so removal has to clear both.
 */
#include "tests/GUI/AudioWorkers/FakeTrackList.h"

#include <QFileInfo>
#include <QIcon>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "GUI/ProjectWindow/Editing/AudioTrackRecords.h"

namespace audioworkerstest {

namespace {
// 44100 samples times 2 channels times 2 bytes; a file of 1764000 bytes therefore counts as 10
// seconds, and a part of a second is dropped.
constexpr uint64_t kCdBytesPerSecond = 176400;
}

FakeTrackList::FakeTrackList() : list_(initList()) {}

FakeTrackList::~FakeTrackList() {
    termList(list_);
}

void FakeTrackList::rebuildTrackRecord(FS_Node* node) {
    auto* info = static_cast<AudioTrackInfo*>(std::calloc(1, sizeof(AudioTrackInfo)));
    // Read before SetUserData below puts the new record in the old one's place.
    const QString source = gui::CDSourcePath(gui::TrackRecord(node));
    if (!source.isEmpty())
        info->cdSourcePath = strdup(source.toUtf8().constData());
    const QFileInfo file(QString::fromUtf8(GetFullPathNameNode(node)));
    if (gui::AudioMeasureOffer::Find(file.filePath()) != nullptr)
        measuresOffered.push_back(file.filePath().toStdString());
    info->seconds = static_cast<uint32_t>(static_cast<uint64_t>(file.size()) / kCdBytesPerSecond);
    info->timeScale = 44100;
    info->gain = 1.0F;
    SetUserData(node, info, gui::ReleaseAudioTrackRecord);
}

void FakeTrackList::removeTrack(FS_Node* node) {
    // Taken out of the waiting nodes first, so that none of them points to a node deleted below.
    waiting.erase(std::remove(waiting.begin(), waiting.end(), node), waiting.end());
    // A negative row means that the node is not in the list, and nothing is deleted.
    const int row = gui::RowOfTrack(list_, node);
    if (row >= 0)
        DeleteItemAt(list_, static_cast<uint32_t>(row));
}

FS_Node* FakeTrackList::Add(const std::string& path, const std::string& title) {
    FS_Node* node = initNode(path.c_str(), title.c_str(), nullptr, false);
    AppendItem(list_, node);
    rebuildTrackRecord(node);
    return node;
}

FS_Node* FakeTrackList::AddPending(const std::string& path, const std::string& title,
                                   const std::string& cdPath) {
    FS_Node* node = initNode(path.c_str(), title.c_str(), nullptr, false);
    AppendItem(list_, node);
    gui::AttachCDOriginTrackRecord(node, QString::fromStdString(cdPath), QIcon());
    return node;
}

std::vector<std::string> FakeTrackList::Titles() const {
    std::vector<std::string> titles;
    for (uint32_t i = 0; i < Count(); ++i)
        titles.emplace_back(GetTitleNode(At(i)));
    return titles;
}

}  // namespace audioworkerstest
