/*
 * Declares the interfaces of the host objects that a device-description component creates, fills
 * and calls, and the two interfaces the component implements in return (IKernelInformation and
 * IDDDataModel). Items are named by an ItemReference (a name plus an ItemKind code). Kernel and
 * ItemDictionary turn references into views, and ItemView's As* members turn a view into a
 * specific definition interface. Most host classes list their members once in a
 * QBX_MEMBERS_<Interface> macro, which QBX_DECLARE_MEMBERS turns into pure virtuals in list order;
 * the in-memory host expands the same lists into its implementations. Objects whose interface has
 * a clsid are made with create<C>() through the platform class table; the rest come back from
 * other objects' getters or lookups.
 */
#pragma once
// The host component library QBXHartComps: the interfaces of the host's objects that a
// device-description component creates, fills and calls. Members stand in the host's slot order.
// Every member may fail with platform::Error; components let such failures pass.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ClassTable.h"
#include "platform/HostBool.h"
#include "platform/Object.h"
#include "platform/Picture.h"
#include "platform/Variant.h"

namespace QBXHartComps {

using platform::Guid;
using platform::guid;
using platform::HostBool;
using platform::IUnknown;
using platform::Ptr;
using platform::Variant;
using platform::make;
using Int16 = std::int16_t;
using Int32 = std::int32_t;
using Byte = std::uint8_t;
using Text = std::string;

// The host classes' members are each described once, in slot order, by a list macro
// QBX_MEMBERS_<Interface>(GETTER, SETTER, OWN) next to the interface:
//   GETTER(Interface, Member, Result, field)     returns what the host keeps in `field`;
//   SETTER(Interface, Member, Parameter, field)  keeps its argument in `field`;
//   OWN(Result, Member, (parameters))            a member with behaviour of its own.
// The interface expands the list into its declarations; the in-memory host expands it into its
// members, their recorder names ("Interface.Member") and the plain part of its JSON export.
#define QBX_DECLARE_GETTER(Interface, Member, Result, field) virtual Result Member() = 0;
// The parameter is named after the kept field, so for example Label(const Text& label) is
// declared; the name has no effect on callers.
#define QBX_DECLARE_SETTER(Interface, Member, Parameter, field) virtual void Member(Parameter field) = 0;
// Parameters arrives already in parentheses, for example (Int32 index, HostBool value), and is
// pasted straight after the member name as its parameter list, so () gives a member with no
// parameters.
#define QBX_DECLARE_OWN(Result, Member, Parameters) virtual Result Member Parameters = 0;
// Token pasting selects QBX_MEMBERS_<Interface>, so that list macro must be defined before the
// struct that expands it. A getter and a setter of the same member, such as Type() and Type(ptr),
// become two overloads of one name.
#define QBX_DECLARE_MEMBERS(Interface) \
    QBX_MEMBERS_##Interface(QBX_DECLARE_GETTER, QBX_DECLARE_SETTER, QBX_DECLARE_OWN)

// Item kinds (ItemReference.Kind).
enum ItemKind : Int32 {
    // The codes are fixed integers carried as Int32, not a dense range: 7 has no enumerator here,
    // and KindArray is 8.
    KindVariable = 0,
    KindCommand = 1,
    KindMenu = 2,
    KindEditDisplay = 3,
    KindMethod = 4,
    KindRefreshRelation = 5,
    KindUnitRelation = 6,
    KindArray = 8,
    KindCollection = 9,
};

// Forward declarations let ItemView's conversions return definition interfaces that are declared
// further down.
struct ItemView;
struct VariableDefinition;
struct MethodDefinition;
struct ArrayDefinition;
struct CollectionDefinition;

// ---------------------------------------------------------------- naming and host services

#define QBX_MEMBERS_ItemReference(GETTER, SETTER, OWN) \
    GETTER(ItemReference, Name, Text, name)            \
    GETTER(ItemReference, Kind, Int32, kind)           \
    OWN(void, Init, (const Text& name, Int32 kind))
// Init sets both the name and the kind in one call, which is why it is an OWN member rather than
// two setters; only getters read them back.
struct ItemReference : IUnknown {
    // iid names the interface for queries; clsid is the class that create<ItemReference>() asks
    // the class table for.
    static constexpr Guid iid = guid("729158C8-9D51-4DB2-96AA-0E9801C2A6FB");
    static constexpr Guid clsid = guid("2A79BE58-B328-490A-B380-35E3E1EB73EC");
    QBX_DECLARE_MEMBERS(ItemReference)
};

// ItemView has no clsid, so create<ItemView>() does not compile; a view comes back from Kernel,
// ItemDictionary or a definition's AsItem.
struct ItemView : IUnknown {
    static constexpr Guid iid = guid("C18E4D99-DC67-4A6D-95D3-93CC1E524FC0");
    // The item's own name and kind, as given at registration.
    virtual Ptr<ItemReference> Reference() = 0;
    // AsVariable, AsMethod, AsArray and AsCollection narrow a generic view to one definition
    // interface; there are no such conversions for commands, menus or relations.
    virtual Ptr<VariableDefinition> AsVariable() = 0;
    virtual Ptr<MethodDefinition> AsMethod() = 0;
    virtual Ptr<ArrayDefinition> AsArray() = 0;
    virtual Ptr<CollectionDefinition> AsCollection() = 0;
};

// Only Add exists, so a list grows in call order and is never read through this interface; the
// Init operations of IDDDataModel receive the command and relation lists as ReferenceList.
struct ReferenceList : IUnknown {
    static constexpr Guid iid = guid("AD40BF40-83D5-4628-9DCA-40D6D81A7B55");
    static constexpr Guid clsid = guid("EC22478D-7E13-42C3-88D6-1C2F7F7BD7D6");
    virtual void Add(const Ptr<ItemReference>& reference) = 0;
};

// Lookups by reference for variables, arrays, collections and methods; there is no command lookup
// here. Kernel has no clsid: a component receives it as the first argument of each Compute
// operation.
struct Kernel : IUnknown {
    static constexpr Guid iid = guid("81E3260C-81E3-42E8-BDDA-2DF28035E89A");
    // Returns the variable definition that the reference names.
    virtual Ptr<VariableDefinition> GetVariable(const Ptr<ItemReference>& reference) = 0;
    virtual Ptr<ArrayDefinition> GetArray(const Ptr<ItemReference>& reference) = 0;
    virtual Ptr<CollectionDefinition> GetCollection(const Ptr<ItemReference>& reference) = 0;
    // Nothing (an empty Ptr) when the array has no element at `index`.
    virtual Ptr<ItemView> ArrayElement(const Ptr<ArrayDefinition>& arrayView, const Variant& index) = 0;
    // Nothing when the collection has no member named `memberName`.
    virtual Ptr<ItemView> CollectionMember(const Ptr<CollectionDefinition>& collectionView,
                                           const Variant& memberName) = 0;
    // Returns the method definition that the reference names.
    virtual Ptr<MethodDefinition> GetMethod(const Ptr<ItemReference>& reference) = 0;
};

// The registry of item views: Add registers a view, Item finds one by reference. The in-memory
// host keeps registered items in the order Add was called.
struct ItemDictionary : IUnknown {
    static constexpr Guid iid = guid("AB34147E-4AB9-4BAC-94B2-CA14E045AA6A");
    virtual Ptr<ItemView> Item(const Ptr<ItemReference>& reference) = 0;
    virtual void Add(const Ptr<ItemView>& item) = 0;
};

// Write takes one text per call; the in-memory host keeps the texts in HostState::diagnostics.
struct DiagnosticLog : IUnknown {
    static constexpr Guid iid = guid("305815AB-D4E1-48CB-9C91-A488CF9D8351");
    virtual void Write(const Text& text) = 0;
};

// The component's way into host services; it reaches it by value through every Init and Compute
// operation.
struct ComponentModel : IUnknown {
    static constexpr Guid iid = guid("06F7F2DA-823A-488E-BEE9-1B0CEA3A8AB8");
    // The execution object of one method run (provides MethodExecution and MethodContext).
    virtual Ptr<IUnknown> CreateMethodExecution(Ptr<IUnknown>& obj, Text& name) = 0;
    // The same dictionary that registered views are added to.
    virtual Ptr<ItemDictionary> Items() = 0;
    // The log that Write calls from the component go to.
    virtual Ptr<DiagnosticLog> Diagnostics() = 0;
};

// ---------------------------------------------------------------- variables

struct VariableClassFlags : IUnknown {
    // Flags addressed by an Int32 index with a HostBool value; the in-memory host keeps them in a
    // map, so indices need not be contiguous.
    static constexpr Guid iid = guid("5CC55F24-6F93-4BE8-A475-6DB710714EEA");
    virtual void Flag(Int32 index, HostBool value) = 0;
};

// Value and Help are write-only; Description also has a getter, so a component can read back a
// description it stored.
#define QBX_MEMBERS_EnumValue(GETTER, SETTER, OWN)           \
    SETTER(EnumValue, Value, Int32, value)                   \
    GETTER(EnumValue, Description, Text, description)        \
    SETTER(EnumValue, Description, const Text&, description) \
    SETTER(EnumValue, Help, const Text&, help)
// One entry of an enumerated type, stored into a TypeDescriptor under its value.
struct EnumValue : IUnknown {
    static constexpr Guid iid = guid("4866107D-0C09-4B67-99E1-A6855464A12D");
    static constexpr Guid clsid = guid("AD90D09D-C162-4D73-878E-5A69FAA9CC54");
    QBX_DECLARE_MEMBERS(EnumValue)
};

// Flag is indexed, so it is declared as an OWN member; Output is a plain setter.
#define QBX_MEMBERS_OutputClass(GETTER, SETTER, OWN) \
    OWN(void, Flag, (Int32 index, HostBool value))   \
    SETTER(OutputClass, Output, Int32, output)
// Created with create<OutputClass>() and collected in an OutputClassList.
struct OutputClass : IUnknown {
    static constexpr Guid iid = guid("BC0C6444-84BF-4A1C-B8E8-DF35669CBB39");
    static constexpr Guid clsid = guid("356CDFC9-73C3-4006-B036-00CF8C332B00");
    QBX_DECLARE_MEMBERS(OutputClass)
};

// An append-only list of output classes, held by a StatusClass.
struct OutputClassList : IUnknown {
    static constexpr Guid iid = guid("708DD2CC-B4DC-4355-89F8-AE6C4A2D5747");
    static constexpr Guid clsid = guid("B2184AC2-6953-4F5C-8538-A2024689E659");
    virtual void Add(const Ptr<OutputClass>& outputClass) = 0;
};

// OutputClasses has both getter and setter, so a component can fetch the list it stored and add to
// it later.
#define QBX_MEMBERS_StatusClass(GETTER, SETTER, OWN)                               \
    GETTER(StatusClass, OutputClasses, Ptr<OutputClassList>, outputClasses)        \
    SETTER(StatusClass, OutputClasses, const Ptr<OutputClassList>&, outputClasses) \
    OWN(void, Flag, (Int32 index, HostBool value))
// The status side of a bit-enumerated entry, reached through BitEnumValue.StatusClasses.
struct StatusClass : IUnknown {
    static constexpr Guid iid = guid("C9BB3A6D-F289-4720-ABB4-BB1D373F64BB");
    static constexpr Guid clsid = guid("796D8C3C-ECE0-413E-9AD8-5500E9F6B970");
    QBX_DECLARE_MEMBERS(StatusClass)
};

// Each SETTER keeps its argument; StatusClasses also has a getter. Action takes an item reference,
// which may be Nothing.
#define QBX_MEMBERS_BitEnumValue(GETTER, SETTER, OWN)                           \
    SETTER(BitEnumValue, Value, Int32, value)                                   \
    SETTER(BitEnumValue, Description, const Text&, description)                 \
    SETTER(BitEnumValue, Help, const Text&, help)                               \
    SETTER(BitEnumValue, Classes, const Ptr<VariableClassFlags>&, classes)      \
    GETTER(BitEnumValue, StatusClasses, Ptr<StatusClass>, statusClasses)        \
    SETTER(BitEnumValue, StatusClasses, const Ptr<StatusClass>&, statusClasses) \
    SETTER(BitEnumValue, Action, const Ptr<ItemReference>&, action)
// One bit entry of a bit-enumerated type, stored with TypeDescriptor.BitEnumValue.
struct BitEnumValue : IUnknown {
    static constexpr Guid iid = guid("109B4D45-C07A-419D-89F4-3415360DF3A0");
    static constexpr Guid clsid = guid("62D8F59F-49B1-4BEE-A37D-77E7A4290722");
    QBX_DECLARE_MEMBERS(BitEnumValue)
};

// Values are Variants appended in call order; attached to a type with TypeDescriptor.IndexValues.
struct IndexValueList : IUnknown {
    static constexpr Guid iid = guid("720A70A7-6CA6-47CD-9A77-F1C738E68D5D");
    static constexpr Guid clsid = guid("9B497CAB-4981-43A0-BC81-AF4EB809BEAB");
    virtual void Add(const Variant& value) = 0;
};

// MinValue and MaxValue take an index and are OWN, so one type can hold several bounds keyed by
// index. EnumValue is overloaded: a getter by value and a setter of value and entry. BitEnumValue
// has only the setter.
#define QBX_MEMBERS_TypeDescriptor(GETTER, SETTER, OWN)                                  \
    SETTER(TypeDescriptor, Kind, Int32, kind)                                            \
    SETTER(TypeDescriptor, Size, Int16, size)                                            \
    SETTER(TypeDescriptor, ArithmeticOption, Int16, arithmeticOption)                    \
    OWN(void, MinValue, (Int32 index, const Variant& value))                             \
    OWN(void, MaxValue, (Int32 index, const Variant& value))                             \
    SETTER(TypeDescriptor, ScalingFactor, const Variant&, scalingFactor)                 \
    SETTER(TypeDescriptor, DisplayFormat, const Text&, displayFormat)                    \
    SETTER(TypeDescriptor, EditFormat, const Text&, editFormat)                          \
    SETTER(TypeDescriptor, MaxEnumValue, Int32, maxEnumValue)                            \
    SETTER(TypeDescriptor, MaxBitValue, Int32, maxBitValue)                              \
    OWN(Ptr<QBXHartComps::EnumValue>, EnumValue, (Int32 value))                          \
    OWN(void, EnumValue, (Int32 value, const Ptr<QBXHartComps::EnumValue>& entry))       \
    OWN(void, BitEnumValue, (Int32 value, const Ptr<QBXHartComps::BitEnumValue>& entry)) \
    GETTER(TypeDescriptor, IndexedArray, Ptr<ArrayDefinition>, indexedArray)             \
    SETTER(TypeDescriptor, IndexedArray, const Ptr<ArrayDefinition>&, indexedArray)      \
    GETTER(TypeDescriptor, IndexValues, Ptr<IndexValueList>, indexValues)                \
    SETTER(TypeDescriptor, IndexValues, const Ptr<IndexValueList>&, indexValues)
// Describes the type of a variable; attached with VariableDefinition.Type.
struct TypeDescriptor : IUnknown {
    static constexpr Guid iid = guid("934F2C43-D1F5-4925-B7A6-BC9D4B35A663");
    static constexpr Guid clsid = guid("113218AE-E4F5-41FB-8F48-9D6186873ACA");
    QBX_DECLARE_MEMBERS(TypeDescriptor)
};

// TypeDescriptor.Kind codes.
enum TypeKind : Int32 {
    // Values of TypeDescriptor.Kind; the codes leave gaps (1, 2, 7, 9 and 10 have no enumerator).
    TypeFloat = 0,
    TypeUnsigned = 3,
    TypeEnumerated = 4,
    TypeBitEnumerated = 5,
    TypeIndex = 6,
    TypePackedAscii = 8,
    TypeDate = 11,
};

#define QBX_MEMBERS_VariableDefinition(GETTER, SETTER, OWN)                                    \
    GETTER(VariableDefinition, Classes, Ptr<VariableClassFlags>, classes)                      \
    SETTER(VariableDefinition, ConstantUnit, const Text&, constantUnit)                        \
    SETTER(VariableDefinition, Help, const Text&, help)                                        \
    SETTER(VariableDefinition, Label, const Text&, label)                                      \
    OWN(void, SetActions, (const Ptr<ReferenceList>& actions, Int32 actionKind, Int32 option)) \
    GETTER(VariableDefinition, Type, Ptr<TypeDescriptor>, type)                                \
    SETTER(VariableDefinition, Type, const Ptr<TypeDescriptor>&, type)                         \
    GETTER(VariableDefinition, Valid, HostBool, valid)                                         \
    SETTER(VariableDefinition, Valid, HostBool, valid)                                         \
    OWN(void, Handling, (Int32 index, HostBool value))                                         \
    SETTER(VariableDefinition, Reference, const Ptr<ItemReference>&, reference)                \
    OWN(Ptr<ItemView>, AsItem, ())                                                             \
    GETTER(VariableDefinition, Value, Variant, value)
// The definition a component fills for a variable; AsItem turns it back into an ItemView.
struct VariableDefinition : IUnknown {
    static constexpr Guid iid = guid("53E47713-8A46-4618-8BA4-F6BF4F85791C");
    static constexpr Guid clsid = guid("9439C1CD-5332-4AA2-B705-0C7CE8D76C5C");
    QBX_DECLARE_MEMBERS(VariableDefinition)
};

// ---------------------------------------------------------------- commands

// Reference is set to Nothing after a failed reference resolution.
#define QBX_MEMBERS_DataItem(GETTER, SETTER, OWN)                     \
    SETTER(DataItem, Mask, Int32, mask)                               \
    SETTER(DataItem, Index, HostBool, index)                          \
    SETTER(DataItem, Info, HostBool, info)                            \
    SETTER(DataItem, Init, Int32, init)                               \
    SETTER(DataItem, Value, const Variant&, value)                    \
    SETTER(DataItem, Reference, const Ptr<ItemReference>&, reference)
// One field of a request or reply; every member is a setter, so the component only writes it.
struct DataItem : IUnknown {
    static constexpr Guid iid = guid("DD5CB9B1-A8DD-40AB-9B5A-13276AF39AD7");
    static constexpr Guid clsid = guid("1C8B6558-86FF-40F5-B6ED-249E01C8CC95");
    QBX_DECLARE_MEMBERS(DataItem)
};

// Unlike the other lists, Add takes two placement arguments; the existing comment gives the pair
// that puts the item first.
struct DataItemList : IUnknown {
    static constexpr Guid iid = guid("1DC761BE-0F8F-4E9B-B382-BD04103EE901");
    static constexpr Guid clsid = guid("E05427C9-9DB2-42D8-A784-1BE6D95F746F");
    // before = 1, after = 0 places the item first.
    virtual void Add(const Ptr<DataItem>& item, Int32 before, Int32 after) = 0;
};

// Request and Reply each have getter and setter, so a component can fetch the item lists it stored
// and extend them.
#define QBX_MEMBERS_Transaction(GETTER, SETTER, OWN)                \
    SETTER(Transaction, Number, Int32, number)                      \
    GETTER(Transaction, Request, Ptr<DataItemList>, request)        \
    SETTER(Transaction, Request, const Ptr<DataItemList>&, request) \
    GETTER(Transaction, Reply, Ptr<DataItemList>, reply)            \
    SETTER(Transaction, Reply, const Ptr<DataItemList>&, reply)
// One transaction of a command; the component adds it to the command's TransactionList.
struct Transaction : IUnknown {
    static constexpr Guid iid = guid("E9F8FF91-7CD8-4C13-B3B3-45581D531B06");
    static constexpr Guid clsid = guid("00E086B6-4473-4BF2-8709-F2CDDFCBDDBA");
    QBX_DECLARE_MEMBERS(Transaction)
};

// No clsid, so it cannot be made with create<>(); a component gets it from
// CommandDefinition.Transactions, which has only a getter.
struct TransactionList : IUnknown {
    static constexpr Guid iid = guid("5BD2588E-7C26-49BD-BD8D-362F0D2F6814");
    virtual void Add(const Ptr<Transaction>& transaction) = 0;
};

// Value, Description, Help and Type are write-only settings of one response code.
#define QBX_MEMBERS_ResponseCode(GETTER, SETTER, OWN)           \
    SETTER(ResponseCode, Value, Int32, value)                   \
    SETTER(ResponseCode, Description, const Text&, description) \
    SETTER(ResponseCode, Help, const Text&, help)               \
    SETTER(ResponseCode, Type, Int32, type)
// One response code of a command, collected in a ResponseCodeList.
struct ResponseCode : IUnknown {
    static constexpr Guid iid = guid("E668B141-0B03-4BD3-8CA9-F647384D557A");
    static constexpr Guid clsid = guid("6F93FF7B-373A-4C35-B3FA-921B4192D48F");
    QBX_DECLARE_MEMBERS(ResponseCode)
};

// Attached to a command through CommandDefinition.ResponseCodes.
struct ResponseCodeList : IUnknown {
    static constexpr Guid iid = guid("C8179C22-17C2-4D5A-B3C8-C898A6161BC5");
    static constexpr Guid clsid = guid("D8318A64-A02D-4328-9B32-BD0C4CD7FB81");
    virtual void Add(const Ptr<ResponseCode>& code) = 0;
};

// Init takes the command's own reference and two Int32 values; Transactions has only a getter,
// while ResponseCodes can also be replaced.
#define QBX_MEMBERS_CommandDefinition(GETTER, SETTER, OWN)                                \
    SETTER(CommandDefinition, Number, Int32, number)                                      \
    GETTER(CommandDefinition, Transactions, Ptr<TransactionList>, transactions)           \
    GETTER(CommandDefinition, ResponseCodes, Ptr<ResponseCodeList>, responseCodes)        \
    SETTER(CommandDefinition, ResponseCodes, const Ptr<ResponseCodeList>&, responseCodes) \
    OWN(void, Init, (const Ptr<ItemReference>& reference, Int32 a, Int32 b))              \
    SETTER(CommandDefinition, Operation, Int32, operation)                                \
    OWN(Ptr<ItemView>, AsItem, ())
// The definition a component fills for a command; the in-memory host computes one per send before
// building a message.
struct CommandDefinition : IUnknown {
    static constexpr Guid iid = guid("29D1D983-F0C9-427E-9A68-DB10BEBA5591");
    static constexpr Guid clsid = guid("7FE08CD9-8894-42E4-A37C-0BBC3F9039AC");
    QBX_DECLARE_MEMBERS(CommandDefinition)
};

// ---------------------------------------------------------------- menus, collections, arrays

#define QBX_MEMBERS_MenuItem(GETTER, SETTER, OWN)                     \
    SETTER(MenuItem, Reference, const Ptr<ItemReference>&, reference) \
    OWN(void, Qualifier, (Int32 code, HostBool value))
// One menu entry; Qualifier is indexed by a code, so it is an OWN member.
struct MenuItem : IUnknown {
    static constexpr Guid iid = guid("9DF5AE3C-B0EC-4F1A-B9C5-94840FADEF25");
    static constexpr Guid clsid = guid("0A7FD19D-CE35-48C4-9973-8DAF8D8361B2");
    QBX_DECLARE_MEMBERS(MenuItem)
};

// Add takes two Int32 arguments besides the item.
struct MenuItemList : IUnknown {
    static constexpr Guid iid = guid("39B1614C-C2A1-44C0-983D-AC80F35A439F");
    static constexpr Guid clsid = guid("AEA295B2-AA97-4A76-B237-712B4A73E20F");
    virtual void Add(const Ptr<MenuItem>& item, Int32 a, Int32 b) = 0;
};

// Items has getter and setter; Label and Reference are write-only.
#define QBX_MEMBERS_MenuDefinition(GETTER, SETTER, OWN)                     \
    GETTER(MenuDefinition, Items, Ptr<MenuItemList>, items)                 \
    SETTER(MenuDefinition, Items, const Ptr<MenuItemList>&, items)          \
    SETTER(MenuDefinition, Label, const Text&, label)                       \
    SETTER(MenuDefinition, Reference, const Ptr<ItemReference>&, reference) \
    OWN(Ptr<ItemView>, AsItem, ())
// The definition a component fills for a menu.
struct MenuDefinition : IUnknown {
    static constexpr Guid iid = guid("71A9BCB3-6585-4712-9427-628AFB756EAE");
    static constexpr Guid clsid = guid("F0EFD2DA-C41E-4B4B-87AD-6277F03DA79B");
    QBX_DECLARE_MEMBERS(MenuDefinition)
};

// One named member of a collection; Reference may be Nothing.
#define QBX_MEMBERS_CollectionEntry(GETTER, SETTER, OWN)                     \
    SETTER(CollectionEntry, Name, const Text&, name)                         \
    SETTER(CollectionEntry, Description, const Text&, description)           \
    SETTER(CollectionEntry, Help, const Text&, help)                         \
    SETTER(CollectionEntry, Reference, const Ptr<ItemReference>&, reference)
// Created with create<CollectionEntry>() and added to a CollectionEntryList.
struct CollectionEntry : IUnknown {
    static constexpr Guid iid = guid("DE9F05D9-A87F-47D9-A778-32140C990001");
    static constexpr Guid clsid = guid("6C4CA507-CF6F-4318-8A3E-DC11980B5A5E");
    QBX_DECLARE_MEMBERS(CollectionEntry)
};

// Entries are appended in call order.
struct CollectionEntryList : IUnknown {
    static constexpr Guid iid = guid("BB9DCF7C-D9DF-4B9F-8461-AA679EB916C7");
    static constexpr Guid clsid = guid("A910CCA3-0BA2-4D8F-86D5-ADC0F31647D6");
    virtual void Add(const Ptr<CollectionEntry>& entry) = 0;
};

// Members has a plain getter but an OWN setter, since the in-memory host records on the list which
// collection it was set on.
#define QBX_MEMBERS_CollectionDefinition(GETTER, SETTER, OWN)                     \
    GETTER(CollectionDefinition, Members, Ptr<CollectionEntryList>, members)      \
    OWN(void, Members, (const Ptr<CollectionEntryList>& list))                    \
    SETTER(CollectionDefinition, Label, const Text&, label)                       \
    SETTER(CollectionDefinition, Reference, const Ptr<ItemReference>&, reference) \
    OWN(Ptr<ItemView>, AsItem, ())
// The definition a component fills for a collection.
struct CollectionDefinition : IUnknown {
    static constexpr Guid iid = guid("E149AA3C-CAC2-41F6-9422-A95A28C23D57");
    static constexpr Guid clsid = guid("0F81EFDD-0F51-4541-A3EB-E2043F5011DE");
    QBX_DECLARE_MEMBERS(CollectionDefinition)
};

// Index has getter and setter; it is an Int16, so an element index outside the Int16 range cannot
// be stored.
#define QBX_MEMBERS_ArrayEntry(GETTER, SETTER, OWN)                     \
    GETTER(ArrayEntry, Index, Int16, index)                             \
    SETTER(ArrayEntry, Index, Int16, index)                             \
    SETTER(ArrayEntry, Description, const Text&, description)           \
    SETTER(ArrayEntry, Help, const Text&, help)                         \
    SETTER(ArrayEntry, Reference, const Ptr<ItemReference>&, reference)
// One element of an array, addressed by its Index.
struct ArrayEntry : IUnknown {
    static constexpr Guid iid = guid("A424A6FE-1A8A-4FC0-B4F7-CFFC5F806249");
    static constexpr Guid clsid = guid("0AC123E6-84E7-4640-BDA6-EA901BD5ADF7");
    QBX_DECLARE_MEMBERS(ArrayEntry)
};

// Enumerate gives the elements from first to last (the host's enumeration).
#define QBX_MEMBERS_ArrayEntryList(GETTER, SETTER, OWN)                    \
    OWN(void, Add, (const Ptr<ArrayEntry>& entry, Int32 a, Int32 b))       \
    GETTER(ArrayEntryList, Enumerate, std::vector<Ptr<ArrayEntry>>, items)
// Add places entries with two Int32 arguments; Enumerate returns the entries as a vector.
struct ArrayEntryList : IUnknown {
    static constexpr Guid iid = guid("F78CECCD-B492-47D0-A3EE-B9B3A1C4CC6E");
    static constexpr Guid clsid = guid("33CB197C-E33B-45B4-AF73-B9BE99610A48");
    QBX_DECLARE_MEMBERS(ArrayEntryList)
};

// Elements has a plain getter but an OWN setter, since the in-memory host records on the list
// which array it was set on.
#define QBX_MEMBERS_ArrayDefinition(GETTER, SETTER, OWN)                     \
    SETTER(ArrayDefinition, Label, const Text&, label)                       \
    GETTER(ArrayDefinition, Elements, Ptr<ArrayEntryList>, elements)         \
    OWN(void, Elements, (const Ptr<ArrayEntryList>& list))                   \
    SETTER(ArrayDefinition, Reference, const Ptr<ItemReference>&, reference) \
    OWN(Ptr<ItemView>, AsItem, ())
// The definition a component fills for an array.
struct ArrayDefinition : IUnknown {
    static constexpr Guid iid = guid("2ED13D44-6B37-4FF8-B343-691472BFBD79");
    static constexpr Guid clsid = guid("E6108F9B-3741-497B-8600-CB4A45E4F343");
    QBX_DECLARE_MEMBERS(ArrayDefinition)
};

// ---------------------------------------------------------------- relations

struct RelationItemList : IUnknown {
    // Same shape as ReferenceList but a separate interface with its own iid; used for the sides of
    // relations.
    static constexpr Guid iid = guid("B48AA6E3-EBF7-41C6-89B2-A438AA4A8948");
    static constexpr Guid clsid = guid("26FA3C34-9A18-44B5-B8C1-82EE5F4D996A");
    virtual void Add(const Ptr<ItemReference>& reference) = 0;
};

// Left and right item lists, each with getter and setter; Init takes the relation's own reference
// and two Int32 values.
#define QBX_MEMBERS_RefreshRelationDefinition(GETTER, SETTER, OWN)                     \
    GETTER(RefreshRelationDefinition, LeftItems, Ptr<RelationItemList>, left)          \
    SETTER(RefreshRelationDefinition, LeftItems, const Ptr<RelationItemList>&, left)   \
    GETTER(RefreshRelationDefinition, RightItems, Ptr<RelationItemList>, right)        \
    SETTER(RefreshRelationDefinition, RightItems, const Ptr<RelationItemList>&, right) \
    OWN(void, Init, (const Ptr<ItemReference>& reference, Int32 a, Int32 b))           \
    OWN(Ptr<ItemView>, AsItem, ())
// Filled through IDDDataModel.ComputeRefreshSpecifier.
struct RefreshRelationDefinition : IUnknown {
    static constexpr Guid iid = guid("27B73E28-B221-481B-8D13-99DA6223CFC3");
    static constexpr Guid clsid = guid("1C577F41-D9F1-4FE0-9A45-FDD023CAAB7F");
    QBX_DECLARE_MEMBERS(RefreshRelationDefinition)
};

// Dependents has getter and setter; UnitVariable is write-only.
#define QBX_MEMBERS_UnitRelationDefinition(GETTER, SETTER, OWN)                           \
    GETTER(UnitRelationDefinition, Dependents, Ptr<RelationItemList>, dependents)         \
    SETTER(UnitRelationDefinition, Dependents, const Ptr<RelationItemList>&, dependents)  \
    SETTER(UnitRelationDefinition, UnitVariable, const Ptr<ItemReference>&, unitVariable) \
    OWN(void, Init, (const Ptr<ItemReference>& reference, Int32 a, Int32 b))              \
    OWN(Ptr<ItemView>, AsItem, ())
// Filled through IDDDataModel.ComputeUnitSpecifier.
struct UnitRelationDefinition : IUnknown {
    static constexpr Guid iid = guid("31036A71-7A8C-4461-8781-5820FEE01AC9");
    static constexpr Guid clsid = guid("498CD7B1-B9A4-4266-A0D2-C5EB2F93FE5A");
    QBX_DECLARE_MEMBERS(UnitRelationDefinition)
};

// ---------------------------------------------------------------- methods

struct MethodClassFlags : IUnknown {
    // Same shape as VariableClassFlags; in the in-memory host one class, ClassFlagsObject,
    // implements both.
    static constexpr Guid iid = guid("851B0CE9-6A03-4E94-AC6C-1C57F17407D1");
    virtual void Flag(Int32 index, HostBool value) = 0;
};

// Valid has only a getter here; a method's validity also has its own operation,
// IDDDataModel.ComputeMethodValidity.
#define QBX_MEMBERS_MethodDefinition(GETTER, SETTER, OWN)                     \
    GETTER(MethodDefinition, Classes, Ptr<MethodClassFlags>, classes)         \
    SETTER(MethodDefinition, Label, const Text&, label)                       \
    SETTER(MethodDefinition, Help, const Text&, help)                         \
    GETTER(MethodDefinition, Valid, HostBool, valid)                          \
    SETTER(MethodDefinition, Reference, const Ptr<ItemReference>&, reference) \
    OWN(Ptr<ItemView>, AsItem, ())
// The definition a component fills for a method.
struct MethodDefinition : IUnknown {
    static constexpr Guid iid = guid("1298B72F-778F-4C42-A474-5E869F3D1ACD");
    static constexpr Guid clsid = guid("77BEB3DF-D89F-4AFA-BCED-04E8C9BF6036");
    QBX_DECLARE_MEMBERS(MethodDefinition)
};

// Size sets the buffer length; Byte reads one byte by index.
struct DataBuffer : IUnknown {
    static constexpr Guid iid = guid("E89BA353-53C6-4EFB-8F96-E8B5B987449C");
    static constexpr Guid clsid = guid("FC13D3A9-97AF-437F-8B3F-3EA57360EB72");
    virtual void Size(Int32 size) = 0;
    // The member is named Byte, so its return type is spelled QBXHartComps::Byte to mean the type
    // rather than the member.
    virtual QBXHartComps::Byte Byte(Int32 index) = 0;
};

// No clsid: the execution object of a run comes from ComponentModel.CreateMethodExecution and is
// passed to ExecuteMethodBody as obj.
struct MethodExecution : IUnknown {
    static constexpr Guid iid = guid("5AFF905E-32F9-4CDA-B077-3DC1C6A0B9C7");
    // Read by a running method; the in-memory host records the answer it gave with the call.
    virtual HostBool Aborted() = 0;
    // The references of the methods to run when aborting.
    virtual std::vector<Ptr<ItemReference>> AbortMethods() = 0;
    virtual void SetResponseCodeHandling(QBXHartComps::Byte code, Int32 handling) = 0;
    virtual void SetCommErrorHandling(Int32 handling) = 0;
    virtual void SetDeviceStatusHandling(QBXHartComps::Byte mask, Int32 handling) = 0;
    virtual void SetNoDeviceHandling(Int32 handling) = 0;
    // Reports the response code of a command to the user.
    virtual void DisplayResponseStatus(Int16 command, Int32 responseCode) = 0;
    // Sets an integer variable by name; the HostBool result tells whether it succeeded.
    virtual HostBool AssignInteger(const Text& variable, Int16 value) = 0;
    // Sends a command by number and returns its response code; status is an out parameter that
    // receives a DataBuffer.
    virtual Int32 SendCommand(Int16 command, Ptr<DataBuffer>& status) = 0;
};

// Has no members of its own; it is reached through the same execution object as MethodExecution.
struct MethodContext : IUnknown {
    static constexpr Guid iid = guid("01E31822-B09F-4258-ACF4-70C3459032B8");
};

// ---------------------------------------------------------------- misc

// The generic collection object (the answer of GetCompilerAttrs).
struct GenericCollection : IUnknown {
    // Only Count is declared; GetCompilerAttrs answers with one.
    static constexpr Guid iid = guid("618F93E6-AC81-438C-8073-59571E1CD245");
    static constexpr Guid clsid = guid("F591F741-3C96-466F-A5AC-5C2A91D6A6F6");
    virtual Int32 Count() = 0;
};

// ---------------------------------------------------------------- interfaces that components implement

struct IKernelInformation : IUnknown {
    // Implemented by the component, not the host; every member only returns data, apart from
    // GetExtMenuDescription.
    static constexpr Guid iid = guid("4D50156D-83C6-443F-9E64-EA9E2CF0CB36");
    virtual Text DeviceDescription() = 0;
    virtual Ptr<platform::IPicture> DeviceIcon() = 0;
    virtual Text DeviceName() = 0;
    virtual Text ExternalHelpFile() = 0;
    virtual Int32 ExtMenuEntry(Int32 index) = 0;
    // Fills applicationId, name and description through its reference parameters for the entry at
    // index.
    virtual void GetExtMenuDescription(Int32 index, Int32& applicationId, Text& name, Text& description) = 0;
    virtual Text GetLocalVersion() = 0;
    virtual Ptr<platform::IPicture> ManufacturerIcon() = 0;
    virtual Text ManufacturerName() = 0;
    virtual Text ServerName() = 0;
    virtual Text ServerPath() = 0;
    virtual Text StdMenuEntry(Int32 menuId) = 0;
};

// Kernel, ComponentModel, CommandList and RelationList are passed by value; Name, Obj and
// InAbort by reference. A name of no item leaves Obj as it is.
struct IDDDataModel : IUnknown {
    // Implemented by the component. Each Compute operation takes the item's name and the
    // definition object by reference and also returns a definition, so a caller must use the
    // result or the possibly updated obj consistently.
    static constexpr Guid iid = guid("A2BFC9E3-753C-4753-9783-141CAB744611");
    using K = const Ptr<Kernel>&;
    using CM = const Ptr<ComponentModel>&;
    using RL = const Ptr<ReferenceList>&;

