#pragma once
// Resolution of references that reach an item through an array element or a collection member.
// Each call repeats its lookups through the Kernel; a failed resolution writes the reference's
// diagnostic text to the ComponentModel's DiagnosticLog and yields Nothing, and the caller goes on.
#include <optional>
#include <string>
#include <string_view>

#include "hostlib/QBXHartComps.h"

namespace base {

using namespace QBXHartComps;

// DD source files that reference expressions stand in.
inline constexpr std::string_view kUniv5 = "00\\\\02\\\\0501\\\\UNIV5";
inline constexpr std::string_view kCommon7 = "00\\\\03\\\\0701\\\\COMMON7";
inline constexpr std::string_view kQtr23x = "11\\\\0C\\\\0101\\\\QTR23X";
inline constexpr std::string_view kQtr23x02 = "11\\\\0C\\\\0201\\\\Qtr23x02";

// Where a reference expression stands in the DD sources.
struct SourcePosition {
    std::string_view path;
    int line;
    int column;
};

inline constexpr std::string_view kEvaluatesToNothing = "reference evaluates to Nothing";
inline constexpr std::string_view kMustBeVariable = "reference must evaluate to variable";
inline constexpr std::string_view kMustBeMenuEntry =
    "reference must evaluate to variables, menus, edit displays, or methods ";

// "path:LLLL,CCC: message" with the line right-aligned in four and the column in three.
std::string diagnosticText(const SourcePosition& at, std::string_view message);

// Which kinds an element-member reference may designate.
enum class KindTest { CommandDataItem, MenuEntry };

// A[k].M. Nothing when the element or member is missing (its text written twice when the element
// is missing) or when the item's kind fails `test`.
Ptr<ItemReference> resolveElementMember(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                                        std::string_view arrayName, Int16 index, std::string_view member,
                                        KindTest test, const SourcePosition& at);

// A[k]. No value (not even Nothing) when the element is missing: the entry's reference stays unset.
std::optional<Ptr<ItemReference>> resolveConstantElement(const Ptr<Kernel>& kernel,
                                                         const Ptr<ComponentModel>& componentModel,
                                                         std::string_view arrayName, Int16 index,
                                                         const SourcePosition& at);

// A[v], the index being the current value of variable v, passed unchanged.
Ptr<ItemReference> resolveVariableIndexElement(const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                                               std::string_view arrayName, std::string_view indexVariable,
                                               const SourcePosition& at);

// C.M, untested: a missing member fails with the host's error.
Ptr<ItemReference> resolveCollectionMember(const Ptr<Kernel>& kernel, std::string_view collectionName,
                                           std::string_view member);

}  // namespace base
