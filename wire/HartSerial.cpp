// HART over a serial FSK modem: the port's settings, the URL, and the framing of the data link
// layer (preambles, delimiter, byte count, checksum) with its gaps and time-outs.
#include "wire/HartSerial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "wire/HartLineTime.h"

namespace QBXHartComps::hart {

namespace {

using Clock = std::chrono::steady_clock;

// Frame types in the delimiter's low three bits; bit 7 marks a long (five-byte) address, bits 5
// and 6 count expansion bytes, which no frame here carries.
constexpr std::uint8_t frameBurst = 1, frameRequest = 2, frameReply = 6;
constexpr std::uint8_t preamble = 0xFF;
constexpr std::uint8_t masterBit = 0x80;
// Preambles before a delimiter, at the least, for a frame to be taken.
constexpr int leastPreambles = 2;
// A line without a character for this long carries no frame (two character times at 1200 baud).
constexpr std::chrono::milliseconds quietLine{20};
// The preambles a device may ask for in command 0.
constexpr int fewestPreambles = 5, mostPreambles = 20;
static_assert(mostPreambles < mostPreamblesTaken);

bool isDelimiter(std::uint8_t b) {
    const std::uint8_t type = b & 0x07;
    return (b & 0x60) == 0 && (type == frameBurst || type == frameRequest || type == frameReply);
}

std::uint8_t checksum(const Bytes& bytes, std::size_t count) {
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum ^= bytes[i];
    return sum;
}

void resum(Bytes& frame) { frame.back() = checksum(frame, frame.size() - 1); }

std::string systemError(const std::string& what, int error) {
    std::string text = what + ": " + std::strerror(error);
    if (error == EACCES) text += " (the user needs to be in the port's group, usually dialout)";
    return text;
}

std::uint8_t urlNumber(std::string_view name, std::string_view value, unsigned lowest, unsigned highest) {
    unsigned v = 0;
    auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || v < lowest || v > highest) {
        throw std::invalid_argument(std::string(name) + "=" + std::string(value) + ": expected a number from " +
                                    std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return static_cast<std::uint8_t>(v);
}

// A pseudo-terminal's terminal side (Unix 98 pty slaves have majors 136 to 143) stands in for a
// modem in tests; its kernel keeps characters at 8 bits and refuses the parity bit.
bool isPseudoTerminal(int fd) {
    struct stat about {};
    return ::fstat(fd, &about) == 0 && S_ISCHR(about.st_mode) && major(about.st_rdev) >= 136 && major(about.st_rdev) <= 143;
}

// The controlling terminal (/dev/tty), the console, or the terminal this program talks to the
// user on: never a modem, and its settings are the user's.
bool isOwnTerminal(int fd) {
    struct stat about {};
    if (::fstat(fd, &about) != 0 || !S_ISCHR(about.st_mode)) return false;
    if (about.st_rdev == makedev(5, 0) || about.st_rdev == makedev(5, 1)) return true;
    for (int own : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat user {};
        if (::isatty(own) && ::fstat(own, &user) == 0 && user.st_rdev == about.st_rdev) return true;
    }
    return false;
}

// Whether `reply` carries the address `request` was sent to, master bit included; a device in
// burst mode sets the burst bit in its replies too.
bool sameAddress(const Bytes& request, const Bytes& reply) {
    const std::size_t size = (request[0] & 0x80) ? 5 : 1;
    if ((reply[0] & 0x80) != (request[0] & 0x80) || reply.size() < 1 + size) return false;
    for (std::size_t i = 1; i <= size; ++i) {
        const std::uint8_t ignored = i == 1 ? 0x40 : 0x00;
        if ((reply[i] | ignored) != (request[i] | ignored)) return false;
    }
    return true;
}

}  // namespace

SerialEndpoint parseSerialUrl(std::string_view url) {
    constexpr std::string_view scheme = "serial://";
    if (!url.starts_with(scheme)) throw std::invalid_argument("expected serial:///PATH");
    url.remove_prefix(scheme.size());
    SerialEndpoint endpoint;
    const std::size_t question = url.find('?');
    endpoint.path = std::string(url.substr(0, question));
    if (!endpoint.path.starts_with("/") || endpoint.path.size() < 2) {
        throw std::invalid_argument("expected an absolute path to the serial port: serial:///dev/ttyUSB0");
    }
    std::string_view query = question == std::string_view::npos ? std::string_view() : url.substr(question + 1);
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        if (eq == std::string_view::npos) throw std::invalid_argument("expected NAME=VALUE in the URL's options: " + std::string(pair));
        std::string_view name = pair.substr(0, eq), value = pair.substr(eq + 1);
        if (name == "address") {
            endpoint.address = urlNumber(name, value, 0, 63);
        } else if (name == "rts") {
            endpoint.keyRts = urlNumber(name, value, 0, 1) == 1;
        } else if (name == "preambles") {
            endpoint.preambles = urlNumber(name, value, 2, mostPreambles);
        } else if (name == "master") {
            if (value != "primary" && value != "secondary") {
                throw std::invalid_argument("master=" + std::string(value) + ": expected primary or secondary");
            }
            endpoint.secondaryMaster = value == "secondary";
        } else {
            throw std::invalid_argument("unknown option " + std::string(name) +
                                        " (address, rts, master and preambles are known)");
        }
    }
    return endpoint;
}

std::string SerialEndpoint::text() const {
    std::string text = "serial://" + path, separator = "?";
    auto option = [&](const std::string& pair) {
        text += separator + pair;
        separator = "&";
    };
    if (address) option("address=" + std::to_string(*address));
    if (keyRts) option("rts=1");
    if (secondaryMaster) option("master=secondary");
    if (preambles) option("preambles=" + std::to_string(*preambles));
    return text;
}

SerialTransport::SerialTransport(SerialEndpoint endpoint, std::chrono::milliseconds replyTimeout)
    : endpoint_(std::move(endpoint)), replyTimeout_(replyTimeout) {
    if (endpoint_.preambles) preambles_ = *endpoint_.preambles;
    fd_ = ::open(endpoint_.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno == EBUSY) throw TransportError(endpoint_.path + " is in use by another program", false);
        throw TransportError(systemError("cannot open the serial port " + endpoint_.path, errno), false);
    }
    auto refuse = [&](const std::string& why) {
        ::close(fd_);
        throw TransportError(why, false);
    };
    if (isOwnTerminal(fd_)) refuse(endpoint_.path + " is a terminal of this program's own, not a modem's port");
    // One master per port: a lock that other programs taking the port the same way respect, and
    // the terminal's exclusive mode against any other opener.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) refuse(endpoint_.path + " is in use by another program");
    if (::tcgetattr(fd_, &saved_) != 0) refuse(systemError(endpoint_.path + " is no serial port", errno));
    ::ioctl(fd_, TIOCEXCL);
    termios settings = saved_;
    ::cfmakeraw(&settings);
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | CSTOPB | CRTSCTS);
    settings.c_cflag |= CS8 | PARENB | PARODD | CREAD | CLOCAL;
    if (isPseudoTerminal(fd_)) settings.c_cflag &= ~static_cast<tcflag_t>(PARENB);
    // A character with a parity or framing error is read as 0, which the checksum then refuses.
    settings.c_iflag |= INPCK;
    settings.c_iflag &= ~static_cast<tcflag_t>(IGNPAR | PARMRK);
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    ::cfsetispeed(&settings, B1200);
    ::cfsetospeed(&settings, B1200);
    if (::tcsetattr(fd_, TCSANOW, &settings) != 0) {
        const int error = errno;
        ::ioctl(fd_, TIOCNXCL);
        refuse(systemError("cannot set " + endpoint_.path + " to 1200 baud, 8 data bits, odd parity", error));
    }
    ::tcflush(fd_, TCIOFLUSH);  // what the line carried before is no answer to us
}

