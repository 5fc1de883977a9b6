// Any bytes as the platform service's reply to each of the three lookups.
#include <cstddef>
#include <cstdint>
#include <string>

#include "game/AccountLookup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);
    game::UserNameFromReply(body);
    game::ServerNameFromReply(body);
    game::ChatUrlFromReply(body);
    return 0;
}
