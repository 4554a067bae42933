/*
 * Shows the terminal table in a read-only, single-row grid limited to five titled columns, with
 * buttons to add, edit, copy, delete, test and leave. The grid selection and the database's
 * current row track each other. A row change in the grid sets the database row, and the database's
 * rigaCorrenteCambiata signal moves the grid. Each side skips the update when the row already
 * matches, which stops the back-and-forth. New and edit open the edit window through navigation.
 * Copy and delete apply their change to the table at once and then move the current row. Test
 * connects to the current terminal, sends a command and closes the line.
 */
#include "TfrmSetupRilevatori.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QVBoxLayout>

#include "Controlli.h"
#include "Errors.h"
#include "Schema.h"

namespace zentar {

namespace {

// The columns the grid shows, with their titles; every other column is hidden.
const QList<std::pair<QString, QString>>& colonneVisibili()
{
    // Each pair is a table column name and its grid title; the list order is the left-to-right
    // display order.
    static const QList<std::pair<QString, QString>> colonne{{QStringLiteral("Codice"), QStringLiteral("Codice")},
                                                            {QStringLiteral("Descrizione"), QStringLiteral("Descrizione")},
                                                            {QStringLiteral("Telefono"), QStringLiteral("Num Telefonico")},
                                                            {QStringLiteral("Indiriz_lanbrick"), QStringLiteral("IP del Rilevatore")},
                                                            {QStringLiteral("IPMaster"), QStringLiteral("IP del PC Master")}};
    return colonne;
}

// The values of a new terminal: the boolean columns false, the texts empty, the numbers
// without a value; Age and PercorsoPRE not set.
QSqlRecord rigaNuova(const QSqlTableModel& tabella, int codice)
{
    // The model's empty record gives the field names and layout with no values, so the new row
    // matches the table.
    QSqlRecord riga = tabella.record();
    for (int i = 0; i < riga.count(); ++i) {
        const QString nome = riga.fieldName(i);
        if (nome.compare(QLatin1String("Age"), Qt::CaseInsensitive) == 0 ||
            nome.compare(QLatin1String("PercorsoPRE"), Qt::CaseInsensitive) == 0) {
            // Not generated means these two fields are left out of the insert statement, so they
            // receive no value from this record.
            riga.setGenerated(i, false);
            continue;
        }
        switch (TipoColonnaRilevatori(nome)) {
        case TipoColonna::Booleano: riga.setValue(i, false); break;
        case TipoColonna::Testo: riga.setValue(i, QString(QLatin1String(""))); break;
        default: riga.setNull(i); break;
        }
        riga.setGenerated(i, true);
    }
    // Codice is set after the loop so it overrides the null or empty value the type switch gave
    // it.
    riga.setValue(QStringLiteral("Codice"), codice);
    return riga;
}

}  // namespace

TfrmSetupRilevatori::TfrmSetupRilevatori(TDMDatabase& database, GestoreConnessione& connessione,
                                         LibreriaKavex& kavex, DialogService& dialoghi, Navigazione& navigazione)
    : QWidget(nullptr, kFinestraSenzaPulsanti),
      database_(database),
      connessione_(connessione),
      kavex_(kavex),
      dialoghi_(dialoghi),
      navigazione_(navigazione)
{
    setObjectName(QStringLiteral("frmSetupRilevatori"));
    setWindowTitle(QStringLiteral("Zentar"));
    QSqlTableModel& tabella = *database_.tblRilevatori();

    QLabel* titolo = Etichetta(this, "Label35", QStringLiteral("LISTA   DEI   RILEVATORI"));
    QFont grassetto = titolo->font();
    grassetto.setBold(true);
    grassetto.setPixelSize(16);
    titolo->setFont(grassetto);

    DBGRilevatori = new QTableView(this);
    DBGRilevatori->setObjectName(QStringLiteral("DBGRilevatori"));
    DBGRilevatori->setModel(&tabella);
    DBGRilevatori->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGRilevatori->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGRilevatori->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGRilevatori->verticalHeader()->hide();
    QFont titoli = DBGRilevatori->horizontalHeader()->font();
    titoli.setBold(true);
    DBGRilevatori->horizontalHeader()->setFont(titoli);
    // Every column is hidden first; the loop below reveals only the listed ones.
    for (int c = 0; c < tabella.columnCount(); ++c)
        DBGRilevatori->setColumnHidden(c, true);
    for (int i = 0; i < colonneVisibili().size(); ++i) {
        const auto& [colonna, intestazione] = colonneVisibili().at(i);
        const int indice = tabella.fieldIndex(colonna);
        // Titles are set on the shared model, not on the view, so any other view of this model
        // shows them too.
        tabella.setHeaderData(indice, Qt::Horizontal, intestazione);
        DBGRilevatori->setColumnHidden(indice, false);
        // Moves the column to display position i; for example, if IPMaster is field 9, its section
        // moves to position 4, making it the fifth visible column.
        DBGRilevatori->horizontalHeader()->moveSection(DBGRilevatori->horizontalHeader()->visualIndex(indice), i);
    }

    // Each entry gives the button's object name, its caption and the member function it calls; the
    // caption also serves as the label passed to Collega.
    const struct {
        const char* nome;
        const char* testo;
        void (TfrmSetupRilevatori::*gestore)();
    } pulsanti[] = {
        {"BitBtn1", "Nuovo", &TfrmSetupRilevatori::btnNewVRNClick},
        {"BitBtn2", "Modifica", &TfrmSetupRilevatori::bitModificaClick},
        {"BitBtn3", "Copia", &TfrmSetupRilevatori::btnCopyVRNClick},
        {"BitBtn4", "Elimina", &TfrmSetupRilevatori::btnDeleteClick},
        {"BitBtn5", "Test", &TfrmSetupRilevatori::btnRiavvioClick},
        {"BitBtn6", "Esci", &TfrmSetupRilevatori::btnExitClick},
    };
    auto* riga = new QGridLayout;
    int colonna = 0;
    for (const auto& p : pulsanti) {
        QPushButton* b = Pulsante(this, p.nome, QString::fromLatin1(p.testo));
        riga->addWidget(b, 0, colonna++);
        // The member pointer is captured by value, so each lambda calls its own entry's handler
        // after the loop ends.
        Collega(b, &QPushButton::clicked, this, p.testo, [this, gestore = p.gestore] { (this->*gestore)(); });
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titolo, 0, Qt::AlignHCenter);
    layout->addWidget(DBGRilevatori, 1);
    layout->addLayout(riga);

    // A double-click on a row does the same as the Modifica button.
    Collega(DBGRilevatori, &QTableView::doubleClicked, this, "Modifica", [this] { bitModificaClick(); });
    connect(DBGRilevatori->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& corrente) {
                // The row test stops the loop if setting the database row signals back into
                // seguiRigaCorrente.
                if (corrente.isValid() && corrente.row() != database_.RigaCorrente())
                    database_.ImpostaRigaCorrente(corrente.row());
            });
    connect(&database_, &TDMDatabase::rigaCorrenteCambiata, this, [this](int r) { seguiRigaCorrente(r); });

