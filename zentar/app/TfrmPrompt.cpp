/*
 * Builds the prompt window: a tab control over a red, read-only message console and an exit
 * button. The first tab lists terminals from the database's terminal table, with connect and
 * disconnect buttons. The other four tabs are all built from one shared console context. Clicking
 * a list row passes that row's Codice to the selection object. Connecting uses the terminal code
 * held in the shared terminal state. Exiting, by the button or by closing the window, goes through
 * the Kavex tab and then returns to the main window.
 */
#include "TfrmPrompt.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListView>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTabWidget>
#include <QVBoxLayout>

#include "Controlli.h"
#include "SchedaAltreFunzioni.h"
#include "SchedaComandi.h"
#include "SchedaFile.h"
#include "SchedaKavex.h"

namespace zentar {

TfrmPrompt::TfrmPrompt(StatoTerminale& stato, TDMDatabase& database, ServiziTerminale& servizi, LibreriaKavex& kavex,
                       DialogService& dialoghi, SelezioneRilevatore& selezione, Navigazione& navigazione)
    : QWidget(nullptr, kFinestraSenzaPulsanti),
      stato_(stato),
      database_(database),
      servizi_(servizi),
      dialoghi_(dialoghi),
      selezione_(selezione),
      navigazione_(navigazione)
{
    setObjectName(QStringLiteral("frmPrompt"));
    setWindowTitle(QStringLiteral("Zentar"));

    ConsoleErr = Campo(this, "ConsoleErr");
    ConsoleErr->setReadOnly(true);
    ConsoleErr->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    Button1 = Pulsante(this, "Button1", QStringLiteral("ESCI"));

    // The context is built from ConsoleErr, so the console must exist before this line; every tab
    // below receives this same context.
    const ContestoConsole contesto{.kavex = kavex, .servizi = servizi, .dialoghi = dialoghi, .ConsoleErr = *ConsoleErr};
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    PageControl1->addTab(creaSchedaRilevatori(), QStringLiteral("Rilevatori"));
    PageControl1->addTab(new SchedaComandi(contesto, PageControl1), QStringLiteral("Finestra dei Comandi"));
    PageControl1->addTab(new SchedaFile(contesto, PageControl1), QStringLiteral("Gestione File"));
    PageControl1->addTab(new SchedaAltreFunzioni(contesto, PageControl1), QStringLiteral("Altre Funzioni"));
    // Only the Kavex tab is kept in a member, because ScriviIndirizziRete and Button1Click call
    // into it after construction.
    schedaKavex_ = new SchedaKavex(contesto, PageControl1);
    PageControl1->addTab(schedaKavex_, QStringLiteral("Kavex"));

    auto* messaggi = new QHBoxLayout;
    messaggi->addWidget(Etichetta(this, "lblConsole", QStringLiteral("Console Dei Messaggi")));
    messaggi->addWidget(ConsoleErr, 1);
    messaggi->addWidget(Button1);
    auto* colonna = new QVBoxLayout(this);
    colonna->addWidget(PageControl1, 1);
    colonna->addLayout(messaggi);

    Collega(Button1, &QPushButton::clicked, this, "ESCI", [this] { Button1Click(); });
    move(200, 100);
    resize(620, 460);
}

QWidget* TfrmPrompt::creaSchedaRilevatori()
{
    auto* scheda = new QWidget(this);
    scheda->setObjectName(QStringLiteral("TabSheet1"));
    auto* gruppo = new QGroupBox(QStringLiteral("Lista dei Rilevatori"), scheda);
    lstVRN = new QListView(gruppo);
    lstVRN->setObjectName(QStringLiteral("lstVRN"));
    // The list uses the database's terminal table model itself, so a row index from the view
    // addresses the same record that lstVRNClick reads back.
    lstVRN->setModel(database_.tblRilevatori());
    // Only Descrizione is displayed; the Codice needed on a click is read from the model record,
    // not from the view.
    lstVRN->setModelColumn(database_.tblRilevatori()->fieldIndex(QStringLiteral("Descrizione")));
    lstVRN->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnConnetti = Pulsante(gruppo, "btnConnetti", QStringLiteral("CONNETTI"));
    btnDisconnetti = Pulsante(gruppo, "btnDisconnetti", QStringLiteral("DISCONNETTI"));
    // Disconnect starts disabled and is enabled only in btnConnettiClick after a successful
    // connect.
    btnDisconnetti->setEnabled(false);

    auto* pulsanti = new QVBoxLayout;
    pulsanti->addWidget(btnConnetti);
    pulsanti->addWidget(btnDisconnetti);
    pulsanti->addStretch();
    auto* righe = new QHBoxLayout(gruppo);
    righe->addWidget(lstVRN, 1);
    righe->addLayout(pulsanti);
    auto* colonna = new QVBoxLayout(scheda);
    colonna->addWidget(Etichetta(scheda, "lblCentro", QStringLiteral("Centro di Connesione")));
    colonna->addWidget(gruppo, 1);

    Collega(lstVRN, &QListView::clicked, this, "lstVRN", [this] { lstVRNClick(); });
    Collega(btnConnetti, &QPushButton::clicked, this, "CONNETTI", [this] { btnConnettiClick(); });
    Collega(btnDisconnetti, &QPushButton::clicked, this, "DISCONNETTI", [this] { btnDisconnettiClick(); });
    return scheda;
}

void TfrmPrompt::ScriviIndirizziRete(const IndirizziRete& campi) { schedaKavex_->ScriviIndirizziRete(campi); }

void TfrmPrompt::lstVRNClick()
{
    const QModelIndex scelto = lstVRN->currentIndex();
    // With no valid current index the selection receives code 0.
    const int codice =
        scelto.isValid() ? database_.tblRilevatori()->record(scelto.row()).value(QStringLiteral("Codice")).toInt() : 0;
    selezione_.Seleziona(codice);
}

void TfrmPrompt::btnConnettiClick()
{
    // A terminal code of 0 stops here with a prompt, and no connection is tried.
    if (stato_.CodiceTerminale == 0) {
        messaggio(QStringLiteral("Selezionare un Terminale"));
        return;
    }
    // When the connect fails and the line is not busy, no dialog is shown here; the connection
    // manager writes its own failure text to the main console.
    if (servizi_.connessione.ConnettiTerminale(stato_.CodiceTerminale)) {
        btnDisconnetti->setEnabled(true);
        btnConnetti->setEnabled(false);
    } else if (servizi_.connessione.Occupato()) {
        messaggio(MessaggioOccupato(database_.LeggiDescrizione(stato_.CodiceTerminale)));
    }
}

void TfrmPrompt::btnDisconnettiClick()
{
    // Disconnect acts on TerminaleAttivo, the code stored on a successful connect, not on the
    // selected CodiceTerminale; a 0 there skips the call.
    if (stato_.TerminaleAttivo != 0 && servizi_.connessione.DisconnettiTerminale(stato_.TerminaleAttivo))
        btnDisconnetti->setEnabled(false);
}

void TfrmPrompt::closeEvent(QCloseEvent* evento)
{
    // The close is accepted first, and the exit steps then run through Gestito under the same ESCI
    // label the button uses.
    evento->accept();
    Gestito("ESCI", [this] { Button1Click(); });
}

void TfrmPrompt::Button1Click()
{
    // The line is hung up before the Kavex exit step runs, and only then is the main window shown.
    schedaKavex_->Exe_HangUpClick();
    schedaKavex_->Exe_ExitClick(false);
    navigazione_.MostraPrincipale();
}

void TfrmPrompt::messaggio(const QString& testo)
{
    dialoghi_.message(MessageKind::Information, testo, MessageButtons::Ok);
}

}  // namespace zentar
