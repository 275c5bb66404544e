#pragma once
// KernelInformation: the identity of the device and of the component, as the host asks for it.
// Holds no fields; every answer is computed on each call. Hidden in the library so that a second
// copy of the library, loaded from another folder, answers with its own ServerPath.
#include "shell/ComponentClasses.h"
#include "shell/Module.h"

namespace shell {

class QBX_LOCAL KernelInformation final : public platform::Implements<IKernelInformation, _KernelInformation> {
public:
    KernelInformation() { moduleCount().up(); }
    ~KernelInformation() override { moduleCount().down(); }

    Text DeviceDescription() override;
    Ptr<platform::IPicture> DeviceIcon() override;
    Text DeviceName() override;
    Text ExternalHelpFile() override;
    Int32 ExtMenuEntry(Int32 index) override;
    void GetExtMenuDescription(Int32 index, Int32& applicationId, Text& name, Text& description) override;
    Text GetLocalVersion() override;
    Ptr<platform::IPicture> ManufacturerIcon() override;
    Text ManufacturerName() override;
    Text ServerName() override;
    Text ServerPath() override;
    Text StdMenuEntry(Int32 menuId) override;
};

}  // namespace shell
