/*
 * Wraps OpenSSL and libsodium for the service: random bytes and digits, hex, SHA-256, HMAC-SHA256,
 * constant-time comparison and password hashing. New passwords become Argon2id strings;
 * verification tells them apart from older PBKDF2 records by their prefix. Every libsodium call
 * goes through ensureSodium first, which starts the library once.
 */
#include "service/handlers/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <sodium.h>

#include <stdexcept>
#include <vector>

namespace zov::service {

namespace {

// The SHA-256 output size; legacy hashes must decode to exactly this many bytes.
constexpr std::size_t kHashBytes = 32;
constexpr const char* kLegacyPrefix = "pbkdf2-sha256$";

// Argon2id at libsodium's interactive level: about 64 MiB and a fraction of a
// second per hash, which bounds the cost of the sign-in limits' allowance.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void ensureSodium() {
    // The static is initialised once, even with several threads, and a failure is reported on
    // every later call.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not start");
}

std::string pbkdf2(std::string_view secret, std::string_view salt, int iterations) {
    std::string out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.data()),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()),
                          reinterpret_cast<unsigned char*>(&out[0])) != 1)
        throw std::runtime_error("password hashing failed");
    return out;
}

// Only lower-case hex is accepted: odd lengths or any other character give false.
bool fromHex(std::string_view hex, std::string& out) {
    if (hex.size() % 2)
        return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        int v = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = hex[i + k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else
                return false;
            v = v * 16 + d;
        }
        out.push_back(static_cast<char>(v));
    }
    return true;
}

}  // namespace

std::string randomBytes(std::size_t n) {
    std::string out(n, '\0');
    // For n of 0 the generator is not called and an empty string is returned.
    if (n && RAND_bytes(reinterpret_cast<unsigned char*>(&out[0]), static_cast<int>(n)) != 1)
        throw std::runtime_error("random generator failed");
    return out;
}

std::string toHex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // High nibble first, so byte 0xa5 becomes "a5".
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md);
    return toHex(std::string_view(reinterpret_cast<const char*>(md), sizeof md));
}

std::string randomDigits(int n) {
    std::string out;
    while (static_cast<int>(out.size()) < n) {
        const auto b = static_cast<unsigned char>(randomBytes(1)[0]);
        // 250 is the largest multiple of 10 within a byte's 256 values, so each digit comes from
        // exactly 25 byte values.
        if (b >= 250)
            continue;  // keep the digits uniform
        out.push_back(static_cast<char>('0' + b % 10));
    }
    return out;
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    // Unequal lengths return at once; only the contents are compared in constant time.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string hashPassword(std::string_view secret) {
    ensureSodium();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), kOpsLimit, kMemLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("password hashing failed");  // out of memory
    // libsodium writes a terminated string into out, so the copy stops at its end.
    return std::string(out);
}

namespace {

bool verifyLegacy(std::string_view secret, std::string_view stored) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    // Splits into at most four '$'-separated parts; any text after a fourth '$' is ignored.
    while (parts.size() < 4) {
        const std::size_t d = stored.find('$', pos);
        parts.push_back(stored.substr(pos, d == std::string_view::npos ? stored.npos : d - pos));
        if (d == std::string_view::npos)
            break;
        pos = d + 1;
    }
    if (parts.size() != 4 || parts[0] != "pbkdf2-sha256")
        return false;
    int iterations = 0;
    for (const char c : parts[1]) {
        // The bound is checked before multiplying, so the largest value reached is 100000009,
        // which fits an int.
        if (c < '0' || c > '9' || iterations > 10000000)
            return false;
        iterations = iterations * 10 + (c - '0');
    }
    std::string salt, hash;
    // An empty iteration count parses as 0 and is refused here.
    if (iterations < 1 || !fromHex(parts[2], salt) || !fromHex(parts[3], hash) ||
        hash.size() != kHashBytes)
        return false;
    return constantTimeEquals(pbkdf2(secret, salt, iterations), hash);
}

}  // namespace

bool verifyPassword(std::string_view secret, std::string_view stored) {
    // The legacy form is recognised by its prefix alone; everything else goes to libsodium.
    if (stored.substr(0, std::char_traits<char>::length(kLegacyPrefix)) == kLegacyPrefix)
        return verifyLegacy(secret, stored);
    ensureSodium();
    // libsodium wants a terminated string of at most STRBYTES - 1 characters.
    if (stored.empty() || stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    // The copy supplies the terminating null that crypto_pwhash_str_verify needs.
    const std::string text(stored);
    return crypto_pwhash_str_verify(text.c_str(), secret.data(), secret.size()) == 0;
}

bool passwordNeedsRehash(std::string_view stored) {
    // A string too long to be a libsodium hash is treated as needing a new hash.
    if (stored.size() >= crypto_pwhash_STRBYTES)
        return true;
    ensureSodium();
    const std::string text(stored);
    // libsodium also answers nonzero for strings it does not recognise, such as the pbkdf2 form,
    // so those records get replaced too.
    return crypto_pwhash_str_needs_rehash(text.c_str(), kOpsLimit, kMemLimit) != 0;
}

std::string hmacSha256Hex(std::string_view key, std::string_view message) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
              reinterpret_cast<const unsigned char*>(message.data()), message.size(), out, &len))
        throw std::runtime_error("HMAC failed");
    // For SHA-256 len is 32, giving 64 hex characters.
    return toHex(std::string_view(reinterpret_cast<const char*>(out), len));
}

}  // namespace zov::service
