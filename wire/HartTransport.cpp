// The names of the connection's states.
#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

const char* connectionStateName(ConnectionState state) {
    switch (state) {
        case ConnectionState::Online: return "online";
        case ConnectionState::Lost: return "lost";
        case ConnectionState::Reconnecting: return "reconnecting";
    }
    return "unknown";
}

}  // namespace QBXHartComps::hart
