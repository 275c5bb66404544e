/*
 * Lists the component's fifteen methods as rows and provides the two operations over them.
 * buildMethod fills a definition from a row, and executeMethod finds a row by name and hands it to
 * runBody in methods/MethodBodies.cpp. The catalogue is checked at compile time against
 * base/ItemNames.h and wrapped once in a base::Catalogue.
 */
#include "methods/Methods.h"

#include "base/Dispatch.h"
#include "base/ItemNames.h"
#include "base/Matrix.h"

namespace methods {

namespace {

using base::matrixIndexOf;
using enum BodyShape;

constexpr std::string_view kResetLabel = "|en|Clear Configuration Changed Flag|de|Löschen des Konfigurationsmerkers";
constexpr std::string_view kResetHelp =
    "|en|Clear the Configuration Changed Flag of the device. It has to be cleared manually."
    "|de|Zurücksetzen des Konfigurationsmerkers (Configuration Changed Flag). Es muss vom Anwender manuell "
    "zurückgesetzt werden.";

// The class flag that marks the reset method.
constexpr Int32 kResetClassFlag = 9;

// Each post-edit row writes the matrix index of its own variable. The ten V7 rows send one write,
// and the four V2 rows follow it with a format read. The reset row's index 0 is never assigned,
// since its body has no index statement.
constexpr MethodRow kCatalogue[] = {
    {"post_edit_V7H0", "POST EDIT V7H0", {}, {}, SingleWrite, matrixIndexOf("service_index")},
    {"post_edit_V7H1", "POST EDIT V7H1", {}, {}, SingleWrite, matrixIndexOf("z_distance")},
    {"post_edit_V7H2", "POST EDIT V7H2", {}, {}, SingleWrite, matrixIndexOf("type_of_antenna")},
    {"post_edit_V7H3", "POST EDIT V7H3", {}, {}, SingleWrite, matrixIndexOf("module_type")},
    {"post_edit_V7H4", "POST EDIT V7H4", {}, {}, SingleWrite, matrixIndexOf("record_tvg")},
    {"post_edit_V7H5", "POST EDIT V7H5", {}, {}, SingleWrite, matrixIndexOf("tank_status")},
    {"post_edit_V7H6", "POST EDIT V7H6", {}, {}, SingleWrite, matrixIndexOf("minimum_sn")},
    {"post_edit_V7H7", "POST EDIT V7H7", {}, {}, SingleWrite, matrixIndexOf("mam_configuration")},
    {"post_edit_V7H8", "POST EDIT V7H8", {}, {}, SingleWrite, matrixIndexOf("uncorrected_distance")},
    {"post_edit_V7H9", "POST EDIT V7H9", {}, {}, SingleWrite, matrixIndexOf("service_locking")},
    {"post_edit_V2H1", "POST EDIT V2H1", {}, {}, WriteThenReadFormat, matrixIndexOf("xy_table_index_1")},
    {"post_edit_V2H2", "POST EDIT V2H2", {}, {}, WriteThenReadFormat, matrixIndexOf("xy_table_X")},
    {"post_edit_V2H3", "POST EDIT V2H3", {}, {}, WriteThenReadFormat, matrixIndexOf("xy_table_Y")},
    {"post_edit_V2H5", "POST EDIT V2H5", {}, {}, WriteThenReadFormat, matrixIndexOf("vmax")},
    {"__QBX__ResetCCFMethod", kResetLabel, kResetHelp, kResetClassFlag, Reset, 0},
};

// Clears class flags 0 to 10, in ascending order.
void resetClasses(const Ptr<MethodClassFlags>& classes) {
    // Clears eleven flags, 0 through 10 inclusive; buildMethod then sets one of them back to True.
    for (Int32 index = 0; index <= 10; ++index) classes->Flag(index, platform::False);
}

}  // namespace

// Adding or renaming a row without the same change to base::kMethodNames stops the build.
static_assert(base::hasExactlyTheNames(kCatalogue, base::kMethodNames), "the methods are those base/ItemNames.h lists");

const base::Catalogue<MethodRow>& methodCatalogue() {
    static const base::Catalogue<MethodRow> catalogue(kCatalogue);
    return catalogue;
}

// Label, then help, then classes; a row without help or class leaves those untouched.
Ptr<MethodDefinition> buildMethod(const MethodRow& row, const Ptr<Kernel>&, const Ptr<ComponentModel>&,
                                  const Ptr<MethodDefinition>& obj) {
    obj->Label(Text(row.label));
    if (row.help) obj->Help(Text(*row.help));
    // Only the reset row has a class flag: flags 0 to 10 end False except 9, which ends True.
    if (row.classFlag) {
        resetClasses(obj->Classes());
        obj->Classes()->Flag(*row.classFlag, platform::True);
    }
    return obj;
}

// The name is compared as given and passed on to the body itself, so the host sees the caller's text.
void executeMethod(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel, Text& name,
                   Ptr<IUnknown>& obj, HostBool& inAbort) {
    // A name not in the catalogue does nothing: no body runs and nothing is logged here.
    if (const MethodRow* row = methodCatalogue().find(name)) {
        runBody(*row, kernel, componentModel, name, obj, inAbort);
    }
}

}  // namespace methods
