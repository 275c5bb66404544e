// The TLS channel for HART-IP version 2.
#include "wire/HartIpSecure.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <algorithm>

#include "wire/KeyFile.h"

namespace QBXHartComps::hart {

namespace {

// The HART-IP header is 8 bytes long; its bytes 6 and 7 hold the byte count of the whole message,
// header included.
constexpr std::size_t headerSize = 8;
// These are the only suites offered with a pre-shared key, both TLS 1.2 PSK with AES-GCM; the
// cipher list is set only on the PSK path.
constexpr const char* pskSuites = "PSK-AES128-GCM-SHA256:PSK-AES256-GCM-SHA384";

// Takes the oldest queued OpenSSL error and empties the queue; when nothing is queued, the failure
// is reported as the connection having been closed.
std::string lastSslError() {
    unsigned long code = ERR_get_error();
    std::string text = code ? ERR_reason_error_string(code) ? ERR_reason_error_string(code) : "unknown error"
                            : "the connection was closed";
    ERR_clear_error();
    return text;
}

// Deleters that let unique_ptr release OpenSSL objects with OpenSSL's own free calls.
struct FreeContext {
    void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct FreeSsl {
    void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// A TLS client over a connected TCP socket, set up in two steps: the constructor builds the
// context and session, and handshake() connects them; openSecureChannel runs both before any send
// or receive.
class SecureChannel final : public HartIpChannel {
public:
    // `where` is taken up front because the certificate path checks the server's name against its
    // host part.
    SecureChannel(std::unique_ptr<ConnectedSocket> socket, const HartIpSecurity& security) : socket_(std::move(socket)) {
        const std::string where = socket_->where();
        context_.reset(SSL_CTX_new(TLS_client_method()));
        if (!context_) throw TransportError("cannot set up TLS: " + lastSslError(), false);
        // With a pre-shared key, both protocol bounds pin TLS 1.2 because the listed suites are
        // TLS 1.2 suites; the key file is read here, so an unusable key throws before anything is
        // sent.
        if (security.psk()) {
            key_ = readPskKeyFile(security.pskKeyFile);
            identity_ = security.pskIdentity;
            SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
            SSL_CTX_set_max_proto_version(context_.get(), TLS1_2_VERSION);
            SSL_CTX_set_cipher_list(context_.get(), pskSuites);
            SSL_CTX_set_psk_client_callback(context_.get(), pskCallback);
        } else {
            // With certificates, TLS 1.2 or later is allowed, and the server must present a chain
            // that verifies against caFile.
            SSL_CTX_set_min_proto_version(context_.get(), TLS1_2_VERSION);
            if (SSL_CTX_load_verify_locations(context_.get(), security.caFile.c_str(), nullptr) != 1) {
                throw TransportError("cannot use the CA file " + security.caFile + ": " + lastSslError(), false);
            }
            SSL_CTX_set_verify(context_.get(), SSL_VERIFY_PEER, nullptr);
            // A client certificate is optional; when one is given, its key file is checked with
            // checkOwnerOnly first, and the key must match the certificate or construction throws.
            if (!security.certFile.empty()) {
                checkOwnerOnly(security.keyFile);
                if (SSL_CTX_use_certificate_chain_file(context_.get(), security.certFile.c_str()) != 1 ||
                    SSL_CTX_use_PrivateKey_file(context_.get(), security.keyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
                    SSL_CTX_check_private_key(context_.get()) != 1) {
                    throw TransportError("cannot use the certificate " + security.certFile + " with the key " +
                                             security.keyFile + ": " + lastSslError(),
                                         false);
                }
            }
        }
        ssl_.reset(SSL_new(context_.get()));
        if (!ssl_) throw TransportError("cannot set up TLS: " + lastSslError(), false);
        // pskCallback is static, so it finds this object through the session's app data; the
        // pointer stays valid because ssl_ belongs to this object and is freed with it.
        SSL_set_app_data(ssl_.get(), this);
        // The host name is checked only with certificates: the server's certificate must name the
        // host part of where().
        if (!security.psk()) SSL_set1_host(ssl_.get(), hostOf(where).c_str());
        SSL_set_fd(ssl_.get(), socket_->fd());
        psk_ = security.psk();
    }

    // Only a session whose handshake finished sends a close notify; the key bytes are wiped before
    // the vector frees them.
    ~SecureChannel() override {
        if (open_) SSL_shutdown(ssl_.get());  // one close notify; the answer is not waited for
        OPENSSL_cleanse(key_.data(), key_.size());
    }

    void handshake(Deadline deadline) {
        std::string why = "the secure session with " + socket_->where() + " could not be opened";
        // A server that refuses the key answers with an alert; one without TLS with nothing that fits.
        if (psk_) why += " (a wrong pre-shared key or identity, or a server without TLS?)";
        try {
            // `late` is left empty here, so a timeout reads as `why` followed by "no answer in
            // time".
            drive([this] { return SSL_connect(ssl_.get()); }, deadline, why);
        } catch (const TransportError& e) {
            // Rethrown with requestSent false: no HART message can have left before the session
            // was open.
            throw TransportError(e.what(), false);
        }
        // Set only after success, so a failed handshake sends no close notify from the destructor.
        open_ = true;
    }

    void send(const Bytes& message, Deadline deadline) override {
        drive([&] { return SSL_write(ssl_.get(), message.data(), static_cast<int>(message.size())); }, deadline,
              "the secure connection to " + socket_->where() + " broke");
    }

    Bytes receive(Deadline deadline, std::chrono::milliseconds wait) override {
        const std::string late = "no answer from " + socket_->where() + " within " + std::to_string(wait.count()) + " ms";
        Bytes message(headerSize);
        read(message.data(), headerSize, deadline, late);
        // The count is big-endian and counts the header too: bytes 0x00 0x0D give 13, so 5 more
        // bytes are read after the header.
        const std::size_t count = static_cast<std::size_t>(message[6] << 8 | message[7]);
        // A count of 8 or less (0 or 5, say) ends the message at its header, as the channel's
        // contract says.
        if (count <= headerSize) return message;
        message.resize(count);
        read(message.data() + headerSize, count - headerSize, deadline, late);
        return message;
    }

    bool readable(Deadline deadline) override {
        // SSL_pending comes first because bytes OpenSSL has already decrypted no longer show on
        // the socket, and poll alone would miss them.
        return SSL_pending(ssl_.get()) > 0 || socket_->wait(POLLIN, deadline);
    }

    bool closedByPeer() override {
        // A poll with no timeout; any readiness counts as closed, and the bytes are not peeked at.
        pollfd p{socket_->fd(), POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return false;
        // Readable while no request is under way: a close notify, a reset, or bytes nobody asked for.
        return true;
    }

private:
    // Copies the identity with a trailing NUL, so it needs one byte more than its length, and
    // copies the key; returning 0 when either does not fit makes the handshake fail, and otherwise
    // the key length is returned.
    static unsigned pskCallback(SSL* ssl, const char*, char* identity, unsigned maxIdentity, unsigned char* psk,
                                unsigned maxPsk) {
        auto* self = static_cast<SecureChannel*>(SSL_get_app_data(ssl));
        if (self->identity_.size() + 1 > maxIdentity || self->key_.size() > maxPsk) return 0;
        std::copy(self->identity_.begin(), self->identity_.end(), identity);
        identity[self->identity_.size()] = '\0';
        std::copy(self->key_.begin(), self->key_.end(), psk);
        return static_cast<unsigned>(self->key_.size());
    }

    static std::string hostOf(const std::string& where) { return where.substr(0, where.rfind(':')); }

    // Each SSL_read returns a positive count or drive throws, so the loop ends only once `size`
    // bytes are in; a clean TLS close is thrown with the "closed by the server" text.
    void read(std::uint8_t* into, std::size_t size, Deadline deadline, const std::string& late) {
        std::size_t got = 0;
        while (got < size) {
            got += static_cast<std::size_t>(
                drive([&] { return SSL_read(ssl_.get(), into + got, static_cast<int>(size - got)); }, deadline,
                      "the connection to " + socket_->where() + " was closed by the server", late));
        }
    }

    // Runs an OpenSSL call until it succeeds, waiting on the socket as it asks; throws
    // TransportError with `why` or, when the deadline passes, `late`.
    template <class Call>
    int drive(Call call, Deadline deadline, const std::string& why, const std::string& late = {}) {
        for (;;) {
            // Clearing the queue before each call means SSL_get_error and lastSslError see only
            // this call's errors.
            ERR_clear_error();
            const int result = call();
            if (result > 0) return result;
            const int error = SSL_get_error(ssl_.get(), result);
            short events = 0;
            // The socket is non-blocking, so OpenSSL asks to wait for read or write readiness; any
            // other outcome, including a clean close, throws at once.
            if (error == SSL_ERROR_WANT_READ) events = POLLIN;
            else if (error == SSL_ERROR_WANT_WRITE) events = POLLOUT;
            else throw TransportError(why + ": " + lastSslError());
            if (!socket_->wait(events, deadline)) {
                throw TransportError(late.empty() ? why + ": no answer in time" : late);
            }
        }
    }

    // Members are destroyed in reverse order, so the session is freed before its context, and both
    // before the socket closes.
    std::unique_ptr<ConnectedSocket> socket_;
    bool psk_ = false;
    std::unique_ptr<SSL_CTX, FreeContext> context_;
    std::unique_ptr<SSL, FreeSsl> ssl_;
    bool open_ = false;
    std::string identity_;
    Bytes key_;
};

}  // namespace

std::unique_ptr<HartIpChannel> openSecureChannel(std::unique_ptr<ConnectedSocket> socket, const HartIpSecurity& security,
                                                 HartIpChannel::Deadline deadline) {
    // The handshake runs here, so the caller only ever gets an open session or an exception.
    auto channel = std::make_unique<SecureChannel>(std::move(socket), security);
    channel->handshake(deadline);
    return channel;
}

}  // namespace QBXHartComps::hart
