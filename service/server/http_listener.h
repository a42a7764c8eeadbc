#pragma once

#include <memory>
#include <string>

namespace zov::service {

class Service;

// The one listener of the service: HTTP (or HTTPS when given a certificate)
// over Boost.Beast on one Asio I/O context run by a few threads. Every
// connection keeps its own strand, reads one request at a time within the
// body and header caps, and answers it through Service::handle.
class HttpListener {
public:
    explicit HttpListener(Service& service);
    ~HttpListener();

    bool listen(std::string* error);
    unsigned short port() const;
    bool tls() const;
    void run(bool handleSignals);
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace zov::service
