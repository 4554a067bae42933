/*
 * Wraps the program's single database connection. It holds three table models: rilevatori,
 * selected at opening and sorted by Codice, plus file and timbrature, which are selected again
 * only when next used after a write. It also keeps a cache of prepared statements keyed by their
 * text. Every statement runs through esegui, which first checks a connection marked by an earlier
 * refusal and reopens it when it is lost, keeping rilevatori's rows aside in the meantime. The
 * current rilevatori row is an index that is found again by Codice after each submit, revert or
 * reconnection and announced through rigaCorrenteCambiata.
 */
#include "DMDatabase.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

#include "Errors.h"
#include "LetturaFinita.h"
#include "Schema.h"

namespace zentar {

namespace {

const QString kColonnaCodice = QStringLiteral("Codice");

// OnManualSubmit keeps edits in the model until submitAll, which ApplicaRilevatori calls;
// AnnullaRilevatori drops them with revertAll.
std::unique_ptr<QSqlTableModel> cachedTable(const QSqlDatabase& db, const QString& table)
{
    auto model = std::make_unique<QSqlTableModel>(nullptr, db);
    model->setTable(table);
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    return model;
}

// A model may hold only its first batch of rows; this keeps fetching until none remain, so that a
// search by row sees every terminal.
void fetchAll(QSqlTableModel& model)
{
    while (model.canFetchMore())
        model.fetchMore();
}

}  // namespace

std::unique_ptr<TDMDatabase> TDMDatabase::Apri(const StatoTerminale& stato, const OpzioniDatabase& opzioni,
                                               QString* errore)
{
    // When the connection cannot be opened, no object is made; the reason goes into errore only
    // when the caller passes one.
    if (const std::optional<QString> failure = ApriConnessione(opzioni.motore, opzioni.cartellaProgramma)) {
        if (errore)
            *errore = *failure;
        return nullptr;
    }
    // The object is made only after the connection has opened, because its destructor closes that
    // connection.
    std::unique_ptr<TDMDatabase> module(new TDMDatabase(stato));
    if (const std::optional<QString> failure = module->apriTabelle()) {
        if (errore)
            *errore = *failure;
        return nullptr;
    }
    return module;
}

TDMDatabase::TDMDatabase(const StatoTerminale& stato) : stato_(stato), connessioneAperta_(true) {}

TDMDatabase::~TDMDatabase()
{
    // The statements and models use the connection, so they are released before it is closed.
    qryTakeDati_.clear();
    tblRilevatori_.reset();
    tblFile_.reset();
    tblTimbrature_.reset();
    if (connessioneAperta_)
        ChiudiConnessione();
}

std::optional<QString> TDMDatabase::apriTabelle()
{
    QSqlDatabase db = dbZentar();
    try {
        // Missing tables are created before the models are pointed at them; on any DatabaseError
        // its text is returned, and Apri then gives no object.
        CreaTabelleMancanti(db);
        tblRilevatori_ = cachedTable(db, QStringLiteral("rilevatori"));
        tblRilevatori_->setSort(tblRilevatori_->fieldIndex(kColonnaCodice), Qt::AscendingOrder);
        // Only rilevatori is selected here; file and timbrature are first selected by a later
        // reselection, when their flags are set.
        seleziona(*tblRilevatori_);
        tblFile_ = cachedTable(db, QStringLiteral("file"));
        tblTimbrature_ = cachedTable(db, QStringLiteral("timbrature"));
    } catch (const DatabaseError& error) {
        return QString::fromStdString(error.what());
    }
    return std::nullopt;
}

// Passing false fetches the named connection without opening it; reopening is left to
// verificaConnessione.
QSqlDatabase TDMDatabase::dbZentar() const { return QSqlDatabase::database(kNomeConnessione, false); }

void TDMDatabase::seleziona(QSqlTableModel& tabella)
{
    if (!tabella.select())
        throw DatabaseError(tabella.lastError().text());
}

QSqlTableModel* TDMDatabase::tblFile()
{
    // The flag is set by every write to file and by a reconnection, so the reselection happens
    // only when the model is next asked for.
    if (fileDaRileggere_) {
        seleziona(*tblFile_);
        fileDaRileggere_ = false;
    }
    return tblFile_.get();
}

QSqlTableModel* TDMDatabase::tblTimbrature()
{
    if (timbratureDaRileggere_) {
        seleziona(*tblTimbrature_);
        timbratureDaRileggere_ = false;
    }
    return tblTimbrature_.get();
}

// ---- current row of tblRilevatori ----

void TDMDatabase::ImpostaRigaCorrente(int riga)
{
    // Any index out of range, -1 included, clears the current row; the signal fires even when the
    // row has not changed.
    rigaCorrente_ = riga >= 0 && riga < tblRilevatori_->rowCount() ? riga : -1;
    emit rigaCorrenteCambiata(rigaCorrente_);
}

int TDMDatabase::rigaDelRilevatore(int codice)
{
    // Reads every row first, because rigaLetta searches only the rows already fetched.
    fetchAll(*tblRilevatori_);
    return rigaLetta(codice);
}

int TDMDatabase::rigaLetta(int codice) const
{
    const int column = tblRilevatori_->fieldIndex(kColonnaCodice);
    for (int row = 0; row < tblRilevatori_->rowCount(); ++row) {
        const QVariant value = tblRilevatori_->data(tblRilevatori_->index(row, column));
        // Null codes, such as those of a new row not yet filled in, never match; the first
        // matching row wins.
        if (!value.isNull() && value.toInt() == codice)
            return row;
    }
    return -1;
}

bool TDMDatabase::VaiAlRilevatore(int codice)
{
    const int row = rigaDelRilevatore(codice);
    if (row < 0)
        return false;
    ImpostaRigaCorrente(row);
    return true;
}

QVariant TDMDatabase::CampoCorrente(const QString& colonna) const
{
    if (rigaCorrente_ < 0)
        return {};
    // During a reconnection, the rows kept aside stand in for the model, looked up by the same
    // index.
    if (rilevatoriLetti_)
        return rigaCorrente_ < static_cast<int>(rilevatoriLetti_->size()) ? (*rilevatoriLetti_)[rigaCorrente_].value(colonna)
                                                                          : QVariant();
    return tblRilevatori_->data(tblRilevatori_->index(rigaCorrente_, tblRilevatori_->fieldIndex(colonna)));
}

QVariant TDMDatabase::CampoRilevatore(int codice, const QString& colonna)
{
    if (rilevatoriLetti_)
        return RilevatoreLetto(codice).value(colonna);
    int riga = rigaLetta(codice);
    // Fetches further rows only when the code was not among those already read and more rows
    // remain.
    if (riga < 0 && tblRilevatori_->canFetchMore())
        riga = rigaDelRilevatore(codice);
    return riga < 0 ? QVariant() : tblRilevatori_->data(tblRilevatori_->index(riga, tblRilevatori_->fieldIndex(colonna)));
}

QVariant TDMDatabase::CampoSelezionato(const QString& colonna)
{
    return CampoRilevatore(stato_.CodiceTerminale, colonna);
}

bool TDMDatabase::RilevatoreSelezionato()
{
    if (stato_.CodiceTerminale == 0)
        return false;
    if (rilevatoriLetti_)
        return !RilevatoreLetto(stato_.CodiceTerminale).value(kColonnaCodice).isNull();
    return rigaLetta(stato_.CodiceTerminale) >= 0 || rigaDelRilevatore(stato_.CodiceTerminale) >= 0;
}

void TDMDatabase::ScriviCampoSelezionato(const QString& colonna, const QVariant& valore)
{
    // Reads every row, so a selected terminal beyond the first batch can still be written.
    const int riga = rigaDelRilevatore(stato_.CodiceTerminale);
    if (riga < 0)
        throw DatabaseError(QStringLiteral("Nessun rilevatore selezionato"));
    scriviCampo(riga, colonna, valore);
}

void TDMDatabase::scriviCampo(int riga, const QString& colonna, const QVariant& valore)
{
    const QModelIndex cell = tblRilevatori_->index(riga, tblRilevatori_->fieldIndex(colonna));
    if (!tblRilevatori_->setData(cell, valore))
        throw DatabaseError(QStringLiteral("Colonna \"%1\" non scrivibile").arg(colonna));
    // Each written field is submitted at once, together with any other edits pending in the model.
    ApplicaRilevatori();
}

void TDMDatabase::ApplicaRilevatori()
{
    // The code is read before submitAll, which selects the table again and can move rows; the
    // current row is then found again by that code.
    const QVariant codice = CampoCorrente(kColonnaCodice);
    if (!tblRilevatori_->submitAll())
        throw DatabaseError(tblRilevatori_->lastError().text());
    ImpostaRigaCorrente(codice.isNull() ? -1 : rigaDelRilevatore(codice.toInt()));
}

void TDMDatabase::AnnullaRilevatori()
{
    const int rigaPrima = rigaCorrente_;
    const QVariant codice = CampoCorrente(kColonnaCodice);
    tblRilevatori_->revertAll();
    // For example, a new row at index 5 with no code disappears on revert; with 5 rows left, the
    // current row becomes 4, the last one. An empty table gives -1, which clears it.
    const int riga = codice.isNull() ? -1 : rigaDelRilevatore(codice.toInt());
    // A cancelled new row is gone: stay near where it was.
    ImpostaRigaCorrente(riga >= 0 ? riga : std::min(rigaPrima, tblRilevatori_->rowCount() - 1));
}

// ---- statements ----

QSqlQuery& TDMDatabase::preparata(const QString& statement)
{
    // The statement text is the key: the first use prepares the statement, and later uses reuse
    // it.
    std::unique_ptr<QSqlQuery>& query = qryTakeDati_[statement];
    if (!query) {
        auto nuova = std::make_unique<QSqlQuery>(dbZentar());
        nuova->setForwardOnly(true);
        if (!nuova->prepare(statement)) {
            // A statement that fails to prepare is not kept, so the next call prepares it again;
            // rifiutato throws.
            qryTakeDati_.erase(statement);
            rifiutato(*nuova);
        }
        query = std::move(nuova);
    }
    // Releases the previous result so that the same statement can be bound and run again.
    query->finish();
    return *query;
}

void TDMDatabase::rifiutato(const QSqlQuery& query)
{
    // Any refusal marks the connection to be checked before the next statement, since a lost
    // connection is one possible cause.
    connessioneDaVerificare_ = true;
    throw DatabaseError(query.lastError().text());
}

void TDMDatabase::verificaConnessione()
{
    QSqlDatabase db = dbZentar();
    {
        QSqlQuery prova(db);
        // A live connection answers this trivial query; then only the flag is cleared and nothing
        // is reopened.
        if (db.isOpen() && prova.exec(QStringLiteral("SELECT 1"))) {
            connessioneDaVerificare_ = false;
            return;
        }
    }
    // The table object reads its rows through the connection: they are kept aside before it
    // closes, for the current row's fields and RilevatoreLetto until it opens again.
    if (!rilevatoriLetti_)
        rilevatoriLetti_ = righeRilevatori();
    // The prepared statements belong to the lost connection.
    qryTakeDati_.clear();
    db.close();
    // When reopening fails, the flag stays set and the rows kept aside keep serving, so the next
    // esegui tries again.
    if (!db.open())
        throw DatabaseError(db.lastError().text());
    // These models read through the old connection: file and timbrature are selected again lazily,
    // while rilevatori is selected right away below.
    fileDaRileggere_ = true;
    timbratureDaRileggere_ = true;
    // The code is read from the rows kept aside, before they are dropped, so that the current
    // terminal can be found again afterwards.
    const QVariant codice = CampoCorrente(kColonnaCodice);
    rilevatoriLetti_.reset();
    seleziona(*tblRilevatori_);
    ImpostaRigaCorrente(codice.isNull() ? -1 : rigaDelRilevatore(codice.toInt()));
    connessioneDaVerificare_ = false;
}

std::vector<QSqlRecord> TDMDatabase::righeRilevatori() const
{
    std::vector<QSqlRecord> righe;
    for (int row = 0; row < tblRilevatori_->rowCount(); ++row)
        righe.push_back(tblRilevatori_->record(row));
    return righe;
}

QSqlQuery& TDMDatabase::esegui(const QString& statement, const QVariantList& valori)
{
    if (connessioneDaVerificare_)
        verificaConnessione();
    QSqlQuery& query = preparata(statement);
    // Binding is by position: the i-th value fills the i-th placeholder.
    for (int i = 0; i < valori.size(); ++i)
        query.bindValue(i, valori[i]);
    if (!query.exec())
        rifiutato(query);
    return query;
}

// A maximum over no rows has no value, read as 0.
int TDMDatabase::leggiMassimo(const QString& statement, const QVariantList& valori, const QString& colonna)
{
    QSqlQuery& query = esegui(statement, valori);
    const LetturaFinita finita(query);
    // COUNT queries go through here as well; MAX over no rows is null and reads as 0, so
    // ProssimoIDFile plus one gives 1.
    return query.next() ? query.value(colonna).toInt() : 0;
}

QSqlRecord TDMDatabase::LeggiRilevatore(int codice)
{
    QSqlQuery& query = esegui(QStringLiteral(R"(SELECT * FROM rilevatori WHERE "Codice" = ?)"), {codice});
    const LetturaFinita finita(query);
    query.next();
    return query.record();
}

QSqlRecord TDMDatabase::RilevatoreLetto(int codice) const
{
    const auto delRilevatore = [codice](const QSqlRecord& r) {
        const QVariant value = r.value(kColonnaCodice);
        return !value.isNull() && value.toInt() == codice;
    };
    if (rilevatoriLetti_) {
        const auto trovato = std::find_if(rilevatoriLetti_->begin(), rilevatoriLetti_->end(), delRilevatore);
        if (trovato != rilevatoriLetti_->end())
            return *trovato;
    } else if (const int riga = rigaLetta(codice); riga >= 0) {
        return tblRilevatori_->record(riga);
    }
    // When nothing is found, the result is a record with rilevatori's columns and every value
    // null, so value() gives null for any of them.
    QSqlRecord vuoto = tblRilevatori_->record();
    vuoto.clearValues();
    return vuoto;
}

QString TDMDatabase::LeggiDescrizione(int codice)
{
    QSqlQuery& query = esegui(QStringLiteral(R"(SELECT "Descrizione" FROM rilevatori WHERE "Codice" = ?)"), {codice});
    const LetturaFinita finita(query);
    return query.next() ? query.value(QStringLiteral("Descrizione")).toString() : QString();
}

int TDMDatabase::ProssimoCodice()
{
    // Returns the largest code, or 0 when there is none.
    return leggiMassimo(QStringLiteral(R"(SELECT MAX("Codice") AS "MAX" FROM rilevatori)"), {},
                        QStringLiteral("MAX"));
}

int TDMDatabase::ProssimoIDFile()
{
    // Scoped to the terminal selected in stato_, not to a terminal passed in.
    return leggiMassimo(QStringLiteral(R"(SELECT MAX("ID") AS "MAX" FROM file WHERE "Terminale" = ?)"),
                        {stato_.CodiceTerminale}, QStringLiteral("MAX"));
}

int TDMDatabase::ProssimoIDTimbratura(const QString& data)
{
    return leggiMassimo(
        QStringLiteral(R"(SELECT MAX("ID") AS "MaxDiID" FROM timbrature WHERE "Data" = ? AND "Terminale" = ?)"),
        {data, stato_.CodiceTerminale}, QStringLiteral("MaxDiID"));
}

void TDMDatabase::EliminaTimbraturaUguale(const RigaTimbratura& t)
{
    // All five fields must match, so only an exact duplicate of the punch is removed.
    esegui(QStringLiteral(R"(DELETE FROM timbrature WHERE "Terminale" = ? AND "Badge" = ? AND "Data" = ?)"
                          R"( AND "Verso" = ? AND "Ora" = ?)"),
           {t.Terminale, t.Badge, t.Data, t.Verso, t.Ora});
    timbratureDaRileggere_ = true;
}

int TDMDatabase::ContaFile()
{
    return leggiMassimo(QStringLiteral(R"(SELECT COUNT(*) AS "N" FROM file)"), {}, QStringLiteral("N"));
}

int TDMDatabase::ContaFileDelTerminale(int terminale)
{
    return leggiMassimo(QStringLiteral(R"(SELECT COUNT(*) AS "N" FROM file WHERE "Terminale" = ?)"), {terminale},
                        QStringLiteral("N"));
}

void TDMDatabase::InserisciFile(const RigaFile& f)
{
    esegui(QStringLiteral(R"(INSERT INTO file ("ID", "Terminale", "Data", "NomeFile", "Blob") VALUES (?, ?, ?, ?, ?))"),
           {f.ID, f.Terminale, f.Data, f.NomeFile, f.Blob});
    fileDaRileggere_ = true;
}

void TDMDatabase::InserisciTimbratura(const RigaTimbratura& t)
{
    esegui(QStringLiteral(R"(INSERT INTO timbrature ("ID", "Terminale", "Data", "Badge", "Verso", "Ora"))"
                          R"( VALUES (?, ?, ?, ?, ?, ?))"),
           {t.ID, t.Terminale, t.Data, t.Badge, t.Verso, t.Ora});
    timbratureDaRileggere_ = true;
}

QStringList TDMDatabase::NomiFileMemorizzati(int terminale)
{
    // DISTINCT lists a file stored more than once only a single time.
    QSqlQuery& query =
        esegui(QStringLiteral(R"(SELECT DISTINCT "NomeFile" FROM file WHERE "Terminale" = ? ORDER BY "NomeFile")"),
               {terminale});
    const LetturaFinita finita(query);
    QStringList nomi;
    while (query.next())
        nomi << query.value(0).toString();
    return nomi;
}

std::optional<QString> TDMDatabase::TestoUltimoFile(int terminale, const QString& nome)
{
    // When a name has been stored more than once, the highest ID comes first, and it is the one
    // returned.
    QSqlQuery& query = esegui(QStringLiteral(R"(SELECT "Blob" FROM file WHERE "Terminale" = ? AND "NomeFile" = ?)"
                                             R"( ORDER BY "ID" DESC)"),
                              {terminale, nome});
    const LetturaFinita finita(query);
    if (!query.next())
        return std::nullopt;
    // nullopt means nothing is stored under that name; a stored empty text gives an empty string.
    return query.value(0).toString();
}

std::vector<RigaTimbratura> TDMDatabase::TimbratureDelGiorno(int terminale, const QString& data)
{
    // Within a day every punch gets the largest ID plus one, so ID order is storing order.
    QSqlQuery& query = esegui(QStringLiteral(R"(SELECT "ID", "Terminale", "Data", "Badge", "Verso", "Ora")"
                                             R"( FROM timbrature WHERE "Terminale" = ? AND "Data" = ? ORDER BY "ID")"),
                              {terminale, data});
    const LetturaFinita finita(query);
    std::vector<RigaTimbratura> rows;
    while (query.next()) {
        // Columns are read by position, in the order of the SELECT list.
        rows.push_back({.ID = query.value(0).toInt(),
                        .Terminale = query.value(1).toInt(),
                        .Data = query.value(2).toString(),
                        .Badge = query.value(3).toString(),
                        .Verso = query.value(4).toInt(),
                        .Ora = query.value(5).toString()});
    }
    return rows;
}

}  // namespace zentar
