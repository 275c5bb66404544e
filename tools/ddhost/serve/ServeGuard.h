#pragma once
// The connections of `ddhost serve`, guarded in front of the routing of cpp-httplib: the library
// accepts the sockets and routes the requests, this server runs each connection. It caps the
// connections per client address and in all, gives each request an absolute deadline for its
// request line, headers and body (a client that sends a byte now and then does not keep its
// thread), bounds the bytes of the request line and headers, and sets TCP_NODELAY.
#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace ddhost::serve {

struct ConnectionLimits {
    std::size_t connections = 64;            // at once, from all clients
    std::size_t connectionsPerAddress = 16;  // at once, from one client address
    std::chrono::milliseconds requestDeadline{10000};  // from a request's first byte to its last
    std::chrono::milliseconds responseDeadline{10000};  // to send a response
    std::chrono::milliseconds keepAlive{5000};  // the wait for a connection's next request
    std::size_t headBytes = 16 * 1024;           // request line and headers
};

// The state of the connection that the calling thread serves, for the routing hooks: they run on
// that thread, and the library hands them the request only.
class ConnectionState {
public:
    // Closes the connection after the response: a refused request leaves its body unread.
    void closeAfterResponse() { close_ = true; }
    bool closing() const { return close_; }
    // Whether the request line and headers went past their bound (the library then answers 400).
    bool headTooLarge() const { return headTooLarge_; }
    // The response is a stream without end: each write has the response's deadline of its own.
    void streamResponse() { streaming_ = true; }

    // The connection served on this thread; nullptr outside a connection.
    static ConnectionState* current();

protected:
    bool close_ = false;
    bool headTooLarge_ = false;
    bool streaming_ = false;
};

class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(ConnectionLimits limits);

private:
    bool process_and_close_socket(socket_t sock) override;

    // Counts the connections at once, per address and in all.
    class Admissions {
    public:
        bool admit(const std::string& address, const ConnectionLimits& limits);
        void release(const std::string& address);

    private:
        std::mutex mutex_;
        std::map<std::string, std::size_t> perAddress_;
        std::size_t total_ = 0;
    };

    ConnectionLimits limits_;
    Admissions admissions_;
};

}  // namespace ddhost::serve
