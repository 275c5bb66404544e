#pragma once
// The component's two creatable classes and their identifiers.
#include "hostlib/QBXHartComps.h"
#include "shell/DDDataModel.h"

namespace shell {

using namespace QBXHartComps;

// Own default interfaces of the two classes (no members).
struct _KernelInformation : IUnknown {
    static constexpr Guid iid = guid("03A1F479-32E2-4873-B2B5-BF89FCC60F20");
};
struct _DDDataModel : IUnknown {
    static constexpr Guid iid = guid("3765587F-B1A8-4BA6-BD2F-E25B359B18F1");
};

inline constexpr Guid CLSID_KernelInformation = guid("22A3D10B-053E-4BDD-A45A-FB761D08E943");
inline constexpr Guid CLSID_DDDataModel = guid("17C9CA56-D3A0-45C0-AEB7-6AB61BB43E43");
inline constexpr Guid LIBID_QBXORV_Z110a0201 = guid("FB9967A3-EFB2-46E8-A428-F3D4E51E1B68");

// Live objects of this library (DllCanUnloadNow).
platform::ModuleCount& moduleCount();

class DDDataModel final : public platform::Implements<DDDataModelOperations, _DDDataModel> {
public:
    DDDataModel() { moduleCount().up(); }
    ~DDDataModel() override { moduleCount().down(); }
};

}  // namespace shell
