#pragma once
// The JSON documents of list, days and status --json: one document per run, on one line. The
// field names are part of zentar-sync's interface (README, "JSON output").

#include <optional>
#include <vector>

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include "DMDatabase.h"

namespace zentar {

// A time as ISO 8601 with its offset from UTC; null for an invalid time.
QString TempoIso(const QDateTime& t);

QString JsonDellElenco(const std::vector<QSqlRecord>& rilevatori);

// `giorni` dd/mm/yyyy on the terminal; `memorizzati` the names PREymmdd stored.
QString JsonDeiGiorni(int codice, const QStringList& giorni, const QStringList& memorizzati);

// One terminal of status.
struct StatoTerminaleRaccolta {
    QSqlRecord rilevatore;
    StatoSincronizzazioni sincronizzazioni;
    bool vecchio = false;  // with --max-age: not collected in full within it
};

QString JsonDelloStato(const std::vector<StatoTerminaleRaccolta>& terminali, const QDateTime& adesso,
                       std::optional<double> etaMassima);

}  // namespace zentar
