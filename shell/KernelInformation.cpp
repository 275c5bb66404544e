#include "shell/KernelInformation.h"

#include "shell/Identity.h"
#include "shell/Resources.h"

namespace shell {

Text KernelInformation::DeviceDescription() { return Text(shell::DeviceDescription); }

Ptr<platform::IPicture> KernelInformation::DeviceIcon() { return loadIcon("101"); }

Text KernelInformation::DeviceName() { return Text(shell::DeviceName); }

// The component names no external help file.
Text KernelInformation::ExternalHelpFile() { return {}; }

// The component offers no extended menu entries.
Int32 KernelInformation::ExtMenuEntry(Int32) { return 0; }

void KernelInformation::GetExtMenuDescription(Int32, Int32&, Text&, Text&) {}

Text KernelInformation::GetLocalVersion() { return Text(LocalVersion); }

Ptr<platform::IPicture> KernelInformation::ManufacturerIcon() { return loadIcon("100"); }

Text KernelInformation::ManufacturerName() { return Text(shell::ManufacturerName); }

Text KernelInformation::ServerName() { return Text(shell::ServerName); }

Text KernelInformation::ServerPath() { return moduleFolder(); }

// The item that serves the host's standard menu entry `menuId`.
Text KernelInformation::StdMenuEntry(Int32 menuId) {
    switch (menuId) {
        case 1:
        case 2: return "UPLOAD_MENU_DTM";
        case 3: return "matrix_parameters";
        case 4:
        case 5: return "menuObserveTrend";
        case 6: return "__QBX__status_display";
        case 12: return "__QBX__connection_menu";
        default: return {};  // 7 to 11 and every other value
    }
}

}  // namespace shell
