/*
 * Groups terminals' rows into links by a name built from the row's kind of connection and its
 * port, and describes in one line how a terminal is reached. LineeDi keeps links in the order
 * first seen and appends each terminal's Codice to the link whose name matches. Only network-box
 * links get a UDP port, read from the same Portacom column that names them.
 */
#include "Linee.h"

#include <algorithm>

#include "Connessione.h"

namespace zentar {

namespace {

QString indirizzoScatola(const QSqlRecord& r) { return r.value("Indiriz_lanbrick").toString().trimmed(); }

QString nomeLinea(const QSqlRecord& r)
{
    if (CollegamentoDi(r) == Collegamento::ScatolaDiRete)
        return QStringLiteral("network box %1:%2").arg(indirizzoScatola(r), r.value("Portacom").toString());
    return QStringLiteral("COM%1").arg(r.value("Portacom").toInt());
}

}  // namespace

std::vector<Linea> LineeDi(const std::vector<QSqlRecord>& rilevatori)
{
    std::vector<Linea> linee;
    for (const QSqlRecord& r : rilevatori) {
        const QString nome = nomeLinea(r);
        // Links are matched by name alone; the "COM" and "network box" prefixes keep a serial port
        // from merging with a box.
        auto linea = std::find_if(linee.begin(), linee.end(), [&](const Linea& l) { return l.nome == nome; });
        if (linea == linee.end()) {
            Linea nuova{.nome = nome, .codici = {}, .portaUdp = std::nullopt};
            if (CollegamentoDi(r) == Collegamento::ScatolaDiRete)
                nuova.portaUdp = r.value("Portacom").toInt();
            linea = linee.insert(linee.end(), nuova);
        }
        linea->codici.push_back(r.value("Codice").toInt());
    }
    return linee;
}

QString ComeRaggiunto(const QSqlRecord& r)
{
    const QString terminale = r.value("Indirizzo").toString();
    switch (CollegamentoDi(r)) {
    case Collegamento::ScatolaDiRete:
        return QStringLiteral("network box %1:%2 terminal %3")
            .arg(indirizzoScatola(r), r.value("Portacom").toString(), terminale);
    case Collegamento::Modem:
        return QStringLiteral("modem %1 on COM%2").arg(r.value("Telefono").toString(), r.value("Portacom").toString());
    case Collegamento::Diretto: break;
    }
    // Reached only by the Diretto case, which breaks out of the switch; the other two cases return
    // inside it.
    return QStringLiteral("direct COM%1 mode %2 %3 baud terminal %4")
        .arg(r.value("Portacom").toString(), r.value("Modalita_col").toString(), r.value("Baudrate").toString(),
             terminale);
}

}  // namespace zentar