    // Fills the array definition named by name.
    virtual Ptr<ArrayDefinition> ComputeArrayAttrs(K, CM, Text& name, Ptr<ArrayDefinition>& obj) = 0;
    virtual Ptr<CommandDefinition> ComputeCmdAttrs(K, CM, Text& name, Ptr<CommandDefinition>& obj) = 0;
    virtual Ptr<CollectionDefinition> ComputeCollectionAttrs(K, CM, Text& name, Ptr<CollectionDefinition>& obj) = 0;
    virtual Ptr<IUnknown> ComputeEditDisplayAttrs(K, CM, Text& name, Ptr<IUnknown>& obj) = 0;
    virtual Ptr<MenuDefinition> ComputeMenuAttrs(K, CM, Text& name, Ptr<MenuDefinition>& obj) = 0;
    virtual Ptr<MethodDefinition> ComputeMethodAttrs(K, CM, Text& name, Ptr<MethodDefinition>& obj) = 0;
    // Returns a method's validity as a HostBool rather than a definition.
    virtual HostBool ComputeMethodValidity(K, CM, Text& name, Ptr<MethodDefinition>& obj) = 0;
    virtual Ptr<RefreshRelationDefinition> ComputeRefreshSpecifier(K, CM, Text& name,
                                                                   Ptr<RefreshRelationDefinition>& obj) = 0;
    virtual Ptr<UnitRelationDefinition> ComputeUnitSpecifier(K, CM, Text& name, Ptr<UnitRelationDefinition>& obj) = 0;
    // Fills a variable's attributes; ComputeVarType and ComputeVarValidity are separate operations
    // on the same definition.
    virtual Ptr<VariableDefinition> ComputeVarAttrs(K, CM, Text& name, Ptr<VariableDefinition>& obj) = 0;
    virtual Ptr<VariableDefinition> ComputeVarType(K, CM, Text& name, Ptr<VariableDefinition>& obj) = 0;
    virtual HostBool ComputeVarValidity(K, CM, Text& name, Ptr<VariableDefinition>& obj) = 0;
    // Only IUnknown on both sides, like ComputeEditDisplayAttrs, so no host interface is tied to
    // it here.
    virtual Ptr<IUnknown> ComputeWriteAsOneSpecifier(K, CM, Text& name, Ptr<IUnknown>& obj) = 0;
    // Runs a method's body; obj is the execution object from CreateMethodExecution, and inAbort is
    // passed by reference so the body can read and change it.
    virtual void ExecuteMethodBody(K, CM, Text& name, Ptr<IUnknown>& obj, HostBool& inAbort) = 0;
    // Takes no kernel or name and returns a GenericCollection.
    virtual Ptr<GenericCollection> GetCompilerAttrs() = 0;
    // The Init operations are declared in alphabetical order; Host::initAll calls them in a
    // different order (variables first, collections last), and each gets the same component model
    // and both reference lists.
    virtual void InitArrays(CM, RL commandList, RL relationList) = 0;
    virtual void InitCommands(CM, RL commandList, RL relationList) = 0;
    virtual void InitCollections(CM, RL commandList, RL relationList) = 0;
    virtual void InitEditDisplays(CM, RL commandList, RL relationList) = 0;
    virtual void InitMenus(CM, RL commandList, RL relationList) = 0;
    virtual void InitMethods(CM, RL commandList, RL relationList) = 0;
    virtual void InitRelations(CM, RL commandList, RL relationList) = 0;
    virtual void InitVariables(CM, RL commandList, RL relationList) = 0;
};

// Creates a host object of class C's clsid through the class table, as interface C.
template <class C>
Ptr<C> create() {
    // Compiles only for interfaces that declare clsid; the class table must have that class
    // registered, and in the in-memory host the object belongs to the Host that is current on the
    // calling thread.
    return platform::createInstance<C>(C::clsid);
}

}  // namespace QBXHartComps
