// The wire format checked by an independent decoder: ddhost sessions with ddsim are captured on
// loopback, Wireshark's HART-IP dissector (tshark) decodes the capture, and its fields must equal
// what ddhost decoded through the component's command definitions. tshark and dumpcap are
// required: `make deps` installs them.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "ddhost_support.h"
#include "ddsim_support.h"
#include "json_support.h"
#include "shell_support.h"

namespace {

using ddsim_support::Child;
using ddsim_support::Simulator;
using json_support::Json;
using shell_support::TempDir;

// Splits PATH on ':' and returns the first folder's entry that the process may execute, so the
// order of PATH decides between two copies; without PATH it searches /usr/bin and then /bin, and
// with no hit it returns nullopt.
std::optional<std::filesystem::path> onPath(const std::string& program) {
    const char* path = ::getenv("PATH");
    std::istringstream folders(path ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        std::filesystem::path candidate = std::filesystem::path(folder) / program;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// Runs `argv` to its end; its standard output (and the exit code in `exitCode`).
std::string output(const std::vector<std::string>& argv, int& exitCode, std::string* errors = nullptr) {
    // The temporary folder holds the child's output and error files; both are read below while it
    // still exists, before it is removed at the end of this function.
    TempDir io;
    Child child(argv, io / "out", io / "err");
    // The child is waited for before its files are read, so the output read below is complete.
    exitCode = child.wait();
    if (errors) *errors = shell_support::readText(io / "err");
    return shell_support::readText(io / "out");
}

// The fields tshark shows for each HART-IP pass-through message: the header, the frame and the
// data of the commands checked here.
const std::vector<std::string> fields = {
    "hart_ip.message_type", "hart_ip.message_id", "hart_ip.transaction_id", "hart_ip.pt.command",
    "hart_ip.pt.response_code", "hart_ip.pt.device_status", "hart_ip.pt.payload",
    // command 0
    "hart_ip.pt.rsp.expansion_code", "hart_ip.pt.rsp.expanded_device_type", "hart_ip.pt.rsp.req_min_preambles",
    "hart_ip.pt.rsp.hart_univ_rev", "hart_ip.pt.rsp.device_rev", "hart_ip.pt.rsp.software_rev",
    "hart_ip.pt.rsp.hardrev_and_physical_signal", "hart_ip.pt.rsp.flags", "hart_ip.pt.rsp.device_id",
    // commands 1 and 2
    "hart_ip.pt.rsp.pv_units", "hart_ip.pt.rsp.pv", "hart_ip.pt.rsp.pv_loop_current", "hart_ip.pt.rsp.pv_percent_range",
    // commands 12 and 13
    "hart_ip.pt.rsp.message", "hart_ip.pt.rsp.tag", "hart_ip.pt.rsp.descriptor", "hart_ip.pt.rsp.day",
    "hart_ip.pt.rsp.month", "hart_ip.pt.rsp.year",
    // command 14
    "hart_ip.pt.rsp.transducer_serail_number", "hart_ip.pt.rsp.transducer_limit_min_span_units",
    "hart_ip.pt.rsp.upper_transducer_limit", "hart_ip.pt.rsp.lower_transducer_limit", "hart_ip.pt.rsp.minimum_span",
    // commands 16 and 48
    "hart_ip.pt.rsp.final_assembly_number", "hart_ip.pt.rsp.device_sp_status"};

using Message = std::map<std::string, std::string>;  // field -> what tshark shows; absent: empty

// Builds the tshark command: -n turns off name lookups, -r reads the capture, -d decodes this
// run's TCP port as HART-IP, -Y keeps only the messages that pass `filter`, and -T fields prints
// one line per message with the fields separated by '|' and only the first occurrence of each
// field.
std::vector<std::string> tsharkArgs(const std::filesystem::path& tshark, const std::filesystem::path& capture,
                                    std::uint16_t port, const std::string& filter) {
    std::vector<std::string> args = {tshark.string(), "-n", "-r", capture.string(), "-d",
                                     "tcp.port==" + std::to_string(port) + ",hart_ip", "-Y", filter,
                                     "-T", "fields", "-E", "separator=|", "-E", "occurrence=f"};
    // The -e options follow the order of `fields`, which is what lets decode put column i under
    // fields[i].
    for (const std::string& f : fields) args.insert(args.end(), {"-e", f});
    return args;
}

// Each line tshark prints becomes one Message, in capture order, with its i-th '|'-separated value
// stored under fields[i]; a column that getline never yields, such as an empty last one, stays
// absent, which number, real and bytes treat like an empty value.
std::vector<Message> decode(const std::filesystem::path& tshark, const std::filesystem::path& capture, std::uint16_t port,
                            const std::string& filter) {
    int code = 0;
    std::string errors;
    std::string text = output(tsharkArgs(tshark, capture, port, filter), code, &errors);
    // EXPECT rather than ASSERT: the messages parsed so far are still returned, and the caller's
    // count check then fails as well.
    EXPECT_EQ(code, 0) << errors;
    std::vector<Message> messages;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        Message m;
        std::istringstream values(line);
        std::size_t i = 0;
        // Stops at the size of `fields`, so any extra column is dropped rather than stored under a
        // name it does not have.
        for (std::string value; i < fields.size() && std::getline(values, value, '|'); ++i) m[fields[i]] = value;
        messages.push_back(std::move(m));
    }
    return messages;
}

// Base 0 makes stoul read a value shown as "0x10" as 16 as well as a plain decimal; a missing or
// empty field throws, and gtest reports the exception as a failure of the test.
unsigned long number(const Message& m, const std::string& field) {
    auto it = m.find(field);
    if (it == m.end() || it->second.empty()) throw std::runtime_error("tshark shows no " + field);
    return std::stoul(it->second, nullptr, 0);
}

// Single precision, like the floats the device sends; a missing or empty field throws just as in
// number.
float real(const Message& m, const std::string& field) {
    auto it = m.find(field);
    if (it == m.end() || it->second.empty()) throw std::runtime_error("tshark shows no " + field);
    return std::stof(it->second);
}

// Bytes as tshark shows them, without separators, in lower case.
std::string bytes(const Message& m, const std::string& field) {
    // Unlike number and real, a missing field gives an empty string rather than an error, which
    // the check of command 38's empty payload relies on; "01:e2:40" becomes "01e240".
    std::string shown = m.count(field) ? m.at(field) : std::string();
    std::erase(shown, ':');
    return shown;
}

// Only trailing spaces are removed, since tshark shows text fields with the padding that fills
// their fixed length.
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The bytes of values as the device sends them, in hexadecimal.
class Expected {
public:
    // Appends the low `size` bytes of v, most significant first, after truncating v toward zero;
    // for example 123456 with size 3 is 0x01E240, which gives "01e240".
    Expected& unsignedValue(double v, int size) {
        auto n = static_cast<unsigned long>(v);
        for (int i = size - 1; i >= 0; --i) byte(static_cast<unsigned>(n >> (8 * i)) & 0xFF);
        return *this;
    }
    // The float's IEEE bits become four bytes, most significant first: 2.75 gives 0x40300000,
    // which is "40300000"; every 32-bit pattern fits exactly in the double that unsignedValue
    // takes.
    Expected& real(double v) {
        float f = static_cast<float>(v);
        std::uint32_t bits = 0;
        std::memcpy(&bits, &f, sizeof bits);
        return unsignedValue(bits, 4);
    }
    const std::string& hex() const { return hex_; }

private:
    // Two lower-case hex digits per byte, the same form bytes() produces from tshark's output.
    void byte(unsigned b) {
        char text[3];
        std::snprintf(text, sizeof text, "%02x", b);
        hex_ += text;
    }
    std::string hex_;
};

class HartIpWire : public ::testing::Test {
protected:
    // An ASSERT failure here ends the test before its body runs; the component is registered in a
    // registry file inside this test's own folder, so tests do not share one.
    void SetUp() override {
        tshark = onPath("tshark");
        dumpcap = onPath("dumpcap");
        ASSERT_TRUE(tshark && dumpcap) << "tshark and dumpcap are needed (make deps installs the Debian package tshark)";
        ddhost_support::HostRun reg = ddhost_support::ddhost({"register", QBX_COMPONENT_PATH}, dir / "registry.txt");
        ASSERT_EQ(reg.exitCode, 0) << reg.err;
    }

    // Every ddhost run of a test uses the registry that SetUp wrote.
    ddhost_support::HostRun ddhost(const std::vector<std::string>& args) {
        return ddhost_support::ddhost(args, dir / "registry.txt");
    }

    // Starts dumpcap on the loopback interface for the port (TCP, or TCP and UDP) and waits until
    // it sees a probe connection, so that nothing of the sessions after it is missed.
    void startCapture(std::uint16_t port, const std::string& protocols = "tcp ") {
        // The capture filter becomes "tcp port N" by default, or "port N" when `protocols` is
        // empty, so that UDP is captured too; dumpcap writes wire.pcapng into the test's folder.
        capture.emplace(std::vector<std::string>{dumpcap->string(), "-q", "-i", "lo", "-f", protocols + "port " + std::to_string(port),
                                                 "-w", (dir / "wire.pcapng").string()},
                        dir / "dumpcap.out", dir / "dumpcap.err");
        // Up to 50 probes 100 ms apart, about five seconds in all: a probe's TCP packets show up
        // in the file only once dumpcap is capturing, and the loop stops early if dumpcap has
        // already exited.
        for (int i = 0; i < 50; ++i) {
            probe(port);
            if (count(port, "tcp") > 0) return;
            if (!capture->running()) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Reports dumpcap's error output so that a missing capture permission can be seen in the
        // failure message.
        FAIL() << "dumpcap captures nothing: " << shell_support::readText(dir / "dumpcap.err");
    }

    // Waits until the capture holds `sessions` session-close answers, then stops dumpcap.
    void stopCapture(std::uint16_t port, std::size_t sessions) {
        // Counts the session-close replies (message id 1, message type 1) and waits up to about
        // five seconds for `sessions` of them, so the last packets are in the file before dumpcap
        // stops.
        for (int i = 0; i < 50 && count(port, "hart_ip.message_id == 1 && hart_ip.message_type == 1") < sessions; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // SIGINT lets dumpcap write out what it holds and end the file properly.
        capture->stop(SIGINT);
    }

    // One line per matching message, so the newline count is the message count; tshark's exit code
    // is ignored, and a file that does not exist yet counts as 0.
    std::size_t count(std::uint16_t port, const std::string& filter) {
        int code = 0;
        std::string text = output({tshark->string(), "-n", "-r", (dir / "wire.pcapng").string(), "-d",
                                   "tcp.port==" + std::to_string(port) + ",hart_ip", "-Y", filter},
                                  code);
        return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    }

    // The result of connect is ignored: only the packets it puts on the loopback wire matter, and
    // those appear whether or not the connection succeeds.
    static void probe(std::uint16_t port) {
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::close(s);
    }

    // Per-test folder holding the registry, the capture and dumpcap's output and error files.
    TempDir dir;
    std::optional<std::filesystem::path> tshark, dumpcap;
    std::optional<Child> capture;
};

TEST_F(HartIpWire, TsharkDecodesWhatDdhostDecoded) {
    Simulator sim({"--status", "0x10"});  // more status available: a device status that is not 0
    startCapture(sim.port());
    ddhost_support::HostRun upload = ddhost({"--device", sim.url(), "upload", "--json"});
    ASSERT_EQ(upload.exitCode, 0) << upload.err;
    ddhost_support::HostRun reset = ddhost({"--device", sim.url(), "run", "__QBX__ResetCCFMethod", "--json"});
    ASSERT_EQ(reset.exitCode, 0) << reset.err;
    // Command 3, which the upload leaves out (commands 1 and 2 carry its values), in a read.
    ddhost_support::HostRun read = ddhost({"--device", sim.url(), "read", "output_current", "--json"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // Upload, run and read are three sessions, each ending in a session close, so the capture is
    // stopped after three close replies.
    stopCapture(sim.port(), 3);

    // What ddhost decoded: the exchanges of the three sessions in order, and the uploaded values.
    const Json uploaded = Json::parse(upload.out);
    // Pointers into the parsed JSON documents, which live until the end of the test, so exchanges
    // can list the upload's exchanges twice without copying them.
    std::vector<const Json*> exchanges;
    for (const Json& e : uploaded.at("exchanges")) exchanges.push_back(&e);
    // A run over the wire starts with an upload of its own, which its output does not list: the
    // same exchanges as the first session's.
    const std::size_t uploadExchanges = exchanges.size();
    // The run's own upload is taken to repeat the first session's exchanges one for one; if it
    // sent anything else, the count check and the per-exchange checks below would fail.
    for (std::size_t i = 0; i < uploadExchanges; ++i) exchanges.push_back(exchanges[i]);
    const Json calls = Json::parse(reset.out);
    // The run prints a list of calls; only those with an "exchanges" entry put pass-through
    // messages on the wire.
    for (const Json& call : calls) {
        if (call.contains("exchanges"))
            for (const Json& e : call.at("exchanges")) exchanges.push_back(&e);
    }
    const Json readBack = Json::parse(read.out);
    for (const Json& e : readBack.at("exchanges")) exchanges.push_back(&e);
    const Json& values = uploaded.at("values");
    auto value = [&](const std::string& name) { return values.at(name).get<double>(); };
    auto text = [&](const std::string& name) { return values.at(name).get<std::string>(); };

    // What tshark decoded: every pass-through message, requests and replies in turn.
    const std::vector<Message> wire = decode(*tshark, dir / "wire.pcapng", sim.port(), "hart_ip.message_id == 3");
    // Each exchange is one request followed directly by its reply on the wire, so exchange i sits
    // at wire[2i] and wire[2i+1].
    ASSERT_EQ(wire.size(), 2 * exchanges.size()) << "pass-through messages on the wire vs exchanges ddhost shows";
    // try_emplace keeps the first reply to each command, so the repeat in the run's upload does
    // not replace the upload's own reply.
    std::map<unsigned long, const Message*> firstReply;  // command -> its first reply
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        const Message& request = wire[2 * i];
        const Message& reply = wire[2 * i + 1];
        const Json& e = *exchanges.at(i);
        SCOPED_TRACE("exchange " + std::to_string(i) + ": command " + std::to_string(int(e.at("command").get<double>())));
        EXPECT_EQ(number(request, "hart_ip.message_type"), 0u);
        EXPECT_EQ(number(reply, "hart_ip.message_type"), 1u);
        // The transaction id pairs the reply with its request.
        EXPECT_EQ(number(reply, "hart_ip.transaction_id"), number(request, "hart_ip.transaction_id"));
        EXPECT_EQ(number(request, "hart_ip.pt.command"), e.at("command").get<double>());
        EXPECT_EQ(number(reply, "hart_ip.pt.command"), e.at("command").get<double>());
        EXPECT_EQ(number(reply, "hart_ip.pt.response_code"), e.at("responseCode").get<double>());
        EXPECT_EQ(number(reply, "hart_ip.pt.device_status"), e.at("deviceStatus").get<double>());
        firstReply.try_emplace(number(reply, "hart_ip.pt.command"), &reply);
    }
    // Checked before use: indexing firstReply with a missing command below would insert a null
    // pointer and then dereference it.
    for (unsigned long command : {0, 1, 2, 3, 12, 13, 14, 15, 16, 38, 48}) {
        ASSERT_TRUE(firstReply.count(command)) << "no reply to command " << command << " on the wire";
    }

    const Message& c0 = *firstReply[0];
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.expansion_code"), 254u);
    // Manufacturer and device type in one number: with ddsim's factory values 17 and 12 that is 17
    // * 256 + 12 = 4364.
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.expanded_device_type"), value("manufacturer_id") * 256 + value("device_type"));
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.req_min_preambles"), value("request_preambles"));
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.hart_univ_rev"), value("universal_revision"));
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.device_rev"), value("transmitter_revision"));
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.software_rev"), value("software_revision"));
    // Hardware revision in bits 7-3 and signaling code in bits 2-0: revision 1 and code 0 give 1 *
    // 8 + 0 = 8.
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.hardrev_and_physical_signal"),
              value("hardware_revision") * 8 + value("physical_signaling_code"));
    EXPECT_EQ(number(c0, "hart_ip.pt.rsp.flags"), value("device_flags"));
    // The device id travels as three bytes and is compared as hex text: 123456 is "01e240".
    EXPECT_EQ(bytes(c0, "hart_ip.pt.rsp.device_id"), Expected().unsignedValue(value("device_id"), 3).hex());

    const Message& c1 = *firstReply[1];
    EXPECT_EQ(number(c1, "hart_ip.pt.rsp.pv_units"), value("calibration_unit"));
    // The JSON value is a double; it is narrowed to float because the wire carries single
    // precision, so the comparison is exact.
    EXPECT_EQ(real(c1, "hart_ip.pt.rsp.pv"), static_cast<float>(value("measured_parameter")));

    const Message& c2 = *firstReply[2];
    EXPECT_EQ(real(c2, "hart_ip.pt.rsp.pv_loop_current"), static_cast<float>(value("output_current")));
    EXPECT_EQ(real(c2, "hart_ip.pt.rsp.pv_percent_range"), static_cast<float>(value("percent_range")));

    // Commands 3 and 15 carry less than the dissector's newer layouts: it shows their data as bytes.
    EXPECT_EQ(bytes(*firstReply[3], "hart_ip.pt.payload"),
              Expected().real(value("output_current")).unsignedValue(value("calibration_unit"), 1).real(value("measured_parameter")).hex());
    // Three one-byte codes, three floats and two more bytes: seventeen bytes in the order listed
    // below.
    EXPECT_EQ(bytes(*firstReply[15], "hart_ip.pt.payload"),
              Expected()
                  .unsignedValue(value("alarm_selection_code_1"), 1)
                  .unsignedValue(value("output_transfer_function"), 1)
                  .unsignedValue(value("displayed_unit"), 1)
                  .real(value("dummy_float"))  // upper and lower range value both refer to dummy_float
                  .real(value("dummy_float"))
                  .real(value("level_damping"))
                  .unsignedValue(value("write_protect"), 1)
                  .unsignedValue(value("private_label_distributor"), 1)
                  .hex());

    // at() throws if tshark showed no message field, which gtest reports as a failure; the padding
    // is trimmed before comparing.
    EXPECT_EQ(rtrim(firstReply[12]->at("hart_ip.pt.rsp.message")), text("message"));
    const Message& c13 = *firstReply[13];
    EXPECT_EQ(rtrim(c13.at("hart_ip.pt.rsp.tag")), text("tag"));
    EXPECT_EQ(rtrim(c13.at("hart_ip.pt.rsp.descriptor")), text("descriptor"));
    // The date is rebuilt as DD.MM.YYYY from tshark's three fields; its year counts from 1900, so
    // 124 gives 2024.
    char date[16];
    std::snprintf(date, sizeof date, "%02lu.%02lu.%04lu", number(c13, "hart_ip.pt.rsp.day"), number(c13, "hart_ip.pt.rsp.month"),
                  number(c13, "hart_ip.pt.rsp.year") + 1900);
    EXPECT_EQ(date, text("date"));

    const Message& c14 = *firstReply[14];
    EXPECT_EQ(bytes(c14, "hart_ip.pt.rsp.transducer_serail_number"),
              Expected().unsignedValue(value("sensor_serial_number"), 3).hex());
    EXPECT_EQ(number(c14, "hart_ip.pt.rsp.transducer_limit_min_span_units"), value("displayed_unit"));
    EXPECT_EQ(real(c14, "hart_ip.pt.rsp.upper_transducer_limit"), static_cast<float>(value("sensor_upper_limit")));
    EXPECT_EQ(real(c14, "hart_ip.pt.rsp.lower_transducer_limit"), static_cast<float>(value("sensor_lower_limit")));
    EXPECT_EQ(real(c14, "hart_ip.pt.rsp.minimum_span"), static_cast<float>(value("sensor_minimum_span")));

    EXPECT_EQ(bytes(*firstReply[16], "hart_ip.pt.rsp.final_assembly_number"),
              Expected().unsignedValue(value("final_assembly_number"), 3).hex());

    Expected status48;
    // Six transmitter-specific status bytes, numbered 0 to 5, one byte each in that order.
    for (int i = 0; i < 6; ++i) status48.unsignedValue(value("xmtr_specific_status_" + std::to_string(i)), 1);
    EXPECT_EQ(bytes(*firstReply[48], "hart_ip.pt.rsp.device_sp_status"), status48.hex());

    // Command 38 carries no data: its reply is the two status bytes that ddhost showed above.
    EXPECT_EQ(bytes(*firstReply[38], "hart_ip.pt.payload"), "");
}

// The pass-through frames of one read over UDP, and over TLS with a pre-shared key as tshark
// decrypts it with that key: the same HART frames in HART-IP version 1 and version 2 messages.
TEST_F(HartIpWire, TsharkDecodesUdpAndDecryptsTlsWithThePreSharedKey) {
    // The key file allows its owner only to read and write it, because the simulator refuses a key
    // file that others may read.
    const std::string key = "00112233445566778899aabbccddeeff";
    const std::filesystem::path keyFile = dir / "ddsim.key";
    shell_support::writeText(keyFile, key + "\n");
    std::filesystem::permissions(keyFile, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::replace);
    // The --allow-plaintext option lets one simulator answer both the plain UDP read and the TLS
    // read below on the same port number.
    Simulator sim({"--udp", "--psk-identity", "host1", "--psk-key-file", keyFile.string(), "--allow-plaintext"});
    const std::string where = "127.0.0.1:" + std::to_string(sim.port());
    // An empty protocol list makes the filter "port N", so UDP and TCP are captured together.
    startCapture(sim.port(), "");
    for (const std::string& url : {"hart-ip+udp://" + where,
                                   "hart-ips://" + where + "?psk-identity=host1&psk-key-file=" + keyFile.string()}) {
        ddhost_support::HostRun read = ddhost({"--device", url, "read", "tag"});
        ASSERT_EQ(read.exitCode, 0) << url << ": " << read.err;
    }
    // The closes cannot be counted as stopCapture does: TLS hides them and count decodes only TCP
    // as HART-IP, so a short pause lets the last packets reach the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    capture->stop(SIGINT);

    // Every HART-IP message of a session as bytes: over UDP as tshark's HART-IP dissector found
    // them, over TLS as tshark decrypted them.
    const std::string port = std::to_string(sim.port());
    int code = 0;
    std::string errors;
    // Tab-separated, tshark's default for -T fields: version, message id, command and the raw UDP
    // payload in hex, one line per HART-IP message.
    const std::string udp = output({tshark->string(), "-n", "-r", (dir / "wire.pcapng").string(), "-d",
                                    "udp.port==" + port + ",hart_ip", "-Y", "udp && hart_ip", "-T", "fields", "-e",
                                    "hart_ip.version", "-e", "hart_ip.message_id", "-e", "hart_ip.pt.command", "-e", "udp.payload"},
                                   code, &errors);
    ASSERT_EQ(code, 0) << errors;
    // tls.psk gives tshark the key to decrypt the session, and -d shows the decrypted bytes as
    // plain data, so each data.data line holds one HART-IP message in hex.
    const std::string tls = output({tshark->string(), "-n", "-r", (dir / "wire.pcapng").string(), "-o", "tls.psk:" + key,
                                    "-d", "tls.port==" + port + ",data", "-Y", "tls && data", "-T", "fields", "-e", "data.data"},
                                   code, &errors);
    ASSERT_EQ(code, 0) << errors;

    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    std::vector<std::string> udpFrames, tlsFrames, udpIds, tlsIds;
    for (const std::string& line : lines(udp)) {
        std::istringstream fields(line);
        std::string version, id, command, payload;
        std::getline(fields, version, '\t');
        std::getline(fields, id, '\t');
        std::getline(fields, command, '\t');
        std::getline(fields, payload, '\t');
        EXPECT_EQ(version, "1") << line;
        udpIds.push_back(id);
        // The 8-byte header is 16 hex digits; what follows is the HART frame itself.
        if (id == "3") udpFrames.push_back(payload.substr(16));  // the frame after the 8-byte header
    }
    for (const std::string& message : lines(tls)) {
        ASSERT_GE(message.size(), 16u) << message;
        // The first header byte is the version and the third is the message id, at hex digits 4
        // and 5.
        EXPECT_EQ(message.substr(0, 2), "02") << message;  // version 2
        // Reading the digits in base 16 and writing them in decimal turns "03" into "3", the form
        // tshark shows for the UDP messages.
        const std::string id = std::to_string(std::stoi(message.substr(4, 2), nullptr, 16));
        tlsIds.push_back(id);
        if (id == "3") tlsFrames.push_back(message.substr(16));
    }
    // Initiate, command 0 and command 13 (requests and replies), close: one session each.
    const std::vector<std::string> session = {"0", "0", "3", "3", "3", "3", "1", "1"};
    EXPECT_EQ(udpIds, session);
    EXPECT_EQ(tlsIds, session);
    // The same HART frames in the same order, whichever transport carried them.
    EXPECT_EQ(tlsFrames, udpFrames);
    ASSERT_EQ(udpFrames.size(), 4u);
    // The first three bytes of the first request: short-frame delimiter, its single address byte
    // and command 0.
    EXPECT_EQ(udpFrames[0].substr(0, 6), "028000") << "command 0 to polling address 0";
}

}  // namespace

