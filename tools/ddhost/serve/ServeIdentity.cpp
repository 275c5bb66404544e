// ServeHost: the component's identity, its icons and the connection.
#include "session/Language.h"
#include "tools/ddhost/serve/ServeBitmap.h"
#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using nlohmann::json;

namespace {

// The languages a user may choose, by code and by their own names.
json languages() {
    json out = json::array();
    // Each entry pairs a language's code with its own name, in the order of session::kLanguages.
    for (const session::Language& l : session::kLanguages) out.push_back({{"code", l.code}, {"name", l.name}});
    return out;
}

}  // namespace

// Builds the whole identity reply under the host lock, reading every field from the component's
// kernel information; "connection" takes only that member of connection()'s body, and
// "offlineDataset" says whether an offline dataset is held.
Reply ServeHost::identity(const std::string& language) {
    HostLock lock(*this);
    IKernelInformation& info = *information_;
    json entries = json::object();
    // Keys run from "-1" to "13", fifteen entries in all, each holding whatever StdMenuEntry
    // returns, empty names included.
    for (Int32 id = -1; id <= 13; ++id) entries[std::to_string(id)] = info.StdMenuEntry(id);
    auto pictureJson = [](const Ptr<platform::IPicture>& p) -> json {
        // A missing picture becomes JSON null; a present one is described by size and depth only,
        // its pixels being served by icon().
        if (!p) return nullptr;
        return {{"width", p->Width()}, {"height", p->Height()}, {"bitsPerPixel", p->BitsPerPixel()}};
    };
    return {200,
            {{"deviceName", info.DeviceName()},
             {"deviceDescription", info.DeviceDescription()},
             {"manufacturerName", info.ManufacturerName()},
             {"localVersion", info.GetLocalVersion()},
             {"serverName", info.ServerName()},
             {"serverPath", info.ServerPath()},
             {"externalHelpFile", info.ExternalHelpFile()},
             {"extMenuEntry", info.ExtMenuEntry(0)},
             {"stdMenuEntries", entries},
             {"deviceIcon", pictureJson(info.DeviceIcon())},
             {"manufacturerIcon", pictureJson(info.ManufacturerIcon())},
             {"language", language},
             {"languages", languages()},
             {"connection", connection().body["connection"]},
             {"offlineDataset", offline_ != nullptr}}};
}

// Gives the picture as BMP file bytes; an unknown `which` and a component without that picture
// both give nullopt.
std::optional<std::string> ServeHost::icon(const std::string& which) {
    HostLock lock(*this);
    Ptr<platform::IPicture> picture;
    if (which == "device") picture = information_->DeviceIcon();
    else if (which == "manufacturer") picture = information_->ManufacturerIcon();
    else return std::nullopt;
    if (!picture) return std::nullopt;
    return bmpFile(*picture);
}

}  // namespace ddhost::serve
