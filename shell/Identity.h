#pragma once
// The identity of the device and of this component: constants shared by KernelInformation,
// the version block and the registration.
#include <cstdint>
#include <string_view>

namespace shell {

inline constexpr std::string_view ComponentName = "QBXORV_Z110a0201";
inline constexpr std::string_view ServerName = "QBXORV_Z110a0201.dll";
inline constexpr std::string_view ProgIdKernelInformation = "QBXORV_Z110a0201.KernelInformation";
inline constexpr std::string_view ProgIdDDDataModel = "QBXORV_Z110a0201.DDDataModel";

inline constexpr std::string_view ManufacturerName = "Orvane";
inline constexpr std::string_view ManufacturerNameCaps = "ORVANE";  // string table entry 1000
inline constexpr std::string_view DeviceName = "Sondrel II / QTR 23x / V2.0";
inline constexpr std::string_view DeviceDescription = "Level (Microwave)";
inline constexpr std::string_view LocalVersion = " 1.4.188.39";
inline constexpr std::string_view FileVersionText = "1.04.0188";
inline constexpr std::string_view VersionNumber = "1.4.188.39";  // numeric file and product version

// The HART device that the component describes, as its command 0 names it.
inline constexpr std::uint8_t HartManufacturerId = 0x11;
inline constexpr std::uint8_t HartDeviceType = 0x0C;
inline constexpr std::uint8_t HartDeviceRevision = 2;

}  // namespace shell
