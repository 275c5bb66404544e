/*
 * Reads, creates and checks the bearer token of ddhost serve, and slows down repeated wrong
 * tokens. A token is read from a file's first line or created as 43 URL-safe characters from 32
 * random bytes in a new owner-only file. bearerToken takes the token from an Authorization header
 * and tokenMatches compares it. FailedAttempts counts consecutive failures per address under a
 * mutex; after the third failure it gives the address a wait that doubles up to a minute, which
 * waitFor reports and succeeded clears.
 */
#include "tools/ddhost/serve/ServeAuth.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>

namespace ddhost::serve {

namespace {

// Failures from one address before its attempts are slowed, and the longest wait.
constexpr unsigned kFreeFailures = 3;
constexpr std::chrono::seconds kLongestWait{60};
// Addresses remembered at most; beyond, the one that failed least recently is forgotten.
constexpr std::size_t kRememberedAddresses = 4096;

// Accepts the standard and the URL-safe base64 alphabets alike.
bool isBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '-' || c == '_';
}

std::string utcNow() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

std::string readTokenFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the token file " + file.string());
    std::string token;
    std::getline(in, token);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\r')) token.pop_back();
    if (token.empty()) throw std::runtime_error("the token file " + file.string() + " holds no token on its first line");
    // Trailing '=' padding is not counted in the length or alphabet check, but it stays in the
    // returned token.
    const std::size_t padding = token.size() - (token.find_last_not_of('=') + 1);
    const std::string_view characters(token.data(), token.size() - padding);
    if (characters.size() < kShortestToken || !std::all_of(characters.begin(), characters.end(), isBase64)) {
        throw std::runtime_error("the token in " + file.string() + " is too weak: it needs at least " +
                                 std::to_string(kShortestToken) +
                                 " characters of A-Z, a-z, 0-9, + / or - _ (ddhost serve --new-token FILE writes one)");
    }
    return token;
}

void writeNewTokenFile(const std::filesystem::path& file) {
    std::array<unsigned char, 32> random{};
    // getrandom may return fewer bytes than asked for; the loop continues from where it stopped
    // and retries after an interruption.
    for (std::size_t got = 0; got < random.size();) {
        const ssize_t n = ::getrandom(random.data() + got, random.size() - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
        got += static_cast<std::size_t>(n);
    }
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string token;
    unsigned bits = 0, held = 0;
    for (unsigned char byte : random) {
        bits = bits << 8 | byte;
        // Each byte adds 8 bits, and each complete group of 6 bits emits a character; 32 bytes
        // give 256 bits, which make 42 characters with 4 bits left over.
        for (held += 8; held >= 6; held -= 6) token += alphabet[(bits >> (held - 6)) & 0x3F];
    }
    // The 4 leftover bits are padded with zeros into a 43rd character; no '=' padding is written.
    if (held > 0) token += alphabet[(bits << (6 - held)) & 0x3F];
    token += '\n';

    // O_EXCL refuses an existing file and O_NOFOLLOW refuses a symbolic link; mode 0600 leaves the
    // file readable by its owner only.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the token file " + file.string() + ": " + std::strerror(errno));
    const bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(file.c_str());
        throw std::runtime_error("cannot write the token file " + file.string());
    }
}

FailedAttempts::FailedAttempts(std::function<void(const std::string&)> report) : report_(std::move(report)) {}

std::optional<std::chrono::seconds> FailedAttempts::waitFor(const std::string& address, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto found = records_.find(address);
    if (found == records_.end() || found->second.nextAttempt <= now) return std::nullopt;
    // The wait is rounded up, so 1.2 seconds left reports a wait of 2 seconds.
    return std::chrono::ceil<std::chrono::seconds>(found->second.nextAttempt - now);
}

void FailedAttempts::failed(const std::string& address, Clock::time_point now) {
    unsigned failures = 0;
    {
        std::lock_guard lock(mutex_);
        // At the limit, a new address evicts the record with the oldest last failure; an address
        // already recorded never evicts.
        if (records_.size() >= kRememberedAddresses && !records_.contains(address)) {
            records_.erase(std::min_element(records_.begin(), records_.end(), [](const auto& a, const auto& b) {
                return a.second.lastFailure < b.second.lastFailure;
            }));
        }
        Record& record = records_[address];
        failures = ++record.failures;
        record.lastFailure = now;
        if (failures > kFreeFailures) {
            // Failure 4 waits 1 second, failure 5 waits 2 and failure 9 waits 32; from failure 10
            // on, the 64 seconds are capped at kLongestWait.
            const unsigned doublings = std::min(failures - kFreeFailures - 1, 6u);
            record.nextAttempt = now + std::min<std::chrono::seconds>(std::chrono::seconds(1u << doublings), kLongestWait);
        }
    }
    report_("ddhost serve: a wrong token from " + address + " at " + utcNow() + " (failure " +
            std::to_string(failures) + " in a row)");
}

void FailedAttempts::succeeded(const std::string& address) {
    std::lock_guard lock(mutex_);
    records_.erase(address);
}

bool tokenMatches(std::string_view expected, std::string_view presented) {
    // An empty expected token matches nothing.
    if (expected.empty()) return false;
    // A difference in length alone fails the match, yet every presented byte is still compared.
    unsigned difference = expected.size() == presented.size() ? 0u : 1u;
    for (std::size_t i = 0; i < presented.size(); ++i) {
        // Every presented byte is compared, against the expected byte at the same place or, past
        // its end, against its first byte.
        unsigned char e = static_cast<unsigned char>(expected[i < expected.size() ? i : 0]);
        difference |= e ^ static_cast<unsigned char>(presented[i]);
    }
    return difference == 0;
}

std::optional<std::string_view> bearerToken(std::string_view authorization) {
    constexpr std::string_view scheme = "bearer ";
    // At least one character must follow the scheme, and the scheme is matched without regard to
    // case: "BEARER abc" gives "abc", while "Bearer " gives nothing.
    if (authorization.size() <= scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        char c = authorization[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != scheme[i]) return std::nullopt;
    }
    return authorization.substr(scheme.size());
}

bool loopbackHostAllowed(std::string_view host, int port) {
    const std::string suffix = ":" + std::to_string(port);
    for (std::string_view name : {"127.0.0.1", "localhost", "[::1]"}) {
        // The host must be a loopback name followed by exactly ":port": for port 8080,
        // "localhost:8080" passes, but "localhost" and "localhost:80" do not.
        if (host.size() == name.size() + suffix.size() && host.starts_with(name) && host.ends_with(suffix)) return true;
    }
    return false;
}

}  // namespace ddhost::serve
