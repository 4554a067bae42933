// The socket library on POSIX sockets: each entry point does what its Windows Sockets 1.1
// namesake does, keeps the error number for WSAGetLastError (per thread, as there) and refuses
// to work before WSAStartup or after the matching WSACleanup.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/sockets.h"

namespace platform {
namespace {

// Per thread, so one thread's failure cannot overwrite the number another thread is about to read
// with WSAGetLastError.
thread_local int lastError = 0;
// Counts successful WSAStartup calls not yet matched by WSACleanup. Every entry but the
// conversions works only while it is above zero.
std::atomic<int> startups{0};
// Live PosixSocketLibrary objects; the start-up count is dropped to zero only when the last of
// them is destroyed.
std::atomic<int> loadedLibraries{0};

// Keeps the Windows Sockets number for WSAGetLastError and gives SOCKET_ERROR, so an entry can
// fail with one return statement.
int fail(int wsaError) {
    lastError = wsaError;
    return kSocketError;
}

// Must run right after the failing system call, before anything else can change errno.
int failFromErrno() { return fail(wsaErrorFromErrno(errno)); }

// Every call but the conversions needs a started library.
bool started() {
    // On false the caller still returns its own failure value (SOCKET_ERROR, kInvalidSocket or
    // nullptr); only the error number is set here.
    if (startups.load() > 0) return true;
    lastError = kWsaNotInitialised;
    return false;
}

// Unlike the other entries, this one returns its failure directly and leaves lastError alone, as
// in Windows Sockets. The low byte is the major number: 0x0101 is granted as asked, while 0x0302
// (major 2, minor 3) and 0x0003 (major 3) are both lowered to 0x0202.
int wsaStartup(uint16_t versionRequested, WsaData* data) {
    constexpr uint16_t highest = 0x0202;
    // A null structure is refused before anything is written, and it is not counted as a start-up.
    if (data == nullptr) return kWsaFault;
    std::memset(data, 0, sizeof *data);
    const unsigned major = versionRequested & 0xFFu;
    const unsigned minor = versionRequested >> 8;
    data->wHighVersion = highest;
    std::snprintf(data->szDescription, sizeof data->szDescription, "POSIX sockets");
    std::snprintf(data->szSystemStatus, sizeof data->szSystemStatus, "Running");
    data->iMaxUdpDg = 65467;
    // A major number of 0 fails with 10092 after the structure is filled. The start-up is not
    // counted, so no WSACleanup is owed.
    if (major == 0) {
        data->wVersion = highest;
        return kWsaVersionNotSupported;
    }
    data->wVersion = (major > 2 || (major == 2 && minor > 2)) ? highest : versionRequested;
    // Each success needs its own WSACleanup: after two start-ups, two clean-ups are needed before
    // calls fail with 10093.
    ++startups;
    return 0;
}

int wsaCleanup() {
    // Decrements only while the count is positive. A failed compare_exchange reloads count, so if
    // another thread brought it to 0 the loop ends and this call fails with 10093; the count never
    // goes negative.
    int count = startups.load();
    while (count > 0 && !startups.compare_exchange_weak(count, count - 1)) {
    }
    if (count <= 0) return fail(kWsaNotInitialised);
    return 0;
}

Socket openSocket(int family, int type, int protocol) {
    if (!started()) return kInvalidSocket;
    // SOCK_CLOEXEC keeps the descriptor, which is the Socket handle itself, from passing to
    // programs this process executes.
    const int s = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (s < 0) {
        failFromErrno();
        return kInvalidSocket;
    }
    return s;
}

// An address argument must hold at least the structure of its family.
bool addressFits(const sockaddr* name, int length) {
    // Other families need only the family field. An AF_INET address must cover a whole
    // sockaddr_in, so a length of 2 with AF_INET fails with 10014 before the system sees it.
    if (name == nullptr || length < static_cast<int>(sizeof(sa_family_t))) return false;
    return name->sa_family != AF_INET || length >= static_cast<int>(sizeof(sockaddr_in));
}

int bindSocket(Socket s, const sockaddr* name, int nameLength) {
    if (!started()) return kSocketError;
    if (!addressFits(name, nameLength)) return fail(kWsaFault);
    if (::bind(s, name, static_cast<socklen_t>(nameLength)) != 0) return failFromErrno();
    return 0;
}

int ioctlSocket(Socket s, uint32_t command, uint32_t* argument) {
    if (!started()) return kSocketError;
    if (argument == nullptr) return fail(kWsaFault);
    // Only O_NONBLOCK changes, because the other file status flags are read first and written
    // back. Any non-zero argument turns non-blocking mode on; 0 turns it off.
    if (command == kFionbio) {
        const int flags = ::fcntl(s, F_GETFL);
        if (flags < 0) return failFromErrno();
        const int wanted = *argument != 0 ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
        if (::fcntl(s, F_SETFL, wanted) != 0) return failFromErrno();
        return 0;
    }
    if (command == kFionread) {
        int waiting = 0;
        // The count is read into an int and then widened. The argument must be non-null for both
        // commands.
        if (::ioctl(s, FIONREAD, &waiting) != 0) return failFromErrno();
        *argument = static_cast<uint32_t>(waiting);
        return 0;
    }
    // Any other command fails with 10022 without touching the socket.
    return fail(kWsaInvalid);
}

int connectSocket(Socket s, const sockaddr* name, int nameLength) {
    if (!started()) return kSocketError;
    if (!addressFits(name, nameLength)) return fail(kWsaFault);
    if (::connect(s, name, static_cast<socklen_t>(nameLength)) != 0) return failFromErrno();
    return 0;
}

bool bufferFits(const char* buffer, int length) {
    // A null buffer is accepted only with a length of 0. Negative lengths are refused, so the
    // size_t casts below never see one.
    return length >= 0 && (buffer != nullptr || length == 0);
}

bool isDatagramSocket(Socket s) {
    int type = 0;
    socklen_t size = sizeof type;
    // A failing getsockopt counts as not a datagram socket; recvfrom then reports the descriptor's
    // own error.
    return ::getsockopt(s, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_DGRAM;
}

// A datagram longer than the buffer fills the buffer and is reported as WSAEMSGSIZE, as Windows
// Sockets does; POSIX would cut it silently.
int receive(Socket s, char* buffer, int length, int flags, sockaddr* from, int* fromLength) {
    if (!started()) return kSocketError;
    if (!bufferFits(buffer, length)) return fail(kWsaFault);
    socklen_t addressLength = 0;
    if (from != nullptr) {
        // The sender's address needs room for a sockaddr_in. The caller's length goes in, and the
        // length the system wrote replaces it.
        if (fromLength == nullptr || *fromLength < static_cast<int>(sizeof(sockaddr_in))) {
            return fail(kWsaFault);
        }
        addressLength = static_cast<socklen_t>(*fromLength);
    }
    const bool datagram = isDatagramSocket(s);
    // With MSG_TRUNC on a datagram socket, recvfrom returns the datagram's full length, not the
    // bytes copied. A 1500-byte datagram read into a 512-byte buffer fills those 512 bytes and
    // gives n = 1500, so the call fails with 10040; a 300-byte datagram returns 300.
    const ssize_t n = ::recvfrom(s, buffer, static_cast<size_t>(length),
                                 flags | (datagram ? MSG_TRUNC : 0), from,
                                 from != nullptr ? &addressLength : nullptr);
    if (n < 0) return failFromErrno();
    // The sender's address is written back before the size check, so it holds also when 10040 is
    // reported.
    if (from != nullptr) *fromLength = static_cast<int>(addressLength);
    if (datagram && n > length) return fail(kWsaMessageSize);
    return static_cast<int>(n);
}

int recvSocket(Socket s, char* buffer, int length, int flags) {
    return receive(s, buffer, length, flags, nullptr, nullptr);
}

int recvFromSocket(Socket s, char* buffer, int length, int flags, sockaddr* from,
                   int* fromLength) {
    return receive(s, buffer, length, flags, from, fromLength);
}

int sendToSocket(Socket s, const char* buffer, int length, int flags, const sockaddr* to,
                 int toLength) {
    if (!started()) return kSocketError;
    if (!bufferFits(buffer, length)) return fail(kWsaFault);
    if (to != nullptr && !addressFits(to, toLength)) return fail(kWsaFault);
    // MSG_NOSIGNAL makes a send on a closed stream fail with EPIPE, which is reported as 10054,
    // instead of signalling the process.
    const ssize_t n = ::sendto(s, buffer, static_cast<size_t>(length), flags | MSG_NOSIGNAL, to,
                               to != nullptr ? static_cast<socklen_t>(toLength) : 0);
    if (n < 0) return failFromErrno();
    return static_cast<int>(n);
}

int sendSocket(Socket s, const char* buffer, int length, int flags) {
    return sendToSocket(s, buffer, length, flags, nullptr, 0);
}

int closeSocket(Socket s) {
    // Closing also needs a started library, so handles still open after the last WSACleanup cannot
    // be closed through this entry.
    if (!started()) return kSocketError;
    if (::close(s) != 0) return failFromErrno();
    return 0;
}

uint32_t inetAddr(const char* text) {
    // A null text gives INADDR_NONE, the same result as text that does not parse. Results are in
    // network byte order.
    if (text == nullptr) return kInaddrNone;
    return ::inet_addr(text);
}

// Works without WSAStartup, like the other conversions. The text lives in the C library's buffer,
// which the next call overwrites.
char* inetNtoa(in_addr address) { return ::inet_ntoa(address); }

uint16_t hostToNetworkShort(uint16_t value) { return htons(value); }

uint32_t hostToNetworkLong(uint32_t value) { return htonl(value); }

int wsaGetLastError() { return lastError; }

// The host entry gethostbyname hands out: one per thread, valid until the thread's next call.
struct HostEntry {
    std::string name;
    std::vector<in_addr> addresses;
    // Pointers into addresses, followed by a null terminator. They stay valid only while addresses
    // is not changed.
    std::vector<char*> addressList;
    // An empty, null-terminated alias list.
    char* aliases[1] = {nullptr};
    hostent entry{};
};

hostent* getHostByName(const char* name) {
    // One per thread, so a later call on the same thread overwrites what an earlier call returned.
    thread_local HostEntry host;
    if (!started()) return nullptr;
    if (name == nullptr) {
        lastError = kWsaFault;
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Asking for one socket type stops getaddrinfo from listing each address once per type; the
    // loop below still drops repeats.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int result = ::getaddrinfo(name, nullptr, &hints, &found);
    if (result != 0) {
        // errno is passed straight away for the EAI_SYSTEM case. A failure leaves the previous
        // result in host as it was.
        lastError = wsaErrorFromResolver(result, errno);
        return nullptr;
    }
    host.name = name;
    host.addresses.clear();
    // Keeps the resolver's order and each IPv4 address once; entries of other families are
    // skipped.
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
        const in_addr address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        const bool known = std::any_of(host.addresses.begin(), host.addresses.end(),
                                       [&](in_addr b) { return b.s_addr == address.s_addr; });
        if (!known) host.addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    // Built only once addresses is final, because it holds pointers into that vector's storage.
    host.addressList.clear();
    for (in_addr& address : host.addresses) {
        host.addressList.push_back(reinterpret_cast<char*>(&address));
    }
    host.addressList.push_back(nullptr);
    host.entry.h_name = host.name.data();
    host.entry.h_aliases = host.aliases;
    host.entry.h_addrtype = AF_INET;
    host.entry.h_length = sizeof(in_addr);
    host.entry.h_addr_list = host.addressList.data();
    return &host.entry;
}

// A buffer too small for the whole name is a fault, as in Windows Sockets.
int getHostName(char* name, int length) {
    if (!started()) return kSocketError;
    if (name == nullptr || length <= 0) return fail(kWsaFault);
    // Zeroed and offered one byte less than its size, so the text stays terminated even when the
    // system cuts the name.
    char own[HOST_NAME_MAX + 1] = {};
    if (::gethostname(own, sizeof own - 1) != 0) return failFromErrno();
    // The size counts the terminating NUL: a 3-character name needs a buffer of 4, and with a
    // length of 3 the call fails with 10014 and copies nothing.
    const size_t size = std::strlen(own) + 1;
    if (size > static_cast<size_t>(length)) return fail(kWsaFault);
    std::memcpy(name, own, size);
    return 0;
}

bool isLoopback(const ifaddrs& interface, in_addr address) {
    return (interface.ifa_flags & IFF_LOOPBACK) != 0 || (ntohl(address.s_addr) >> 24) == 127;
}

// What Windows Sockets answers for the computer's own name: the addresses of its adapters, the
// loopback ones only after all others.
int interfaceAddresses(in_addr* addresses, int capacity) {
    if (!started()) return kSocketError;
    // A null buffer is allowed only with a capacity of 0; the listing is still read, and the call
    // returns 0.
    if (capacity < 0 || (addresses == nullptr && capacity > 0)) return fail(kWsaFault);
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0) return failFromErrno();
    std::vector<in_addr> others;
    std::vector<in_addr> loopbacks;
    for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next) {
        // Keeps only IPv4 addresses of interfaces that are marked up.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET ||
            (i->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
        const auto same = [&](in_addr b) { return b.s_addr == address.s_addr; };
        // A repeat is dropped whichever list already holds it, so each address appears once in the
        // result.
        if (std::any_of(others.begin(), others.end(), same) ||
            std::any_of(loopbacks.begin(), loopbacks.end(), same)) {
            continue;
        }
        (isLoopback(*i, address) ? loopbacks : others).push_back(address);
    }
    ::freeifaddrs(interfaces);
    others.insert(others.end(), loopbacks.begin(), loopbacks.end());
    const size_t written = std::min(others.size(), static_cast<size_t>(capacity));
    std::copy_n(others.begin(), written, addresses);
    // The result never exceeds capacity, so it fits in an int.
    return static_cast<int>(written);
}

// Only the option Kavex sets: SO_REUSEADDR at the socket level.
int setSocketOption(Socket s, int level, int name, const char* value, int length) {
    if (!started()) return kSocketError;
    // The value is checked before the option, so a null value with an unknown option fails with
    // 10014, not 10042.
    if (value == nullptr || length < static_cast<int>(sizeof(int))) return fail(kWsaFault);
    if (level != kSolSocket || name != kSoReuseAddr) return fail(kWsaNoProtocolOption);
    int on = 0;
    // Only the first sizeof(int) bytes are read, and any non-zero value becomes 1.
    std::memcpy(&on, value, sizeof on);
    on = on != 0 ? 1 : 0;
    if (::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return failFromErrno();
    return 0;
}

// The entry points in the order of kSocketEntryNames.
const std::array<AnyEntry, kSocketEntryNames.size()> kPosixEntries{
    reinterpret_cast<AnyEntry>(&wsaStartup),
    reinterpret_cast<AnyEntry>(&openSocket),
    reinterpret_cast<AnyEntry>(&bindSocket),
    reinterpret_cast<AnyEntry>(&ioctlSocket),
    reinterpret_cast<AnyEntry>(&connectSocket),
    reinterpret_cast<AnyEntry>(&recvSocket),
    reinterpret_cast<AnyEntry>(&recvFromSocket),
    reinterpret_cast<AnyEntry>(&sendSocket),
    reinterpret_cast<AnyEntry>(&closeSocket),
    reinterpret_cast<AnyEntry>(&wsaCleanup),
    reinterpret_cast<AnyEntry>(&inetAddr),
    reinterpret_cast<AnyEntry>(&inetNtoa),
    reinterpret_cast<AnyEntry>(&hostToNetworkShort),
    reinterpret_cast<AnyEntry>(&sendToSocket),
    reinterpret_cast<AnyEntry>(&hostToNetworkLong),
    reinterpret_cast<AnyEntry>(&wsaGetLastError),
    reinterpret_cast<AnyEntry>(&getHostByName),
    reinterpret_cast<AnyEntry>(&getHostName),
};

class PosixSocketLibrary final : public SocketLibrary {
public:
    PosixSocketLibrary() { ++loadedLibraries; }
    ~PosixSocketLibrary() override {
        // When the last library goes, every later call fails with 10093 until WSAStartup succeeds
        // again; the per-thread error numbers are kept.
        if (--loadedLibraries == 0) startups = 0;
    }

    AnyEntry entry(const char* name) const override {
        if (name == nullptr) return nullptr;
        // Names are compared exactly. A name's index in kSocketEntryNames is the index of its
        // function in kPosixEntries, so the two arrays must change together.
        for (size_t i = 0; i < kSocketEntryNames.size(); ++i) {
            if (std::strcmp(kSocketEntryNames[i], name) == 0) return kPosixEntries[i];
        }
        if (std::strcmp(kInterfaceAddressesEntryName, name) == 0) {
            return reinterpret_cast<AnyEntry>(&interfaceAddresses);
        }
        if (std::strcmp(kSetSockOptEntryName, name) == 0) {
            return reinterpret_cast<AnyEntry>(&setSocketOption);
        }
        // A null or unknown name gives nullptr, which bindSocketFunctions reports as missing.
        return nullptr;
    }
};

SocketLibraryLoader& loaderOverride() {
    // Stays empty until setSocketLibraryLoader stores a function. An empty std::function tests
    // false, so the POSIX library is then used.
    static SocketLibraryLoader loader;
    return loader;
}

}  // namespace

const char* bindSocketFunctions(const SocketLibrary& library, SocketFunctions& functions) {
    size_t index = 0;
    const char* missing = nullptr;
    // index advances on every call, even after a miss, so each member stays paired with its own
    // name. After the first miss no further member is assigned. A library without recv returns
    // "recv", and recvFrom through getHostName keep whatever values they had.
    auto bind = [&](auto& function) {
        const char* name = kSocketEntryNames[index++];
        if (missing != nullptr) return;
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            library.entry(name));
        if (function == nullptr) missing = name;
    };
    bind(functions.wsaStartup);
    bind(functions.socket);
    bind(functions.bind);
    bind(functions.ioctlSocket);
    bind(functions.connect);
    bind(functions.recv);
    bind(functions.recvFrom);
    bind(functions.send);
    bind(functions.closeSocket);
    bind(functions.wsaCleanup);
    bind(functions.inetAddr);
    bind(functions.inetNtoa);
    bind(functions.hostToNetworkShort);
    bind(functions.sendTo);
    bind(functions.hostToNetworkLong);
    bind(functions.wsaGetLastError);
    bind(functions.getHostByName);
    bind(functions.getHostName);
    // The optional entries are looked up even when a required one is missing.
    functions.interfaceAddresses = reinterpret_cast<InterfaceAddressesFunction>(
        library.entry(kInterfaceAddressesEntryName));
    functions.setSockOpt =
        reinterpret_cast<SetSockOptFunction>(library.entry(kSetSockOptEntryName));
    return missing;
}

std::unique_ptr<SocketLibrary> loadSocketLibrary() {
    // The override's result is returned as it is, nullptr included.
    if (loaderOverride()) return loaderOverride()();
    return std::make_unique<PosixSocketLibrary>();
}

void setSocketLibraryLoader(SocketLibraryLoader loader) { loaderOverride() = std::move(loader); }

int wsaErrorFromErrno(int error) {
    // errno values without a Windows Sockets counterpart become 10107. EBADF maps to
    // kWsaNotSocket, and EPIPE maps to kWsaConnectionReset.
    switch (error) {
        case EINTR: return kWsaInterrupted;
        case EACCES:
        case EPERM: return kWsaAccess;
        case EFAULT: return kWsaFault;
        case EINVAL: return kWsaInvalid;
        case EMFILE:
        case ENFILE: return kWsaTooManySockets;
        case EAGAIN: return kWsaWouldBlock;  // also EWOULDBLOCK
        case EINPROGRESS: return kWsaInProgress;
        case EALREADY: return kWsaAlready;
        case EBADF:
        case ENOTSOCK: return kWsaNotSocket;
        case EDESTADDRREQ: return kWsaDestinationRequired;
        case EMSGSIZE: return kWsaMessageSize;
        case EPROTOTYPE: return kWsaProtocolType;
        case ENOPROTOOPT: return kWsaNoProtocolOption;
        case EPROTONOSUPPORT: return kWsaProtocolNotSupported;
        case ESOCKTNOSUPPORT: return kWsaSocketTypeNotSupported;
        case EOPNOTSUPP: return kWsaOperationNotSupported;
        case EAFNOSUPPORT:
        case EPFNOSUPPORT: return kWsaFamilyNotSupported;
        case EADDRINUSE: return kWsaAddressInUse;
        case EADDRNOTAVAIL: return kWsaAddressNotAvailable;
        case ENETDOWN: return kWsaNetworkDown;
        case ENETUNREACH: return kWsaNetworkUnreachable;
        case ENETRESET: return kWsaNetworkReset;
        case ECONNABORTED: return kWsaConnectionAborted;
        case ECONNRESET:
        case EPIPE: return kWsaConnectionReset;
        case ENOBUFS:
        case ENOMEM: return kWsaNoBuffers;
        case EISCONN: return kWsaIsConnected;
        case ENOTCONN: return kWsaNotConnected;
        case ESHUTDOWN: return kWsaShutdown;
        case ETIMEDOUT: return kWsaTimedOut;
        case ECONNREFUSED: return kWsaConnectionRefused;
        case ENAMETOOLONG: return kWsaNameTooLong;
        case EHOSTDOWN: return kWsaHostDown;
        case EHOSTUNREACH: return kWsaHostUnreachable;
        default: return kWsaSystemCallFailure;
    }
}

int wsaErrorFromResolver(int result, int error) {
    // Only EAI_SYSTEM uses errno, so the caller must pass the value captured right after
    // getaddrinfo. Unknown results become kWsaNoRecovery.
    switch (result) {
        case EAI_NONAME: return kWsaHostNotFound;
        case EAI_AGAIN: return kWsaTryAgain;
        case EAI_NODATA:
        case EAI_ADDRFAMILY: return kWsaNoData;
        case EAI_MEMORY: return kWsaNoBuffers;
        case EAI_SYSTEM: return wsaErrorFromErrno(error);
        default: return kWsaNoRecovery;
    }
}

}  // namespace platform
