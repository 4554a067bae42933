/*
 * Builds and runs Zentar's main window: a list of tickable entries, the actions beside it, a
 * parameter read/write panel, a read-only error line, connect and disconnect buttons and a
 * clickable status line under a menu bar. The constructor creates the widgets, then the menus,
 * then the handlers. Clicks are passed on to the terminal services, the Parametro helper and the
 * navigation object. The connesso_ flag, set by AbilitaControlli, decides which controls are
 * enabled, also each time the window is shown again.
 */
#include "TfrmMain.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "Connessione.h"
#include "Parametro.h"
#include "Controlli.h"
#include "EtichettaCliccabile.h"
#include "ZentarApplication.h"

namespace zentar {

namespace {

// Used both for the window background and to fill the initial indicator, so the indicator's
// corners match the window.
const QColor kGrigioChiaro(0xD4, 0xD0, 0xC8);
constexpr int kLarghezza = 353;
// This height is for the body alone; the constructor adds the status line's preferred height to
// it.
constexpr int kAltezza = 493;

// A grey disc at imgConnection's fixed size, 27 by 25, shown until ImmagineConnessione loads a
// picture.
QPixmap indicatoreIniziale()
{
    QPixmap immagine(27, 25);
    immagine.fill(kGrigioChiaro);
    QPainter pittore(&immagine);
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.setPen(QPen(Qt::darkGray, 1));
    pittore.setBrush(Qt::lightGray);
    pittore.drawEllipse(QRectF(4.5, 3.5, 18, 18));
    return immagine;
}

// An empty text gives an icon-only button, as for btnReboot. The expanding horizontal policy lets
// the buttons in the right column take its full width.
QToolButton* pulsantePiatto(QWidget* genitore, const char* nome, const QString& testo, QStyle::StandardPixmap icona)
{
    auto* pulsante = new QToolButton(genitore);
    pulsante->setObjectName(QString::fromLatin1(nome));
    pulsante->setText(testo);
    pulsante->setIcon(genitore->style()->standardIcon(icona));
    pulsante->setAutoRaise(true);
    pulsante->setToolButtonStyle(testo.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    pulsante->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return pulsante;
}

}  // namespace

// A 16 by 16 navy circle with two lines from its centre on a transparent ground; Image1 holds it
// and Icona returns it.
QPixmap IconaProgramma()
{
    QPixmap icona(16, 16);
    icona.fill(Qt::transparent);
    QPainter pittore(&icona);
    pittore.setRenderHint(QPainter::Antialiasing);
    pittore.setPen(QPen(QColor(0x00, 0x00, 0x80), 1.5));
    pittore.setBrush(Qt::white);
    pittore.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    pittore.drawLine(QPointF(8, 8), QPointF(8, 4));
    pittore.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    return icona;
}

TfrmMain::TfrmMain(StatoTerminale& stato, TDMDatabase& database, ServiziTerminale& servizi, LibreriaKavex& kavex,
                   DialogService& dialoghi, Navigazione& navigazione)
    : QMainWindow(nullptr, kFinestraSenzaPulsanti),
      stato_(stato),
      database_(database),
      servizi_(servizi),
      kavex_(kavex),
      dialoghi_(dialoghi),
      navigazione_(navigazione)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zentar"));
    QPalette sfondo = palette();
    sfondo.setColor(QPalette::Window, kGrigioChiaro);
    setPalette(sfondo);
    setAutoFillBackground(true);

    // The order matters: collegaGestori connects widgets made by creaControlli and looks up menu
    // actions made by creaMenu by their object names.
    creaControlli();
    creaMenu();
    collegaGestori();

