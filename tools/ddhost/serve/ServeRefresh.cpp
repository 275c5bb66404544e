// ServeHost: the open menu's values kept current from the device. Each read takes the device for
// itself alone, behind any user's operation, so that a write or a click waits at most for the
// exchange on the wire.
#include <set>

#include "tools/ddhost/serve/ServeHostParts.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;

namespace {

// The variable class of values that the device changes on its own (measurements, status).
constexpr Int32 classDynamic = 9;

bool isDynamic(Host& host, const std::string& name) {
    auto* variable = host.variable(name);
    auto* classes = variable ? state<ClassFlagsObject>(variable->classes) : nullptr;
    if (!classes) return false;
    auto flag = classes->flags.find(classDynamic);
    return flag != classes->flags.end() && flag->second;
}

}  // namespace

Reply ServeHost::refreshedMenu(const std::string& name, const std::string& language, Refresh which) {
    std::vector<std::string> names;
    bool linked = false;
    {
        HostLock lock(*this);
        linked = link_ && host_.object<MenuDefinitionObject>(name);
        for (const MenuEntries::Entry& e : linked ? computeMenu(host_, name).entries : std::vector<MenuEntries::Entry>{}) {
            if (e.name && e.kind == KindVariable && (which == Refresh::All || isDynamic(host_, *e.name))) names.push_back(*e.name);
        }
    }
    if (!linked) return menu(name, language);
    // A device that did not answer is not read again in this refresh: the values stay stale.
    if (!readAdditionalStatus()) return menu(name, language);
    std::set<std::string> current;  // read by an exchange of this refresh already
    for (const std::string& variable : names) {
        if (current.contains(variable)) continue;
        DeviceQueue::Turn turn;
        try {
            turn = device_.background();
        } catch (const DeviceBusy& e) {
            return {503, errorBody(e.what())};
        }
        HostLock lock(*this);
        bool away = false;
        try {
            const std::vector<hart::Exchange> exchanges = link_->read(variable);
            live_->states.record(host_, exchanges);
            for (const hart::Exchange& exchange : exchanges) current.insert(exchange.updated.begin(), exchange.updated.end());
        } catch (const hart::NotCarriedError&) {
            // A value that no read command carries stays as the host holds it.
        } catch (const hart::LinkError&) {
            live_->states.bad({variable});
            away = true;  // the connection's state says so, and the values are stale
        }
        // Polled like the trend: the server's own log does not list these reads.
        link_->clearLog();
        if (away) break;
        current.insert(variable);
    }
    return menu(name, language);
}

}  // namespace ddhost::serve
