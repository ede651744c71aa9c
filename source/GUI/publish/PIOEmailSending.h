#pragma once

#include <cstdint>
#include <string>

// Handing a photograph to the user's mail client. Every step returns a
// result code: 0 the launcher took the file; 100 no launcher could be
// started; 102 no usable file name (empty, ending in "/", a base name longer
// than 255 bytes, or a full path longer than 4095); 103 the folder and the
// name together longer than 4095 bytes; 105 no temporary folder, or one
// longer than 4096 bytes; 106 no data; 107 the file could not be made or not
// all of it written. The launcher's own failures arrive later, when it ends
// (`PIOMailState::collectEnded`). GUI thread only.
namespace GUI
{

class PIOMailState;

/// Writes `length` bytes at `data` under the base name of `fileName` (the
/// part after its last "/") into a new private folder under the temporary
/// folder ($TMPDIR, else "/tmp") and starts the launcher on it
/// (`sendMailWithAttachment`). The file stays for the mail client until
/// `state` goes; when anything fails it is removed at once.
int sendFileByMail(const std::string& fileName, PIOMailState& state, const char* data, std::int64_t length);

/// Starts `state`'s launcher on the file at `path`, named by its full path.
int sendMailWithAttachment(PIOMailState& state, const std::string& path);

/// The size a picture wider than 500 pixels is scaled to for mailing: 500
/// wide, the height in proportion (both rounded up), and the one factor that
/// scales it so in both directions.
struct EmailScale
{
    unsigned width;
    unsigned height;
    double factor;
};
EmailScale emailScaleFor(unsigned width, unsigned height);

} // namespace GUI
