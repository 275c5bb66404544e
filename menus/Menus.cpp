#include "menus/Menus.h"

namespace menus {

namespace {
constexpr MenuRow kCatalogue[] = {
    {"CALIBRATION"},
    {"LINEARIZATION"},
    {"EXTENDED_CALIBRATION"},
    {"SERVICES"},
    {"OPERATOR"},
    {"SIMULATION"},
    {"COMMUNICATION"},
    {"matrix_parameters"},
    {"device_data"},
    {"hart_specific"},
    {"root_menu"},
    {"offline_root_menu"},
    {"hot_key"},
    {"upload_variables"},
    {"menuObserveTrend"},
    {"UPLOAD_MENU_DTM"},
    {"__QBX__connection_menu"},
    {"menu_Diagnosis"},
    {"menu_Header"},
};
}  // namespace

std::span<const MenuRow> menuCatalogue() { return kCatalogue; }

Ptr<MenuDefinition> buildMenu(const MenuRow&, const Ptr<Kernel>&, const Ptr<ComponentModel>&, const Ptr<MenuDefinition>& obj) {
    return obj;
}

}  // namespace menus
