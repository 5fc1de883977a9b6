#pragma once
// What the account lookups send and how their replies are read, apart from
// the transport: the server key taken from the game address, the signed
// lookup addresses and the rules that accept or refuse a JSON reply.
//
// The lookups are bytes, not text: the platform service hashes the bytes it
// is sent. The keys go out as the settings document holds them (GBK in a GBK
// package, UTF-8 in a UTF-8 one) and the server number from the game address
// in the same encoding, whatever the player's system: byte for byte what a
// Chinese system has always sent for the same package.
#include <optional>
#include <string>

#include "config/LauncherConfig.h"

namespace game {

// The "skey" parameter of the game address: the text after the first
// "skey=" up to the next "&". None when either is missing, so a parameter
// that ends the address counts for nothing.
std::optional<std::u16string> ServerNumberOf(const std::u16string& gameUrl);

// The server number as the lookups send it: in the settings document's own
// encoding (UTF-8, or its code page).
std::string LookupBytes(const config::GlobalSettings& settings, const std::u16string& text);

// Makes the server key of the game address the one every later signature
// uses ("s" and the server number) and answers the server number's bytes,
// empty when the address names none; the configured key then stays in force.
std::string ApplyServerKey(const std::u16string& gameUrl, config::GlobalSettings& settings);

// platform + gkey + skey + type + "#" + sign: what the signature digests.
// Holds the sign key, so it never leaves this process.
std::string SignedText(const config::GlobalSettings& settings, char type);

// The lookup address of the given request type ('1' user name, '2' chat
// page), values inserted as they are. The sign key appears only digested.
std::string BuildSignedUrl(const config::GlobalSettings& settings, char type);

// The server-name lookup: the platform address with the server number
// appended, nothing in between.
std::string ServerNameUrl(const config::GlobalSettings& settings, const std::string& serverNumber);

// Only 2xx replies carry an answer.
bool StatusAccepted(unsigned long status) noexcept;

// The decimal reading of an "errno" text is 0: blanks and a sign may lead,
// reading ends at the first non-digit, and no digits at all read as 0.
bool ReadsAsZero(const std::string& text) noexcept;

// The UTF-8 texts the replies carry, or none when the reply does not qualify.
// The user name needs "errno" as a string reading 0 and data.user_name as a
// string; the server name needs "servername" as a string; the chat page
// needs data.gsurl as a string and nothing else.
std::optional<std::string> UserNameFromReply(const std::string& body);
std::optional<std::string> ServerNameFromReply(const std::string& body);
std::optional<std::string> ChatUrlFromReply(const std::string& body);

}  // namespace game