SerialTransport::~SerialTransport() {
    // The port as it was found (send() has waited for its last character).
    ::tcsetattr(fd_, TCSANOW, &saved_);
    ::ioctl(fd_, TIOCNXCL);
    ::close(fd_);
}

std::optional<std::uint8_t> SerialTransport::nextByte(Clock::time_point deadline) {
    for (;;) {
        if (!pending_.empty()) {
            const std::uint8_t byte = pending_.front();
            pending_.pop_front();
            return byte;
        }
        // Whatever the port holds comes in one read, so that a flood costs few calls.
        std::uint8_t buffer[256];
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            pending_.insert(pending_.end(), buffer, buffer + n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) throw TransportError(systemError("cannot read the serial port", errno));
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd p{fd_, POLLIN, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
}

std::optional<Bytes> SerialTransport::nextFrame(Clock::time_point startBy, Clock::time_point endBy) {
    endBy = std::max(startBy, endBy);
    // Within a frame each character follows the one before within the inter-character time-out,
    // and none comes after `endBy`.
    auto nextCharacterBy = [&] {
        return std::min(endBy, Clock::now() + std::chrono::ceil<std::chrono::milliseconds>(interCharacterTimeout));
    };
    int preambles = 0;
    for (;;) {
        std::optional<std::uint8_t> b = nextByte(preambles == 0 ? startBy : nextCharacterBy());
        if (!b) {
            if (preambles == 0 || Clock::now() >= startBy) return std::nullopt;
            preambles = 0;  // preambles that broke off: no frame yet
            continue;
        }
        if (*b == preamble) {
            if (++preambles > mostPreamblesTaken) {
                throw FrameError("more than " + std::to_string(mostPreamblesTaken) + " preambles: no frame");
            }
            continue;
        }
        if (preambles < leastPreambles || !isDelimiter(*b)) {
            preambles = 0;  // noise, or a frame whose start was garbled: no frame to take
            if (Clock::now() >= startBy) return std::nullopt;
            continue;
        }
        Bytes frame{*b};
        const std::size_t header = 1 + ((*b & 0x80) ? 5 : 1) + 2;  // delimiter, address, command, byte count
        std::size_t size = header;
        while (frame.size() < size) {
            std::optional<std::uint8_t> next = nextByte(nextCharacterBy());
            if (!next) throw FrameError("a frame broke off after " + std::to_string(frame.size()) + " bytes");
            frame.push_back(*next);
            if (frame.size() == header) size = header + frame.back() + 1;
        }
        if (checksum(frame, frame.size() - 1) != frame.back()) {
            throw FrameError("a garbled frame (parity, framing or checksum error)");
        }
        return frame;
    }
}

void SerialTransport::waitForQuietLine() {
    // A line that never falls quiet (another master, or a faulty device that keeps sending) ends
    // the wait after as long as a reply may take.
    const Clock::time_point giveUp = Clock::now() + replyTimeout_ + std::chrono::ceil<std::chrono::milliseconds>(longestReplyTime);
    while (Clock::now() < giveUp) {
        try {
            std::optional<Bytes> frame = nextFrame(std::min(giveUp, Clock::now() + quietLine), giveUp);
            if (!frame) return;
            if ((frame->front() & 0x07) == frameBurst && burst_) burst_(*frame);
            // A request goes out right after the frame, in the gap a burst device leaves for masters.
            return;
        } catch (const FrameError&) {
            // A garbled frame of someone else's: the line is free once it is over.
            settle();
        }
    }
    throw TransportError("the line never fell quiet for a request: something on it keeps sending", false);
}

std::chrono::milliseconds SerialTransport::longestExchange(std::chrono::milliseconds replyTimeout) {
    const auto quietWait = replyTimeout + longestReplyTime + quietLine;
    const auto request = characterTime(longestFrame + mostPreambles);
    return std::chrono::ceil<std::chrono::milliseconds>(quietWait + request + replyTimeout + longestReplyTime);
}

void SerialTransport::settle() {
    pending_.clear();
    ::tcflush(fd_, TCIFLUSH);
    std::this_thread::sleep_for(quietLine);
}

void SerialTransport::send(const Bytes& bytes) {
    const int rts = TIOCM_RTS;
    if (endpoint_.keyRts && ::ioctl(fd_, TIOCMBIS, &rts) != 0) {
        throw TransportError(systemError("cannot raise RTS on " + endpoint_.path, errno), false);
    }
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            throw TransportError(systemError("cannot write to the serial port", errno), sent != 0);
        } else {
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>(replyTimeout_.count()));
        }
    }
    ::tcdrain(fd_);  // the carrier stays on until the last character is out
    if (endpoint_.keyRts) ::ioctl(fd_, TIOCMBIC, &rts);
}

