// zov-service's chat socket decoder: the text of one message as a chat socket
// delivers it. Beyond not crashing, what it accepts keeps the caps it states.
//
// Run it with -detect_leaks=0 (Qt 5.15's JSON reader leaks repeated object
// members; see fuzz_shortcuts_file.cpp).
#include "service/chat/chat_frame.h"

#include <cstdint>
#include <cstdlib>

using namespace zov::service;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto r = decodeChatFrame(reinterpret_cast<const char*>(data), size);
    if (!r)
        return 0;
    if (r->seq < 0 || r->groupId.size() > kMaxChatGroupId || r->text.size() > kMaxChatText ||
        r->signature.size() > kMaxChatSignature)
        std::abort();
    if (r->op == ChatRequest::Op::Login && r->userId <= 0)
        std::abort();
    if (r->op == ChatRequest::Op::Send && r->text.trimmed().isEmpty())
        std::abort();
    return 0;
}
