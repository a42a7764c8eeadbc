// zov-service's request decoder: method, target, content type and body as
// the HTTP layer hands them over. Input layout: three lines (method, target,
// content type), then the body as the rest of the bytes. Beyond not crashing,
// an accepted request must hold only well-formed UTF-8 and a clean path, and
// every value decoder must accept it or say why not.
#include "service/decode/request_decoder.h"
#include "service/decode/request_values.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace zov::service;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (auto& part : parts) {
        const std::size_t nl = in.find('\n');
        part = in.substr(0, nl);
        in = nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1);
    }
    RequestLimits limits;
    limits.maxBodyBytes = 64 * 1024;
    limits.form.maxItems = 64;
    ServiceRequest request;
    const DecodeResult r =
        decodeRequest(parts[0], parts[1], parts[2], in, "127.0.0.1:8888", limits, request);
    if (!r.ok) {
        if (r.httpStatus < 400 || r.httpStatus > 499 || r.message.empty())
            std::abort();
        return 0;
    }
    if (request.items.size() > limits.form.maxItems)
        std::abort();
    if (!isValidUtf8(request.path) || request.path.empty() || request.path[0] != '/')
        std::abort();
    if (request.path.find("/../") != std::string::npos ||
        request.path.find('\0') != std::string::npos)
        std::abort();
    for (const auto& [k, v] : request.items) {
        if (!isValidUtf8(k) || !isValidUtf8(v) || k.size() > limits.form.maxKeyLength)
            std::abort();
        if (const auto n = parseDecimal(v))
            if (parseDecimal(std::to_string(*n)) != n)
                std::abort();
    }
    const auto check = [](const auto& checked) {
        if (bool(checked) == !checked.error.empty())
            std::abort();
    };
    check(decodePhone(request));
    check(decodeCodeAndPassword(request));
    check(decodeDraftSync(request));
    check(decodeDraftIds(request));
    check(decodeId(request, "draftId"));
    check(decodeRoomCreation(request));
    check(decodeWorkPublication(request));
    check(decodeControlAction(request));
    const Page page = decodePage(request, "pageSize", 20, 100);
    if (page.limit < 1 || page.limit > 100 || page.offset < 0)
        std::abort();
    return 0;
}
