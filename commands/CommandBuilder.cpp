// The one builder behind every command: a row of the catalogue replayed as host calls.
#include "base/Registration.h"
#include "commands/Commands.h"

namespace commands {

namespace {

// The data item's reference: a variable named directly, or the outcome of resolving an expression.
Ptr<ItemReference> dataItemReference(const DataItemRow& row, const Ptr<Kernel>& kernel,
                                     const Ptr<ComponentModel>& componentModel) {
    // Both resolving shapes pass row.at so that diagnostics name the catalogue position. For
    // example, dynamicVariable("DIGITAL_UNITS", ...) resolves
    // dynamic_variables[kElementIndex].DIGITAL_UNITS. Constant rows never get here because
    // makeDataItem returns first, so default only serves Variable.
    switch (row.shape) {
        case ItemShape::ElementMember:
            return base::resolveElementMember(kernel, componentModel, row.name, kElementIndex, row.selector,
                                               base::KindTest::CommandDataItem, row.at);
        case ItemShape::VariableIndexElement:
            return base::resolveVariableIndexElement(kernel, componentModel, row.name, row.selector, row.at);
        default:
            return base::makeReference(row.name, KindVariable);
    }
}

Ptr<DataItem> makeDataItem(const DataItemRow& row, const Ptr<Kernel>& kernel,
                           const Ptr<ComponentModel>& componentModel) {
    Ptr<DataItem> item = create<DataItem>();
    // A constant item takes Init(0) and the Int16 254 as its value. It gets no reference, mask or
    // flags.
    if (row.shape == ItemShape::Constant) {
        item->Init(0);
        item->Value(Variant(kConstantValue));
        return item;
    }
    // Init(1) comes before the reference and attributes are set, matching the variable-backed
    // form.
    item->Init(1);
    item->Reference(dataItemReference(row, kernel, componentModel));
    // The mask stays 0 unless the row sets one. For example, hardware_revision uses 0xF8 and
    // physical_signaling_code uses 0x07.
    item->Mask(row.mask);
    if (row.info) item->Info(platform::True);
    if (row.index) item->Index(platform::True);
    return item;
}

// Each item is placed first, so the items go in from the last to the first.
template <class GetList>
void addItems(std::span<const DataItemRow> rows, const Ptr<Kernel>& kernel,
              const Ptr<ComponentModel>& componentModel, GetList list) {
    // Here is a trace for rows A, B, C. C is added first, then B goes in front of it, then A goes
    // in front of B. The final order is A, B, C, which is the message order of the rows.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        Ptr<DataItem> item = makeDataItem(*it, kernel, componentModel);
        // The list is fetched through the getter for each item, so it always reads the list
        // currently held by the transaction.
        list()->Add(item, 1, 0);
    }
}

}  // namespace

Ptr<CommandDefinition> buildCommand(const CommandRow& row, const Ptr<Kernel>& kernel, const Ptr<ComponentModel>& componentModel,
                         const Ptr<CommandDefinition>& obj) {
    // A single transaction with number 0 carries both the request and the reply.
    obj->Number(row.number);
    obj->Operation(row.operation);

    Ptr<Transaction> transaction = create<Transaction>();
    transaction->Number(0);
    // The empty list must be in place before addItems runs, because the getter reads it back from
    // the transaction. Reversing these two steps would hand addItems the wrong list.
    transaction->Request(create<DataItemList>());
    addItems(row.request.view(), kernel, componentModel, [&] { return transaction->Request(); });
    transaction->Reply(create<DataItemList>());
    addItems(row.reply.view(), kernel, componentModel, [&] { return transaction->Reply(); });
    // The transaction is added to the list that obj already holds. Response codes, by contrast,
    // get a brand-new list just below.
    obj->Transactions()->Add(transaction);

    // The codes keep catalogue order, which a static_assert in the catalogue forces to be
    // ascending by value.
    obj->ResponseCodes(create<ResponseCodeList>());
    for (const ResponseCodeRow& code : row.responseCodes.view()) {
        Ptr<ResponseCode> responseCode = create<ResponseCode>();
        responseCode->Value(code.value);
        responseCode->Type(code.type);
        responseCode->Description(Text(code.description));
        // Like collection members, every response code gets an empty Help text.
        responseCode->Help(Text());
        obj->ResponseCodes()->Add(responseCode);
    }
    return obj;
}

}  // namespace commands
