#pragma once
// ddhost upload --dry-run: the upload's plan, as text or as JSON.
#include <iosfwd>

#include "wire/HartUploadPlan.h"

namespace ddhost {

// Each read in the order sent, what its reply carries and its time on a 1200-baud loop, and the
// total; the identity exchange first when the plan made it.
void printUploadPlan(std::ostream& out, const QBXHartComps::hart::UploadPlan& plan);
// The same as one JSON document, with every read offered besides those chosen:
// {"requestPreambles", "replyPreambles", "lineTimeMs", "identity": [...], "reads": [...], "offered": [...]}.
void printUploadPlanJson(std::ostream& out, const QBXHartComps::hart::UploadPlan& plan);

}  // namespace ddhost
