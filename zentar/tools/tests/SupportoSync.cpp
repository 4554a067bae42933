/*
 * Builds test data for zentar-sync and reads back what it stored. A GiornoDiProva gives a day's
 * file name, its CRLF Latin-1 punch lines and the "badge direction time" lines the timbrature
 * table should then hold. GiorniDiProva generates consecutive days and ScriviGiorni writes them as
 * files. The query helpers read timbrature, file and sincronizzazioni either from a SQLite file
 * through SuFileSQLite or from an open connection, joining each row's columns with spaces for
 * comparison. The Riga and Riepilogo helpers build or pick the log lines the tests expect.
 */
#include "SupportoSync.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

#include "NomePRE.h"
#include "SupportoE2E.h"

namespace {

constexpr int kPrimaOra = 8;

QString descrivi(const QString& badge, int verso, const QString& ora)
{
    // The same "badge direction time" shape that TimbratureSalvate's three columns join into.
    return QStringLiteral("%1 %2 %3").arg(badge).arg(verso).arg(ora);
}

QStringList righeDellaQuery(const QString& database, const QString& statement, const QVariantList& valori)
{
    QStringList righe;
    SuFileSQLite(database, [&](QSqlDatabase& db) { righe = RigheDellaQuery(db, statement, valori); });
    return righe;
}

}  // namespace

QString GiornoDiProva::nome() const { return zentar::NomePRE(testo()); }

QString GiornoDiProva::testo() const { return data.toString(QStringLiteral("dd/MM/yyyy")); }

QStringList GiornoDiProva::righe() const
{
    QStringList righe;
    for (const TimbraturaDiProva& t : timbrature)
        righe << t.ora.toString(QStringLiteral("hhmmss")) + QString::number(t.verso) + t.badge +
                     QStringLiteral("%1").arg(numero, 2, 10, QLatin1Char('0'));
    // altreRighe follow the punch lines, for lines that are not punches.
    return righe + altreRighe;
}

QByteArray GiornoDiProva::contenuto() const
{
    QByteArray testo;
    for (const QString& riga : righe())
        testo += riga.toLatin1() + "\r\n";
    return testo;
}

QStringList GiornoDiProva::attese() const
{
    QStringList attese;
    for (const TimbraturaDiProva& t : timbrature)
        attese << descrivi(t.badge, t.verso, t.ora.toString(QStringLiteral("hh.mm.ss")));
    return attese;
}

std::vector<GiornoDiProva> GiorniDiProva(int codice, int numero, int quanti, int ultimoIndietro)
{
    std::vector<GiornoDiProva> giorni;
    const QDate ultimo = QDate::currentDate().addDays(-ultimoIndietro);
    for (int i = 0; i < quanti; ++i) {
        // The days run up to ultimoIndietro days before today, oldest first: quanti 3 and
        // ultimoIndietro 1 give today-3, today-2 and today-1.
        GiornoDiProva giorno{.data = ultimo.addDays(i - quanti + 1), .numero = numero, .timbrature = {}, .altreRighe = {}};
        for (int j = 0; j < 2 + i; ++j)
            giorno.timbrature.push_back({.ora = QTime(kPrimaOra + j, 5 * i, codice),
                                         .verso = j % 2,
                                         .badge = QString::number(codice * 1000 + i * 10 + j).rightJustified(8, '0')});
        giorni.push_back(std::move(giorno));
    }
    return giorni;
}

bool ScriviGiorni(const QString& cartella, const std::vector<GiornoDiProva>& giorni)
{
    if (!QDir().mkpath(cartella))
        return false;
    for (const GiornoDiProva& giorno : giorni) {
        QFile file(QDir(cartella).filePath(giorno.nome()));
        // A short write counts as a failure, as does a file that cannot be opened.
        if (!file.open(QIODevice::WriteOnly) || file.write(giorno.contenuto()) != giorno.contenuto().size())
            return false;
    }
    return true;
}

QStringList TestiDelleDate(const std::vector<GiornoDiProva>& giorni)
{
    QStringList testi;
    for (const GiornoDiProva& giorno : giorni)
        testi << giorno.testo();
    return testi;
}

QStringList TimbratureSalvate(const QString& database, int terminale, const QString& data)
{
    return righeDellaQuery(database,
                           QStringLiteral(R"(SELECT "Badge", "Verso", "Ora" FROM timbrature)"
                                          R"( WHERE "Terminale" = ? AND "Data" = ? ORDER BY "ID")"),
                           {terminale, data});
}

std::vector<zentar::RigaFile> FileSalvati(const QString& database, int terminale)
{
    std::vector<zentar::RigaFile> righe;
    SuFileSQLite(database, [&](QSqlDatabase& db) {
        QSqlQuery query(db);
        query.prepare(QStringLiteral(R"(SELECT "ID", "Data", "NomeFile", "Blob" FROM file WHERE "Terminale" = ? ORDER BY "ID")"));
        query.addBindValue(terminale);
        // A failed query gives an empty list along with the test failure.
        if (!query.exec()) {
            ADD_FAILURE() << "cannot read the table file";
            return;
        }
        while (query.next())
            righe.push_back({.ID = query.value(0).toInt(),
                             .Terminale = terminale,
                             .Data = query.value(1).toString(),
                             .NomeFile = query.value(2).toString(),
                             .Blob = query.value(3).toString()});
    });
    return righe;
}

