/*
 * Builds the one-line JSON documents printed by list, days and status --json. Times go through
 * TempoIso, and a value that is absent (no attempt, no step, no error, an unparsable time) becomes
 * JSON null rather than an empty string. Every document is serialised compactly, which keeps it on
 * one line.
 */
#include "RapportiJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "Linee.h"
#include "NomePRE.h"
#include "RegistroRaccolta.h"

namespace zentar {

namespace {

QString testoJson(const QJsonObject& documento)
{
    // Compact serialisation keeps the whole document on a single output line.
    return QString::fromUtf8(QJsonDocument(documento).toJson(QJsonDocument::Compact));
}

// Takes a time in the collection log's text form. Text that does not parse gives null instead of
// an invalid timestamp.
QJsonValue tempoJson(const QString& testoRaccolta)
{
    const QDateTime t = TempoDaRaccolta(testoRaccolta);
    return t.isValid() ? QJsonValue(TempoIso(t)) : QJsonValue();
}

QJsonValue tentativoJson(const std::optional<RigaSincronizzazione>& r)
{
    // A terminal with no such attempt gets null in place of an object.
    if (!r)
        return {};
    return QJsonObject{
        {"start", tempoJson(r->Inizio)},
        {"end", tempoJson(r->Fine)},
        {"origin", r->Origine},
        {"days_stored", r->GiorniMemorizzati},
        {"days_not_imported", r->GiorniNonImportati},
        {"complete", r->Completa},
        {"failed_step", r->Passo.isEmpty() ? QJsonValue() : QJsonValue(r->Passo)},
        {"error", r->Errore.isEmpty() ? QJsonValue() : QJsonValue(r->Errore)},
    };
}

}  // namespace

QString TempoIso(const QDateTime& t)
{
    // Converting to a fixed offset equal to the time's own keeps the instant unchanged and makes
    // the ISO text end with that offset.
    return t.isValid() ? t.toOffsetFromUtc(t.offsetFromUtc()).toString(Qt::ISODate) : QString();
}

QString JsonDellElenco(const std::vector<QSqlRecord>& rilevatori)
{
    QJsonArray terminali;
    for (const QSqlRecord& r : rilevatori) {
        // One entry per terminal record. The link name is found by running LineeDi on that single
        // record.
        terminali.append(QJsonObject{
            {"code", r.value("Codice").toInt()},
            {"description", r.value("Descrizione").toString()},
            {"reached_by", ComeRaggiunto(r)},
            {"link", LineeDi({r}).front().nome},
        });
    }
    return testoJson({{"terminals", terminali}});
}

QString JsonDeiGiorni(int codice, const QStringList& giorni, const QStringList& memorizzati)
{
    QJsonArray elenco;
    for (const QString& giorno : giorni) {
        // Days arrive as dd/MM/yyyy and are written as ISO dates. "stored" is true when the day's
        // PRE file name is among the names stored for this terminal.
        elenco.append(QJsonObject{
            {"date", QDate::fromString(giorno, QStringLiteral("dd/MM/yyyy")).toString(Qt::ISODate)},
            {"stored", memorizzati.contains(NomePRE(giorno))},
        });
    }
    return testoJson({{"terminal", codice}, {"days", elenco}});
}

QString JsonDelloStato(const std::vector<StatoTerminaleRaccolta>& terminali, const QDateTime& adesso,
                       std::optional<double> etaMassima)
{
    QJsonArray elenco;
    for (const StatoTerminaleRaccolta& t : terminali) {
        const StatoSincronizzazioni& s = t.sincronizzazioni;
        QJsonObject voce{
            {"code", t.rilevatore.value("Codice").toInt()},
            {"description", t.rilevatore.value("Descrizione").toString()},
            {"last_attempt", tentativoJson(s.ultima)},
            {"last_complete", s.ultimaCompleta ? tempoJson(s.ultimaCompleta->Fine) : QJsonValue()},
            {"last_error", tentativoJson(s.ultimoErrore)},
            {"clock_difference_s", s.ultimoScarto ? QJsonValue(*s.ultimoScarto->ScartoOrologio) : QJsonValue()},
            {"clock_read_at", s.ultimoScarto ? tempoJson(s.ultimoScarto->Inizio) : QJsonValue()},
        };
        // "stale" is written only when a maximum age was asked for, because without one the flag
        // has no meaning.
        if (etaMassima)
            voce.insert("stale", t.vecchio);
        elenco.append(voce);
    }
    QJsonObject documento{{"generated", TempoIso(adesso)}, {"terminals", elenco}};
    // The document records the limit it was judged against, next to the per-terminal "stale"
    // flags.
    if (etaMassima)
        documento.insert("max_age_hours", *etaMassima);
    return testoJson(documento);
}

}  // namespace zentar
