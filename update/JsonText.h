#pragma once
// The small JSON files the installation writes for itself (the update state,
// the swap's journal): read whole or not at all, written on one line.
#include <json/json.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace update {

// The object `text` holds; nothing for anything else, a text above
// `maxBytes` or one the reader gives up on (nesting too deep).
std::optional<Json::Value> ReadJsonObject(std::string_view text, std::size_t maxBytes);
std::string WriteJsonLine(const Json::Value& value);

}  // namespace update
