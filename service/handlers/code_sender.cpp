/*
 * Sends a sign-in code by writing the phone and code to the service log, always reporting success.
 */
#include "service/handlers/code_sender.h"

#include "service/handlers/service_log.h"

namespace zov::service {

bool LogCodeSender::send(const std::string&, const std::string& phone, const std::string& code) {
    log_.line("code for " + phone + ": " + code);
    return true;
}

}  // namespace zov::service
