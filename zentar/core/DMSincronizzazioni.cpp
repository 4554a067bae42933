// The data module's statements on sincronizzazioni and the server's locks of the terminals.
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include "DMDatabase.h"
#include "LetturaFinita.h"

namespace zentar {

namespace {

// The advisory locks of PostgreSQL take two 32-bit keys: this one names Zentar's terminal locks
// ("ZT"), the other is the terminal's code.
constexpr int kChiaveBlocchiTerminali = 0x5A54;

// Shared by the INSERT and the SELECTs, in the order rigaDi reads by position. A new column must
// go here, into the INSERT's placeholders and into rigaDi together.
const QString kColonne = QStringLiteral(
    R"("Terminale", "Inizio", "Fine", "Origine", "GiorniMemorizzati", "GiorniNonImportati", "Completa", "Passo", "Errore", "ScartoOrologio")");

// Reads the current record of a query that selected kColonne. ScartoOrologio stays empty for NULL,
// so a clock reading of 0 seconds is kept apart from no reading at all.
RigaSincronizzazione rigaDi(const QSqlQuery& q)
{
    RigaSincronizzazione r;
    r.Terminale = q.value(0).toInt();
    r.Inizio = q.value(1).toString();
    r.Fine = q.value(2).toString();
    r.Origine = q.value(3).toString();
    r.GiorniMemorizzati = q.value(4).toInt();
    r.GiorniNonImportati = q.value(5).toInt();
    // toInt and != 0 turn either a boolean or a 1/0 value from the driver into Completa.
    r.Completa = q.value(6).toInt() != 0;
    r.Passo = q.value(7).toString();
    r.Errore = q.value(8).toString();
    if (!q.value(9).isNull())
        r.ScartoOrologio = q.value(9).toInt();
    return r;
}

// Empty values are sent as typed NULLs, never as the empty text. That is why "Passo" IS NOT NULL
// in LeggiStatoSincronizzazioni picks out only attempts with a failed step.
QVariant valoreOppureNullo(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Int)); }
QVariant testoOppureNullo(const QString& t) { return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t); }

}  // namespace

void TDMDatabase::InserisciSincronizzazione(const RigaSincronizzazione& r)
{
    esegui(QStringLiteral("INSERT INTO sincronizzazioni (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(kColonne),
           {r.Terminale, r.Inizio, testoOppureNullo(r.Fine), r.Origine, r.GiorniMemorizzati, r.GiorniNonImportati,
            r.Completa, testoOppureNullo(r.Passo), testoOppureNullo(r.Errore), valoreOppureNullo(r.ScartoOrologio)});
}

// Finds the row by the Terminale, Inizio and Origine given at insertion, so the caller must pass
// those three unchanged. A row that does not match is left as it was.
void TDMDatabase::ConcludiSincronizzazione(const RigaSincronizzazione& r)
{
    esegui(QStringLiteral(R"(UPDATE sincronizzazioni SET "Fine" = ?, "GiorniMemorizzati" = ?, "GiorniNonImportati" = ?,)"
                          R"( "Completa" = ?, "Passo" = ?, "Errore" = ?, "ScartoOrologio" = ?)"
                          R"( WHERE "Terminale" = ? AND "Inizio" = ? AND "Origine" = ?)"),
           {testoOppureNullo(r.Fine), r.GiorniMemorizzati, r.GiorniNonImportati, r.Completa, testoOppureNullo(r.Passo),
            testoOppureNullo(r.Errore), valoreOppureNullo(r.ScartoOrologio), r.Terminale, r.Inizio, r.Origine});
}

StatoSincronizzazioni TDMDatabase::LeggiStatoSincronizzazioni(int terminale)
{
    // Each question is one query ordered by Inizio descending with LIMIT 1. Inizio's text format
    // sorts as time does, so the first row is the latest.
    const auto ultima = [&](const QString& condizione) -> std::optional<RigaSincronizzazione> {
        QSqlQuery& q = esegui(QStringLiteral(R"(SELECT %1 FROM sincronizzazioni WHERE "Terminale" = ?%2)"
                                             R"( ORDER BY "Inizio" DESC LIMIT 1)")
                                  .arg(kColonne, condizione),
                              {terminale});
        // Ends the read once the row is taken, before the next of the four queries runs.
        const LetturaFinita finita(q);
        return q.next() ? std::optional<RigaSincronizzazione>(rigaDi(q)) : std::nullopt;
    };
    StatoSincronizzazioni stato;
    stato.ultima = ultima({});
    // Each condition is appended after the terminal's own, so every answer concerns this terminal
    // alone.
    stato.ultimaCompleta = ultima(QStringLiteral(R"( AND "Completa" = TRUE)"));
    stato.ultimoErrore = ultima(QStringLiteral(R"( AND "Passo" IS NOT NULL)"));
    stato.ultimoScarto = ultima(QStringLiteral(R"( AND "ScartoOrologio" IS NOT NULL)"));
    return stato;
}

// Decided by the engine type the driver reports, not by the driver's name. SQLite gives false.
bool TDMDatabase::BlocchiNelServer() const
{
    const QSqlDriver* driver = dbZentar().driver();
    return driver != nullptr && driver->dbmsType() == QSqlDriver::PostgreSQL;
}

// Both keys are cast to INTEGER so the server picks the lock function that takes two integers,
// rather than inferring types from untyped parameters. The answer is also false when no row comes
// back.
bool TDMDatabase::ProvaBloccoNelServer(int codice)
{
    // The answer as a number: a boolean may come back through ODBC as the text "t" or "f".
    QSqlQuery& q = esegui(QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(CAST(? AS INTEGER), CAST(? AS INTEGER))"
                                         " THEN 1 ELSE 0 END"),
                          {kChiaveBlocchiTerminali, codice});
    const LetturaFinita finita(q);
    return q.next() && q.value(0).toInt() == 1;
}

void TDMDatabase::RilasciaBloccoNelServer(int codice)
{
    // The function's answer is fetched but never looked at, so releasing a lock this connection
    // does not hold is not reported to the caller.
    QSqlQuery& q = esegui(QStringLiteral("SELECT pg_advisory_unlock(CAST(? AS INTEGER), CAST(? AS INTEGER))"),
                          {kChiaveBlocchiTerminali, codice});
    const LetturaFinita finita(q);
    q.next();
}

}  // namespace zentar
