/*
 * Reads the pre-shared key from a file and serves TLS 1.2 PSK handshakes with it. The constructor
 * loads the key and builds one OpenSSL context that holds a pointer to this server. The static
 * callback find uses that pointer to hand out the key during each acceptTls handshake, and the
 * destructor frees the context and wipes the key.
 */
#include "tools/ddsim/Tls.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace ddsim {

namespace {

constexpr const char* pskSuites = "PSK-AES128-GCM-SHA256:PSK-AES256-GCM-SHA384";
constexpr std::size_t largestKeyFile = 4096;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

Bytes readKeyFile(const std::string& path) {
    auto refused = [&](const std::string& why) { return KeyFileError("the key file " + path + " " + why); };
    // O_NOFOLLOW makes a symbolic link fail to open, and the checks below use fstat on this same
    // descriptor, so they describe the file that was read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw refused(std::string("cannot be read: ") + std::strerror(errno));
    struct stat status {};
    std::string text;
    char buffer[512];
    ssize_t n = 0;
    const bool read = ::fstat(fd, &status) == 0;
    // Reading stops once more than largestKeyFile bytes are held, enough to refuse an overlong
    // file without reading all of it.
    while (read && text.size() <= largestKeyFile && (n = ::read(fd, buffer, sizeof buffer)) > 0) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (!read || n < 0) throw refused("cannot be read");
    if (!S_ISREG(status.st_mode)) throw refused("is not a regular file");
    if (status.st_uid != ::geteuid()) throw refused("belongs to another user");
    if ((status.st_mode & 077) != 0) throw refused("may be read or written by others: allow its owner only (chmod 600)");
    if (text.size() > largestKeyFile) throw refused("is longer than a key file can be");
    std::erase_if(text, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    Bytes key;
    // Pairs of hex digits once whitespace is gone: "0a 1B" gives 0x0A and 0x1B; an odd count
    // leaves the last digit without a partner and is refused.
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = hexDigit(text[i]), low = i + 1 < text.size() ? hexDigit(text[i + 1]) : -1;
        if (high < 0 || low < 0) throw refused("does not hold a key in hex digits");
        key.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    if (key.size() < 16 || key.size() > 64) throw refused("holds no key of 16 to 64 bytes");
    return key;
}

PskServer::PskServer(const PskOptions& options) : identity_(options.identity), key_(readKeyFile(options.keyFile)) {
    tls_ = SSL_CTX_new(TLS_server_method());
    // Minimum and maximum are equal, pinning the protocol to TLS 1.2, where the cipher list below
    // applies.
    SSL_CTX_set_min_proto_version(tls_, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(tls_, TLS1_2_VERSION);
    SSL_CTX_set_cipher_list(tls_, pskSuites);
    SSL_CTX_set_psk_server_callback(tls_, find);
    // find is static and receives only the SSL object, so it reaches this server through the
    // context's app data.
    SSL_CTX_set_app_data(tls_, this);
}

PskServer::~PskServer() {
    SSL_CTX_free(tls_);
    OPENSSL_cleanse(key_.data(), key_.size());
}

unsigned PskServer::find(SSL* ssl, const char* identity, unsigned char* psk, unsigned maxPsk) {
    const auto* self = static_cast<const PskServer*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
    // An unknown identity fails the handshake as a wrong key does.
    if (!identity || self->identity_ != identity || self->key_.size() > maxPsk) return 0;
    std::copy(self->key_.begin(), self->key_.end(), psk);
    return static_cast<unsigned>(self->key_.size());
}

SslPtr PskServer::acceptTls(int socket) const {
    SslPtr ssl(SSL_new(tls_));
    // On failure the SslPtr frees the SSL object; the socket stays open and remains the caller's
    // to close.
    if (!ssl || SSL_set_fd(ssl.get(), socket) != 1 || SSL_accept(ssl.get()) != 1) return nullptr;
    return ssl;
}

}  // namespace ddsim
