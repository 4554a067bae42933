#pragma once
// One attempt to collect a terminal as sincronizzazioni keeps it: the row is written when the
// attempt starts and completed when it ends, so that a run cut short leaves a row without an
// end. A database that refuses the row never stops the collection: only the row is lost.

#include <QString>

#include "DMDatabase.h"

namespace zentar {

// "<program> on <this computer's name>", as sincronizzazioni's Origine.
QString OrigineRaccolta(const QString& programma);

class RegistroRaccolta {
public:
    RegistroRaccolta(TDMDatabase& database, int terminale, const QString& programma);

    RegistroRaccolta(const RegistroRaccolta&) = delete;
    RegistroRaccolta& operator=(const RegistroRaccolta&) = delete;

    void GiornoMemorizzato() { ++riga_.GiorniMemorizzati; }
    // A day not imported: `passo` failed, `errore` says why (may be empty).
    void GiornoNonImportato(const QString& giorno, const QString& passo, const QString& errore);
    // The terminal was not reached: `passo` is the step that failed.
    void NonRaggiunto(const QString& passo, const QString& errore);
    void ScartoOrologio(int secondi) { riga_.ScartoOrologio = secondi; }

    // Writes the end: the attempt is complete when the terminal was reached and no day failed.
    void Concludi();

    const RigaSincronizzazione& Riga() const { return riga_; }

private:
    void scrivi(void (TDMDatabase::*scrittura)(const RigaSincronizzazione&));

    TDMDatabase& database_;
    RigaSincronizzazione riga_;
    bool raggiunto_ = true;
};

// Local time as sincronizzazioni stores it, and back.
QString TempoRaccolta(const QDateTime& t);
QDateTime TempoDaRaccolta(const QString& testo);

}  // namespace zentar
