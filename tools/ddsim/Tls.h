#pragma once
// The server's side of HART-IP version 2's secure channel (OpenSSL): TLS on TCP with a pre-shared
// key, TLS 1.2's PSK suites with AES-GCM.
#include <openssl/ssl.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "tools/ddsim/Encoding.h"

namespace ddsim {

struct PskOptions {
    std::string identity;
    std::string keyFile;  // the key in hex, readable by its owner only
};

// A key file that cannot be used; the text says why.
class KeyFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key from `path`: a regular file of the user's own that nobody else may read or write,
// holding 16 to 64 bytes in hex. Throws KeyFileError.
Bytes readKeyFile(const std::string& path);

struct FreeSsl {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};
using SslPtr = std::unique_ptr<SSL, FreeSsl>;

class PskServer {
public:
    // Reads the key; throws KeyFileError.
    explicit PskServer(const PskOptions& options);
    ~PskServer();
    PskServer(const PskServer&) = delete;
    PskServer& operator=(const PskServer&) = delete;

    // The TLS handshake on a connected TCP socket (blocking, bounded by the socket's time-outs);
    // nothing when it fails (a wrong key among the causes).
    SslPtr acceptTls(int socket) const;

private:
    static unsigned find(SSL* ssl, const char* identity, unsigned char* psk, unsigned maxPsk);

    std::string identity_;
    Bytes key_;
    SSL_CTX* tls_ = nullptr;
};

}  // namespace ddsim
