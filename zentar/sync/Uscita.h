#pragma once
// zentar-sync's two outputs: the log on standard error, the answers on standard output. Each
// line goes out whole and at once, so that the lines of jobs running side by side never mix.

#include <cstdio>

#include <QString>

namespace zentar {

inline void registro(const QString& riga)
{
    const QByteArray testo = riga.toLocal8Bit() + '\n';
    std::fwrite(testo.constData(), 1, static_cast<size_t>(testo.size()), stderr);
    std::fflush(stderr);
}

inline void stampa(const QString& riga)
{
    const QByteArray testo = riga.toLocal8Bit() + '\n';
    std::fwrite(testo.constData(), 1, static_cast<size_t>(testo.size()), stdout);
    std::fflush(stdout);
}

}  // namespace zentar
