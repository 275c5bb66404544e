#pragma once
// A method run as every front end starts it: the host runs the method, its sends go to whatever
// device the host is connected to (or to the host's own answers), and the run's outcome carries
// the response codes its sends reported.
#include <string>
#include <vector>

#include "hostlib/MemoryHost.h"
#include "session/ResponseCodes.h"

namespace session {

struct MethodOutcome {
    std::string method;
    std::string outcome;               // "finished", "aborted", "refused" (a send was refused, not aborted), "failed"
    std::vector<ReportedCode> codes;   // every non-zero response code the sends reported, in order
    std::string error;                 // what ended a failed run

    // The first refusal among the codes; nullptr when the device refused nothing.
    const ReportedCode* refusal() const;
};

// Runs method `name` on this thread (the host must be current). A send that fails on the link
// ends the run with the link's LinkError, which is rethrown for the caller to classify; any other
// failure of the run is outcome "failed".
MethodOutcome runMethod(QBXHartComps::memory::Host& host, const std::string& name);

}  // namespace session