    move(200, 100);
    resize(640, 360);
}

void TfrmSetupRilevatori::seguiRigaCorrente(int riga)
{
    // A negative row means no current terminal, so the grid shows no selection.
    if (riga < 0) {
        DBGRilevatori->clearSelection();
        return;
    }
    // The row is reselected only when it differs, so a change that came from the grid does not
    // select it again.
    if (DBGRilevatori->currentIndex().row() != riga)
        DBGRilevatori->selectRow(riga);
}

// The grid always stands on a terminal when there is one, as the edit window works on it.
void TfrmSetupRilevatori::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    if (database_.RigaCorrente() < 0 && database_.tblRilevatori()->rowCount() > 0)
        database_.ImpostaRigaCorrente(0);
    else
        seguiRigaCorrente(database_.RigaCorrente());
}

void TfrmSetupRilevatori::closeEvent(QCloseEvent* evento)
{
    evento->accept();
    navigazione_.MostraPrincipale();
}

void TfrmSetupRilevatori::btnNewVRNClick()
{
    QSqlTableModel& tabella = *database_.tblRilevatori();
    // The new code is one above ProssimoCodice; for example, 12 gives 13.
    const int codice = database_.ProssimoCodice() + 1;
    navigazione_.MostraModifica();
    // Appends at the end. Unlike copy and delete, ApplicaRilevatori is not called here, so the row
    // stays pending in the model.
    if (!tabella.insertRecord(-1, rigaNuova(tabella, codice)))
        throw DatabaseError(QStringLiteral("cannot add the new terminal %1").arg(codice));
    // The appended row becomes current, which is the row the edit window works on.
    database_.ImpostaRigaCorrente(tabella.rowCount() - 1);
}

