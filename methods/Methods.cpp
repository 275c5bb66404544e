#include "methods/Methods.h"

namespace methods {

namespace {
constexpr MethodRow kCatalogue[] = {
    {"post_edit_V7H0"},
    {"post_edit_V7H1"},
    {"post_edit_V7H2"},
    {"post_edit_V7H3"},
    {"post_edit_V7H4"},
    {"post_edit_V7H5"},
    {"post_edit_V7H6"},
    {"post_edit_V7H7"},
    {"post_edit_V7H8"},
    {"post_edit_V7H9"},
    {"post_edit_V2H1"},
    {"post_edit_V2H2"},
    {"post_edit_V2H3"},
    {"post_edit_V2H5"},
    {"__QBX__ResetCCFMethod"},
};
}  // namespace

std::span<const MethodRow> methodCatalogue() { return kCatalogue; }

Ptr<MethodDefinition> buildMethod(const MethodRow&, const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<MethodDefinition>& obj) {
    return obj;
}

void executeMethod(const Ptr<Kernel>&, const Ptr<ComponentModel>&, Text&, Ptr<IUnknown>&, HostBool&) {}

}  // namespace methods
