/*
 * Holds the array catalogue and turns one of its rows into the host's ArrayDefinition. Each row
 * points at a constant element table: two are written out by hand, two are generated from the
 * value and unit columns of the parameter matrix, and one is a short format table. Compile-time
 * checks require the matrix indexes to rise strictly and the rows to carry exactly the names and
 * order of kArrayNames. arrayCatalogue indexes the rows once by name, and buildArray writes a
 * row's label and elements onto a given object.
 */
#include "arrays/Arrays.h"

#include <array>
#include <cstddef>

#include "base/ItemNames.h"
#include "base/Matrix.h"
#include "base/Registration.h"

namespace arrays {

namespace {

// The typed name parameter makes a name missing from its kind's list fail to compile, and the kind
// written always matches that name's list.
constexpr ArrayElementRow variableElement(Int16 index, base::VariableName item, std::string_view description,
                                       std::string_view help) {
    return {index, item, KindVariable, description, help};
}
constexpr ArrayElementRow collectionElement(Int16 index, base::CollectionName item, std::string_view description,
                                         std::string_view help) {
    return {index, item, KindCollection, description, help};
}

// Description and help join several language texts, each after its "|xx|" marker.
constexpr ArrayElementRow kDynamicVariables[] = {
    collectionElement(1, "var_collection_level_1",
     "PV" "|fr|VP" "|de|PV" "|kt|.b.PV.e.",
     "Primary Variable- Digital representation that tracks the Analog Output(if it exists) Number 1, under normal operating modes."
     "|fr|Variable primaire- Représentation numérique qui, dans les modes de fonctionnement normaux, suit la sortie analogique numéro 1 (si elle existe)."
     "|de|Hauptvariable- digitaler Meßwert der den analogen Ausgang Nr.1 steuert (falls vorhanden), bei normaler Betriebsart."
     "|kt|itizi hennsuu - no-maru opere-thinngu mo-dodeno anarogusyuturyoku(sonnzaisurubaai).b.No.1.e.no dezitaruhyouzidesu."),
};

constexpr ArrayElementRow kHartVar[] = {
    variableElement(0, "tag", "Tag" "|fr|Référence" "|de|Instr.kennzeichen" "|kt|tagu", ""),
    variableElement(1, "device_id", "Dev id" "|fr|Id instrument" "|de|Gerätebezeichnung" "|kt|debaisu .b.ID.e.", ""),
};

using base::kMatrix;
using base::MatrixPosition;

// One column of the matrix as array elements (variables, empty description and help).
template <base::VariableName MatrixPosition::*Column>
constexpr auto matrixColumn() {
    // One element per matrix position, indexed by MatrixPosition::index(): group 7, position 1
    // gives 16*7+1 = 113.
    std::array<ArrayElementRow, std::size(kMatrix)> elements{};
    for (std::size_t i = 0; i < std::size(kMatrix); ++i) {
        elements[i] = {kMatrix[i].index(), kMatrix[i].*Column, KindVariable, "", ""};
    }
    return elements;
}

// Both arrays are built from the same kMatrix rows, so element k of each names the value and the
// unit of the same position.
constexpr auto kVariableArrayVal = matrixColumn<&MatrixPosition::value>();
constexpr auto kVariableArrayUnit = matrixColumn<&MatrixPosition::unit>();

// The comparison is strict, so a repeated index fails the check just as a falling one does.
constexpr bool ascendingIndexes() {
    for (std::size_t i = 1; i < std::size(kMatrix); ++i) {
        if (kMatrix[i - 1].index() >= kMatrix[i].index()) return false;
    }
    return true;
}
static_assert(ascendingIndexes(), "elements are added in ascending index order");

// Three indexes all name the same variable, format.
constexpr ArrayElementRow kFormatTable[] = {
    {0, "format", KindVariable, "", ""},
    {5, "format", KindVariable, "", ""},
    {6, "format", KindVariable, "", ""},
};

// A std::nullopt label makes buildArray leave the object's label untouched.
constexpr ArrayRow kCatalogue[] = {
    {"dynamic_variables", std::nullopt, kDynamicVariables},
    {"hart_var", std::nullopt, kHartVar},
    {"variable_array_val", "VARIABLE_ARRAY_VALUE", kVariableArrayVal},
    {"variable_array_unit", "VARIABLE_ARRAY_UNIT", kVariableArrayUnit},
    {"format_table", "FORMAT_TABLE", kFormatTable},
};

}  // namespace

static_assert(base::hasExactlyTheNames(kCatalogue, base::kArrayNames), "the arrays are those base/ItemNames.h lists");

// A function-local static, so the name index is built on the first call only; NameIndex throws
// std::length_error beyond 128 rows.
const base::Catalogue<ArrayRow>& arrayCatalogue() {
    static const base::Catalogue<ArrayRow> catalogue(kCatalogue);
    return catalogue;
}

// The kernel and component model are not used here.
Ptr<ArrayDefinition> buildArray(const ArrayRow& row, const Ptr<Kernel>&, const Ptr<ComponentModel>&,
                                const Ptr<ArrayDefinition>& obj) {
    if (row.label) obj->Label(Text(*row.label));
    // A new list on every build, so a second build replaces the elements instead of adding to them.
    obj->Elements(create<ArrayEntryList>());
    for (const ArrayElementRow& element : row.elements) {
        Ptr<ArrayEntry> entry = create<ArrayEntry>();
        entry->Index(element.index);
        entry->Reference(base::makeReference(element.item, element.kind));
        entry->Description(Text(element.description));
        entry->Help(Text(element.help));
        // Elements go in table order, so the list keeps the ascending indexes the row promises.
        obj->Elements()->Add(entry, 0, 0);
    }
    return obj;
}

}  // namespace arrays
