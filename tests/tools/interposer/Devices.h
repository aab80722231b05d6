#pragma once
// The emulated drives of this process and the descriptors opened on them. Each opened node is
// stood for by a real descriptor (an empty memory file named after the node), so descriptor
// numbers, close-on-exec and poll behave as the kernel's; the table maps those numbers to command
// channels.

#include <cerrno>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Platform/Drive/ScsiTransport.h"
#include "tests/tools/interposer/EmulatedNodes.h"

namespace interposer {

struct Descriptor {
    EmulatedNode node;
    std::unique_ptr<platform::drive::ScsiTransport> transport;
    std::mutex mutex;           // guards the settings below
    int timeoutJiffies = 6000;  // SG_SET_TIMEOUT: stored and reported, as sg does
    int reservedSize = 0;       // SG_SET_RESERVED_SIZE
    int64_t position = 0;       // read and lseek on a block node
};

// Sends one command on the descriptor's channel (QM_EMULATED_TRACE=1 logs each to stderr).
platform::drive::CommandResult Execute(Descriptor& descriptor,
                                       const platform::drive::CommandRequest& request);

// A failed call as libc reports it: -1 with errno set.
inline int Fail(int error) {
    errno = error;
    return -1;
}

// Whether the description file names this node's drive (loads the file on first use).
bool NodeExists(const EmulatedNode& node);

// Opens a node as open(2) would: the new descriptor, or -1 with errno set.
int OpenNode(const EmulatedNode& node, int flags);

// Takes over the stand-ins this program inherited from the one that executed it (at load).
void AdoptInheritedDescriptors();

// The emulated descriptor behind `fd`; null for every other descriptor.
std::shared_ptr<Descriptor> FindDescriptor(int fd);

// Drops `fd` from the table before it is closed; the medium is saved to its state file when
// the drive's last descriptor goes.
void ForgetDescriptor(int fd);

}  // namespace interposer
