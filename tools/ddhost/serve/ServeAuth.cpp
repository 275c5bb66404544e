#include "tools/ddhost/serve/ServeAuth.h"

#include <fstream>
#include <stdexcept>

namespace ddhost::serve {

std::string readTokenFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the token file " + file.string());
    std::string token;
    std::getline(in, token);
    while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\r')) token.pop_back();
    if (token.empty()) throw std::runtime_error("the token file " + file.string() + " holds no token on its first line");
    return token;
}

bool tokenMatches(std::string_view expected, std::string_view presented) {
    if (expected.empty()) return false;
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
        if (host.size() == name.size() + suffix.size() && host.starts_with(name) && host.ends_with(suffix)) return true;
    }
    return false;
}

}  // namespace ddhost::serve
