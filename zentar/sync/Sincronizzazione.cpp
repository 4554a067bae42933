/*
 * Carries out a parsed request against the database and the terminals. Apri opens the database and
 * builds the terminal services on top of it. Esegui checks that every named terminal is
 * registered, then dispatches to one command. A download takes the terminal's lock, reaches the
 * terminal, picks the days to fetch, receives and stores each day, records every outcome in the
 * collection log and adds to the run's Conteggi. When a parallel run starts jobs, each job prints
 * its counts as one line that the parent reads back through LeggiRiepilogoDelLavoro.
 */
#include "Sincronizzazione.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QSqlRecord>
#include <QSqlTableModel>

#include "BloccoTerminale.h"
#include "Connessione.h"
#include "Linee.h"
#include "RaccoltaParallela.h"
#include "RapportiJson.h"
#include "DateText.h"
#include "Errors.h"
#include "EsportazioneTimbrature.h"
#include "GiornoMemorizzato.h"
#include "NomePRE.h"
#include "OperazioniConsole.h"
#include "RigaDiComando.h"
#include "TerminalSelection.h"
#include "Uscita.h"

namespace zentar {

namespace {

// A message of several lines (a database server's) as one line of the log.
QString suUnaRiga(QString testo)
{
    // A line break, together with the spaces on either side of it, becomes one space. "a \r\n  b"
    // becomes "a b".
    static const QRegularExpression aCapo(QStringLiteral("\\s*[\\r\\n]+\\s*"));
    return testo.replace(aCapo, QStringLiteral(" "));
}

QString testoOra(const QDateTime& t) { return t.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); }

}  // namespace

Conteggi& Conteggi::operator+=(const Conteggi& altri)
{
    terminali += altri.terminali;
    memorizzati += altri.memorizzati;
    falliti += altri.falliti;
    nonRaggiunti += altri.nonRaggiunti;
    occupati += altri.occupati;
    return *this;
}

QString Riepilogo(const Conteggi& c)
{
    QString testo = QStringLiteral("zentar-sync: %1 terminals, %2 days stored, %3 days not imported, %4 terminals not reached")
                        .arg(c.terminali)
                        .arg(c.memorizzati)
                        .arg(c.falliti)
                        .arg(c.nonRaggiunti);
    // The busy count appears only when some terminal was busy.
    if (c.occupati > 0)
        testo += QStringLiteral(", %1 terminals busy").arg(c.occupati);
    return testo;
}

namespace {

const QString kRiepilogoDelLavoro = QStringLiteral("zentar-sync job:");

}  // namespace

QString RiepilogoDelLavoro(const Conteggi& c)
{
    // Writes the prefix followed by the five counts in a fixed order. LeggiRiepilogoDelLavoro
    // reads them back in that same order, so the two must change together.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(kRiepilogoDelLavoro)
        .arg(c.terminali)
        .arg(c.memorizzati)
        .arg(c.falliti)
        .arg(c.nonRaggiunti)
        .arg(c.occupati);
}

