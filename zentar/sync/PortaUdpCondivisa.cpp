/*
 * Tests at run time whether the system lets several UDP sockets share one local port while each
 * still receives only its own peer's datagrams. Presa owns one socket and binds, connects, sends
 * one-byte marks and polls for them, all on loopback. PortaUdpCondivisibile rehearses two boxes
 * and two jobs on such a shared port. It answers true only when every mark reaches the job
 * connected to its sender, in sending order, and no stray mark follows.
 */
#include "PortaUdpCondivisa.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace zentar {

namespace {

// Loopback delivers a datagram as it is sent: a stray one is there as soon as the expected ones.
constexpr int kAttesaMs = 500;
// Used only for the closing checks that nothing else is waiting. By then the expected marks have
// arrived, so a short wait is enough.
constexpr int kAttesaDiAltriMs = 20;

class Presa {
public:
    Presa() : fd_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) {}
    ~Presa()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Presa(const Presa&) = delete;
    Presa& operator=(const Presa&) = delete;

    int fd() const { return fd_; }

    // Port 0 lets the system choose. With condivisa, SO_REUSEADDR is set before bind, since a
    // second socket can bind the same port only if both set it first.
    bool lega(uint16_t porta, bool condivisa)
    {
        const int si = 1;
        if (fd_ < 0 || (condivisa && ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &si, sizeof si) != 0))
            return false;
        const sockaddr_in a = indirizzo(porta);
        return ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }
    uint16_t porta() const
    {
        sockaddr_in a{};
        socklen_t n = sizeof a;
        // 0 when getsockname fails.
        return ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) == 0 ? ntohs(a.sin_port) : 0;
    }
    bool collega(uint16_t porta)
    {
        const sockaddr_in a = indirizzo(porta);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    }
    bool invia(uint16_t porta, char segno)
    {
        const sockaddr_in a = indirizzo(porta);
        return ::sendto(fd_, &segno, 1, 0, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 1;
    }
    // The mark of the next datagram; 0 when none comes within the wait.
    char ricevi(int attesaMs = kAttesaMs)
    {
        pollfd p{.fd = fd_, .events = POLLIN, .revents = 0};
        char segno = 0;
        // MSG_DONTWAIT keeps recv from blocking if the datagram poll saw is gone by then. A
        // received byte of 0 cannot be told from no datagram; the marks sent below are letters.
        if (::poll(&p, 1, attesaMs) == 1 && ::recv(fd_, &segno, 1, MSG_DONTWAIT) == 1)
            return segno;
        return 0;
    }

private:
    static sockaddr_in indirizzo(uint16_t porta)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(porta);
        return a;
    }

    int fd_;
};

}  // namespace

bool PortaUdpCondivisibile()
{
    // Two "boxes" and two "jobs" on one shared port, each job connected to its own box.
    Presa scatolaA, scatolaB, lavoroA, lavoroB;
    // The boxes take any free port. Only the jobs ask to share, and the port chosen for lavoroA
    // becomes the shared one.
    if (!scatolaA.lega(0, false) || !scatolaB.lega(0, false) || !lavoroA.lega(0, true))
        return false;
    const uint16_t condivisa = lavoroA.porta();
    if (!lavoroB.lega(condivisa, true) || !lavoroA.collega(scatolaA.porta()) || !lavoroB.collega(scatolaB.porta()))
        return false;
    // Box A sends once before box B's mark and once after it, so the test also sees that A's later
    // datagram is not diverted to lavoroB.
    if (!scatolaA.invia(condivisa, 'a') || !scatolaB.invia(condivisa, 'b') || !scatolaA.invia(condivisa, 'A'))
        return false;
    const std::array<char, 2> daA{lavoroA.ricevi(), lavoroA.ricevi()};
    const char daB = lavoroB.ricevi();
    // lavoroA must read 'a' then 'A', lavoroB must read 'b', and neither may find anything more
    // within the short wait.
    return daA[0] == 'a' && daA[1] == 'A' && daB == 'b' && lavoroA.ricevi(kAttesaDiAltriMs) == 0 &&
           lavoroB.ricevi(kAttesaDiAltriMs) == 0;
}

}  // namespace zentar
