// libFuzzer target: a device that answers with arbitrary replies. The device link sends commands,
// uploads, reads, writes and runs methods through the in-memory host; every reply comes from the
// input, either as raw bytes or as a well-formed frame around arbitrary status bytes and data, so
// that the fuzzer reaches the decoding of the data as well as the frame checks. The link may refuse
// a reply (FrameError, or another LinkError), a request (invalid_argument) or the host may
// fail (platform::Error); a refused reply must leave every value as it was. Anything else (a crash,
// another exception, a sanitizer report, a hang) is a finding.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "wire/HartCodec.h"
#include "wire/HartFrame.h"
#include "wire/HartLink.h"
#include "hostlib/MemoryHost.h"
#include "shell/ComponentClasses.h"

namespace {

using namespace QBXHartComps;
using namespace QBXHartComps::hart;
using namespace QBXHartComps::memory;

const Int16 kCommands[] = {0, 1, 2, 3, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 34, 38, 40, 42, 44, 48, 59, 108, 109, 142, 144, 145};
const char* const kVariables[] = {"z_distance", "tag", "descriptor", "date", "message", "variable_array_index",
                                  "format_table_index", "dist_unit", "polling_address", "measured_parameter",
                                  "device_id", "hardware_revision", "echo_quality", "application", "format"};
const char* const kMethods[] = {"post_edit_V7H1", "post_edit_V2H2", "__QBX__ResetCCFMethod"};

// Answers every request from the input.
class FuzzedDevice final : public Transport {
public:
    explicit FuzzedDevice(FuzzedDataProvider& in) : in_(in) {}

    Bytes exchange(const Bytes& request) override {
        if (in_.remaining_bytes() == 0 || in_.ConsumeIntegralInRange<int>(0, 15) == 0)
            throw TransportError("no reply");
        if (in_.ConsumeIntegralInRange<int>(0, 3) == 0) return in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange<std::size_t>(0, 64));
        // A well-formed reply: the request's frame form and address, its command, arbitrary payload.
        const bool longFrame = (request.at(0) & 0x80) != 0;
        const std::size_t addressLength = longFrame ? 5 : 1;
        Bytes frame{static_cast<std::uint8_t>(longFrame ? 0x86 : 0x06)};
        frame.insert(frame.end(), request.begin() + 1, request.begin() + 1 + static_cast<std::ptrdiff_t>(addressLength));
        frame.push_back(request.at(1 + addressLength));
        Bytes payload = in_.ConsumeBytes<std::uint8_t>(in_.ConsumeIntegralInRange<std::size_t>(2, 40));
        frame.push_back(static_cast<std::uint8_t>(payload.size()));
        frame.insert(frame.end(), payload.begin(), payload.end());
        std::uint8_t checksum = 0;
        for (std::uint8_t b : frame) checksum ^= b;
        frame.push_back(checksum);
        return frame;
    }

private:
    FuzzedDataProvider& in_;
};

std::vector<Variant> valuesOf(Host& host) {
    std::vector<Variant> values;
    for (const auto& view : host.registered())
        if (auto* v = dynamic_cast<VariableDefinitionObject*>(view.get())) values.push_back(v->value);
    return values;
}

Variant anyValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return Variant(in.ConsumeIntegral<Int16>());
        case 1: return Variant(in.ConsumeIntegral<Int32>());
        case 2: return Variant(in.ConsumeFloatingPoint<double>());
        default: return Variant(in.ConsumeRandomLengthString(40));
    }
}

// Runs one operation of the link. For an operation that sets nothing itself before it sends
// (identify, send; read, write and method runs first set the index or the value they send): when
// a reply is refused and no exchange of the operation was completed before it (the log did not
// grow), every value must be as it was.
enum class Sets { Nothing, Values };
template <class F>
void attempt(Host& host, const DeviceLink& link, Sets sets, F&& operation) {
    const std::vector<Variant> before = valuesOf(host);
    const std::size_t logged = link.log().size();
    try {
        operation();
    } catch (const FrameError&) {
        if (sets == Sets::Nothing && link.log().size() == logged && valuesOf(host) != before) std::abort();
    } catch (const LinkError&) {
        // Any other failure of the link: no reply, a communication error, an unknown outcome, a
        // variable no command carries, a request that cannot be built.
    } catch (const std::invalid_argument&) {
    } catch (const platform::Error&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Ptr<IDDDataModel> component = make<IDDDataModel, shell::DDDataModel>();
    FuzzedDataProvider in(data, size);
    Host host;
    host.load(component);
    host.initAll();
    host.record(false);
    auto link = std::make_shared<DeviceLink>(host, std::make_unique<FuzzedDevice>(in));
    host.connect(link);
    for (int steps = 0; steps < 16 && in.remaining_bytes() > 0; ++steps) {
        switch (in.ConsumeIntegralInRange<int>(0, 5)) {
            case 0: attempt(host, *link, Sets::Nothing, [&] { link->send(in.PickValueInArray(kCommands)); }); break;
            case 1: attempt(host, *link, Sets::Nothing, [&] { link->identify(); }); break;
            case 2: attempt(host, *link, Sets::Values, [&] { link->read(in.PickValueInArray(kVariables)); }); break;
            case 3: attempt(host, *link, Sets::Values, [&] { link->write(in.PickValueInArray(kVariables), anyValue(in)); }); break;
            case 4: attempt(host, *link, Sets::Values, [&] { host.runMethod(in.PickValueInArray(kMethods)); }); break;
            case 5: attempt(host, *link, Sets::Values, [&] { host.setValue(in.PickValueInArray(kVariables), anyValue(in)); }); break;
        }
    }
    host.connect(nullptr);
    return 0;
}
