// Any bytes as version.json from an update server: the envelope, then the
// release text inside it (as if its signature had verified), then the bytes
// themselves as a release text. What is read must write back to the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "update/ReleaseDocument.h"
#include "update/ReleaseVersion.h"

namespace {

void Check(bool holds) {
    if (!holds) std::abort();
}

void ReadReleaseText(std::string_view bytes) {
    const auto release = update::ReadRelease(bytes);
    if (!release) return;
    Check(update::IsVersion(release->version));
    update::CompareVersions(release->version, "1.9.10");
    for (const auto* file : {&release->program, &release->package}) {
        if (!*file) continue;
        Check((*file)->size > 0 && (*file)->size <= update::kMaxReleaseFileBytes);
        const std::string resolved = update::ResolveReleaseUrl("https://cdn.example/game/version.json", (*file)->url);
        Check(resolved.empty() || resolved.rfind("http://", 0) == 0 || resolved.rfind("https://", 0) == 0);
    }
    const auto again = update::ReadRelease(update::WriteRelease(*release));
    Check(again && again->version == release->version && again->sequence == release->sequence &&
          again->program.has_value() == release->program.has_value() &&
          again->package.has_value() == release->package.has_value());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (const auto document = update::ReadVersionDocument(bytes)) {
        const auto again =
            update::ReadVersionDocument(update::WriteVersionDocument(document->releaseBytes, document->signature));
        Check(!again || (again->releaseBytes == document->releaseBytes && again->signature == document->signature));
        ReadReleaseText(document->releaseBytes);
    }
    ReadReleaseText(bytes);
    update::ReadUpdateKey(bytes);
    return 0;
}
