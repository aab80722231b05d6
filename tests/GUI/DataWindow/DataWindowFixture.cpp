/*
 * Puts files in the test's folder, loads them into a data window and reaches into that window's
 * tree. Helpers that go through `window` need NewWindow first, and a folder has to be written
 * before LoadFolder names it. Root and Child then walk the loaded tree.
 */
#include "tests/GUI/DataWindow/DataWindowFixture.h"

#include <QCheckBox>

#include "GUI/DataLayout/DataLayoutCtlr.h"
#include "Platform/Kit/Widgets/Controls/PopUpButton.h"
#include "tests/GUI/ProjectWindow/support/DataBurn.h"

namespace datawindowtest {

gui::DataWinCtlr& DataWindowFixture::NewWindow() {
    window = OpenWindow<gui::DataWinCtlr>();
    return *window;
}

void DataWindowFixture::LoadFolder(const std::string& folder) {
    window->DLloadNewDataTree(projectwindowtest::TreeOfFolder(dir.Path() / folder, "FIXTURE"));
}

void DataWindowFixture::WriteFixtureTree() {
    dir.WriteFile("fixture/readme.txt", "the top file\n");
    dir.WriteFile("fixture/Fotos/Sommer/Strand \xc3\xa4\xc3\xb6\xc3\xbc.txt", "sand\n");
    dir.WriteFile("fixture/Fotos/Sommer/tief/unten/letzte.txt", "deep\n");
    dir.WriteFile("fixture/\xe6\x97\xa5\xe6\x9c\xac/\xe6\x96\x87\xe6\x9b\xb8.txt", "kanji\n");
    std::string big(3 * 1024 * 1024, '\0');
    // i / 4096 shifts the pattern by one per 4096-byte block: byte 0 is 0, byte 4096 is 1.
    // Neighbouring blocks therefore differ, and a swapped or repeated one shows.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
    dir.WriteFile("fixture/Daten/gross.bin", big);
}

void DataWindowFixture::ChooseFormat(int tag) {
    auto* popUp = window->outlet<platform::kit::PopUpButton>(QStringLiteral("formatButton"));
    popUp->selectItemWithTag(tag);
    window->toggleFormat(popUp);
}

void DataWindowFixture::ExpectIdle(deviceRef drive) {
    ExpectIdleWith(*window->outline(), drive);
}

FS_Node* DataWindowFixture::Root() {
    return GetRootTreeNode(window->DLgetDataTreeRef());
}

// Looks at direct children only and returns the first exact, case-sensitive title match, or
// nullptr when there is none.
FS_Node* DataWindowFixture::Child(FS_Node* folder, const char* title) {
    for (uint32_t i = 0; i < GetNumberOfChildren(folder); ++i)
        if (qstrcmp(GetTitleNode(GetChildNodeAtIndex(folder, i)), title) == 0)
            return GetChildNodeAtIndex(folder, i);
    return nullptr;
}

}  // namespace datawindowtest