std::optional<Conteggi> LeggiRiepilogoDelLavoro(const QString& riga)
{
    if (!riga.startsWith(kRiepilogoDelLavoro))
        return std::nullopt;
    // For example, "zentar-sync job: 2 5 1 0 0" gives 2 terminals, 5 days stored, 1 day not
    // imported, 0 terminals not reached and 0 terminals busy.
    const QStringList parti = riga.mid(kRiepilogoDelLavoro.size()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Any other count of fields, or a field that is not a number, rejects the line. That lets the
    // job's other output lines pass without being mistaken for its summary.
    if (parti.size() != 5)
        return std::nullopt;
    int valori[5] = {};
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        valori[i] = parti.at(i).toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    return Conteggi{.terminali = valori[0], .memorizzati = valori[1], .falliti = valori[2], .nonRaggiunti = valori[3],
                    .occupati = valori[4]};
}

Sincronizzazione::Sincronizzazione(const QString& cartellaProgramma)
    : cartellaProgramma_(cartellaProgramma), stato_(cartellaProgramma)
{
}

std::unique_ptr<Sincronizzazione> Sincronizzazione::Apri(const QString& cartellaProgramma, QString& errore)
{
    std::unique_ptr<Sincronizzazione> s(new Sincronizzazione(cartellaProgramma));
    // With no database, nothing is returned and `errore` holds the reason. The services are built
    // only afterwards because they take the database by reference.
    s->database_ = TDMDatabase::Apri(s->stato_, OpzioniDatabase{.cartellaProgramma = cartellaProgramma}, &errore);
    if (!s->database_)
        return nullptr;
    s->servizi_ =
        std::make_unique<ServiziTerminale>(*s->database_, s->stato_, s->kavex_, s->viste_, s->viste_, s->dialoghi_);
    s->avanzamento_ = std::make_unique<CollegamentoAvanzamento>(s->barra_);
    return s;
}

int Sincronizzazione::Esegui(const Richiesta& r)
{
    // Every named code must be registered before any command runs. For days, export and clock the
    // parser has already required one code, so front() has an element.
    for (int codice : r.codici) {
        if (!registrato(codice)) {
            registro(QStringLiteral("zentar-sync: terminal %1 is not registered\n%2").arg(QString::number(codice), Uso()));
            return kUsoErrato;
        }
    }
    switch (r.comando) {
    case Sottocomando::Elenco: return elenco(r.json);
    case Sottocomando::Giorni: return giorni(r.codici.front(), r.json);
    case Sottocomando::Scarica: return scarica(r);
    case Sottocomando::Esporta: return esporta(r);
    case Sottocomando::Orologio: return orologio(r.codici.front(), r.imposta);
    case Sottocomando::Stato: return stato(r);
    }
    return kUsoErrato;
}

bool Sincronizzazione::registrato(int codice)
{
    // An unknown code yields a record whose Codice field is null.
    return !database_->LeggiRilevatore(codice).value(QStringLiteral("Codice")).isNull();
}

bool Sincronizzazione::raggiungi(int codice, RegistroRaccolta* raccolta)
{
    // Reaching a terminal has two steps that can fail: selecting it, which includes making its
    // destination folder, and connecting to it. Each failure is logged and, when a collection log
    // is given, recorded there.
    if (SelezionaTerminale(*database_, stato_, codice) != EsitoSelezione::Selezionato) {
        const QString motivo = QStringLiteral("its destination folder cannot be made");
        registro(QStringLiteral("terminal %1: not reached: %2").arg(codice).arg(motivo));
        if (raccolta)
            raccolta->NonRaggiunto(QStringLiteral("Timbrature"), motivo);
        return false;
    }
    if (servizi_->connessione.ConnettiTerminale(codice))
        return true;
    QString errore;
    kavex_.GetError(errore);
    registro(QStringLiteral("terminal %1: not reached: %2: %3").arg(codice).arg(viste_.consoleMainErr, errore));
    if (raccolta)
        raccolta->NonRaggiunto(viste_.consoleMainErr.section(QLatin1Char(' '), 0, 0),
                               QStringLiteral("%1: %2").arg(viste_.consoleMainErr, errore));
    servizi_->connessione.DisconnettiTerminale(codice);
    return false;
}

void Sincronizzazione::lascia(int codice) { servizi_->connessione.DisconnettiTerminale(codice); }

QStringList Sincronizzazione::giorniSulTerminale()
{
    QStringList elenco;
    servizi_->elenco.ElencoPRE(elenco);
    elenco.sort();  // yyyy/mm/dd sorts by date
    QStringList giorni;
    for (const QString& g : elenco)
        giorni << DataVisibile(g);
    return giorni;
}

int Sincronizzazione::giorni(int codice, bool json)
{
    // Waits for the terminal's lock. The terminal is let go before printing, so the output step
    // does not keep it connected.
    const BloccoTerminale blocco(*database_, cartellaProgramma_, codice, true);
    if (!raggiungi(codice))
        return kNonRaggiunto;
    const QStringList memorizzati = database_->NomiFileMemorizzati(codice);
    const QStringList sulTerminale = giorniSulTerminale();
    lascia(codice);
    if (json) {
        stampa(JsonDeiGiorni(codice, sulTerminale, memorizzati));
        return kFatto;
    }
    for (const QString& giorno : sulTerminale)
        stampa(memorizzati.contains(NomePRE(giorno)) ? giorno + QStringLiteral("\tstored") : giorno);
    return kFatto;
}

// The step that failed, empty when the day is stored, and for a library or database failure
// its text.
Sincronizzazione::Fallimento Sincronizzazione::scaricaGiorno(const QString& nome, int& timbrature)
{
    ScaricoPRE& scarico = servizi_->scarico;
    kavex_.EnableMeter(1);
    // A day goes through three steps in turn: receive the file, store its text, store its punches.
    // The first step to fail is returned, with the library's error text or the exception's
    // message.
    if (!scarico.RiceviFile(nome, scarico.PercorsoLocale(nome))) {
        QString errore;
        kavex_.GetError(errore);
        return {QStringLiteral("RecvFile"), errore};
    }
    const std::optional<QString> testo = scarico.TestoDelFile(nome);
    if (!testo)
        return {QStringLiteral("SalvaFile"), QStringLiteral("the received file cannot be read")};
    const QString salvaFile = QStringLiteral("SalvaFile");
    try {
        // The same text stored again would only pile up identical rows.
        if (database_->TestoUltimoFile(stato_.CodiceTerminale, nome) != testo && !scarico.SalvaFile(nome))
            return {salvaFile, {}};
    } catch (const std::exception& e) {
        return {salvaFile, QString::fromLocal8Bit(e.what())};
    }
    const QString salvaTimbrature = QStringLiteral("SalvaTimbrature");
    try {
        if (!scarico.SalvaTimbrature(nome))
            return {salvaTimbrature, {}};
    } catch (const std::exception& e) {
        return {salvaTimbrature, QString::fromLocal8Bit(e.what())};
    }
    // Each CRLF ends one punch line, so a text of three CRLF-terminated lines counts 3.
    timbrature = static_cast<int>(testo->count(QStringLiteral("\r\n")));
    return {};
}

QStringList Sincronizzazione::giorniDaScaricare(int codice, const Richiesta& r)
{
    const QStringList giaMemorizzati = database_->NomiFileMemorizzati(codice);
    QStringList giorni;
    QString ultimoMemorizzato;
    for (const QString& giorno : giorniSulTerminale()) {
        // Days before --since are skipped, whether they are stored or not.
        if (r.dal && QDate::fromString(giorno, QStringLiteral("dd/MM/yyyy")) < *r.dal)
            continue;
        const QString nome = NomePRE(giorno);
        if (!giaMemorizzati.contains(nome)) {
            giorni << giorno;
            continue;
        }
        ultimoMemorizzato = giorno;
        // Stored half-way by an earlier run: taken again.
        if (!MemorizzatoPerIntero(*database_, servizi_->tracciato, codice, nome, giorno))
            giorni << giorno;
    }
    // The latest day already stored may have grown since.
    if (!ultimoMemorizzato.isEmpty() && !giorni.contains(ultimoMemorizzato))
        giorni << ultimoMemorizzato;
    // The appended latest stored day may be out of order. For days A < B < C, with A and B stored
    // in full and C not, the list is [C, B] and becomes [B, C] after sorting.
    std::sort(giorni.begin(), giorni.end(),
              [](const QString& a, const QString& b) { return DataOrdinabile(a) < DataOrdinabile(b); });
    return giorni;
}

int Sincronizzazione::scaricaTerminale(int codice, const Richiesta& r, Conteggi& c)
{
    // The terminal is counted before its lock is tried, so busy terminals are part of the total.
    ++c.terminali;
    const BloccoTerminale blocco(*database_, cartellaProgramma_, codice, r.attendi);
    // A busy terminal is counted and skipped with a success status, so it does not raise the run's
    // exit status.
    if (blocco.occupato()) {
        registro(QStringLiteral("terminal %1: busy (held by another run)").arg(codice));
        ++c.occupati;
        return kFatto;
    }
    if (blocco.esito() == BloccoTerminale::Esito::SenzaBlocco)
        registro(QStringLiteral("terminal %1: the terminal's lock cannot be taken; going on without it").arg(codice));
    RegistroRaccolta raccolta(*database_, codice, QStringLiteral("zentar-sync"));
    if (!raggiungi(codice, &raccolta)) {
        ++c.nonRaggiunti;
        // The collection log is closed even when the terminal was not reached, so the attempt is
        // recorded.
        raccolta.Concludi();
        return kNonRaggiunto;
    }
    // The clock is checked before any day is fetched.
    if (r.scartoMassimo)
        controllaOrologio(codice, r, raccolta);

    int esito = kFatto;
    for (const QString& giorno : giorniDaScaricare(codice, r)) {
        const QString nome = NomePRE(giorno);
        int timbrature = 0;
        const Fallimento fallito = scaricaGiorno(nome, timbrature);
        // A failed day is logged and recorded, and the loop goes on to the next day. The
        // terminal's status becomes days-failed.
        if (!fallito.passo.isEmpty()) {
            registro(QStringLiteral("terminal %1 %2: not imported: %3 failed").arg(codice).arg(giorno, fallito.passo));
            if (!fallito.dettaglio.isEmpty())
                registro(QStringLiteral("  %1: %2").arg(fallito.passo, suUnaRiga(fallito.dettaglio)));
            raccolta.GiornoNonImportato(giorno, fallito.passo, suUnaRiga(fallito.dettaglio));
            ++c.falliti;
            esito = kGiorniFalliti;
            continue;
        }
        registro(QStringLiteral("terminal %1 %2: stored %3 punches").arg(codice).arg(giorno).arg(timbrature));
        raccolta.GiornoMemorizzato();
        ++c.memorizzati;
        // A day is deleted on the terminal only after it has been stored. A failed delete is only
        // logged and does not change the status.
        if (r.elimina && !servizi_->scarico.EliminaFilePRE(nome))
            registro(QStringLiteral("terminal %1 %2: not deleted on the terminal").arg(codice).arg(giorno));
    }
    lascia(codice);
    raccolta.Concludi();
    return esito;
}

std::vector<int> Sincronizzazione::terminaliDa(const Richiesta& r)
{
    std::vector<int> codici = r.codici;
    if (r.tutti) {
        QSqlTableModel& tabella = *database_->tblRilevatori();
        // The model loads rows in batches and rowCount covers only the rows fetched so far, so
        // every batch is fetched first.
        while (tabella.canFetchMore())
            tabella.fetchMore();
        for (int i = 0; i < tabella.rowCount(); ++i)
            codici.push_back(tabella.record(i).value(QStringLiteral("Codice")).toInt());
    }
    return codici;
}

int Sincronizzazione::scaricaInSequenza(const std::vector<int>& codici, const Richiesta& r, Conteggi& conteggi)
{
    int esito = kFatto;
    // Terminals are collected one after another, and the largest exit status among them is kept.
    for (int codice : codici)
        esito = std::max(esito, scaricaTerminale(codice, r, conteggi));
    return esito;
}

int Sincronizzazione::scarica(const Richiesta& r)
{
    const std::vector<int> codici = terminaliDa(r);
    std::vector<QSqlRecord> righe;
    for (int codice : codici)
        righe.push_back(database_->LeggiRilevatore(codice));
    // LineeDi groups the terminals' records into links, one job per link in a parallel run.
    const std::vector<Linea> linee = LineeDi(righe);
    const bool lavoro = qEnvironmentVariableIsSet(kVariabileLavoro);
    // Without --jobs, the run uses one job per link, up to kLavoriPredefiniti.
    const int lavori = r.lavori.value_or(std::min(static_cast<int>(linee.size()), kLavoriPredefiniti));
    Conteggi conteggi;
    int esito = kFatto;
    // A job never starts jobs of its own. A single link, or a limit of one, is collected in
    // sequence.
    if (!lavoro && lavori > 1 && linee.size() > 1)
        esito = RaccoltaParallela(linee, r, lavori).Esegui(conteggi);
    else
        esito = scaricaInSequenza(codici, r, conteggi);
    // A job prints the machine-readable line that its parent parses. A top-level run prints the
    // summary for people.
    stampa(lavoro ? RiepilogoDelLavoro(conteggi) : Riepilogo(conteggi));
    return esito;
}

int Sincronizzazione::esporta(const Richiesta& r)
{
    const int codice = r.codici.front();
    if (!QDir(r.cartella).exists()) {
        registro(QStringLiteral("zentar-sync: the folder %1 does not exist").arg(r.cartella));
        return kUsoErrato;
    }
    try {
        if (r.csv) {
            // The file is named from the code and the two dates as yyyyMMdd, in the form
            // punches-CODE-FROM-TO.csv.
            const QString percorso = QDir(r.cartella).filePath(QStringLiteral("punches-%1-%2-%3.csv")
                                                                   .arg(codice)
                                                                   .arg(r.inizio.toString(QStringLiteral("yyyyMMdd")),
                                                                        r.fine.toString(QStringLiteral("yyyyMMdd"))));
            const int righe = EsportaCsv(*database_, codice, r.inizio, r.fine, percorso);
            stampa(QStringLiteral("%1: %2 punches").arg(percorso).arg(righe));
        } else {
            for (const QString& percorso : EsportaGiorni(*database_, codice, r.inizio, r.fine, r.cartella))
                stampa(percorso);
        }
    } catch (const ZentarError& e) {
        registro(QStringLiteral("zentar-sync: export stopped: %1").arg(QString::fromLocal8Bit(e.what())));
        return kGiorniFalliti;
    }
    return kFatto;
}

std::optional<Sincronizzazione::LetturaOrologio> Sincronizzazione::leggiOrologio(int codice)
{
    QString data, ora;
    const int32_t rData = kavex_.GetDate(data);
    const int32_t rOra = kavex_.GetTime(ora);
    // The computer's time is taken straight after the terminal's date and time, so the difference
    // between them covers only the read itself.
    const QDateTime computer = QDateTime::currentDateTime();
    const std::optional<QString> giorno = DataDalTerminale(data);
    const std::optional<QString> orario = OraDalTerminale(ora);
    // A non-zero return from either read, or text that DataDalTerminale or OraDalTerminale cannot
    // parse, counts as an unreadable clock.
    if (rData != 0 || rOra != 0 || !giorno || !orario) {
        QString errore;
        kavex_.GetError(errore);
        registro(QStringLiteral("terminal %1: the clock cannot be read: %2").arg(codice).arg(errore));
        return std::nullopt;
    }
    const QDateTime terminale(QDate::fromString(*giorno, QStringLiteral("dd-MM-yyyy")),
                              QTime::fromString(*orario, QStringLiteral("hh.mm.ss")));
    // If the parsed text does not form a valid date and time, `terminale` is invalid, and `testo`
    // keeps the raw reading for printing.
    return LetturaOrologio{.terminale = terminale, .computer = computer, .testo = *giorno + " " + *orario};
}

bool Sincronizzazione::impostaOrologio(int codice)
{
    const QDateTime adesso = QDateTime::currentDateTime();
    const int32_t d = kavex_.SetDate(DataPerIlTerminale(adesso.toString(QStringLiteral("dd-MM-yyyy"))));
    const int32_t t = kavex_.SetTime(OraPerIlTerminale(adesso.toString(QStringLiteral("hh.mm.ss"))));
    if (d == 0 && t == 0)
        return true;
    QString errore;
    kavex_.GetError(errore);
    // Both return codes are logged, showing whether the date, the time or both were refused.
    registro(QStringLiteral("terminal %1: the clock was not set (%2, %3): %4").arg(codice).arg(d).arg(t).arg(errore));
    return false;
}

void Sincronizzazione::controllaOrologio(int codice, const Richiesta& r, RegistroRaccolta& raccolta)
{
    const std::optional<LetturaOrologio> lettura = leggiOrologio(codice);
    if (!lettura || !lettura->terminale.isValid())
        return;
    // Positive when the terminal is ahead. A computer at 10:00:00 and a terminal at 10:00:45 give
    // 45; with --max-drift 30 this is logged and, with --set-clock, the clock is set.
    const qint64 scarto = lettura->computer.secsTo(lettura->terminale);
    // The difference is recorded even when it is within the allowed drift.
    raccolta.ScartoOrologio(static_cast<int>(scarto));
    if (std::abs(scarto) <= *r.scartoMassimo)
        return;
    registro(QStringLiteral("terminal %1: clock differs by %2 s").arg(codice).arg(scarto));
    if (r.impostaOrologio && impostaOrologio(codice))
        registro(QStringLiteral("terminal %1: clock set").arg(codice));
}

int Sincronizzazione::orologio(int codice, bool imposta)
{
    const BloccoTerminale blocco(*database_, cartellaProgramma_, codice, true);
    if (!raggiungi(codice))
        return kNonRaggiunto;
    const std::optional<LetturaOrologio> lettura = leggiOrologio(codice);
    // A clock that cannot be read gives the not-reached status, and the clock is then not set.
    int esito = lettura ? kFatto : kNonRaggiunto;
    if (lettura) {
        const LetturaOrologio& l = *lettura;
        // When the reading did not parse into a valid time, the raw text is shown and no
        // difference is printed.
        stampa(QStringLiteral("terminal: %1").arg(l.terminale.isValid() ? testoOra(l.terminale) : l.testo));
        stampa(QStringLiteral("computer: %1").arg(testoOra(l.computer)));
        if (l.terminale.isValid())
            stampa(QStringLiteral("difference: %1 s").arg(l.computer.secsTo(l.terminale)));
    }
    if (imposta && esito == kFatto) {
        if (impostaOrologio(codice))
            stampa(QStringLiteral("set"));
        else
            esito = kNonRaggiunto;
    }
    // Reached terminals are let go on every path that follows, including after a failed read or
    // set.
    lascia(codice);
    return esito;
}

}  // namespace zentar