QStringList RigheDellaQuery(QSqlDatabase& db, const QString& statement, const QVariantList& valori)
{
    QStringList righe;
    QSqlQuery query(db);
    query.prepare(statement);
    // The values are bound positionally, in the order of the statement's question marks.
    for (const QVariant& valore : valori)
        query.addBindValue(valore);
    if (!query.exec()) {
        ADD_FAILURE() << statement.toStdString();
        return righe;
    }
    while (query.next()) {
        QStringList colonne;
        // Each row becomes its columns joined by single spaces; a null value becomes an empty
        // text.
        for (int i = 0; i < query.record().count(); ++i)
            colonne << query.value(i).toString();
        righe << colonne.join(QLatin1Char(' '));
    }
    return righe;
}

QStringList Doppioni(const QString& database)
{
    QStringList doppioni;
    SuFileSQLite(database, [&](QSqlDatabase& db) { doppioni = Doppioni(db); });
    return doppioni;
}

QStringList TutteLeTimbrature(QSqlDatabase& db)
{
    return RigheDellaQuery(db,
                           QStringLiteral(R"(SELECT "Terminale", "Data", "Badge", "Verso", "Ora" FROM timbrature)"
                                          R"( ORDER BY "Terminale", "Data", "Ora", "Badge", "Verso")"),
                           {});
}

std::vector<Sessione> Sessioni(QSqlDatabase& db)
{
    std::vector<Sessione> sessioni;
    for (const QString& riga : RigheDellaQuery(
             db, QStringLiteral(R"(SELECT "Terminale", "Inizio", "Fine", "Completa" FROM sincronizzazioni ORDER BY "Inizio")"), {})) {
        // "terminal date time [date time] complete": an attempt cut short has no end.
        const QStringList c = riga.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (c.size() != 4 && c.size() != 6) {
            ADD_FAILURE() << "a row of sincronizzazioni not understood: " << riga.toStdString();
            continue;
        }
        const QString formato = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
        sessioni.push_back({.terminale = c[0].toInt(),
                            .inizio = QDateTime::fromString(c[1] + ' ' + c[2], formato),
                            .fine = c.size() == 6 ? QDateTime::fromString(c[3] + ' ' + c[4], formato) : QDateTime(),
                            .completa = c.back() == QLatin1String("1") || c.back() == QLatin1String("true")});
    }
    return sessioni;
}

bool SiSovrappongono(const Sessione& a, const Sessione& b)
{
    // A session without an end never overlaps. The comparisons are strict, so 8:00-8:01 and
    // 8:01-8:02 do not overlap.
    return a.fine.isValid() && b.fine.isValid() && a.inizio < b.fine && b.inizio < a.fine;
}

QStringList Doppioni(QSqlDatabase& db)
{
    QStringList doppioni;
    // Two checks: the same ID twice within a terminal and day, and the same punch stored twice.
    for (const QString& riga : RigheDellaQuery(db,
                                                QStringLiteral(R"(SELECT "Terminale", "Data", "ID", COUNT(*) FROM timbrature)"
                                                               R"( GROUP BY "Terminale", "Data", "ID" HAVING COUNT(*) > 1)"),
                                                {}))
        doppioni << QStringLiteral("ID given twice (terminal, day, ID, times): ") + riga;
    for (const QString& riga :
         RigheDellaQuery(db,
                         QStringLiteral(R"(SELECT "Terminale", "Data", "Badge", "Verso", "Ora", COUNT(*) FROM timbrature)"
                                        R"( GROUP BY "Terminale", "Data", "Badge", "Verso", "Ora" HAVING COUNT(*) > 1)"),
                         {}))
        doppioni << QStringLiteral("punch stored twice (terminal, day, badge, direction, time, times): ") + riga;
    return doppioni;
}

zentar::RilevatoreDemo RilevatoreSullaLinea(int codice, const QString& descrizione, int porta)
{
    // Starts from the demo's modem terminal on port porta; the box port is ignored.
    const zentar::RilevatoreDemo modem = zentar::RilevatoriDemo({.portaScatola = 1, .portaModem = porta})[1];
    // Clearing Modem and Telefono turns it into a terminal directly on the serial line.
    return Variante(modem, codice, descrizione, {{"Modem", false}, {"Telefono", QString()}});
}

QString RiepilogoDi(const Esito& esito)
{
    // The summary is the last line of the standard output, or empty when there is none.
    const QStringList uscita = Righe(esito.uscita);
    return uscita.isEmpty() ? QString() : uscita.back();
}

QStringList RegistroConDettagli(const Esito& esito)
{
    // Keeps the lines about a terminal and their two-space-indented details.
    return Righe(esito.errori).filter(QRegularExpression(QStringLiteral("^(terminal |  )")));
}

QString RigaMemorizzato(int codice, const GiornoDiProva& giorno)
{
    return QStringLiteral("terminal %1 %2: stored %3 punches").arg(codice).arg(giorno.testo()).arg(giorno.timbrature.size());
}

QString RigaNonImportato(int codice, const GiornoDiProva& giorno, const char* passo)
{
    // The two-argument arg fills %2 with the date and %3 with the failed step.
    return QStringLiteral("terminal %1 %2: not imported: %3 failed").arg(codice).arg(giorno.testo(), QLatin1String(passo));
}
