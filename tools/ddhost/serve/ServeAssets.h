#pragma once
// The files of the page of `ddhost serve`, embedded at build time from tools/ddhost/web/
// (web/embed.cmake writes their definition).
#include <span>
#include <string_view>

namespace ddhost::serve {

struct Asset {
    std::string_view path;  // "/index.html", "/app.js", ...
    std::string_view contentType;
    std::string_view body;
};

std::span<const Asset> assets();

}  // namespace ddhost::serve
