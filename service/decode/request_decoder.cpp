/*
 * Checks and decodes one HTTP request in a fixed order: method, target and body sizes, Host, path,
 * query, then the body of a POST. A failure returns a result with an HTTP status and a message,
 * and out may then be partly filled. Because both decodeForm calls append to the same out.items,
 * the item limit covers the query and body items together, not each on its own.
 */
#include "service/decode/request_decoder.h"

#include <algorithm>
#include <cctype>

namespace zov::service {

namespace {

DecodeResult refuse(int httpStatus, std::string message) {
    DecodeResult r;
    r.ok = false;
    r.httpStatus = httpStatus;
    r.message = std::move(message);
    return r;
}

// Each byte goes through unsigned char, so tolower never receives a negative value for bytes above
// 0x7F.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Only ASCII letters, digits and . - _ : [ ] within 255 bytes, enough for a name or address
// followed by a port; an empty host passes.
bool hostIsPlain(std::string_view host) {
    if (host.size() > 255)
        return false;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == ':' ||
                        c == '[' || c == ']';
        if (!ok)
            return false;
    }
    return true;
}

bool pathIsClean(const std::string& path) {
    if (path.empty() || path[0] != '/')
        return false;
    if (path.find('\0') != std::string::npos)
        return false;
    if (path.find("//") != std::string::npos)
        return false;
    std::size_t pos = 0;
    while (pos < path.size()) {
        // Each pass takes the text from the slash at pos to the next slash or the end: "/a/.."
        // yields "a" and then "..", which refuses the path.
        const std::size_t next = std::min(path.find('/', pos + 1), path.size());
        const std::string_view seg(path.data() + pos + 1, next - pos - 1);
        if (seg == "." || seg == "..")
            return false;
        pos = next;
    }
    return true;
}

}  // namespace

DecodeResult decodeRequest(std::string_view method, std::string_view target,
                           std::string_view contentType, std::string_view body,
                           std::string_view host, const RequestLimits& limits,
                           ServiceRequest& out) {
    out = ServiceRequest();
    if (method == "GET")
        out.method = ServiceRequest::Method::Get;
    else if (method == "POST")
        out.method = ServiceRequest::Method::Post;
    else
        return refuse(405, "method not allowed");

    if (target.size() > limits.maxTargetBytes)
        return refuse(414, "request target too long");
    if (body.size() > limits.maxBodyBytes)
        return refuse(413, "request body too large");
    if (!hostIsPlain(host))
        return refuse(400, "malformed Host header");
    out.host = std::string(host);

    const std::size_t q = target.find('?');
    const std::string_view rawPath = target.substr(0, q);
    const std::string_view query =
        q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
    // The path is decoded before the checks, so "%2e%2e" is refused just like ".."; '+' stays a
    // plus here.
    if (!percentDecode(rawPath, false, out.path))
        return refuse(400, "malformed path escape");
    if (!isValidUtf8(out.path) || !pathIsClean(out.path))
        return refuse(400, "malformed path");

    FormError e = decodeForm(query, limits.form, out.items);
    // Too many items maps to 413, like an oversized body; every other form fault maps to 400.
    if (e == FormError::TooManyItems)
        return refuse(413, formErrorText(e));
    if (e != FormError::None)
        return refuse(400, formErrorText(e));

    // A GET body, or an empty POST body, is neither type-checked nor read.
    if (out.method == ServiceRequest::Method::Post && !body.empty()) {
        // The client declares no content type of its own; its HTTP stack labels the
        // body as form data. Anything else is not ours to read.
        const std::string type = lower(contentType.substr(0, contentType.find(';')));
        std::string trimmed = type;
        while (!trimmed.empty() && trimmed.back() == ' ')
            trimmed.pop_back();
        if (!trimmed.empty() && trimmed != "application/x-www-form-urlencoded")
            return refuse(415, "unsupported content type");
        e = decodeForm(body, limits.form, out.items);
        if (e == FormError::TooManyItems)
            return refuse(413, formErrorText(e));
        if (e != FormError::None)
            return refuse(400, formErrorText(e));
    }
    DecodeResult ok;
    ok.ok = true;
    ok.httpStatus = 200;
    return ok;
}

}  // namespace zov::service
