#pragma once

#include <mutex>
#include <string>

namespace zov::service {

// The service's log: one line per event on the standard error, with the local
// time. Callers pass only what is safe to keep: method, path, status, ids,
// counts. Items of a request (tokens, passwords, codes, credentials, texts)
// are never handed to it.
class ServiceLog {
public:
    void line(const std::string& text);

private:
    std::mutex mutex_;
};

}  // namespace zov::service
