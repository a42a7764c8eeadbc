#pragma once

#include <string>

namespace zov::service {

class ServiceLog;

// Delivers a sign-in code to a phone. A studio that runs the service wires a
// text-message gateway here; the default hands the code to the operator.
class CodeSender {
public:
    virtual ~CodeSender() = default;
    virtual bool send(const std::string& zone, const std::string& phone,
                      const std::string& code) = 0;
};

// Writes "code for PHONE: NNNNNN" to the service log: the operator (or a test)
// reads it there and passes it on. This is the one log line that carries a
// secret, deliberately: it is the delivery channel, not a record of a request.
class LogCodeSender final : public CodeSender {
public:
    explicit LogCodeSender(ServiceLog& log) : log_(log) {}
    bool send(const std::string& zone, const std::string& phone, const std::string& code) override;

private:
    ServiceLog& log_;
};

}  // namespace zov::service
