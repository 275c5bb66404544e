#pragma once
// HART over a serial FSK modem: 1200 baud, 8 data bits, odd parity, 1 stop bit. Requests go out
// with preambles; a reply is found by its preambles and delimiter and ended by its byte count and
// checksum. Burst frames and other masters' requests on the loop are never taken for a reply.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <termios.h>

#include "wire/HartTransport.h"

namespace QBXHartComps::hart {

// Where and how a serial loop is reached: "serial:///dev/ttyUSB0?address=N&rts=1&master=secondary&preambles=N".
struct SerialEndpoint {
    std::string path;                          // the serial device, an absolute path
    std::optional<std::uint8_t> address;       // the device's polling address, 0 to 63
    bool keyRts = false;                       // RTS raised while sending (RS-232 modems)
    bool secondaryMaster = false;              // the master bit clear: a handheld's role
    std::optional<std::uint8_t> preambles;     // fixed; unset: 5, then what command 0 asks for

    std::string text() const;  // the URL again
};

// Throws std::invalid_argument saying what is wrong.
SerialEndpoint parseSerialUrl(std::string_view url);

// A frame seen on the loop, without preambles: delimiter to checksum.
using FrameListener = std::function<void(const Bytes& frame)>;

class SerialTransport final : public Transport {
public:
    // Opens the port, alone (a lock and the terminal's exclusive mode: a port that another
    // program holds is refused, as is this program's own terminal), and sets it to 1200 8O1, raw;
    // the settings it had come back at close. Throws TransportError (requestSent false).
    // `replyTimeout`: how long a reply may take to start once the request has crossed the line.
    SerialTransport(SerialEndpoint endpoint, std::chrono::milliseconds replyTimeout);
    ~SerialTransport() override;
    SerialTransport(const SerialTransport&) = delete;
    SerialTransport& operator=(const SerialTransport&) = delete;

    // Waits until the line is quiet (a burst frame under way is read to its end), sends the
    // request with its preambles and returns the reply. No reply in time: TransportError; a reply
    // with a parity, framing or checksum error: FrameError (garbled).
    Bytes exchange(const Bytes& request) override;

    // Burst frames from the device go here, as they are seen during exchanges and listen().
    void setBurstListener(FrameListener listener) { burst_ = std::move(listener); }
    // Reads the loop for `duration`, handing each burst frame to the burst listener.
    void listen(std::chrono::milliseconds duration);

    int preambles() const { return preambles_; }
    // The longest exchange() may take, whatever the line carries: a wait for a quiet line, the
    // longest request, the reply time-out and the longest reply.
    static std::chrono::milliseconds longestExchange(std::chrono::milliseconds replyTimeout);
    std::chrono::milliseconds longestExchange() const { return longestExchange(replyTimeout_); }

private:
    using Clock = std::chrono::steady_clock;
    // The next byte from the port, or nullopt when none comes by `deadline`.
    std::optional<std::uint8_t> nextByte(Clock::time_point deadline);
    // The next complete frame: its first preamble by `startBy`, each character within the
    // inter-character time-out of the one before, all of it by `endBy`; nullopt when the line
    // stays quiet. Throws FrameError for a garbled one, one that breaks off, or more preambles
    // than a frame has.
    std::optional<Bytes> nextFrame(Clock::time_point startBy, Clock::time_point endBy);
    // Returns once the line is quiet or a frame on it has ended; throws TransportError (nothing
    // sent) when it does not fall quiet within a reply's longest time.
    void waitForQuietLine();
    // After a garbled frame or a flood: what came so far dropped, a quiet time waited.
    void settle();
    void send(const Bytes& bytes);
    void learnPreambles(const Bytes& request, const Bytes& reply);

    SerialEndpoint endpoint_;
    std::chrono::milliseconds replyTimeout_;
    int fd_ = -1;
    termios saved_{};                 // the port's settings as found, restored at close
    std::deque<std::uint8_t> pending_;  // read from the port, not taken yet
    int preambles_ = 5;
    FrameListener burst_;
};

}  // namespace QBXHartComps::hart
