#pragma once
// Who may use the API of `ddhost serve`. On loopback (the default) anyone on this machine may,
// but only under this server's own name: the Host header must name it, which a page of another
// site that has its name resolve to 127.0.0.1 cannot do. Bound to any other address, every API
// request must carry the bearer token that was read from a file at start.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace ddhost::serve {

// A token holds at least 128 bits of randomness: 22 characters or more of a base64 alphabet
// (A-Z, a-z, 0-9 and + / or - _; '=' padding at its end aside).
constexpr std::size_t kShortestToken = 22;

// The token: the file's first line without trailing blanks, tabs or carriage return.
// Throws std::runtime_error when the file cannot be read or the token is shorter than
// kShortestToken or has a character outside the base64 alphabets.
std::string readTokenFile(const std::filesystem::path& file);

// Writes a new random token (256 bits, base64url) to `file`, which must not exist yet, readable
// by its owner only (mode 0600). Throws std::runtime_error.
void writeNewTokenFile(const std::filesystem::path& file);

// Wrong tokens per client address: after a few, each further attempt waits longer
// (doubling, up to a minute), and every failure is reported with the address and the time, never
// the token. A correct token clears the address.
class FailedAttempts {
public:
    using Clock = std::chrono::steady_clock;
    explicit FailedAttempts(std::function<void(const std::string&)> report);

    // How long `address` must still wait before its next attempt is checked; nullopt: check it now.
    std::optional<std::chrono::seconds> waitFor(const std::string& address, Clock::time_point now);
    void failed(const std::string& address, Clock::time_point now);
    void succeeded(const std::string& address);

private:
    struct Record {
        unsigned failures = 0;
        Clock::time_point lastFailure, nextAttempt;
    };
    std::function<void(const std::string&)> report_;
    std::mutex mutex_;
    std::map<std::string, Record> records_;
};

// Compares in a time that depends on the lengths only, never on where the texts differ.
bool tokenMatches(std::string_view expected, std::string_view presented);

// TOKEN of an Authorization header "Bearer TOKEN" (the scheme in any case); nullopt otherwise.
std::optional<std::string_view> bearerToken(std::string_view authorization);

// Whether a Host header names this loopback server: 127.0.0.1, localhost or [::1] with `port`.
bool loopbackHostAllowed(std::string_view host, int port);

}  // namespace ddhost::serve
