// The serial transport against a pseudo-terminal that the test drives byte by byte: the port's
// settings, the wire bytes of requests (preambles, master bit, checksum) against hand-worked
// frames, replies found among noise, burst frames and other masters' requests, and the URL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "wire/HartDeviceUrl.h"
#include "wire/HartErrors.h"
#include "wire/HartFrame.h"
#include "wire/HartSerial.h"

namespace {

using namespace QBXHartComps::hart;
using namespace std::chrono_literals;

// A pseudo-terminal: the test plays the modem and the loop on the master side.
class Pty {
public:
    Pty() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) throw std::runtime_error("no pty");
        path_ = ::ptsname(master_);
        // The terminal side stays open here too, so that the master side never reads a hangup.
        keep_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
    ~Pty() {
        ::close(keep_);
        ::close(master_);
    }
    const std::string& path() const { return path_; }
    int terminal() const { return keep_; }

    // What the host sent: `count` bytes, or fewer when nothing more comes within a second.
    Bytes read(std::size_t count) const {
        Bytes bytes;
        while (bytes.size() < count) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 1000) != 1) break;
            std::uint8_t buffer[256];
            ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
            if (n <= 0) break;
            bytes.insert(bytes.end(), buffer, buffer + n);
        }
        return bytes;
    }
    void write(const Bytes& bytes) const { ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }

private:
    int master_ = -1, keep_ = -1;
    std::string path_;
};

Bytes preambles(std::size_t n) { return Bytes(n, 0xFF); }
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Command 0's reply from polling address 0, worked by hand: delimiter 06, address 80, command 00,
// byte count 0E, response code and status 00 00, then 254, manufacturer 0x11, device type 0x0C,
// `preambles` request preambles, revisions 5 2 3 1, flags 0, device id 01 E2 40; XOR checksum.
Bytes command0Reply(std::uint8_t preambles) {
    Bytes frame{0x06, 0x80, 0x00, 0x0E, 0x00, 0x00, 0xFE, 0x11, 0x0C, preambles, 5, 2, 3, 1, 0, 0x01, 0xE2, 0x40};
    std::uint8_t sum = 0;
    for (std::uint8_t b : frame) sum ^= b;
    frame.push_back(sum);
    return frame;
}

const Bytes command0Request{0x02, 0x80, 0x00, 0x00, 0x82};  // 02 ^ 80 ^ 00 ^ 00 = 82

