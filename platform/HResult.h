#pragma once
// Result codes of the object model, and the exception that carries one.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

using HResult = std::int32_t;

// Every result code the object model names, each with its name once: X(NAME, value).
#define QBX_HRESULTS(X)                            \
    X(S_OK, 0x00000000u)                           \
    X(S_FALSE, 0x00000001u)                        \
    X(E_NOTIMPL, 0x80004001u)                      \
    X(E_NOINTERFACE, 0x80004002u)                  \
    X(E_POINTER, 0x80004003u)                      \
    X(E_FAIL, 0x80004005u)                         \
    X(E_UNEXPECTED, 0x8000FFFFu)                   \
    X(E_OUTOFMEMORY, 0x8007000Eu)                  \
    X(E_INVALIDARG, 0x80070057u)                   \
    X(CLASS_E_NOAGGREGATION, 0x80040110u)          \
    X(CLASS_E_CLASSNOTAVAILABLE, 0x80040111u)      \
    X(REGDB_E_CLASSNOTREG, 0x80040154u)            \
    X(REGDB_E_READREGDB, 0x80040150u)              \
    X(REGDB_E_WRITEREGDB, 0x80040151u)             \
    X(SELFREG_E_CLASS, 0x80040201u)                \
    X(DISP_E_TYPEMISMATCH, 0x80020005u)

#define QBX_DEFINE_HRESULT(name, value) inline constexpr HResult name = static_cast<HResult>(value);
QBX_HRESULTS(QBX_DEFINE_HRESULT)
#undef QBX_DEFINE_HRESULT

inline bool succeeded(HResult hr) { return hr >= 0; }

// "0x80004005"
std::string hresultText(HResult hr);
// "E_FAIL"; empty for a code without a name.
std::string_view hresultName(HResult hr);

// A failed call of the object model. Host calls throw it; the component lets it pass.
class Error : public std::runtime_error {
public:
    explicit Error(HResult hr, const std::string& what = {});
    HResult code() const noexcept { return code_; }

private:
    HResult code_;
};

}  // namespace platform
