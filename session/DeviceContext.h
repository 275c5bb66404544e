#pragma once
// The device's context of a value: the variables whose values the component reads to compute how
// the value is shown, checked and written (its display and edit formats, limits, handling and
// validity), and its unit variable. A host that has not uploaded reads them from the device
// before it shows, checks or writes the value, so that nothing is computed from defaults.
#include <string>
#include <vector>

#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "session/ReadView.h"

namespace session {

// The context of `names` as the component computes them now: the variables it read (learnt from
// the host's recorder, which keeps what it recorded before) and the unit variables, without
// `names` themselves. The caller must make `host` current on its thread.
std::vector<std::string> ruleInputs(QBXHartComps::memory::Host& host, const ReadView& view,
                                    const std::vector<std::string>& names);

// Reads the context of `names` from the device, and the context of what that brought in turn,
// until nothing new is needed: the values a plain read carries with the cheapest set of the
// upload plan's reads, the others with their own read; `known` were read just now. Throws the
// link's LinkError; the exchanges made, in order.
std::vector<QBXHartComps::hart::Exchange> readContext(QBXHartComps::memory::Host& host,
                                                      QBXHartComps::hart::DeviceLink& link,
                                                      const std::vector<std::string>& names,
                                                      const std::vector<std::string>& known = {});

}  // namespace session