    move(200, 100);
    // The status line's preferred height is added to the body height so that the line fits below
    // the body.
    resize(kLarghezza, kAltezza + lblState->sizeHint().height());
    // Selection is separate from the tick boxes; counting, downloading and deleting use only the
    // ticks.
    listFilePre->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sets CONNETTI from the current selection; creaControlli left the other terminal controls
    // disabled.
    Check_CodiceTerminale();
    SpeedButton1->raise();
}

void TfrmMain::creaControlli()
{
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("areaPrincipale"));
    setCentralWidget(area);

    Label1 = Etichetta(area, "Label1", QStringLiteral("TIMBRATURE PRESENTI"));
    Label1->setStyleSheet(QStringLiteral("color: navy; font-weight: bold;"));
    listFilePre = new QListWidget(area);
    listFilePre->setObjectName(QStringLiteral("listFilePre"));
    listFilePre->setUniformItemSizes(true);

    btnSelectAll = pulsantePiatto(area, "btnSelectAll", QStringLiteral("Seleziona Tutto"), QStyle::SP_DialogApplyButton);
    btnRefresh = pulsantePiatto(area, "btnRefresh", QStringLiteral("Aggiorna Elenco"), QStyle::SP_BrowserReload);
    chkDelete = new QCheckBox(QStringLiteral("Elimina File Scaricati"), area);
    chkDelete->setObjectName(QStringLiteral("chkDelete"));
    btnScarica = pulsantePiatto(area, "btnScarica", QStringLiteral("Scarica"), QStyle::SP_ArrowDown);
    btnDelete = pulsantePiatto(area, "btnDelete", QStringLiteral("Elimina"), QStyle::SP_TrashIcon);
    SpeedButton1 = pulsantePiatto(area, "SpeedButton1", QStringLiteral("Apri Cartella"), QStyle::SP_DirOpenIcon);

    imgConnection = Etichetta(area, "imgConnection", QString());
    // Fixed size, so a loaded picture of another size does not change the layout.
    imgConnection->setFixedSize(27, 25);
    imgConnection->setPixmap(indicatoreIniziale());

    edtParCod = Campo(area, "edtParCod");
    btnReadPar = Pulsante(area, "btnReadPar", QStringLiteral("Leggi"));
    edtParVal = Campo(area, "edtParVal");
    btnWritePar = Pulsante(area, "btnWritePar", QStringLiteral("Salva"));
    btnReboot = pulsantePiatto(area, "btnReboot", QString(), QStyle::SP_BrowserStop);
    btnReboot->setToolTip(QStringLiteral("Riavvia il Rilevatore"));

    ConsoleMainErr = Campo(area, "ConsoleMainErr");
    ConsoleMainErr->setReadOnly(true);
    ConsoleMainErr->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    btnConnetti = Pulsante(area, "btnConnetti", QStringLiteral("CONNETTI"));
    btnDisconnetti = Pulsante(area, "btnDisconnetti", QStringLiteral("DISCONNETTI"));

    lblState = RigaStato(area);

    // Hidden; it only keeps the program icon for Icona().
    Image1 = Etichetta(area, "Image1", QString());
    Image1->setPixmap(IconaProgramma());
    Image1->hide();

    auto* colonna = new QVBoxLayout;
    auto* rigaIndicatore = new QHBoxLayout;
    rigaIndicatore->addStretch();
    rigaIndicatore->addWidget(imgConnection);
    colonna->addLayout(rigaIndicatore);
    // The right column from top to bottom: the indicator row, the six list actions, the parameter
    // grid, then a stretch that keeps them at the top.
    for (QWidget* w : {static_cast<QWidget*>(btnSelectAll), static_cast<QWidget*>(btnRefresh),
                       static_cast<QWidget*>(chkDelete), static_cast<QWidget*>(btnScarica),
                       static_cast<QWidget*>(btnDelete), static_cast<QWidget*>(SpeedButton1)})
        colonna->addWidget(w);
    auto* parametri = new QGridLayout;
    parametri->addWidget(Etichetta(area, "Label5", QStringLiteral("Cod")), 0, 0);
    parametri->addWidget(edtParCod, 0, 1);
    parametri->addWidget(btnReadPar, 0, 2);
    parametri->addWidget(Etichetta(area, "Label6", QStringLiteral("Val")), 1, 0);
    parametri->addWidget(edtParVal, 1, 1);
    parametri->addWidget(btnWritePar, 1, 2);
    parametri->addWidget(btnReboot, 2, 2);
    colonna->addLayout(parametri);
    colonna->addStretch();

