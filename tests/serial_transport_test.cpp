// The serial transport against a pseudo-terminal that the test drives byte by byte: the port's
// settings, the wire bytes of requests (preambles, master bit, checksum) against hand-worked
// frames, replies found among noise, burst frames and other masters' requests, and the URL.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "wire/HartDeviceUrl.h"
#include "wire/HartErrors.h"
#include "wire/HartFrame.h"
#include "wire/HartSerial.h"
#include "pty_support.h"

namespace {

using namespace QBXHartComps::hart;
using namespace std::chrono_literals;
using pty_support::HostilePeer;
using pty_support::Pty;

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

// A peer that never gives a reply ends every exchange within the transport's longest exchange,
// and the host's CPU waits rather than spins.
TEST(SerialTransport, AHostilePeerEndsTheExchangeWithinItsDeadline) {
    Bytes garbled = command0Reply(5);
    garbled[10] ^= 0x01;
    const Bytes brokenOff = preambles(5) + Bytes{0x06, 0x80, 0x00, 0xFF} + Bytes(20, 0x00);  // claims 255 data bytes
    struct Case {
        const char* name;
        Bytes unit;
        bool atLineSpeed;
        std::chrono::milliseconds pause;
    };
    const Case cases[] = {
        {"endless preambles, fast", preambles(256), false, 0ms},
        {"endless preambles at 1200 baud", preambles(1), true, 0ms},
        {"garbled frames back to back at 1200 baud", preambles(5) + garbled, true, 0ms},
        {"frames claiming 255 bytes that break off", brokenOff, false, 300ms},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pty pty;
        SerialTransport transport(parseSerialUrl("serial://" + pty.path()), 200ms);
        HostilePeer peer(pty, c.unit, c.atLineSpeed, c.pause);
        const auto start = std::chrono::steady_clock::now();
        timespec cpuStart{}, cpuEnd{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuStart);
        EXPECT_THROW(transport.exchange(command0Request), LinkError);
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const auto cpu = std::chrono::seconds(cpuEnd.tv_sec - cpuStart.tv_sec) +
                         std::chrono::nanoseconds(cpuEnd.tv_nsec - cpuStart.tv_nsec);
        // A second of slack for a loaded machine's scheduling; the deadline itself is several seconds.
        EXPECT_LT(elapsed, transport.longestExchange() + 1s);
        EXPECT_LT(cpu, elapsed / 4);
    }
}

TEST(SerialTransport, APortIsTakenByOneMasterAndLeftAsItWasFound) {
    Pty pty;
    termios before{};
    ASSERT_EQ(::tcgetattr(pty.terminal(), &before), 0);
    before.c_lflag |= ICANON | ECHO;
    ::cfsetispeed(&before, B9600);
    ::cfsetospeed(&before, B9600);
    ASSERT_EQ(::tcsetattr(pty.terminal(), TCSANOW, &before), 0);
    {
        SerialTransport transport(parseSerialUrl("serial://" + pty.path()), 100ms);
        try {
            SerialTransport second(parseSerialUrl("serial://" + pty.path()), 100ms);
            ADD_FAILURE() << "a second master opened the port";
        } catch (const TransportError& e) {
            EXPECT_EQ(std::string(e.what()), pty.path() + " is in use by another program");
            EXPECT_FALSE(e.requestSent());
        }
    }
    termios after{};
    ASSERT_EQ(::tcgetattr(pty.terminal(), &after), 0);
    EXPECT_EQ(::cfgetospeed(&after), speed_t(B9600));
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO), tcflag_t(ICANON | ECHO));
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    // Given back: the next master opens it.
    EXPECT_NO_THROW(SerialTransport(parseSerialUrl("serial://" + pty.path()), 100ms));
}

// The terminal a user runs the host on (as /dev/tty, or by its own name) is never taken for a modem.
TEST(SerialTransport, TheUsersOwnTerminalIsRefused) {
    Pty pty;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A session of its own whose controlling terminal, and standard input, is the pty.
        ::setsid();
        const int terminal = ::open(pty.path().c_str(), O_RDWR);
        if (terminal < 0 || ::dup2(terminal, STDIN_FILENO) < 0) ::_exit(10);
        int refused = 0;
        for (const std::string& url : {std::string("serial:///dev/tty"), "serial://" + pty.path()}) {
            try {
                SerialTransport transport(parseSerialUrl(url), 100ms);
            } catch (const TransportError& e) {
                if (std::string(e.what()).ends_with("is a terminal of this program's own, not a modem's port")) ++refused;
            }
        }
        ::_exit(refused == 2 ? 0 : 20 + refused);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no terminal; 20 + N: N of the two refused";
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
