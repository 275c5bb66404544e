#pragma once
// Result codes of the object model, and the exception that carries one.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

using HResult = std::int32_t;

inline constexpr HResult S_OK = 0;
inline constexpr HResult S_FALSE = 1;
inline constexpr HResult E_NOTIMPL = static_cast<HResult>(0x80004001u);
inline constexpr HResult E_NOINTERFACE = static_cast<HResult>(0x80004002u);
inline constexpr HResult E_POINTER = static_cast<HResult>(0x80004003u);
inline constexpr HResult E_FAIL = static_cast<HResult>(0x80004005u);
inline constexpr HResult E_UNEXPECTED = static_cast<HResult>(0x8000FFFFu);
inline constexpr HResult E_OUTOFMEMORY = static_cast<HResult>(0x8007000Eu);
inline constexpr HResult E_INVALIDARG = static_cast<HResult>(0x80070057u);
inline constexpr HResult CLASS_E_NOAGGREGATION = static_cast<HResult>(0x80040110u);
inline constexpr HResult CLASS_E_CLASSNOTAVAILABLE = static_cast<HResult>(0x80040111u);
inline constexpr HResult REGDB_E_CLASSNOTREG = static_cast<HResult>(0x80040154u);
inline constexpr HResult REGDB_E_READREGDB = static_cast<HResult>(0x80040150u);
inline constexpr HResult REGDB_E_WRITEREGDB = static_cast<HResult>(0x80040151u);
inline constexpr HResult SELFREG_E_CLASS = static_cast<HResult>(0x80040201u);
inline constexpr HResult DISP_E_TYPEMISMATCH = static_cast<HResult>(0x80020005u);

inline bool succeeded(HResult hr) { return hr >= 0; }

// "0x80004005"
std::string hresultText(HResult hr);

// A failed call of the object model. Host calls throw it; the component lets it pass.
class Error : public std::runtime_error {
public:
    explicit Error(HResult hr, const std::string& what = {});
    HResult code() const noexcept { return code_; }

private:
    HResult code_;
};

}  // namespace platform
