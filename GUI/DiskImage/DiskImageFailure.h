#pragma once
// Why the check of a disk image did not accept it: the cause the copy windows tell the user.

namespace gui::diskimage {

enum class DiskImageFailure {
    kNone = 0,
    kUnreadable,        // the file could not be read
    kDamaged,           // its trailer or tables do not describe its contents
    kCutOrExtended,     // cut short, or bytes added after its end
    kPartBlock,         // a plain image that is not a whole number of 2048-byte blocks
    kChecksumMismatch,  // its data does not match a checksum it carries
    kUndecodable,       // compressed in a kind the decoder cannot expand
    kNoTemporaryRoom,   // no temporary folder has room for the decoded disk
    kDecoderFailed,     // the decoder failed or gave a disk of another size
};

}  // namespace gui::diskimage
