#pragma once
// Whether this system lets several processes bind one UDP port (with address reuse) and gives
// each socket connected to a peer only that peer's datagrams: what two jobs talking to two
// network boxes on one port number need. Tried once on loopback, with sockets of its own.

namespace zentar {

bool PortaUdpCondivisibile();

}  // namespace zentar