    // The list sits in row 1 of column 0 and gets the extra space through the column and row
    // stretches. The right column spans rows 0 and 1; the error line, the connect row and the
    // status line span both columns.
    auto* griglia = new QGridLayout(area);
    griglia->addWidget(Label1, 0, 0);
    griglia->addWidget(listFilePre, 1, 0);
    griglia->addLayout(colonna, 0, 1, 2, 1);
    griglia->addWidget(ConsoleMainErr, 2, 0, 1, 2);
    auto* pulsanti = new QHBoxLayout;
    pulsanti->addWidget(btnConnetti);
    pulsanti->addStretch();
    pulsanti->addWidget(btnDisconnetti);
    griglia->addLayout(pulsanti, 3, 0, 1, 2);
    griglia->addWidget(lblState, 4, 0, 1, 2);
    griglia->setColumnStretch(0, 1);
    griglia->setRowStretch(1, 1);

    // Every control that acts on a terminal starts disabled until AbilitaControlli or
    // Check_CodiceTerminale enables it. The list itself is not disabled here.
    for (QWidget* w : {static_cast<QWidget*>(btnSelectAll), static_cast<QWidget*>(btnRefresh),
                       static_cast<QWidget*>(chkDelete), static_cast<QWidget*>(btnScarica),
                       static_cast<QWidget*>(btnDelete), static_cast<QWidget*>(edtParCod),
                       static_cast<QWidget*>(btnReadPar), static_cast<QWidget*>(edtParVal),
                       static_cast<QWidget*>(btnWritePar), static_cast<QWidget*>(btnReboot),
                       static_cast<QWidget*>(btnConnetti), static_cast<QWidget*>(btnDisconnetti)})
        w->setEnabled(false);
}