TEST(SerialTransport, SetsThePortTo1200Baud8DataBitsOddParity1StopBitRaw) {
    Pty pty;
    SerialTransport transport(parseSerialUrl("serial://" + pty.path()), 200ms);
    termios t{};
    ASSERT_EQ(::tcgetattr(pty.terminal(), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B1200));
    EXPECT_EQ(::cfgetispeed(&t), speed_t(B1200));
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_NE(t.c_cflag & PARODD, 0u);  // odd parity (a pty's kernel keeps no parity bit itself: PARENB is left out there)
    EXPECT_EQ(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_iflag & INPCK, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST(SerialTransport, SendsPreamblesThenTheFrameAndLearnsThePreamblesFromCommand0) {
    Pty pty;
    SerialTransport transport(parseSerialUrl("serial://" + pty.path()), 1000ms);
    std::thread device([&] {
        EXPECT_EQ(pty.read(10), preambles(5) + command0Request);
        // Noise, a burst frame of another device, another master's request and the reply to it (the
        // master bit clear) come before the reply.
        const Bytes burst{0x81, 0xD1, 0x0C, 0x00, 0x00, 0x07, 0x01, 0x02, 0x00, 0x00, 0x58};
        Bytes secondarys = command0Reply(9);
        secondarys[1] = 0x00;
        secondarys.back() ^= 0x80;
        pty.write(Bytes{0x12, 0xFF, 0x00} + preambles(5) + burst + preambles(5) + Bytes{0x02, 0x00, 0x00, 0x00, 0x02} +
                  preambles(5) + secondarys + preambles(5) + command0Reply(7));
        // The device asked for 7 preambles: command 13 to its long address, worked by hand.
        EXPECT_EQ(pty.read(7 + 9), (preambles(7) + Bytes{0x82, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x0D, 0x00, 0xB1}));
        pty.write(preambles(5) + Bytes{0x86, 0x91, 0x0C, 0x01, 0xE2, 0x40, 0x0D, 0x02, 0x00, 0x00, 0xB7});
    });
    std::vector<Bytes> bursts;
    transport.setBurstListener([&](const Bytes& frame) { bursts.push_back(frame); });
    EXPECT_EQ(transport.exchange(command0Request), command0Reply(7));
    EXPECT_EQ(transport.preambles(), 7);
    const Bytes request = longRequest(longAddress(0x11, 0x0C, 0x01E240), 13, {});
    EXPECT_EQ(parseReply(request, transport.exchange(request)).payload, (Bytes{0x00, 0x00}));
    device.join();
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_EQ(bursts[0][0], 0x81);
}

TEST(SerialTransport, ASecondaryMasterSendsWithTheMasterBitClearAndGivesTheReplyBackAsSent) {
    Pty pty;
    SerialTransport transport(parseSerialUrl("serial://" + pty.path() + "?master=secondary&preambles=3"), 1000ms);
    std::thread device([&] {
        EXPECT_EQ(pty.read(8), (preambles(3) + Bytes{0x02, 0x00, 0x00, 0x00, 0x02}));
        Bytes reply = command0Reply(5);
        reply[1] = 0x00;
        reply.back() ^= 0x80;
        pty.write(preambles(5) + reply);
    });
    EXPECT_EQ(transport.exchange(command0Request), command0Reply(5));
    EXPECT_EQ(transport.preambles(), 3);  // fixed by the URL
    device.join();
}

TEST(SerialTransport, AGarbledReplyIsAFrameErrorAndSilenceATransportError) {
    Pty pty;
    SerialTransport transport(parseSerialUrl("serial://" + pty.path()), 150ms);
    std::thread device([&] {
        pty.read(10);
        Bytes garbled = command0Reply(5);
        garbled[10] ^= 0x01;  // one bit flipped, as a parity error leaves it
        pty.write(preambles(5) + garbled);
        pty.read(10);  // the second request gets no answer
    });
    EXPECT_THROW(transport.exchange(command0Request), FrameError);
    try {
        transport.exchange(command0Request);
        ADD_FAILURE() << "no TransportError";
    } catch (const TransportError& e) {
        EXPECT_STREQ(e.what(), "no answer within 150 ms");
        EXPECT_TRUE(e.requestSent());
    }
    device.join();
}

TEST(SerialTransport, APortThatCannotBeOpenedIsATransportErrorBeforeAnythingIsSent) {
    try {
        SerialTransport transport(parseSerialUrl("serial:///dev/no-such-port"), 100ms);
        ADD_FAILURE() << "opened";
    } catch (const TransportError& e) {
        EXPECT_FALSE(e.requestSent());
        EXPECT_NE(std::string(e.what()).find("cannot open the serial port /dev/no-such-port"), std::string::npos) << e.what();
    }
    EXPECT_THROW(SerialTransport(parseSerialUrl("serial:///dev/null"), 100ms), TransportError);  // no terminal
}

TEST(SerialUrl, OptionsAreParsedAndWrongOnesRefused) {
    const SerialEndpoint all = parseSerialUrl("serial:///dev/ttyUSB0?address=5&rts=1&master=secondary&preambles=8");
    EXPECT_EQ(all.path, "/dev/ttyUSB0");
    EXPECT_EQ(all.address, 5);
    EXPECT_TRUE(all.keyRts);
    EXPECT_TRUE(all.secondaryMaster);
    EXPECT_EQ(all.preambles, 8);
    EXPECT_EQ(all.text(), "serial:///dev/ttyUSB0?address=5&rts=1&master=secondary&preambles=8");
    const SerialEndpoint plain = parseSerialUrl("serial:///dev/ttyACM0");
    EXPECT_EQ(plain.text(), "serial:///dev/ttyACM0");
    EXPECT_FALSE(plain.address || plain.keyRts || plain.secondaryMaster || plain.preambles);

    for (const char* bad : {"serial://dev/ttyUSB0", "serial:///", "serial:///dev/x?address=64", "serial:///dev/x?rts=2",
                            "serial:///dev/x?master=tertiary", "serial:///dev/x?preambles=1", "serial:///dev/x?baud=9600",
                            "serial:///dev/x?address", "serial:///dev/x?address=1x"}) {
        EXPECT_THROW(parseSerialUrl(bad), std::invalid_argument) << bad;
    }
    EXPECT_TRUE(parseDeviceUrl("serial:///dev/ttyUSB0").serial());
    EXPECT_FALSE(parseDeviceUrl("hart-ip://127.0.0.1:5094").serial());
    EXPECT_EQ(parseDeviceUrl("hart-ip://:5094").text(), "hart-ip://127.0.0.1:5094");
}

}  // namespace
