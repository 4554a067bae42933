// list and status: what the register and sincronizzazioni say, without reaching a terminal.
#include <QSqlTableModel>

#include "Linee.h"
#include "RapportiJson.h"
#include "Sincronizzazione.h"
#include "Uscita.h"

namespace zentar {

namespace {

// Reads every register row. The model fetches rows in batches and rowCount counts only those
// fetched so far, so without the fetchMore loop a long register would be cut off after the first
// batch.
std::vector<QSqlRecord> righeDelRegistro(TDMDatabase& database)
{
    QSqlTableModel& tabella = *database.tblRilevatori();
    while (tabella.canFetchMore())
        tabella.fetchMore();
    std::vector<QSqlRecord> righe;
    for (int i = 0; i < tabella.rowCount(); ++i)
        righe.push_back(tabella.record(i));
    return righe;
}

// Formats a collection time text for status lines. A text that makes no valid time, such as the
// empty Fine of a run that was cut short, prints as "never".
QString quando(const QString& testoRaccolta)
{
    const QDateTime t = TempoDaRaccolta(testoRaccolta);
    return t.isValid() ? t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) : QStringLiteral("never");
}

// Builds one tab-separated status line: code, description, start of the latest attempt, end of the
// latest complete one, the last error's step and text, and the last clock difference in seconds.
QString rigaDiStato(const StatoTerminaleRaccolta& t)
{
    const StatoSincronizzazioni& s = t.sincronizzazioni;
    const QString errore = s.ultimoErrore ? QStringLiteral("%1 failed: %2").arg(s.ultimoErrore->Passo, s.ultimoErrore->Errore)
                                          : QStringLiteral("none");
    // This dereferences the row's ScartoOrologio, so ultimoScarto must be a row that carries a
    // clock reading.
    const QString orologio = s.ultimoScarto ? QStringLiteral("%1 s").arg(*s.ultimoScarto->ScartoOrologio)
                                            : QStringLiteral("unknown");
    return QStringLiteral("%1\t%2\tlast attempt %3\tlast complete %4\tlast error %5\tclock difference %6")
        .arg(t.rilevatore.value("Codice").toString(), t.rilevatore.value("Descrizione").toString(),
             s.ultima ? quando(s.ultima->Inizio) : QStringLiteral("never"),
             s.ultimaCompleta ? quando(s.ultimaCompleta->Fine) : QStringLiteral("never"), errore, orologio);
}

}  // namespace

// Gives list's answer: either one JSON document of all register rows, or one line per row with
// code, description and how it is reached. It always returns kFatto.
int Sincronizzazione::elenco(bool json)
{
    const std::vector<QSqlRecord> righe = righeDelRegistro(*database_);
    if (json) {
        stampa(JsonDellElenco(righe));
        return kFatto;
    }
    for (const QSqlRecord& r : righe)
        stampa(QStringLiteral("%1\t%2\t%3").arg(r.value("Codice").toString(), r.value("Descrizione").toString(),
                                                 ComeRaggiunto(r)));
    return kFatto;
}

int Sincronizzazione::stato(const Richiesta& r)
{
    // Read once, so every terminal is judged against the same instant, and the JSON reports that
    // same instant.
    const QDateTime adesso = QDateTime::currentDateTime();
    std::vector<StatoTerminaleRaccolta> terminali;
    int esito = kFatto;
    for (const QSqlRecord& riga : righeDelRegistro(*database_)) {
        StatoTerminaleRaccolta t{.rilevatore = riga,
                                 .sincronizzazioni = database_->LeggiStatoSincronizzazioni(riga.value("Codice").toInt()),
                                 .vecchio = false};
        if (r.etaMassima) {
            const std::optional<RigaSincronizzazione>& completa = t.sincronizzazioni.ultimaCompleta;
            const QDateTime fine = completa ? TempoDaRaccolta(completa->Fine) : QDateTime();
            // An invalid end (no complete attempt, or a text that makes no time) counts as old.
            // With --max-age 1.5 the limit is 5,400,000 ms, so a collection that ended 2 hours
            // (7,200,000 ms) ago is old.
            t.vecchio = !fine.isValid() || fine.msecsTo(adesso) > static_cast<qint64>(*r.etaMassima * 3600.0 * 1000.0);
            if (t.vecchio) {
                registro(QStringLiteral("terminal %1: not collected in full within %2 hours")
                             .arg(riga.value("Codice").toString())
                             .arg(*r.etaMassima));
                // Once set, this stays kNonAggiornato for the exit, but every terminal is still
                // listed, both in text and in JSON.
                esito = kNonAggiornato;
            }
        }
        terminali.push_back(t);
    }
    if (r.json) {
        stampa(JsonDelloStato(terminali, adesso, r.etaMassima));
        return esito;
    }
    for (const StatoTerminaleRaccolta& t : terminali)
        stampa(rigaDiStato(t));
    return esito;
}

}  // namespace zentar