void TfrmSetupRilevatori::bitModificaClick() { navigazione_.MostraModifica(); }

void TfrmSetupRilevatori::btnCopyVRNClick()
{
    if (database_.RigaCorrente() < 0)
        return;
    QSqlTableModel& tabella = *database_.tblRilevatori();
    // Every field of the current row is copied, so the copy keeps the original's settings apart
    // from the two fields changed next.
    QSqlRecord copia = tabella.record(database_.RigaCorrente());
    copia.setValue(QStringLiteral("Codice"), database_.ProssimoCodice() + 1);
    // For example, Descrizione "Nord" becomes "Copia di Nord".
    copia.setValue(QStringLiteral("Descrizione"),
                   QStringLiteral("Copia di ") + copia.value(QStringLiteral("Descrizione")).toString());
    // Every field is marked generated, so each copied value, Age and PercorsoPRE included, goes
    // into the insert.
    for (int i = 0; i < copia.count(); ++i)
        copia.setGenerated(i, true);
    if (!tabella.insertRecord(-1, copia))
        throw DatabaseError(QStringLiteral("cannot copy the terminal"));
    database_.ApplicaRilevatori();
    // The copy is applied first, and then the current row moves to the last row.
    ultimaRiga();
}

void TfrmSetupRilevatori::btnDeleteClick()
{
    if (database_.RigaCorrente() < 0)
        return;
    if (dialoghi_.message(MessageKind::Warning, QStringLiteral("Eliminare il Rilevatore ?"),
                          MessageButtons::OkCancel) != Answer::Ok)
        return;
    database_.tblRilevatori()->removeRow(database_.RigaCorrente());
    database_.ApplicaRilevatori();
    // If the deletion left no current row while rows remain, the first row becomes current, so the
    // grid keeps standing on a terminal.
    if (database_.RigaCorrente() < 0 && database_.tblRilevatori()->rowCount() > 0)
        database_.ImpostaRigaCorrente(0);
}

void TfrmSetupRilevatori::btnRiavvioClick()
{
    const int riga = database_.RigaCorrente();
    // Codice is read as text, so an empty value and "0" both count as no terminal selected.
    const QString primaColonna =
        riga < 0 ? QString() : database_.tblRilevatori()->record(riga).value(QStringLiteral("Codice")).toString();
    if (primaColonna.isEmpty() || primaColonna == QLatin1String("0")) {
        messaggio(QStringLiteral("Selezionare un Terminale"));
        return;
    }
    const int codice = primaColonna.toInt();
    if (!connessione_.ConnettiTerminale(codice)) {
        // The description the edit window shows for the current row.
        const QString descrizione = database_.CampoCorrente(QStringLiteral("Descrizione")).toString();
        if (connessione_.Occupato()) {
            messaggio(MessaggioOccupato(descrizione));
            // On a busy terminal, this disconnect only clears the busy state; nothing was opened
            // on the line.
            connessione_.DisconnettiTerminale(codice);
            return;
        }
        messaggio(QStringLiteral("Connesione Fallita su \" %1 \" ").arg(descrizione));
    } else if (connessione_.InviaComando(QStringLiteral("%%"), true)) {
        messaggio(QStringLiteral("Test Eseguito Correttamente"));
        // The line is disconnected only after a passing test. After a failed connect or a failed
        // test, only the HangUp and ExitCOMM below run.
        connessione_.DisconnettiTerminale(codice);
    } else {
        messaggio(QStringLiteral("Test Fallito"));
    }
    // These run on every path except the busy one, including after a passing test that has already
    // disconnected.
    kavex_.HangUp();
    kavex_.ExitCOMM();
}

void TfrmSetupRilevatori::btnExitClick() { navigazione_.MostraPrincipale(); }

void TfrmSetupRilevatori::messaggio(const QString& testo)
{
    dialoghi_.message(MessageKind::Information, testo, MessageButtons::Ok);
}

void TfrmSetupRilevatori::ultimaRiga()
{
    QSqlTableModel& tabella = *database_.tblRilevatori();
    // The model may load rows in batches, so every batch is fetched first; only then is rowCount
    // minus one the real last row.
    while (tabella.canFetchMore())
        tabella.fetchMore();
    database_.ImpostaRigaCorrente(tabella.rowCount() - 1);
}

}  // namespace zentar
