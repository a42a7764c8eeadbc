#pragma once

#include "service/decode/form_decoder.h"
#include "service/decode/service_request.h"

#include <string>
#include <string_view>

namespace zov::service {

struct RequestLimits {
    // Whole request body; the HTTP layer refuses a larger body before it is read.
    std::size_t maxBodyBytes = 2 * 1024 * 1024;
    std::size_t maxTargetBytes = 8 * 1024;
    FormLimits form;
};

// Outcome of decoding: Ok, or the HTTP status and a message for the refusal.
struct DecodeResult {
    bool ok = false;
    int httpStatus = 400;
    std::string message;
};

// Turns the parts of an HTTP request into a ServiceRequest: splits the target
// into path and query, percent-decodes the path (no "+" rule there), refuses
// paths holding NUL, "//" or dot segments, decodes the query and, for a POST
// whose content type is form data (or absent), the body. Items of the query
// come first. contentType is the Content-Type header (may be empty).
DecodeResult decodeRequest(std::string_view method, std::string_view target,
                           std::string_view contentType, std::string_view body,
                           std::string_view host, const RequestLimits& limits, ServiceRequest& out);

}  // namespace zov::service
