#pragma once
// A file an MP3 CD encodes: shown under its future ".mp3" title with an estimate of a tenth of
// its source's size and queued, without an output; its temporary output is named when the
// encoding needs it (the Burn), and made by the encoder.

#include "Engine/FileTree/FileTreeHandles.h"

namespace gui {

class Mp3LayoutModel;

// Gives a file its ".mp3" title and estimate; any thread, for a node no other thread uses
// meanwhile.
void titleForEncoding(FS_Node* node);
// Titles and queues a file new to `model`; false, the node unchanged, when no temporary volume
// has room for its estimate now.
bool queueForEncoding(Mp3LayoutModel& model, FS_Node* node);

}  // namespace gui
