// ddhost dump: every identity answer and every item of the device description as one JSON
// document of what the host's objects hold once each item has been computed.
#include <iostream>
#include <map>

#include "hostlib/ItemExport.h"
#include "tools/ddhost/Session.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using json::Writer;

void writePicture(Writer& out, const Ptr<platform::IPicture>& picture) {
    if (!picture) {
        out.null();
        return;
    }
    out.beginObject()
        .key("width")
        .integer(picture->Width())
        .key("height")
        .integer(picture->Height())
        .key("bitsPerPixel")
        .integer(picture->BitsPerPixel())
        .endObject();
}

// The menu-entry answers for the ids -1 to 13, keyed by the decimal id.
template <class Answer>
void writeMenuEntries(Writer& out, Answer answer) {
    out.beginObject();
    for (Int32 id = -1; id <= 13; ++id) {
        out.key(std::to_string(id));
        answer(id);
    }
    out.endObject();
}

// Every answer of IKernelInformation by member name, in the interface's order.
void writeIdentity(Writer& out, IKernelInformation& info) {
    out.key("identity").beginObject();
    out.key("DeviceDescription").string(info.DeviceDescription());
    out.key("DeviceIcon"), writePicture(out, info.DeviceIcon());
    out.key("DeviceName").string(info.DeviceName());
    out.key("ExternalHelpFile").string(info.ExternalHelpFile());
    out.key("ExtMenuEntry"), writeMenuEntries(out, [&](Int32 id) { out.integer(info.ExtMenuEntry(id)); });
    out.key("GetLocalVersion").string(info.GetLocalVersion());
    out.key("ManufacturerIcon"), writePicture(out, info.ManufacturerIcon());
    out.key("ManufacturerName").string(info.ManufacturerName());
    out.key("ServerName").string(info.ServerName());
    out.key("ServerPath").string(info.ServerPath());
    out.key("StdMenuEntry"), writeMenuEntries(out, [&](Int32 id) { out.string(info.StdMenuEntry(id)); });
    out.endObject();
}

std::string itemName(const Ptr<ItemView>& view) {
    auto* registered = dynamic_cast<memory::Registered*>(view.get());
    auto* ref = registered ? memory::state<memory::ItemReferenceObject>(registered->reference) : nullptr;
    return ref ? ref->name : std::string();
}

}  // namespace

int runDump(Context& context, const Args& args) {
    SessionOptions options;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (!options.take(args, at)) {
            throw Failure(ExitUsage, "dump: " + std::string(args[at].starts_with("-") ? "unknown option " : "unexpected argument ") + args[at]);
        }
    }
    Session session(context, options);
    memory::Host& host = session.host();
    host.record(false);  // nothing reads the calls here

    // Each item once, kind by kind in the host's order; a failure is kept with the item and the dump goes on.
    std::map<std::string, std::string> errors;
    for (const Ptr<ItemView>& view : host.itemsInHostOrder()) {
        std::string name = itemName(view);
        try {
            host.compute(name);
        } catch (const std::exception& e) {
            errors[name] = e.what();
            std::cerr << "ddhost: warning: computing " << name << " failed: " << e.what() << "\n";
        }
    }

    Writer out;
    out.beginObject();
    {
        Ptr<IKernelInformation> info = session.create<IKernelInformation>(progIdKernelInformation);
        writeIdentity(out, *info);
    }
    memory::writeItems(out, host, errors);
    out.key("values").beginObject();
    for (const Assignment& a : session.values()) {
        out.key(a.variable);
        memory::writeVariant(out, a.value);
    }
    out.endObject();
    out.key("diagnostics").beginArray();
    for (const std::string& text : host.diagnostics()) out.string(text);
    out.endArray();
    out.endObject();
    context.out << out.str() << "\n";
    return ExitOk;
}

}  // namespace ddhost
