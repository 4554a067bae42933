/*
 * Connects to and disconnects from the terminal described by a row of the terminal table, through
 * the Kavex library, and reports progress to a connection view. ConnettiTerminale first takes a
 * per-terminal lock; if the terminal is busy it reports that and stops. Otherwise it opens the
 * port and connects by modem, network box or direct line, chosen from the row's Modem and
 * Modalita_col fields. DisconnettiTerminale undoes the same choice, closes the port and drops the
 * lock. A busy result makes the next disconnect touch nothing on the line. InviaComando adds a
 * carriage return for serial and modem lines, and LeggiRisposte drains queued messages.
 */
#include "Connessione.h"

#include <utility>

#include <QThread>

#include "Errors.h"

namespace zentar {

namespace {

// Modalita_col values. The two serial ones make InviaComando add a carriage return, and the box
// value selects the network-box path.
constexpr int kModalitaRs232 = 3;
constexpr int kModalitaRs232Indiretta = 4;
constexpr int kModalitaScatola = 6;

int intero(const QSqlRecord& r, const char* colonna) { return r.value(colonna).toInt(); }
QString testo(const QSqlRecord& r, const char* colonna) { return r.value(colonna).toString(); }

// For example, fallita("InitCOMM", -2) gives "InitCOMM Fallita = -2".
QString fallita(const QString& passo, int32_t risultato)
{
    return QStringLiteral("%1 Fallita = %2").arg(passo, QString::number(risultato));
}

}  // namespace

Collegamento CollegamentoDi(const QSqlRecord& rilevatore)
{
    // The Modem flag is checked first. Without it, Modalita_col 6 selects the network box and any
    // other value the direct line.
    if (rilevatore.value("Modem").toBool())
        return Collegamento::Modem;
    return intero(rilevatore, "Modalita_col") == kModalitaScatola ? Collegamento::ScatolaDiRete
                                                                   : Collegamento::Diretto;
}

void ImpostaStato(VistaConnessione& vista, bool connesso)
{
    vista.ImmagineConnessione(connesso);
    vista.AbilitaControlli(connesso);
}

QString MessaggioOccupato(const QString& descrizione)
{
    return QStringLiteral("Terminale \" %1 \" in Uso da un'Altra Postazione").arg(descrizione);
}

QString FileImmagineConnessione(bool acceso)
{
    return acceso ? QStringLiteral("images/on_.jpg") : QStringLiteral("images/off_.jpg");
}

GestoreConnessione::GestoreConnessione(TDMDatabase& database, StatoTerminale& stato, LibreriaKavex& kavex,
                                       VistaConnessione& vista, DialogService& dialoghi,
                                       FonteIndirizzoLocale indirizzoLocale)
    : database_(database),
      stato_(stato),
      kavex_(kavex),
      vista_(vista),
      dialoghi_(dialoghi),
      indirizzoLocale_(std::move(indirizzoLocale))
{
}

bool GestoreConnessione::prendiBlocco(int codice)
{
    // Reconnecting to the code already locked keeps the existing lock instead of taking it again.
    if (blocco_ && codiceBloccato_ == codice)
        return true;
    // The previous lock is released before a lock for a different code is built.
    blocco_.reset();
    blocco_ = std::make_unique<BloccoTerminale>(database_, stato_.CartellaProgramma(), codice, attendi_);
    senzaBlocco_ = blocco_->esito() == BloccoTerminale::Esito::SenzaBlocco;
    if (blocco_->occupato()) {
        // On a busy result the lock is dropped; codiceBloccato_ keeps its old value, which the
        // reuse test ignores because blocco_ is now null.
        blocco_.reset();
        return false;
    }
    codiceBloccato_ = codice;
    return true;
}

bool GestoreConnessione::ConnettiTerminale(int codice)
{
    // occupato_ stays set until the next DisconnettiTerminale clears it.
    occupato_ = !prendiBlocco(codice);
    if (occupato_) {
        vista_.ScriviIndirizziRete({});
        vista_.ScriviConsoleMainErr(MessaggioOccupato(database_.LeggiDescrizione(codice)));
        stato_.TerminaleAttivo = 0;
        return false;
    }
    const QSqlRecord rilevatore = database_.LeggiRilevatore(codice);
    // The connected code is set before the port opens, so InviaComando targets this terminal even
    // if the steps below fail; only DisconnettiTerminale resets it.
    codiceCollegato_ = codice;
    // The local address is looked up from the terminal's trimmed IP, then trimmed and upper-cased
    // before it is sent to the box.
    const QString locale = indirizzoLocale_(testo(rilevatore, "Indiriz_lanbrick").trimmed()).trimmed().toUpper();
    // The address fields are cleared here; only the network-box path fills them again.
    vista_.ScriviIndirizziRete({});

    QString messaggio;
    bool connesso = false;
    const int32_t init = kavex_.InitCOMM(intero(rilevatore, "Portacom"), intero(rilevatore, "Modalita_col"),
                                         intero(rilevatore, "Baudrate"), intero(rilevatore, "Parita"));
    // A negative InitCOMM result is a failure: no connection path is tried.
    if (init < 0) {
        messaggio = fallita(QStringLiteral("InitCOMM"), init);
    } else {
        switch (CollegamentoDi(rilevatore)) {
        case Collegamento::Modem: connesso = connettiModem(rilevatore, codice, messaggio); break;
        case Collegamento::ScatolaDiRete: connesso = connettiScatola(rilevatore, locale, messaggio); break;
        case Collegamento::Diretto:
            connesso = selezionaTerminale(intero(rilevatore, "Indirizzo"), messaggio);
            break;
        }
    }
    // Written on every path. The text stays empty when connecting succeeds, because only the
    // failure branches set it.
    vista_.ScriviConsoleMainErr(messaggio);
    stato_.TerminaleAttivo = connesso ? codice : 0;
    return connesso;
}

bool GestoreConnessione::connettiModem(const QSqlRecord& rilevatore, int codice, QString& messaggio)
{
    const int32_t dial = kavex_.DialNumber(testo(rilevatore, "Modem_init"), testo(rilevatore, "Telefono"),
                                           intero(rilevatore, "Modem_wait"));
    // DialNumber fails on a negative result, while SetTerminal below fails on any non-zero result.
    if (dial < 0) {
        messaggio = fallita(QStringLiteral("DialNumber"), dial);
        return false;
    }
    const int indirizzo = intero(rilevatore, "Indirizzo");
    const int32_t terminale = kavex_.SetTerminal(indirizzo);
    if (terminale != 0) {
        // The call is up: hang it up before reporting.
        DisconnettiTerminale(codice);
        messaggio = fallita(QStringLiteral("SetTerminal [%1]").arg(indirizzo), terminale);
        return false;
    }
    return true;
}

bool GestoreConnessione::connettiScatola(const QSqlRecord& rilevatore, const QString& indirizzoLocale,
                                         QString& messaggio)
{
    const IndirizziRete campi{.nIPMaster = indirizzoLocale,
                              .nIPVRN = testo(rilevatore, "Indiriz_lanbrick").trimmed(),
                              .nMIPMaster = QLatin1Char('M') + indirizzoLocale};
    vista_.ScriviIndirizziRete(campi);
    // The result of ChangeAdapter is not checked; the sequence goes straight on to the box's
    // address.
    kavex_.ChangeAdapter(campi.nIPMaster);
    if (const int32_t r = kavex_.SetIPAddress(campi.nIPVRN); r != 0) {
        messaggio = QStringLiteral("SetIPAdress [%1] Fallito = %2").arg(campi.nIPVRN, QString::number(r));
        return false;
    }
    // The box is set in three steps that must stay in order: its IP, the "M" master command, then
    // "%". The first non-zero result stops the sequence.
    if (const int32_t r = kavex_.LbxCommand(campi.nMIPMaster); r != 0) {
        messaggio = QStringLiteral("Master non Impostato[CMD] = %1").arg(r);
        return false;
    }
    if (const int32_t r = kavex_.LbxCommand(QStringLiteral("%")); r != 0) {
        messaggio = QStringLiteral("Master non Impostato[%] = %1").arg(r);
        return false;
    }
    return selezionaTerminale(intero(rilevatore, "Indirizzo"), messaggio);
}

bool GestoreConnessione::selezionaTerminale(int indirizzo, QString& messaggio)
{
    const int32_t r = kavex_.SetTerminal(indirizzo);
    if (r == 0)
        return true;
    messaggio = fallita(QStringLiteral("SetTerminal [%1]").arg(indirizzo), r);
    return false;
}

bool GestoreConnessione::DisconnettiTerminale(int codice)
{
    vista_.ScriviIndirizziRete({});
    if (occupato_) {
        // Nothing was opened for a terminal held elsewhere, and nothing goes to its line.
        occupato_ = false;
        ImpostaStato(vista_, false);
        return true;
    }
    QSqlRecord rilevatore;
    try {
        rilevatore = database_.LeggiRilevatore(codice);
    } catch (const DatabaseError&) {
        // The database went away while connected: the row as the register last read it still
        // says how to hang up or hand the box back, and the device is closed all the same.
        rilevatore = database_.RilevatoreLetto(codice);
    }
    bool esito = true;
    switch (CollegamentoDi(rilevatore)) {
    case Collegamento::Modem:
        // A failed hang-up is retried once, and the disconnect then reports false whatever the
        // retry returns.
        if (kavex_.HangUp() != 0) {
            kavex_.HangUp();
            esito = false;
        }
        break;
    case Collegamento::ScatolaDiRete: esito = restituisciScatola(rilevatore); break;
    case Collegamento::Diretto: break;
    }
    // From here on, every path past the busy check closes the port, clears the connected and
    // locked codes, and releases the lock.
    kavex_.ExitCOMM();
    codiceCollegato_ = 0;
    blocco_.reset();
    codiceBloccato_ = 0;
    ImpostaStato(vista_, false);
    return esito;
}

bool GestoreConnessione::restituisciScatola(const QSqlRecord& rilevatore)
{
    QString master = testo(rilevatore, "IPMaster").trimmed();
    if (master.isEmpty())
        master = QStringLiteral("0.0.0.0");
    const IndirizziRete campi{.nIPMaster = master,
                              .nIPVRN = testo(rilevatore, "Indiriz_lanbrick").trimmed(),
                              .nMIPMaster = QLatin1Char('M') + master};
    vista_.ScriviIndirizziRete(campi);
    if (kavex_.LbxCommand(campi.nMIPMaster) != 0)
        return false;
    return kavex_.LbxCommand(QStringLiteral("%")) == 0;
}

bool GestoreConnessione::InviaComando(const QString& comando, bool mostraErrori)
{
    // The rule of the terminal on the line: the one connected, else the selected terminal,
    // whichever row the register's windows stand on.
    const int codice = codiceCollegato_ != 0 ? codiceCollegato_ : stato_.CodiceTerminale;
    const int modalita = database_.CampoRilevatore(codice, QStringLiteral("Modalita_col")).toInt();
    const bool modem = database_.CampoRilevatore(codice, QStringLiteral("Modem")).toBool();
    // For example, Modalita_col 4 turns the command "%%" into "%%\r"; a box line sends it
    // unchanged.
    const bool aCapo = modalita == kModalitaRs232 || modalita == kModalitaRs232Indiretta || modem;
    const bool inviato = kavex_.PostCommand(aCapo ? comando + QLatin1Char('\r') : comando) == 0;
    if (!inviato && mostraErrori) {
        dialoghi_.message(MessageKind::Information,
                          QStringLiteral("Errore durante l'invio del comando (\"%1\").").arg(comando),
                          MessageButtons::Ok);
    }
    return inviato;
}

QStringList GestoreConnessione::LeggiRisposte()
{
    // The thread yields once before reading, giving pending messages a chance to arrive.
    QThread::yieldCurrentThread();
    QStringList righe;
    QString riga;
    // Reading stops at kMassimoRighe lines or at the first non-zero GetMsgEx result, whichever
    // comes first.
    while (righe.size() < kMassimoRighe && kavex_.GetMsgEx(riga) == 0)
        righe << riga;
    return righe;
}

}  // namespace zentar
