/*
 * Wraps the dynamically loaded socket library behind one non-blocking UDP socket. start loads the
 * library, binds its entry points and starts it for version 1.1. open binds the socket, with
 * address reuse when setSockOpt is offered and succeeds. sendTo and receive then move datagrams,
 * connecting the socket to each destination when the port is shared. socket_, sharesPort_ and
 * peer_ are shared state: open and closeSocket reset them, and connectTo uses peer_ to connect
 * again only when the destination changes. Failures set the library's last error, mostly with the
 * socket error number, and return -1, nullptr or Failed.
 */
#include "udp_socket.h"

#include "errors.h"

namespace kavex {
namespace {

// Only address and port are compared, so a peer built again by socketAddress for the same box
// counts as the same.
bool samePeer(const sockaddr_in& a, const sockaddr_in& b) {
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}  // namespace

// The address is taken as already in network order and only the port is converted.
// Zero-initialising leaves the padding bytes at zero.
sockaddr_in socketAddress(uint32_t networkAddress, uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = networkAddress;
    address.sin_port = htons(port);
    return address;
}

// Each failure after wsaStartup is attempted calls wsaCleanup before returning nullptr. The local
// library is then released with the function.
std::unique_ptr<UdpSocket> UdpSocket::start() {
    std::unique_ptr<platform::SocketLibrary> library = platform::loadSocketLibrary();
    if (!library) {
        setError(ErrNoWinSock);
        return nullptr;
    }
    platform::SocketFunctions api{};
    // A non-null result means some entry point could not be bound; nothing is called on the
    // library in that case.
    if (platform::bindSocketFunctions(*library, api) != nullptr) {
        setError(ErrNoWinSockFunctions);
        return nullptr;
    }
    platform::WsaData data{};
    const int refused = api.wsaStartup(platform::kWinSockVersion11, &data);
    if (refused != 0) {
        setErrorWithNumber(ErrWinSockStartup, refused);
        api.wsaCleanup();
        return nullptr;
    }
    // A version other than 1.1 is refused with the granted version as the number. If the granted
    // word is 0, the last socket error number is used instead, so the message still carries a
    // number.
    if (data.wVersion != platform::kWinSockVersion11) {
        setErrorWithNumber(ErrWinSockVersion,
                           data.wVersion != 0 ? data.wVersion : api.wsaGetLastError());
        api.wsaCleanup();
        return nullptr;
    }
    return std::make_unique<UdpSocket>(std::move(library), api);
}

UdpSocket::UdpSocket(std::unique_ptr<platform::SocketLibrary> library,
                     const platform::SocketFunctions& api)
    : library_(std::move(library)), api_(api) {}

UdpSocket::~UdpSocket() = default;

// The error number is read before closeSocket, so it belongs to the call that failed, not to the
// close.
int UdpSocket::refuse(int32_t error) {
    setErrorWithNumber(error, lastError());
    closeSocket();
    api_.wsaCleanup();
    return -1;
}

int UdpSocket::open(uint32_t localAddress, uint16_t port) {
    // If creating the socket fails there is nothing to close, so only the library is stopped.
    socket_ = api_.socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (socket_ == platform::kInvalidSocket) {
        setErrorWithNumber(ErrCreateSocket, lastError());
        api_.wsaCleanup();
        return -1;
    }
    // Address reuse is an offer of the library; without it the port is bound alone.
    const int reuse = 1;
    // sharesPort_ becomes true only when setSockOpt exists and succeeds. It is set before bind,
    // because reuse must be in place when the port is bound.
    sharesPort_ = api_.setSockOpt != nullptr &&
                  api_.setSockOpt(socket_, platform::kSolSocket, platform::kSoReuseAddr,
                                  reinterpret_cast<const char*>(&reuse), sizeof reuse) == 0;
    // A fresh socket is connected to no one.
    peer_.reset();
    const sockaddr_in local = socketAddress(localAddress, port);
    if (api_.bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        return refuse(ErrBindSocket);
    }
    // Non-blocking mode lets receive return Nothing at once when no datagram waits.
    uint32_t nonBlocking = 1;
    if (api_.ioctlSocket(socket_, platform::kFionbio, &nonBlocking) != 0) {
        return refuse(ErrSocketMode);
    }
    return 0;
}

// A no-op when no socket is open. Clearing sharesPort_ and peer_ means a later socket starts
// unconnected and decides reuse afresh.
void UdpSocket::closeSocket() {
    if (!isOpen()) return;
    api_.closeSocket(socket_);
    socket_ = platform::kInvalidSocket;
    sharesPort_ = false;
    peer_.reset();
}

void UdpSocket::connectTo(const sockaddr_in& peer) {
    if (!sharesPort_ || (peer_ && samePeer(*peer_, peer))) return;
    if (api_.connect(socket_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0) {
        peer_ = peer;
    } else {
        peer_.reset();
    }
}

// A refusal only counts as a lost datagram on a connected socket; unconnected, it stays an error.
bool UdpSocket::refusedByPeer(int error) const {
    return peer_.has_value() && error == platform::kWsaConnectionRefused;
}

bool UdpSocket::cleanup() { return api_.wsaCleanup() != platform::kSocketError; }

// Connecting first keeps the connected peer equal to `to`. On a shared port, the answers to this
// datagram can then arrive.
int UdpSocket::sendTo(const std::vector<uint8_t>& bytes, const sockaddr_in& to) {
    connectTo(to);
    const auto send = [&] {
        return api_.sendTo(socket_, reinterpret_cast<const char*>(bytes.data()),
                           static_cast<int>(bytes.size()), 0,
                           reinterpret_cast<const sockaddr*>(&to), sizeof to);
    };
    int sent = send();
    // The refusal reported was an earlier datagram's; this one has not gone yet.
    if (sent == platform::kSocketError && refusedByPeer(lastError())) sent = send();
    if (sent == platform::kSocketError) {
        setErrorWithNumber(ErrSendMessage, lastError());
        return -1;
    }
    return 0;
}

// The datagram and `from` are written only on success.
Received UdpSocket::receive(Datagram& datagram, sockaddr_in& from) {
    uint8_t buffer[kReceiveCapacity];
    sockaddr_in sender{};
    int senderLength = sizeof sender;
    const int n = api_.recvFrom(socket_, reinterpret_cast<char*>(buffer), sizeof buffer, 0,
                                reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (n == platform::kSocketError) {
        const int error = lastError();
        // Would-block and a refusal by the connected peer both read as "nothing waiting".
        if (error == platform::kWsaWouldBlock || refusedByPeer(error)) return Received::Nothing;
        setErrorWithNumber(ErrReceiveMessage, error);
        return Received::Failed;
    }
    // A zero-length read is Failed with ErrConnectionClosed.
    if (n <= 0) {
        setError(ErrConnectionClosed);
        return Received::Failed;
    }
    // A peer that claims more than the buffer holds is read no further than the buffer.
    const size_t size = static_cast<size_t>(n) < sizeof buffer ? static_cast<size_t>(n)
                                                                : sizeof buffer;
    // Only the bytes actually received are parsed.
    datagram = parseDatagram(buffer, size);
    from = sender;
    return Received::Datagram;
}

}  // namespace kavex
