/*
 * Answers a web page's JSON requests about a loaded component: identity, icons, menus, variables,
 * writes, method runs, diagnostics and trend. Every use of the host goes through HostLock, which
 * holds one mutex and makes the host current. The run state (running_, runId_, runMethod_,
 * runOutcome_) has a mutex of its own, so runState and abortRun answer while a method run holds
 * the host. All sends pass through LoggedDevice, which logs them into the event log. The
 * constructor computes the refresh and unit relations once into maps that writes and variable
 * entries use later, and writes and method runs share one activity slot taken through
 * beginActivity.
 */
#include "tools/ddhost/ServeHost.h"

#include <chrono>
#include <set>

#include "tools/ddhost/Language.h"
#include "tools/ddhost/ServeBitmap.h"
#include "tools/ddhost/ServeValidation.h"
#include "tools/ddhost/ServeVariables.h"

namespace ddhost::serve {

using namespace QBXHartComps;
using namespace QBXHartComps::memory;
using nlohmann::json;
using platform::Variant;

namespace {

// The name the host registered the object under, or empty when the object is not a Registered.
std::string registeredName(IUnknown* object) {
    auto* registered = dynamic_cast<Registered*>(object);
    return registered ? nameOf(registered->reference) : std::string();
}

json errorBody(const std::string& message) { return {{"error", message}}; }

// The sends of method runs, each logged with its command and, when it is not 0, its response
// code with the command's description of it.
class LoggedDevice final : public Device {
public:
    // The device may be null: answers then come from the host state's responses.
    LoggedDevice(ServeHost& serve, HostState& host, std::shared_ptr<Device> device)
        : serve_(serve), host_(host), device_(std::move(device)) {}

