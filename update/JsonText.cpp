#include "update/JsonText.h"

#include <exception>

namespace update {

std::optional<Json::Value> ReadJsonObject(std::string_view text, std::size_t maxBytes) {
    if (text.size() > maxBytes) return std::nullopt;
    Json::Value root;
    try {
        Json::Reader reader;
        if (!reader.parse(text.data(), text.data() + text.size(), root, false) || !root.isObject()) {
            return std::nullopt;
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return root;
}

std::string WriteJsonLine(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value) + "\n";
}

}  // namespace update
