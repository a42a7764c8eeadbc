#pragma once

#include <string>
#include <string_view>

namespace zov::service {

// Bytes from the operating system's generator (OpenSSL RAND_bytes); throws when
// it cannot deliver.
std::string randomBytes(std::size_t n);
std::string toHex(std::string_view bytes);
std::string sha256Hex(std::string_view bytes);
// n decimal digits, uniformly drawn.
std::string randomDigits(int n);
bool constantTimeEquals(std::string_view a, std::string_view b);
// HMAC-SHA256 of message under key, as lower-case hex.
std::string hmacSha256Hex(std::string_view key, std::string_view message);

// Passwords arrive as the client's md5 text of what the user typed. That text
// is itself a password equivalent, so it is kept only as a salted slow hash:
// libsodium's Argon2id string ("$argon2id$v=19$m=...,t=...,p=...$salt$hash").
// Records written before that are "pbkdf2-sha256$<iterations>$<salt hex>$<hash
// hex>"; they still verify, and passwordNeedsRehash tells the sign-in to
// replace them.
std::string hashPassword(std::string_view secret);
bool verifyPassword(std::string_view secret, std::string_view stored);
// True for a stored hash of the older form or of weaker Argon2 parameters.
bool passwordNeedsRehash(std::string_view stored);

}  // namespace zov::service
