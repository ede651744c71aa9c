// Fuzzes the reader of the upload service's JSON replies, which come from
// the network: any bytes end in a reply that is accepted with an address,
// carries the service's message, or is invalid; nothing escapes.
//
// Run by scripts/test briefly; by hand for longer:
//   build-fuzz/fuzz/upload_reply_fuzzer -max_total_time=600 <new-corpus-folder> fuzz/seeds/upload-reply fuzz/regressions/upload-reply
#include "networking/OVTUploader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const Networking::OVTUploader::Reply reply = Networking::OVTUploader::readReply(text);
    if (reply.accepted && (reply.invalid || reply.fileName.empty() || reply.url.empty())) {
        __builtin_trap();
    }
    return 0;
}
