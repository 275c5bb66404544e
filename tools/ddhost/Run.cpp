// ddhost run METHOD: one method's run, printed as a person reads it (each command sent with its
// answer, then how the run ended) or with --json as the array of the host calls it made; a dry
// run against the in-memory host's simulated device, or with --device its sends go to the device.
// A run that did not finish its job (refused, aborted, failed) ends with a non-zero exit code.
#include <algorithm>
#include <charconv>
#include <set>

#include "hostlib/Json.h"
#include "session/MethodRun.h"
#include "tools/ddhost/Device.h"
#include "tools/ddhost/Names.h"
#include "tools/ddhost/Session.h"
#include "tools/ddhost/Values.h"

namespace ddhost {

namespace {

using namespace QBXHartComps;
using json::Writer;

// The host calls a run shows; the rest (buffers, references, lookups) is the run's plumbing.
const std::set<std::string, std::less<>> shownCalls = {
    "ComponentModel.CreateMethodExecution",    "MethodExecution.SetResponseCodeHandling",
    "MethodExecution.SetCommErrorHandling",    "MethodExecution.SetDeviceStatusHandling",
    "MethodExecution.SetNoDeviceHandling",     "MethodExecution.AssignInteger",
    "MethodExecution.SendCommand",             "MethodExecution.DisplayResponseStatus",
    "MethodExecution.Aborted",                 "MethodExecution.AbortMethods",
    "ItemDictionary.Item",                     "Kernel.GetMethod",
};

long wholeNumber(const std::string& text, long min, long max, const std::string& what) {
    long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < min || v > max) {
        throw Failure(ExitUsage,
                      "run: " + what + " " + text + " is not a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    }
    return v;
}

std::vector<std::string> splitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t from = 0;
    while (true) {
        std::size_t comma = list.find(',', from);
        std::string name = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        if (name.empty()) throw Failure(ExitUsage, "run: --abort-methods " + list + ": an empty name");
        names.push_back(name);
        if (comma == std::string::npos) return names;
        from = comma + 1;
    }
}

// The calls of the run as a JSON array, one call a line; each SendCommand with the request and
// response of its send, and with a device the exchanges that the send made.
std::string callsJson(const memory::Host& host, DeviceConnection* device) {
    std::string text = "[";
    std::size_t send = 0;
    bool first = true;
    for (const memory::Call& call : host.calls()) {
        if (!shownCalls.contains(call.member)) continue;
        Writer out;
        out.beginObject().key("call").string(call.member).key("args").beginArray();
        for (const Variant& arg : call.args) writePlain(out, arg);
        out.endArray();
        if (call.result) {
            out.key("result");
            writePlain(out, *call.result);
        }
        if (call.member == "MethodExecution.SendCommand") {
            if (send < host.sends().size()) {
                const memory::Send& sent = host.sends()[send];
                out.key("request").beginArray();
                for (const auto& name : sent.request) name ? (void)out.string(*name) : (void)out.null();
                out.endArray();
                out.key("response").integer(sent.response);
            }
            if (device && send < device->sendExchanges().size()) {
                const auto [from, end] = device->sendExchanges()[send];
                out.key("exchanges").beginArray();
                for (std::size_t i = from; i < end; ++i) device->writeExchange(out, device->link().log()[i]);
                out.endArray();
            }
            ++send;
        }
        out.endObject();
        text += (first ? "\n  " : ",\n  ") + out.str();
        first = false;
    }
    return text + (first ? "]" : "\n]");
}

// The run as a person reads it: each command sent with the device's answer, then the end.
void printRun(std::ostream& out, memory::Host& host, const session::MethodOutcome& run) {
    for (const memory::Send& sent : host.sends()) {
        const auto named = host.state().commandNumbers.find(sent.command);
        const std::string name = named == host.state().commandNumbers.end() ? std::string() : named->second;
        out << "-> command " << sent.command << (name.empty() ? "" : " " + name) << ": ";
        if (sent.response == 0) {
            out << "done\n";
            continue;
        }
        const session::ReportedCode code = session::meaning(host, sent.command, name, sent.response);
        out << (code.error ? "refused, " : "done, ") << session::codeText(code) << "\n";
    }
    out << run.method << ": " << run.outcome << (run.error.empty() ? "" : ": " + run.error) << "\n";
}

}  // namespace

int runRun(Context& context, const Args& args) {
    SessionOptions options;
    std::optional<std::string> method;
    std::vector<std::pair<Int16, Int32>> codes;
    int abortAfterSend = 0;
    std::vector<std::string> abortMethods;
    bool asJson = false;
    for (std::size_t at = 0; at < args.size(); ++at) {
        if (options.take(args, at)) continue;
        if (args[at] == "--json") {
            asJson = true;
        } else if (auto code = optionValue(args, at, "--code")) {
            std::size_t eq = code->find('=');
            if (eq == std::string::npos) throw Failure(ExitUsage, "run: --code " + *code + ": expected COMMAND=RESPONSE");
            codes.emplace_back(static_cast<Int16>(wholeNumber(code->substr(0, eq), 0, 32767, "command")),
                               static_cast<Int32>(wholeNumber(code->substr(eq + 1), 0, 255, "response code")));
        } else if (auto n = optionValue(args, at, "--abort-after-send")) {
            abortAfterSend = static_cast<int>(wholeNumber(*n, 1, 1000000, "--abort-after-send"));
        } else if (auto names = optionValue(args, at, "--abort-methods")) {
            abortMethods = splitNames(*names);
        } else if (args[at].starts_with("-")) {
            throw Failure(ExitUsage, "run: unknown option " + args[at]);
        } else if (method) {
            throw Failure(ExitUsage, "run: unexpected argument " + args[at]);
        } else {
            method = args[at];
        }
    }
    if (!method) throw Failure(ExitUsage, "run: no method name given");
    if (context.device && !codes.empty()) {
        throw Failure(ExitUsage, "run: --code gives the answers of the simulated device; the device given with --device answers itself");
    }

    Session session(context, options);
    memory::Host& host = session.host();
    if (!host.object<memory::MethodDefinitionObject>(*method)) throw Failure(ExitUsage, "run: " + unknownName(host, KindMethod, "method", *method));
    for (const std::string& name : abortMethods) {
        if (!host.item(name)) throw Failure(ExitUsage, "run: --abort-methods: no item named " + name);
    }
    for (const auto& [command, response] : codes) host.setResponse(command, response);
    host.setAbortAfterSend(abortAfterSend);
    host.setAbortMethods(abortMethods);
    std::optional<DeviceConnection> device;
    std::ptrdiff_t refusedReads = 0;  // of the upload before the run
    if (context.device) {
        device.emplace(context, session);
        // A host runs a method with the device's values at hand: its requests carry them. Values
        // given with --set stay as given.
        if (auto failed = device->attempt("run", [&] { device->link().upload(); })) throw *failed;
        const auto& log = device->link().log();
        refusedReads = std::count_if(log.begin(), log.end(), [&](const auto& e) { return device->refused(e); });
        for (const Assignment& given : session.values()) host.setValue(given.variable, given.value);
        device->connectHost();
    }

    host.clearCalls();
    std::optional<Failure> failure;
    session::MethodOutcome run{*method, "failed", {}, {}};
    try {
        run = session::runMethod(host, *method);
    } catch (const hart::CodecError& e) {
        run.error = e.what();
        // Without the values that the device refused to give, the device's answers are the cause.
        failure = refusedReads != 0
                      ? Failure(ExitRefused, "run: " + *method + ": a request cannot be built: " + e.what() +
                                                 " (the device refused " + std::to_string(refusedReads) + " reads)")
                      : Failure(ExitUsage, "run: " + *method + ": a request cannot be built: " + e.what() +
                                               " (--set NAME=VALUE gives the host a value)");
    } catch (const hart::LinkError& e) {
        run.error = e.what();
        failure = DeviceConnection::deviceFailure(e);
    }
    if (failure) {
        // classified above
    } else if (run.outcome == "failed") {
        failure = Failure(ExitFailed, "run: " + *method + " failed: " + run.error);
    } else if (run.outcome == "refused") {
        const session::ReportedCode& refusal = *run.refusal();
        failure = Failure(ExitRefused, "run: " + *method + " refused: the device answered command " +
                                           std::to_string(refusal.command) + " with " + session::codeText(refusal));
    } else if (run.outcome == "aborted") {
        failure = Failure(ExitAborted, "run: " + *method + " aborted");
    }
    host.record(false);  // what the JSON computes for the exchanges' descriptions is not part of the run
    if (asJson) context.out << callsJson(host, device ? &*device : nullptr) << "\n";
    else printRun(context.out, host, run);
    session.reportDiagnostics();
    if (failure) throw *failure;
    return ExitOk;
}

}  // namespace ddhost