    Int32 transact(Int16 number, const Ptr<CommandDefinition>& definition) override {
        auto named = host_.commandNumbers.find(number);
        std::string name = named == host_.commandNumbers.end() ? std::string() : named->second;
        serve_.eventLog().add({{"kind", "send"}, {"run", serve_.currentRun()}, {"command", number}, {"name", name}});
        Int32 code = 0;
        if (device_) {
            code = device_->transact(number, definition);
        } else if (auto answer = host_.responses.find(number); answer != host_.responses.end()) {
            code = answer->second;
        }
        // The host reads whether the run was aborted after every send.
        if (serve_.abortRequested()) host_.abortRequested = true;
        // Only a nonzero code gets a response entry; its description is empty when the command
        // defines no text for that code.
        if (code != 0) {
            serve_.eventLog().add({{"kind", "response"},
                                   {"run", serve_.currentRun()},
                                   {"command", number},
                                   {"name", name},
                                   {"code", code},
                                   {"description", serve_.responseDescription(definition, code)}});
        }
        return code;
    }

private:
    ServeHost& serve_;
    HostState& host_;
    std::shared_ptr<Device> device_;
};

}  // namespace

// The host mutex, held for every use of the host, with the host made current on this thread.
class ServeHost::HostLock {
public:
    // The host is made current only after the mutex is taken, so no two threads switch it under
    // each other.
    explicit HostLock(ServeHost& serve) : lock_(serve.hostMutex_) { serve.host_.makeCurrent(); }

private:
    std::unique_lock<std::mutex> lock_;
};

// A computed menu: its label and entries, each with the collection member it was reached through.
struct ServeHost::MenuEntries {
    struct Entry {
        std::optional<std::string> name;  // nullopt: the reference did not resolve
        Int32 kind = -1;
        std::string member;             // "collection.member", or empty
        std::string memberDescription;  // that member's description (a multi-language text)
    };
    std::string label;
    std::vector<Entry> entries;
    // Set when computing the menu threw; label and entries then stay empty.
    std::optional<std::string> error;
};

// link_ is null when device is null or is not a DeviceLink; writes and reads then stay in the
// host.
ServeHost::ServeHost(Host& host, Ptr<IKernelInformation> information, std::shared_ptr<Device> device,
                     std::string connection)
    : host_(host),
      information_(std::move(information)),
      link_(std::dynamic_pointer_cast<hart::DeviceLink>(device)),
      connection_(std::move(connection)) {
    HostLock lock(*this);
    // A server runs for long: keep no record of host calls except while a menu is computed.
    host_.record(false);
    host_.clearCalls();
    // The device is wrapped even when null, so every send of a method run is logged.
    host_.connect(std::make_shared<LoggedDevice>(*this, host_.state(), std::move(device)));
    // Each refresh and unit relation is computed once here, and its item lists are folded into
    // maps.
    for (const Ptr<ItemView>& view : host_.registered()) {
        if (auto* refresh = dynamic_cast<RefreshRelationDefinitionObject*>(view.get())) {
            host_.compute(nameOf(refresh->reference));
            auto* left = state<RelationItemListObject>(refresh->left);
            auto* right = state<RelationItemListObject>(refresh->right);
            if (!left || !right) continue;
            // Each right-hand item maps to the left-hand items without duplicates: left {a,b}
            // right {x} plus left {b,c} right {x} gives x to [a,b,c], so writing x rereads a, b
            // and c.
            for (const auto& r : right->items) {
                std::vector<std::string>& items = refreshes_[nameOf(r)];
                for (const auto& l : left->items)
                    if (std::find(items.begin(), items.end(), nameOf(l)) == items.end()) items.push_back(nameOf(l));
            }
        } else if (auto* unit = dynamic_cast<UnitRelationDefinitionObject*>(view.get())) {
            host_.compute(nameOf(unit->reference));
            // A unit relation that names no unit variable adds nothing.
            if (!unit->unitVariable || !*unit->unitVariable) continue;
            if (auto* dependents = state<RelationItemListObject>(unit->dependents))
                for (const auto& d : dependents->items) unitVariables_.try_emplace(nameOf(d), nameOf(*unit->unitVariable));
        }
    }
}

ServeHost::~ServeHost() {
    // This joins before the host lock is taken: the worker holds that lock for its whole run, so
    // taking the lock first and then joining would wait forever.
    if (worker_.joinable()) worker_.join();
    // The logged device refers to this object: the host's sends go back to its own answers.
    HostLock lock(*this);
    host_.connect(nullptr);
}

// ---------------------------------------------------------------- identity

Reply ServeHost::identity(const std::string& language) {
    HostLock lock(*this);
    IKernelInformation& info = *information_;
    json entries = json::object();
    // Standard menu entries -1 to 13, keyed by their number as text.
    for (Int32 id = -1; id <= 13; ++id) entries[std::to_string(id)] = info.StdMenuEntry(id);
    auto pictureJson = [](const Ptr<platform::IPicture>& p) -> json {
        if (!p) return nullptr;
        return {{"width", p->Width()}, {"height", p->Height()}, {"bitsPerPixel", p->BitsPerPixel()}};
    };
    return {200,
            {{"deviceName", info.DeviceName()},
             {"deviceDescription", info.DeviceDescription()},
             {"manufacturerName", info.ManufacturerName()},
             {"localVersion", info.GetLocalVersion()},
             {"serverName", info.ServerName()},
             {"serverPath", info.ServerPath()},
             {"externalHelpFile", info.ExternalHelpFile()},
             {"extMenuEntry", info.ExtMenuEntry(0)},
             {"stdMenuEntries", entries},
             {"deviceIcon", pictureJson(info.DeviceIcon())},
             {"manufacturerIcon", pictureJson(info.ManufacturerIcon())},
             {"language", language},
             {"connection", connection_}}};
}

// Any name other than "device" or "manufacturer", or an icon the component lacks, gives nullopt;
// otherwise the picture is returned as a BMP file.
std::optional<std::string> ServeHost::icon(const std::string& which) {
    HostLock lock(*this);
    Ptr<platform::IPicture> picture;
    if (which == "device") picture = information_->DeviceIcon();
    else if (which == "manufacturer") picture = information_->ManufacturerIcon();
    else return std::nullopt;
    if (!picture) return std::nullopt;
    return bmpFile(*picture);
}

// ---------------------------------------------------------------- menus

ServeHost::MenuEntries ServeHost::computeMenu(const std::string& name) {
    MenuEntries out;
    // The calls of this computation tell through which collection member an entry was reached:
    // Kernel.CollectionMember comes before the MenuItemList.Add of its entry.
    host_.clearCalls();
    // Recording is on only for this computation, and it is off again whether compute threw or not,
    // because the catch does not rethrow.
    host_.record(true);
    try {
        host_.compute(name);
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    host_.record(false);
    std::vector<std::pair<std::string, std::string>> members;
    std::pair<std::string, std::string> pending;
    // Each MenuItemList.Add takes the last CollectionMember call before it, and pending is reset
    // after each Add: CollectionMember(c,"m1"), Add, Add gives [(c,m1), ("","")].
    for (const Call& call : host_.calls()) {
        if (call.member == "Kernel.CollectionMember" && call.args.size() == 2 &&
            call.args[0].type() == platform::VarType::Unknown && call.args[1].type() == platform::VarType::Bstr) {
            pending = {registeredName(call.args[0].object().get()), call.args[1].text()};
        } else if (call.member == "MenuItemList.Add") {
            members.push_back(std::exchange(pending, {}));
        }
    }
    host_.clearCalls();
    // With an error, the label and entries stay empty.
    if (out.error) return out;

    auto* menu = host_.object<MenuDefinitionObject>(name);
    out.label = menu->label.value_or("");
    auto* items = state<MenuItemListObject>(menu->items);
    if (!items) return out;
    for (std::size_t i = 0; i < items->items.size(); ++i) {
        MenuEntries::Entry entry;
        auto* item = state<MenuItemObject>(items->items[i]);
        if (item && item->reference && *item->reference) {
            auto* ref = state<ItemReferenceObject>(*item->reference);
            entry.name = ref->name;
            entry.kind = ref->kind;
        }
        // Entries and recorded Add calls are matched by position: the i-th item takes the i-th
        // Add's member.
        if (i < members.size() && !members[i].first.empty()) {
            const auto& [collection, member] = members[i];
            entry.member = collection + "." + member;
            if (auto* c = host_.object<CollectionDefinitionObject>(collection)) {
                if (auto* list = state<CollectionEntryListObject>(c->members)) {
                    for (const auto& m : list->items) {
                        auto* e = state<CollectionEntryObject>(m);
                        // When several collection entries share the name, the last one's
                        // description wins.
                        if (e && e->name == member) entry.memberDescription = e->description.value_or("");
                    }
                }
            }
        }
        out.entries.push_back(std::move(entry));
    }
    return out;
}

// A variable with no unit relation shows its constant unit in the language; otherwise it shows the
// unit variable's display text, which is empty while that variable holds no value.
std::string ServeHost::unitText(const std::string& name, const std::string& constantUnit, const std::string& language) {
    auto unit = unitVariables_.find(name);
    if (unit == unitVariables_.end()) return languageSection(constantUnit, language);
    ComputedVariable u = computeVariable(host_, unit->second);
    if (u.value.isEmpty()) return {};
    std::string shown = displayText(u, u.displayFormat, language);
    return shown;
}

// A variable that fails to compute becomes an entry carrying its error, so one bad variable does
// not fail the whole menu.
json ServeHost::variableEntry(const std::string& name, const std::string& language) {
    try {
        ComputedVariable v = computeVariable(host_, name);
        json entry = variableJson(v, language, unitText(name, v.constantUnit, language));
        entry["kind"] = "variable";
        return entry;
    } catch (const std::exception& e) {
        return {{"kind", "variable"}, {"name", name}, {"error", e.what()}};
    }
}

// Replies 404 for an unknown menu and 500 when computing it failed.
Reply ServeHost::menu(const std::string& name, const std::string& language) {
    HostLock lock(*this);
    if (!host_.object<MenuDefinitionObject>(name)) return {404, errorBody("no menu named " + name)};
    MenuEntries computed = computeMenu(name);
    if (computed.error) return {500, errorBody("computing " + name + " failed: " + *computed.error)};
    json entries = json::array();
    for (const MenuEntries::Entry& e : computed.entries) {
        // An unresolved reference keeps its place in the list as kind "unresolved".
        if (!e.name) {
            entries.push_back({{"kind", "unresolved"}});
            continue;
        }
        json entry;
        switch (e.kind) {
            case KindVariable: entry = variableEntry(*e.name, language); break;
            case KindMenu: {
                // A sub-menu is computed only for its label; its own entries are not listed here.
                MenuEntries sub = computeMenu(*e.name);
                entry = {{"kind", "menu"}, {"name", *e.name}, {"label", languageSection(sub.label, language)}};
                break;
            }
            case KindMethod: {
                auto* m = host_.object<MethodDefinitionObject>(*e.name);
                entry = {{"kind", "method"}, {"name", *e.name}};
                if (!m) break;
                // The method is computed first so that its label and help hold their values.
                host_.compute(*e.name);
                entry["label"] = languageSection(m->label.value_or(*e.name), language);
                entry["help"] = languageSection(m->help.value_or(""), language);
                break;
            }
            default: entry = {{"kind", "other"}, {"name", *e.name}, {"itemKind", e.kind}};
        }
        // A nonempty description of the collection member in this language replaces the entry's
        // label.
        if (!e.member.empty()) {
            entry["member"] = e.member;
            if (std::string shown = languageSection(e.memberDescription, language); !shown.empty()) entry["label"] = shown;
        }
        entries.push_back(std::move(entry));
    }
    return {200, {{"name", name}, {"label", languageSection(computed.label, language)}, {"entries", std::move(entries)}}};
}

// Names are pushed onto path and never removed, so a menu placed anywhere earlier in the same tree
// is skipped later, not only an ancestor.
json ServeHost::menuNode(const std::string& name, const std::string& language, std::vector<std::string>& path) {
    MenuEntries computed = computeMenu(name);
    json node = {{"name", name}, {"label", languageSection(computed.label, language)}};
    if (computed.error) node["error"] = *computed.error;
    json children = json::array();
    path.push_back(name);
    for (const MenuEntries::Entry& e : computed.entries) {
        // Only resolved entries of menu kind that name a defined menu become children.
        if (!e.name || e.kind != KindMenu || !host_.object<MenuDefinitionObject>(*e.name)) continue;
        if (std::find(path.begin(), path.end(), *e.name) != path.end()) continue;  // a cycle
        children.push_back(menuNode(*e.name, language, path));
    }
    node["children"] = std::move(children);
    return node;
}

// Walks ids 1 to 12; names come in first-seen order without duplicates, and ids collects every id
// of each name: ids 3 and 7 both naming m gives names [m] and ids[m] = [3,7].
std::vector<std::string> ServeHost::stdMenuNames(std::map<std::string, std::vector<int>>& ids) {
    std::vector<std::string> names;
    for (Int32 id = 1; id <= 12; ++id) {
        std::string name = information_->StdMenuEntry(id);
        if (name.empty()) continue;
        if (!ids.contains(name)) names.push_back(name);
        ids[name].push_back(id);
    }
    return names;
}

Reply ServeHost::menuTree(const std::string& language) {
    HostLock lock(*this);
    // reached holds every menu placed in any tree, so "other" lists only menus that no root or
    // standard entry reaches.
    std::set<std::string> reached;
    auto collect = [&](const json& node, auto& self) -> void {
        reached.insert(node["name"].get<std::string>());
        for (const json& child : node["children"]) self(child, self);
    };
    auto nodeOf = [&](const std::string& name) {
        std::vector<std::string> path;
        json node = menuNode(name, language, path);
        collect(node, collect);
        return node;
    };
    json device = json::array();
    // root_menu and then offline_root_menu, each only when the component defines it.
    for (const char* root : {"root_menu", "offline_root_menu"})
        if (host_.object<MenuDefinitionObject>(root)) device.push_back(nodeOf(root));
    std::map<std::string, std::vector<int>> ids;
    json hostMenus = json::array();
    for (const std::string& name : stdMenuNames(ids)) {
        // A standard entry naming no defined menu is listed with missing set.
        json node = host_.object<MenuDefinitionObject>(name) ? nodeOf(name) : json{{"name", name}, {"missing", true}};
        node["stdMenuIds"] = ids[name];
        hostMenus.push_back(std::move(node));
    }
    json others = json::array();
    // Each unreached registered menu becomes a tree of its own, and collect grows reached as it
    // goes, so a menu inside an earlier "other" tree is not listed again.
    for (const Ptr<ItemView>& view : host_.registered()) {
        auto* menu = dynamic_cast<MenuDefinitionObject*>(view.get());
        if (!menu || reached.contains(nameOf(menu->reference))) continue;
        others.push_back(nodeOf(nameOf(menu->reference)));
    }
    return {200, {{"device", std::move(device)}, {"host", std::move(hostMenus)}, {"other", std::move(others)}}};
}

// ---------------------------------------------------------------- variables and writes

Reply ServeHost::variable(const std::string& name, const std::string& language) {
    HostLock lock(*this);
    // Replies 404 for an unknown variable.
    if (!host_.variable(name)) return {404, errorBody("no variable named " + name)};
    return {200, variableEntry(name, language)};
}

// Writes and method runs share one slot: this returns nullopt while one is active, or else marks
// it running, clears the abort flag and returns the next run id.
std::optional<std::uint64_t> ServeHost::beginActivity(const std::string& what) {
    std::lock_guard lock(runMutex_);
    if (running_) return std::nullopt;
    running_ = true;
    abortRequested_ = false;
    runMethod_ = what;
    runOutcome_ = "running";
    return ++runId_;
}

void ServeHost::endActivity(const std::string& outcome) {
    std::lock_guard lock(runMutex_);
    running_ = false;
    runOutcome_ = outcome;
}

Reply ServeHost::write(const std::string& name, const json& value, const std::string& language) {
    if (!host_.variable(name)) return {404, errorBody("no variable named " + name)};
    // Replies 409 while a method or another write is active.
    if (!beginActivity("write " + name)) return {409, errorBody("a method is running; write again when it has ended")};
    Reply reply;
    try {
        HostLock lock(*this);
        ComputedVariable v = computeVariable(host_, name);
        auto checked = validateEdit(v, value);
        // A refused value is logged and answered with 422 and its reason; neither the host nor the
        // device is touched.
        if (auto* refused = std::get_if<Refusal>(&checked)) {
            log_.add({{"kind", "refused"}, {"variable", name}, {"value", value}, {"reason", refused->reason},
                      {"message", refused->message}});
            reply = {422, {{"error", refused->message}, {"reason", refused->reason}}};
        } else {
            const Variant& stored = std::get<Variant>(checked);
            log_.add({{"kind", "write"}, {"variable", name}, {"value", valueJson(stored)}});
            // A variable with post-edit methods reaches the device through them (they write it at
            // its matrix position); any other goes out with the write command that carries it.
            bool methodsWrite = !v.postEditMethods.empty();
            // Without a link, or with post-edit methods, the value goes into the host first;
            // otherwise writeToDevice stores it.
            if (!link_ || methodsWrite) host_.setValue(name, stored);
            // On a failed device write the reply comes back at once, and the activity ends as
            // "failed".
            if (auto failed = link_ && !methodsWrite ? writeToDevice(name, stored) : std::nullopt) {
                endActivity("failed");
                return *failed;
            }
            json runs = json::array();
            for (const std::string& method : v.postEditMethods) {
                {
                    // runMethod_ follows each post-edit method, so runState shows the one now
                    // running.
                    std::lock_guard runLock(runMutex_);
                    runMethod_ = method;
                }
                runs.push_back({{"method", method}, {"outcome", runLogged(method, "post-edit of " + name)}});
            }
            // The methods sent the value; the device may have refused it (the host then still holds
            // the new one) or changed it: show what it holds now.
            if (link_ && methodsWrite) readFromDevice(name);
            std::vector<std::string> refreshed = refresh(name);
            reply = {200,
                     {{"variable", variableEntry(name, language)}, {"postEdit", std::move(runs)}, {"refreshed", refreshed}}};
        }
    } catch (...) {
        endActivity("failed");
        throw;
    }
    // A 200 ends as "written", and a 422 as "refused".
    endActivity(reply.status == 200 ? "written" : "refused");
    return reply;
}

std::optional<Reply> ServeHost::writeToDevice(const std::string& name, const Variant& value) {
    // The value before is kept so that a failed write can put it back in the host.
    Variant before = host_.value(name);
    try {
        hart::Exchange written = link_->write(name, value);
        logExchange(written);
        // The device refused or changed the value: show what it holds now.
        if (written.responseCode != 0)
            for (const hart::Exchange& e : link_->read(name)) logExchange(e);
    } catch (const hart::NotCarriedError&) {
        // A setting of the host itself, which no command of the device carries.
        host_.setValue(name, value);
        log_.add({{"kind", "kept"}, {"variable", name}});
    } catch (const std::exception& e) {
        // Any other error puts the earlier value back and answers 502.
        host_.setValue(name, before);
        log_.add({{"kind", "device-error"}, {"variable", name}, {"error", e.what()}});
        return Reply{502, {{"error", "writing " + name + " to the device failed: " + e.what()}}};
    }
    return std::nullopt;
}

void ServeHost::logExchange(const hart::Exchange& exchange) {
    // Run 0 marks a send made outside a method run.
    log_.add({{"kind", "send"}, {"run", 0}, {"command", exchange.command}, {"name", exchange.name}});
    if (exchange.responseCode == 0) return;
    std::string description;
    // A description is looked up only when a command definition has that name; it is computed
    // first so its response codes are there.
    if (host_.object<CommandDefinitionObject>(exchange.name)) {
        host_.compute(exchange.name);
        description = responseDescription(host_.item(exchange.name).as<CommandDefinition>(), exchange.responseCode);
    }
    log_.add({{"kind", "response"}, {"run", 0}, {"command", exchange.command}, {"name", exchange.name},
              {"code", exchange.responseCode}, {"description", description}});
}

// Each related variable is reread from the device when linked and then recomputed; items that are
// not variables are skipped, yet they still appear in the log and the result.
std::vector<std::string> ServeHost::refresh(const std::string& variable) {
    auto it = refreshes_.find(variable);
    if (it == refreshes_.end()) return {};
    for (const std::string& item : it->second) {
        if (!host_.variable(item)) continue;
        if (link_) readFromDevice(item);
        host_.compute(item);
    }
    log_.add({{"kind", "refresh"}, {"variable", variable}, {"items", it->second}});
    return it->second;
}

void ServeHost::readFromDevice(const std::string& name) {
    try {
        // Read errors are logged, not thrown, so one failed reread does not fail the write that
        // caused it.
        for (const hart::Exchange& e : link_->read(name)) logExchange(e);
    } catch (const std::exception& e) {
        log_.add({{"kind", "device-error"}, {"variable", name}, {"error", e.what()}});
    }
}

// ---------------------------------------------------------------- method runs

std::string ServeHost::responseDescription(const Ptr<CommandDefinition>& command, Int32 code) {
    // Empty when the command has no definition object or defines no entry for the code.
    auto* definition = state<CommandDefinitionObject>(command);
    ResponseCodeObject* entry = definition ? definition->responseCode(code) : nullptr;
    return entry ? entry->description.value_or("") : std::string();
}

std::string ServeHost::runLogged(const std::string& name, const std::string& why) {
    // The run id that beginActivity set for this activity; post-edit methods of one write share
    // it.
    std::uint64_t run = runId_;
    log_.add({{"kind", "run"}, {"run", run}, {"method", name}, {"why", why}});
    json end = {{"kind", "end"}, {"run", run}, {"method", name}};
    std::string outcome;
    try {
        // An abort that came before the run began ends it before its first statement.
        const bool abortedBefore = abortRequested();
        if (!abortedBefore) host_.runMethod(name);
        // A run counts as aborted when the abort came before it began, or when the host state's
        // flag is set after it.
        outcome = abortedBefore || host_.state().abortRequested ? "aborted" : "finished";
    } catch (const std::exception& e) {
        outcome = "failed";
        end["error"] = e.what();
    }
    // The recorded sends are cleared after every run, finished or failed.
    host_.state().sends.clear();
    end["outcome"] = outcome;
    log_.add(std::move(end));
    return outcome;
}

Reply ServeHost::startRun(const std::string& name) {
    if (!host_.object<MethodDefinitionObject>(name)) return {404, errorBody("no method named " + name)};
    auto run = beginActivity(name);
    if (!run) return {409, errorBody("a method is running")};
    // A joinable worker has already finished its run, since beginActivity only succeeds once
    // running_ is false, so this join does not wait for a live run.
    if (worker_.joinable()) worker_.join();  // the previous run, which has ended
    worker_ = std::thread([this, name] {
        std::string outcome;
        try {
            HostLock lock(*this);
            outcome = runLogged(name, "button");
        } catch (const std::exception&) {
            outcome = "failed";
        }
        // endActivity runs after the host lock is released, and it runs even when the run threw.
        endActivity(outcome);
    });
    // Replies 202 at once with the run id; the page follows the run through runState.
    return {202, {{"run", *run}, {"method", name}}};
}

Reply ServeHost::runState() {
    std::lock_guard lock(runMutex_);
    // Only runMutex_ is held, so this answers while a run holds the host.
    return {200, {{"run", runId_.load()}, {"running", running_}, {"method", runMethod_}, {"outcome", runOutcome_}}};
}

Reply ServeHost::abortRun() {
    std::lock_guard lock(runMutex_);
    if (!running_) return {409, errorBody("no method is running")};
    // Both flags are set: runLogged checks the server's flag before the run begins, and the host
    // checks its own flag after every send.
    abortRequested_ = true;
    host_.requestAbort();
    log_.add({{"kind", "abort"}, {"run", runId_.load()}, {"method", runMethod_}});
    return {200, {{"run", runId_.load()}, {"aborting", runMethod_}}};
}

// ---------------------------------------------------------------- diagnostics and trend

Reply ServeHost::diagnostics(std::size_t since) {
    HostLock lock(*this);
    const std::vector<std::string>& texts = host_.diagnostics();
    json entries = json::array();
    // Returns the texts from index since on, and next is their count for the following request; a
    // since at or past the end gives an empty list.
    for (std::size_t i = since; i < texts.size(); ++i) entries.push_back(texts[i]);
    return {200, {{"next", texts.size()}, {"entries", std::move(entries)}}};
}

Reply ServeHost::trend(const std::string& language) {
    HostLock lock(*this);
    MenuEntries computed = computeMenu("menuObserveTrend");
    if (computed.error) return {500, errorBody("computing menuObserveTrend failed: " + *computed.error)};
    json values = json::array();
    for (const MenuEntries::Entry& e : computed.entries) {
        if (!e.name || e.kind != KindVariable) continue;
        std::optional<std::string> failed;
        if (link_) {
            try {
                // Each variable is read from the device before it is computed; a failed read
                // becomes the entry's error.
                link_->read(*e.name);
            } catch (const std::exception& x) {
                failed = x.what();
            }
        }
        json entry = variableEntry(*e.name, language);
        if (failed) entry["error"] = *failed;
        // Keys that an entry lacks take defaults; a variable that failed to compute has only its
        // name and error.
        values.push_back({{"name", *e.name},
                          {"label", entry.value("label", *e.name)},
                          {"unit", entry.value("unit", "")},
                          {"value", entry.value("value", json())},
                          {"text", entry.value("text", "")},
                          {"error", entry.value("error", "")}});
    }
    // The page polls the trend for as long as it is open; the server keeps its own log.
    if (link_) link_->clearLog();
    // Milliseconds since the epoch of the system clock.
    auto now = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    return {200, {{"time", now.count()}, {"values", std::move(values)}}};
}

}  // namespace ddhost::serve