void SerialTransport::learnPreambles(const Bytes& request, const Bytes& reply) {
    if (endpoint_.preambles) return;
    const std::size_t address = (request[0] & 0x80) ? 5 : 1;
    const std::size_t data = 1 + address + 2;  // response code, device status, then command 0's data
    if (request[1 + address] != 0 || reply.size() < data + 2 + 4 + 1) return;
    if (reply[data] != 0 || reply[data + 2] != 254) return;
    preambles_ = std::clamp<int>(reply[data + 2 + 3], fewestPreambles, mostPreambles);
}

Bytes SerialTransport::exchange(const Bytes& request) {
    if (request.size() < 5) throw std::invalid_argument("not a request frame");
    Bytes frame = request;
    if (endpoint_.secondaryMaster) {
        frame[1] &= static_cast<std::uint8_t>(~masterBit);
        resum(frame);
    }
    waitForQuietLine();
    Bytes wire(static_cast<std::size_t>(preambles_), preamble);
    wire.insert(wire.end(), frame.begin(), frame.end());
    const Clock::time_point start = Clock::now();
    send(wire);
    // The reply starts within the reply time-out of the request's end on the line (a modem may
    // take the request faster than the line carries it) and ends within the longest reply's time
    // after that, whatever the peer sends.
    const Clock::time_point requestOver =
        std::max(Clock::now(), start + std::chrono::ceil<std::chrono::milliseconds>(characterTime(wire.size())));
    const Clock::time_point startBy = requestOver + replyTimeout_;
    const Clock::time_point endBy = startBy + std::chrono::ceil<std::chrono::milliseconds>(longestReplyTime);
    for (;;) {
        std::optional<Bytes> reply = nextFrame(startBy, endBy);
        if (!reply) throw TransportError("no answer within " + std::to_string(replyTimeout_.count()) + " ms");
        const std::uint8_t type = reply->front() & 0x07;
        if (type == frameBurst) {
            if (burst_) burst_(*reply);
            continue;
        }
        // Another master's request, or the reply to it (its master bit or address differs from ours).
        if (type != frameReply || !sameAddress(frame, *reply)) continue;
        if (endpoint_.secondaryMaster) {
            // Our frames leave as the secondary master's; the session knows them as the primary's.
            (*reply)[1] |= masterBit;
            resum(*reply);
        }
        learnPreambles(request, *reply);
        return *reply;
    }
}

void SerialTransport::listen(std::chrono::milliseconds duration) {
    const Clock::time_point end = Clock::now() + duration;
    while (Clock::now() < end) {
        try {
            // A frame under way at the end is read to its end, at most the longest reply's time.
            std::optional<Bytes> frame = nextFrame(end, end + std::chrono::ceil<std::chrono::milliseconds>(longestReplyTime));
            if (frame && (frame->front() & 0x07) == frameBurst && burst_) burst_(*frame);
        } catch (const FrameError&) {
            // A garbled frame is skipped; the next one may be whole.
            settle();
        }
    }
}

}  // namespace QBXHartComps::hart
