/*
 * Keeps one sincronizzazioni row in memory for a collection attempt. The constructor fills in the
 * terminal, start time and origin and inserts the row; the day methods update its counters and the
 * last failing step; Concludi stamps the end and writes the completion. Both writes go through
 * scrivi, which swallows database errors.
 */
#include "RegistroRaccolta.h"

#include <QDateTime>
#include <QSysInfo>

#include "Errors.h"

namespace zentar {

namespace {

// Millisecond precision, shared by TempoRaccolta and TempoDaRaccolta, so a stored time parses back
// with the same pattern.
const QString kFormatoTempo = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");

}  // namespace

QString OrigineRaccolta(const QString& programma)
{
    return QStringLiteral("%1 on %2").arg(programma, QSysInfo::machineHostName());
}

QString TempoRaccolta(const QDateTime& t) { return t.toString(kFormatoTempo); }

QDateTime TempoDaRaccolta(const QString& testo) { return QDateTime::fromString(testo, kFormatoTempo); }

RegistroRaccolta::RegistroRaccolta(TDMDatabase& database, int terminale, const QString& programma)
    : database_(database)
{
    riga_.Terminale = terminale;
    riga_.Inizio = TempoRaccolta(QDateTime::currentDateTime());
    riga_.Origine = OrigineRaccolta(programma);
    scrivi(&TDMDatabase::InserisciSincronizzazione);
}

void RegistroRaccolta::GiornoNonImportato(const QString& giorno, const QString& passo, const QString& errore)
{
    ++riga_.GiorniNonImportati;
    riga_.Passo = passo;
    // Each call overwrites Passo and Errore, so only the last failure's text is kept, while
    // GiorniNonImportati counts all of them.
    riga_.Errore = errore.isEmpty() ? giorno : QStringLiteral("%1: %2").arg(giorno, errore);
}

void RegistroRaccolta::NonRaggiunto(const QString& passo, const QString& errore)
{
    // Makes Concludi write the attempt as not complete even when no day failed.
    raggiunto_ = false;
    riga_.Passo = passo;
    riga_.Errore = errore;
}

void RegistroRaccolta::Concludi()
{
    riga_.Fine = TempoRaccolta(QDateTime::currentDateTime());
    // For example, reached with 0 failed days gives complete; reached with 1 failed day, or not
    // reached at all, gives not complete.
    riga_.Completa = raggiunto_ && riga_.GiorniNonImportati == 0;
    scrivi(&TDMDatabase::ConcludiSincronizzazione);
}

void RegistroRaccolta::scrivi(void (TDMDatabase::*scrittura)(const RigaSincronizzazione&))
{
    // The member pointer picks either the insertion or the completion; only DatabaseError is
    // caught, and other exceptions still propagate.
    try {
        (database_.*scrittura)(riga_);
    } catch (const DatabaseError&) {
        // The days themselves say whether they were stored; only this record is lost.
    }
}

}  // namespace zentar
