/*
 * A scripted socket library for tests, with no real network behind it. The constructor points the
 * file-level `current` at itself and registers a loader that creates a `ScriptedLibrary`. That
 * library's `entry()` hands out free trampoline functions, and each one forwards through `current`
 * to the matching method of the live ScriptedSockets, so only one instance can be active at a
 * time. Reads take timed arrivals from a queue in order. Sends are checked against the allowed
 * networks, recorded in `sent` and passed to `peer`. Helper functions at the end build datagrams
 * with the 4-byte little-endian header that `SentDatagram` reads back.
 */
#include "scripted_sockets.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/clock.h"

namespace kavex_test {
namespace {

// The only handle this library ever returns; every socket call expects it, which works because at
// most one socket is open at a time.
constexpr platform::Socket kHandle = 7;

// Set by the constructor and cleared by the destructor; every trampoline reaches the test's state
// only through it.
ScriptedSockets* current = nullptr;

ScriptedSockets& sockets() { return *current; }

int wsaStartup(uint16_t version, platform::WsaData* data) {
    return sockets().startup(version, data);
}
platform::Socket socketCall(int, int, int) { return sockets().openSocket(); }
int bindCall(platform::Socket s, const sockaddr* name, int length) {
    return sockets().bind(s, name, length);
}
int ioctlCall(platform::Socket s, uint32_t command, uint32_t* argument) {
    return sockets().ioctl(s, command, argument);
}
int connectCall(platform::Socket s, const sockaddr* name, int length) {
    return sockets().connect(s, name, length);
}
int setSockOptCall(platform::Socket s, int level, int name, const char* value, int length) {
    return sockets().setOption(s, level, name, value, length);
}
int recvCall(platform::Socket s, char* buffer, int length, int) {
    return sockets().receiveFrom(s, buffer, length, nullptr, nullptr);
}
int recvFromCall(platform::Socket s, char* buffer, int length, int, sockaddr* from,
                 int* fromLength) {
    return sockets().receiveFrom(s, buffer, length, from, fromLength);
}
// A plain send fails the test and returns the socket error, so the code under test has to use the
// sendto entry.
int sendCall(platform::Socket, const char*, int, int) {
    ADD_FAILURE() << "every datagram names its destination";
    return platform::kSocketError;
}
int closeCall(platform::Socket s) { return sockets().close(s); }
int cleanupCall() { return sockets().cleanup(); }
// A null text gives 0xFFFFFFFF, the same INADDR_NONE that inet_addr returns for an unparseable
// string.
uint32_t inetAddrCall(const char* text) { return text == nullptr ? 0xFFFFFFFF : inet_addr(text); }
char* inetNtoaCall(in_addr address) { return inet_ntoa(address); }
uint16_t htonsCall(uint16_t value) { return htons(value); }
int sendToCall(platform::Socket s, const char* buffer, int length, int, const sockaddr* to,
               int toLength) {
    return sockets().sendTo(s, buffer, length, to, toLength);
}
uint32_t htonlCall(uint32_t value) { return htonl(value); }
// lastError is never reset by a read; it keeps the last failure, or what the start-up set, until
// another call overwrites it.
int lastErrorCall() { return sockets().lastError; }
hostent* hostByNameCall(const char* name) { return sockets().hostByName(name); }
int hostNameCall(char* name, int length) { return sockets().ownHostName(name, length); }
// This one is not in kEntries; `entry()` resolves it by its own name.
int interfacesCall(in_addr* addresses, int capacity) {
    return sockets().listInterfaces(addresses, capacity);
}

// In the order of platform::kSocketEntryNames.
const platform::AnyEntry kEntries[] = {
    reinterpret_cast<platform::AnyEntry>(&wsaStartup),
    reinterpret_cast<platform::AnyEntry>(&socketCall),
    reinterpret_cast<platform::AnyEntry>(&bindCall),
    reinterpret_cast<platform::AnyEntry>(&ioctlCall),
    reinterpret_cast<platform::AnyEntry>(&connectCall),
    reinterpret_cast<platform::AnyEntry>(&recvCall),
    reinterpret_cast<platform::AnyEntry>(&recvFromCall),
    reinterpret_cast<platform::AnyEntry>(&sendCall),
    reinterpret_cast<platform::AnyEntry>(&closeCall),
    reinterpret_cast<platform::AnyEntry>(&cleanupCall),
    reinterpret_cast<platform::AnyEntry>(&inetAddrCall),
    reinterpret_cast<platform::AnyEntry>(&inetNtoaCall),
    reinterpret_cast<platform::AnyEntry>(&htonsCall),
    reinterpret_cast<platform::AnyEntry>(&sendToCall),
    reinterpret_cast<platform::AnyEntry>(&htonlCall),
    reinterpret_cast<platform::AnyEntry>(&lastErrorCall),
    reinterpret_cast<platform::AnyEntry>(&hostByNameCall),
    reinterpret_cast<platform::AnyEntry>(&hostNameCall),
};

// Counts itself in `loaded` while alive. `missingEntry` is checked before any table lookup, so it
// can hide any name, including the interface listing.
class ScriptedLibrary final : public platform::SocketLibrary {
public:
    ScriptedLibrary() { ++sockets().loaded; }
    ~ScriptedLibrary() override {
        // The library object may outlive the ScriptedSockets that counted it, so the count is only
        // decremented while an instance is live.
        if (current != nullptr) --sockets().loaded;
    }
    platform::AnyEntry entry(const char* name) const override {
        if (name == nullptr || sockets().missingEntry == name) return nullptr;
        for (size_t i = 0; i < platform::kSocketEntryNames.size(); ++i) {
            if (std::strcmp(platform::kSocketEntryNames[i], name) == 0) return kEntries[i];
        }
        if (std::strcmp(platform::kInterfaceAddressesEntryName, name) == 0) {
            return reinterpret_cast<platform::AnyEntry>(&interfacesCall);
        }
        // setsockopt is found only when the test sets offersAddressReuse, so by default it looks
        // absent.
        if (std::strcmp(platform::kSetSockOptEntryName, name) == 0 &&
            sockets().offersAddressReuse) {
            return reinterpret_cast<platform::AnyEntry>(&setSockOptCall);
        }
        // An unknown name yields null, just as a missing symbol would.
        return nullptr;
    }
};

std::string dotted(in_addr address) { return inet_ntoa(address); }

// Where a datagram may go without leaving the test: loopback, or the simulated network.
bool staysHere(in_addr address) {
    const uint32_t host = ntohl(address.s_addr);
    return (host >> 24) == 127 || (host >> 8) == 0xC00002;  // 127.0.0.0/8, 192.0.2.0/24
}

}  // namespace

uint16_t SentDatagram::type() const {
    // Bytes 0 and 1 form the type, low byte first: 04 01 reads as 0x0104. A datagram shorter than
    // 2 bytes reads as type 0.
    return bytes.size() < 2 ? 0 : static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint16_t SentDatagram::sequence() const {
    return bytes.size() < 4 ? 0 : static_cast<uint16_t>(bytes[2] | bytes[3] << 8);
}

Bytes SentDatagram::payload() const {
    // Everything after the 4-byte header; a datagram shorter than the header gives an empty
    // payload.
    return bytes.size() < 4 ? Bytes{} : Bytes(bytes.begin() + 4, bytes.end());
}

std::string SentDatagram::text() const {
    const Bytes p = payload();
    // Stops at the first zero byte; a payload with no zero becomes text in full.
    const auto zero = std::find(p.begin(), p.end(), 0);
    return std::string(p.begin(), zero);
}

// `current` is set before the loader is registered, because the loader lambda reads `sockets()`
// every time a load happens.
ScriptedSockets::ScriptedSockets() {
    current = this;
    platform::setSocketLibraryLoader([]() -> std::unique_ptr<platform::SocketLibrary> {
        // Checked on each load rather than at construction, so a test can set libraryMissing
        // afterwards.
        if (sockets().libraryMissing) return nullptr;
        return std::make_unique<ScriptedLibrary>();
    });
}

ScriptedSockets::~ScriptedSockets() {
    platform::setSocketLibraryLoader({});
    current = nullptr;
}

void ScriptedSockets::arrive(const Bytes& bytes, uint32_t delayMs, const std::string& from,
                             uint16_t port) {
    // Due time in tick milliseconds; it may wrap, and receiveFrom compares it by signed
    // difference.
    const uint32_t atMs = platform::tickCountMs() + delayMs;
    incoming_.push_back(Arrival{bytes, from, port, atMs, 0, false});
}

void ScriptedSockets::failRead(int error) {
    // The sender fields are filler, because error arrivals are never filtered by the connected
    // peer.
    incoming_.push_back(Arrival{{}, kBoxAddress, kBoxPort, platform::tickCountMs(), error, false});
}

void ScriptedSockets::arriveEmpty() {
    incoming_.push_back(Arrival{{}, kBoxAddress, kBoxPort, platform::tickCountMs(), 0, true});
}

// A null WsaData returns early without counting a start-up. A nonzero startupResult is counted but
// leaves data unfilled and lastError unchanged.
int ScriptedSockets::startup(uint16_t version, platform::WsaData* data) {
    EXPECT_EQ(version, platform::kWinSockVersion11);
    EXPECT_NE(data, nullptr);
    if (data == nullptr) return platform::kWsaFault;
    ++startups;
    if (startupResult != 0) return startupResult;
    data->wVersion = grantedVersion;
    data->wHighVersion = 0x0202;
    lastError = errorAfterStartup;
    return 0;
}

// socketError is checked first, so a refused open neither counts nor marks a socket open.
platform::Socket ScriptedSockets::openSocket() {
    if (socketError != 0) {
        lastError = socketError;
        return platform::kInvalidSocket;
    }
    EXPECT_FALSE(socketOpen) << "one socket at a time";
    ++socketsOpened;
    socketOpen = true;
    // Every new socket starts out blocking, so the code under test must switch each one to
    // non-blocking mode.
    nonBlocking = false;
    return kHandle;
}

int ScriptedSockets::bind(platform::Socket s, const sockaddr* name, int length) {
    EXPECT_EQ(s, kHandle);
    EXPECT_GE(length, static_cast<int>(sizeof(sockaddr_in)));
    if (bindError != 0) {
        lastError = bindError;
        return platform::kSocketError;
    }
    const auto* address = reinterpret_cast<const sockaddr_in*>(name);
    EXPECT_EQ(address->sin_family, AF_INET);
    boundAddress = dotted(address->sin_addr);
    boundPort = ntohs(address->sin_port);
    // Records whether address reuse was already on when the socket was bound, so a test can check
    // that setsockopt came before bind.
    reusedWhenBound = reusesAddress;
    return 0;
}

int ScriptedSockets::setOption(platform::Socket s, int level, int name, const char* value,
                               int length) {
    EXPECT_EQ(s, kHandle);
    EXPECT_EQ(level, platform::kSolSocket);
    EXPECT_EQ(name, platform::kSoReuseAddr);
    EXPECT_EQ(length, static_cast<int>(sizeof(int)));
    if (reuseError != 0) {
        lastError = reuseError;
        return platform::kSocketError;
    }
    int on = 0;
    std::memcpy(&on, value, sizeof on);
    // Any nonzero int value counts as on.
    reusesAddress = on != 0;
    return 0;
}

// Has no failure path: it records the peer as "address:port" and always succeeds.
int ScriptedSockets::connect(platform::Socket s, const sockaddr* name, int length) {
    EXPECT_EQ(s, kHandle);
    EXPECT_TRUE(reusesAddress) << "a socket bound to its port alone is never connected";
    EXPECT_GE(length, static_cast<int>(sizeof(sockaddr_in)));
    const auto* address = reinterpret_cast<const sockaddr_in*>(name);
    connectedPeer = dotted(address->sin_addr) + ":" + std::to_string(ntohs(address->sin_port));
    connects.push_back(connectedPeer);
    return 0;
}

int ScriptedSockets::ioctl(platform::Socket s, uint32_t command, uint32_t* argument) {
    EXPECT_EQ(s, kHandle);
    EXPECT_EQ(command, platform::kFionbio);
    if (modeError != 0) {
        lastError = modeError;
        return platform::kSocketError;
    }
    // A null argument also leaves the socket blocking.
    nonBlocking = argument != nullptr && *argument != 0;
    return 0;
}

// Windows Sockets' semantics: a datagram longer than the buffer fills it and is an error.
int ScriptedSockets::receiveFrom(platform::Socket s, char* buffer, int length, sockaddr* from,
                                 int* fromLength) {
    // Once the socket is closed, reads fail with not-a-socket instead of consuming arrivals.
    if (!socketOpen || s != kHandle) {
        lastError = platform::kWsaNotSocket;
        return platform::kSocketError;
    }
    EXPECT_TRUE(nonBlocking) << "reads must not block";
    // Only the front is examined, so a delayed arrival holds back everything behind it. The signed
    // difference survives wraparound: if atMs is 5 and the tick is 0xFFFFFFFE, the difference is
    // -7, so the read would block.
    if (incoming_.empty() ||
        static_cast<int32_t>(platform::tickCountMs() - incoming_.front().atMs) < 0) {
        lastError = platform::kWsaWouldBlock;
        return platform::kSocketError;
    }
    const Arrival arrival = incoming_.front();
    incoming_.pop_front();
    // A connected socket never sees another sender's datagrams: the system drops them.
    if (!connectedPeer.empty() && arrival.error == 0 &&
        arrival.from + ":" + std::to_string(arrival.port) != connectedPeer) {
        ++droppedForOtherPeers;
        // Retries with the next arrival. If that one is not yet due, the read reports would-block
        // even though a datagram was just dropped.
        return receiveFrom(s, buffer, length, from, fromLength);
    }
    if (arrival.error != 0) {
        lastError = arrival.error;
        return platform::kSocketError;
    }
    // The sender is written only when both pointers are given and the buffer fits a sockaddr_in.
    // This happens before the empty and oversize checks, so those cases still report the sender.
    if (from != nullptr && fromLength != nullptr &&
        *fromLength >= static_cast<int>(sizeof(sockaddr_in))) {
        sockaddr_in sender{};
        sender.sin_family = AF_INET;
        sender.sin_addr.s_addr = inet_addr(arrival.from.c_str());
        sender.sin_port = htons(arrival.port);
        std::memcpy(from, &sender, sizeof sender);
        *fromLength = sizeof sender;
    }
    // A zero-length datagram returns 0 without touching the buffer.
    if (arrival.empty) return 0;
    // For example, 10 bytes read into a 6-byte buffer copies 6 and returns the message-size error.
    // The datagram has already been popped, so its rest is lost.
    const size_t n = std::min(arrival.bytes.size(), static_cast<size_t>(length));
    std::memcpy(buffer, arrival.bytes.data(), n);
    if (arrival.bytes.size() > static_cast<size_t>(length)) {
        lastError = platform::kWsaMessageSize;
        return platform::kSocketError;
    }
    return static_cast<int>(n);
}

int ScriptedSockets::sendTo(platform::Socket s, const char* buffer, int length,
                            const sockaddr* to, int toLength) {
    if (!socketOpen || s != kHandle) {
        lastError = platform::kWsaNotSocket;
        return platform::kSocketError;
    }
    EXPECT_GE(toLength, static_cast<int>(sizeof(sockaddr_in)));
    const auto* address = reinterpret_cast<const sockaddr_in*>(to);
    // Built before the destination check so that the failure message can name the address.
    SentDatagram datagram{Bytes(buffer, buffer + length), dotted(address->sin_addr),
                          ntohs(address->sin_port)};
    if (!staysHere(address->sin_addr)) {
        ADD_FAILURE() << "a datagram to " << datagram.address
                      << " would leave loopback and the simulated network";
        lastError = platform::kWsaNetworkUnreachable;
        return platform::kSocketError;
    }
    // Post-decrement countdown: with sendsBeforeError at 2, sends one and two pass and send three
    // fails. sendError is then cleared. A failed send is neither recorded nor shown to peer.
    if (sendError != 0 && sendsBeforeError-- == 0) {
        lastError = sendError;
        sendError = 0;
        return platform::kSocketError;
    }
    sent.push_back(datagram);
    // Called only after the datagram is recorded, so peer finds it in sent.
    if (peer) peer(sent.back());
    return length;
}

// Reuse and connection are cleared so the next socket starts fresh, while queued arrivals stay
// queued; non-blocking mode is reset by openSocket instead.
int ScriptedSockets::close(platform::Socket s) {
    EXPECT_EQ(s, kHandle);
    EXPECT_TRUE(socketOpen) << "closed twice";
    socketOpen = false;
    reusesAddress = false;
    connectedPeer.clear();
    ++socketsClosed;
    return 0;
}

// Counted even when it fails.
int ScriptedSockets::cleanup() {
    ++cleanups;
    if (cleanupError != 0) {
        lastError = cleanupError;
        return platform::kSocketError;
    }
    return 0;
}

hostent* ScriptedSockets::hostByName(const char* name) {
    // The name is recorded even when the lookup fails.
    lookedUp = name == nullptr ? "" : name;
    if (lookupError != 0) {
        lastError = lookupError;
        return nullptr;
    }
    hostEntryAddresses_.clear();
    for (const std::string& text : hostAddresses) {
        in_addr address{};
        address.s_addr = inet_addr(text.c_str());
        hostEntryAddresses_.push_back(address);
    }
    hostEntryList_.clear();
    // The pointer list is built only after the address vector is complete, so no reallocation can
    // move the addresses it points at. The returned hostent stays valid until the next lookup, a
    // change to hostName, or destruction.
    for (in_addr& address : hostEntryAddresses_) {
        hostEntryList_.push_back(reinterpret_cast<char*>(&address));
    }
    hostEntryList_.push_back(nullptr);
    hostEntry_.h_name = const_cast<char*>(hostName.c_str());
    hostEntry_.h_addrtype = AF_INET;
    hostEntry_.h_length = 4;
    hostEntry_.h_addr_list = hostEntryList_.data();
    return &hostEntry_;
}

int ScriptedSockets::ownHostName(char* name, int length) {
    if (hostNameError != 0) {
        lastError = hostNameError;
        return platform::kSocketError;
    }
    EXPECT_EQ(length, 128);
    // snprintf truncates to length-1 characters and always ends with a zero; on the error path the
    // length is not checked.
    std::snprintf(name, static_cast<size_t>(length), "%s", hostName.c_str());
    return 0;
}

// Counted even when it fails. At most `capacity` addresses are written: three configured addresses
// with capacity 2 write and return 2.
int ScriptedSockets::listInterfaces(in_addr* addresses, int capacity) {
    ++listings;
    EXPECT_GT(startups, 0) << "listed before the start-up";
    if (listingError != 0) {
        lastError = listingError;
        return platform::kSocketError;
    }
    int written = 0;
    for (const std::string& text : interfaceAddresses) {
        if (written == capacity) break;
        addresses[written++].s_addr = inet_addr(text.c_str());
    }
    return written;
}

// For example, type 0x0104 with sequence 7 gives the header 04 01 07 00, followed by the payload
// unchanged.
Bytes rawDatagram(uint16_t type, uint16_t sequence, const Bytes& payload) {
    Bytes bytes(4 + payload.size());
    bytes[0] = static_cast<uint8_t>(type & 0xFF);
    bytes[1] = static_cast<uint8_t>(type >> 8);
    bytes[2] = static_cast<uint8_t>(sequence & 0xFF);
    bytes[3] = static_cast<uint8_t>(sequence >> 8);
    std::copy(payload.begin(), payload.end(), bytes.begin() + 4);
    return bytes;
}

// The text gets a zero byte appended, so an empty text still makes a 5-byte datagram.
Bytes datagram(uint16_t type, uint16_t sequence, const std::string& text) {
    Bytes payload(text.begin(), text.end());
    payload.push_back(0);
    return rawDatagram(type, sequence, payload);
}

// Type 4 with an empty text: five bytes, which are the header and one zero byte.
Bytes ack(uint16_t sequence) { return datagram(4, sequence, ""); }

}  // namespace kavex_test