void TfrmMain::creaMenu()
{
    // These object names are needed: collegaGestori finds the Seleziona, Esporta, Configurazione
    // and Prompt actions by them, so after a rename findChild returns nullptr.
    mmFile = menuBar()->addMenu(QStringLiteral("Rilevatore"));
    mmFile->setObjectName(QStringLiteral("mmFile"));
    mmFile->addAction(QStringLiteral("Seleziona"))->setObjectName(QStringLiteral("mmFilNuovo"));
    imbrature1 = menuBar()->addMenu(QStringLiteral("Timbrature"));
    imbrature1->setObjectName(QStringLiteral("imbrature1"));
    imbrature1->addAction(QStringLiteral("Esporta"))->setObjectName(QStringLiteral("Esporta1"));
    mmImpostazioni = menuBar()->addMenu(QStringLiteral("Impostazioni"));
    mmImpostazioni->setObjectName(QStringLiteral("mmImpostazioni"));
    mmImpostazioni->addAction(QStringLiteral("Configurazione"))->setObjectName(QStringLiteral("mmImpConfigurazione"));
    mmImpostazioni->addAction(QStringLiteral("Prompt"))->setObjectName(QStringLiteral("Prompt1"));
    Exit1 = menuBar()->addAction(QStringLiteral("Esci"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
}

void TfrmMain::collegaGestori()
{
    // Wraps a member function in a lambda, so each button or action goes through Collega in the
    // same way with its label text.
    const auto gestore = [this](auto* mittente, auto segnale, const char* nome, void (TfrmMain::*metodo)()) {
        Collega(mittente, segnale, this, nome, [this, metodo] { (this->*metodo)(); });
    };
    gestore(btnConnetti, &QPushButton::clicked, "CONNETTI", &TfrmMain::btnConnettiClick);
    gestore(btnDisconnetti, &QPushButton::clicked, "DISCONNETTI", &TfrmMain::btnDisconnettiClick);
    gestore(btnSelectAll, &QToolButton::clicked, "Seleziona Tutto", &TfrmMain::btnSelectAllClick);
    gestore(btnRefresh, &QToolButton::clicked, "Aggiorna Elenco", &TfrmMain::btnRefreshClick);
    gestore(btnScarica, &QToolButton::clicked, "Scarica", &TfrmMain::btnScaricaClick);
    gestore(btnDelete, &QToolButton::clicked, "Elimina", &TfrmMain::btnDeleteClick);
    gestore(SpeedButton1, &QToolButton::clicked, "Apri Cartella", &TfrmMain::ApriCartella);
    gestore(btnReadPar, &QPushButton::clicked, "Leggi", &TfrmMain::btnReadParClick);
    gestore(btnWritePar, &QPushButton::clicked, "Salva", &TfrmMain::btnWriteParClick);
    gestore(btnReboot, &QToolButton::clicked, "restart", &TfrmMain::btnRebootClick);
    gestore(Exit1, &QAction::triggered, "Esci", &TfrmMain::Exit1Click);

    // A tick changed, or any click on the list (a tick may already stand where the buttons
    // were disabled).
    const auto rivaluta = [this] { abilitaScaricaElimina(ContaSelezionati() >= 1); };
    // itemChanged also fires for ticks set by code, such as SpuntaTutti. clicked covers clicks
    // that change no tick.
    connect(listFilePre, &QListWidget::itemChanged, this, rivaluta);
    connect(listFilePre, &QListWidget::clicked, this, rivaluta);
    // Created after the widgets because it takes references to both fields, both parameter buttons
    // and the error line; the text is the message for a successful save.
    parametro_ = std::make_unique<Parametro>(kavex_, *edtParCod, *edtParVal, *btnReadPar, *btnWritePar,
                                             *ConsoleMainErr,
                                             QStringLiteral("0 : Salvataggio Eseguito. Eseguire un Riavvio"));

    // Clicking the status line and choosing Rilevatore > Seleziona both call MostraScelta.
    const auto scelta = [this] { navigazione_.MostraScelta(); };
    connect(lblState, &EtichettaCliccabile::clicked, this, scelta);
    connect(findChild<QAction*>(QStringLiteral("mmFilNuovo")), &QAction::triggered, this, scelta);
    connect(findChild<QAction*>(QStringLiteral("Esporta1")), &QAction::triggered, this,
            [this] { navigazione_.MostraEsporta(); });
    connect(findChild<QAction*>(QStringLiteral("mmImpConfigurazione")), &QAction::triggered, this,
            [this] { navigazione_.MostraConfigurazione(); });
    connect(findChild<QAction*>(QStringLiteral("Prompt1")), &QAction::triggered, this,
            [this] { navigazione_.MostraPrompt(); });
}

// While connected CONNETTI stays disabled, also when the window is shown again (restored after
// being minimised).
void TfrmMain::Check_CodiceTerminale()
{
    const bool selezionato = MostraSelezione(lblState, stato_, QStringLiteral("SELEZIONARE UN RILEVATORE"));
    // CONNETTI needs MostraSelezione to return true and no live connection.
    btnConnetti->setEnabled(selezionato && !connesso_);
}

void TfrmMain::AbilitaControlli(bool connesso)
{
    // Remembered so that Check_CodiceTerminale, which runs on every show, leaves CONNETTI disabled
    // while connected.
    connesso_ = connesso;
    btnDisconnetti->setEnabled(connesso);
    btnConnetti->setEnabled(!connesso);
    // The menus and Esci can be used only while disconnected.
    AbilitaMenu(!connesso);
    // Scarica and Elimina stay disabled after any change of state until a tick is counted again.
    abilitaScaricaElimina(false);
    chkDelete->setEnabled(connesso);
    btnSelectAll->setEnabled(connesso);
    btnRefresh->setEnabled(connesso);
    listFilePre->setEnabled(connesso);
    // The fields are emptied and follow the connected state, but Leggi and Salva stay disabled in
    // both cases.
    svuotaParametri(connesso);
    btnReboot->setEnabled(connesso);
}

void TfrmMain::ImpostaStato(bool connesso)
{
    // The picture changes first; if it fails to load, the controls still change.
    ImmagineConnessione(connesso);
    AbilitaControlli(connesso);
}

void TfrmMain::ImmagineConnessione(bool acceso)
{
    const QString file = FileImmagineConnessione(acceso);
    QPixmap immagine;
    // On failure the previous picture stays, and only a warning is logged.
    if (immagine.load(file))
        imgConnection->setPixmap(immagine);
    else
        qWarning("zentar: the connection picture %s cannot be read", qPrintable(file));
}

void TfrmMain::ScriviConsoleMainErr(const QString& testo) { ConsoleMainErr->setText(testo); }

void TfrmMain::FillCheckList(const QStringList& giorni)
{
    // Entries start unticked, so ContaSelezionati gives 0 for a new list.
    listFilePre->clear();
    for (const QString& giorno : giorni) {
        auto* voce = new QListWidgetItem(giorno);
        voce->setFlags(voce->flags() | Qt::ItemIsUserCheckable);
        voce->setCheckState(Qt::Unchecked);
        listFilePre->addItem(voce);
    }
}

void TfrmMain::DisabilitaScaricaElimina() { abilitaScaricaElimina(false); }

void TfrmMain::ApriCartella()
{
    // 0 means no terminal is active. A positive number opens its folder only when CreaCartella
    // returns true; a negative number does nothing.
    if (stato_.TerminaleAttivo == 0) {
        dialoghi_.message(MessageKind::Information, QStringLiteral("Selezionare un Rilevatore"), MessageButtons::Ok);
        return;
    }
    if (stato_.TerminaleAttivo > 0 && CreaCartella(stato_.CartellaPRE))
        dialoghi_.showFolder(stato_.CartellaPRE);
}

void TfrmMain::AbilitaMenu(bool acceso)
{
    // Disabling a menu's action disables the menu's title in the bar.
    for (QMenu* menu : {mmFile, imbrature1, mmImpostazioni})
        menu->menuAction()->setEnabled(acceso);
    Exit1->setEnabled(acceso);
}

TfrmMain::~TfrmMain() = default;

QPixmap TfrmMain::Icona() const { return Image1->pixmap(); }

// Counts ticked entries, not selected ones: three ticks in a list of ten give 3.
int TfrmMain::ContaSelezionati() const
{
    int spuntati = 0;
    for (int i = 0; i < listFilePre->count(); ++i)
        spuntati += listFilePre->item(i)->checkState() == Qt::Checked ? 1 : 0;
    return spuntati;
}

void TfrmMain::SpuntaTutti(QListWidget& lista, bool spuntato)
{
    // Each tick this changes emits itemChanged, which re-evaluates Scarica and Elimina.
    for (int i = 0; i < lista.count(); ++i)
        lista.item(i)->setCheckState(spuntato ? Qt::Checked : Qt::Unchecked);
}

void TfrmMain::showEvent(QShowEvent* evento)
{
    QMainWindow::showEvent(evento);
    // Lets CONNETTI follow the current selection and connesso_ each time the window reappears.
    Check_CodiceTerminale();
}

void TfrmMain::closeEvent(QCloseEvent* evento)
{
    // The close is always accepted; unlike Esci, it does not disconnect first.
    evento->accept();
    navigazione_.Termina();
}

void TfrmMain::abilitaScaricaElimina(bool acceso)
{
    btnScarica->setEnabled(acceso);
    btnDelete->setEnabled(acceso);
}

void TfrmMain::svuotaParametri(bool abilitati)
{
    edtParCod->clear();
    edtParVal->clear();
    edtParCod->setEnabled(abilitati);
    edtParVal->setEnabled(abilitati);
    btnReadPar->setEnabled(false);
    btnWritePar->setEnabled(false);
}

QStringList TfrmMain::giorniSpuntati() const
{
    QStringList giorni;
    for (int i = 0; i < listFilePre->count(); ++i) {
        // Collects the texts of the ticked entries in list order.
        if (listFilePre->item(i)->checkState() == Qt::Checked)
            giorni << listFilePre->item(i)->text();
    }
    return giorni;
}

void TfrmMain::btnConnettiClick()
{
    // Emptied first, so a failed attempt leaves the list empty.
    listFilePre->clear();
    if (servizi_.connessione.ConnettiTerminale(stato_.CodiceTerminale)) {
        ImpostaStato(true);
        btnConnetti->setEnabled(false);
        // ImpostaStato(true) has already disabled CONNETTI; the list of entries is then requested
        // again.
        servizi_.elenco.AggiornaElenco();
        return;
    }
    // The status line keeps the failing step's message; the disconnect leaves it alone.
    const bool occupato = servizi_.connessione.Occupato();
    // The busy state was read just before this call. It picks between the busy message and the
    // generic failure naming the terminal's description.
    servizi_.connessione.DisconnettiTerminale(stato_.CodiceTerminale);
    const QString descrizione = database_.LeggiDescrizione(stato_.CodiceTerminale);
    dialoghi_.message(MessageKind::Error,
                      occupato ? MessaggioOccupato(descrizione)
                               : QStringLiteral("Connesione Fallita su \" %1 \" ").arg(descrizione),
                      MessageButtons::Ok);
}

void TfrmMain::btnDisconnettiClick()
{
    // Uses the active terminal, while Esci uses CodiceTerminale. Only the list, the two list
    // buttons and the parameter panel are reset here.
    if (stato_.TerminaleAttivo != 0)
        servizi_.connessione.DisconnettiTerminale(stato_.TerminaleAttivo);
    listFilePre->clear();
    abilitaScaricaElimina(false);
    edtParCod->clear();
    edtParVal->clear();
    edtParCod->setEnabled(false);
    edtParVal->setEnabled(false);
    btnReadPar->setEnabled(false);
    btnWritePar->setEnabled(false);
}

void TfrmMain::btnSelectAllClick()
{
    // The buttons are enabled only for a non-empty list; the ticks then raise itemChanged, which
    // counts again.
    if (listFilePre->count() > 0)
        abilitaScaricaElimina(true);
    SpuntaTutti(*listFilePre, true);
}

void TfrmMain::btnRefreshClick()
{
    // The buttons stay disabled until entries of the new list are ticked.
    abilitaScaricaElimina(false);
    servizi_.elenco.AggiornaElenco();
}

// Passes the ticked entries and whether to delete them after downloading.
void TfrmMain::btnScaricaClick() { servizi_.giorni.Scarica(giorniSpuntati(), chkDelete->isChecked()); }

void TfrmMain::btnDeleteClick() { servizi_.giorni.Elimina(giorniSpuntati()); }

void TfrmMain::btnReadParClick() { parametro_->Leggi(); }

void TfrmMain::btnWriteParClick() { parametro_->Salva(); }

void TfrmMain::btnRebootClick() { servizi_.connessione.InviaComando(QStringLiteral("%%"), true); }

void TfrmMain::Exit1Click()
{
    // Disconnects only when a terminal code is set, then calls Termina in either case.
    if (stato_.CodiceTerminale != 0)
        servizi_.connessione.DisconnettiTerminale(stato_.CodiceTerminale);
    navigazione_.Termina();
}

}  // namespace zentar
