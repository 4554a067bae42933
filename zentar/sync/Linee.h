#pragma once
// The links of a download: terminals that share a serial port number (a Selvo bus, a line
// driver, a relay, a modem line) are one link, collected one after another; the terminals
// behind one network box are one link of their own. Links are collected side by side.

#include <optional>
#include <vector>

#include <QSqlRecord>
#include <QString>

namespace zentar {

struct Linea {
    QString nome;             // "COM3", or "network box 127.0.0.2:8499"
    std::vector<int> codici;  // in the order the terminals were asked for
    // The UDP port of a network box: Kavex binds its own socket to the same port number.
    std::optional<int> portaUdp;
};

// The links of the terminals' rows, in the order of each link's first terminal.
std::vector<Linea> LineeDi(const std::vector<QSqlRecord>& rilevatori);

// How the terminal of the row is reached, as `list` says it.
QString ComeRaggiunto(const QSqlRecord& rilevatore);

}  // namespace zentar
