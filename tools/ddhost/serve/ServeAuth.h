#pragma once
// Who may use the API of `ddhost serve`. On loopback (the default) anyone on this machine may,
// but only under this server's own name: the Host header must name it, which a page of another
// site that has its name resolve to 127.0.0.1 cannot do. Bound to any other address, every API
// request must carry the bearer token that was read from a file at start.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace ddhost::serve {

// The token: the file's first line without trailing blanks, tabs or carriage return.
// Throws std::runtime_error when the file cannot be read or the token is empty.
std::string readTokenFile(const std::filesystem::path& file);

// Compares in a time that depends on the lengths only, never on where the texts differ.
bool tokenMatches(std::string_view expected, std::string_view presented);

// TOKEN of an Authorization header "Bearer TOKEN" (the scheme in any case); nullopt otherwise.
std::optional<std::string_view> bearerToken(std::string_view authorization);

// Whether a Host header names this loopback server: 127.0.0.1, localhost or [::1] with `port`.
bool loopbackHostAllowed(std::string_view host, int port);

}  // namespace ddhost::serve
