/*
 * Runs a download as one child process per link, each the same program started again with the job
 * variable set, at most `lavori_` at a time and in the links' order. The constructor fixes each
 * job's link. Esegui starts the first batch and turns the event loop until no job is running. Each
 * job's `finished` or `errorOccurred` signal reaches concludi, which merges the job's summary,
 * frees its UDP port and starts the next jobs that may run. Where the system cannot share a UDP
 * port between processes, a link whose port is held by a running job waits until that job ends.
 */
#include "RaccoltaParallela.h"

#include <algorithm>
#include <map>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcessEnvironment>

#include "PortaUdpCondivisa.h"
#include "Uscita.h"

namespace zentar {

namespace {

// The UDP ports that more than one box of the run uses.
std::set<int> porteCondivise(const std::vector<Linea>& linee)
{
    // Counts the links on each port. For example, ports 5000, 5000 and 6000 give {5000: 2, 6000:
    // 1}, so only 5000 is shared. Links without a UDP port are not counted.
    std::map<int, int> scatole;
    for (const Linea& l : linee) {
        if (l.portaUdp)
            ++scatole[*l.portaUdp];
    }
    std::set<int> condivise;
    for (const auto& [porta, quante] : scatole) {
        if (quante > 1)
            condivise.insert(porta);
    }
    return condivise;
}

// Joins the ports as "5000, 6000" for the log.
QString elencoPorte(const std::set<int>& porte)
{
    QStringList testi;
    for (int p : porte)
        testi << QString::number(p);
    return testi.join(QStringLiteral(", "));
}

}  // namespace

RaccoltaParallela::RaccoltaParallela(std::vector<Linea> linee, const Richiesta& richiesta, int lavori)
    : linee_(std::move(linee)), richiesta_(richiesta), lavori_(lavori)
{
    const std::set<int> condivise = porteCondivise(linee_);
    // The loopback test is run only when it could change something: a shared port, and more than
    // one job at a time.
    if (!condivise.empty() && lavori_ > 1 && !PortaUdpCondivisibile()) {
        portePerProcesso_ = false;
        registro(QStringLiteral("zentar-sync: this system cannot give each job the datagrams of its own box on one "
                                "UDP port; the network boxes on port %1 are collected one at a time")
                     .arg(elencoPorte(condivise)));
    }
    // Each Lavoro points into `linee_`, and the signal handlers capture Lavoro references. Neither
    // vector is resized after this, so those pointers and references stay valid for the whole run.
    lavoriDaFare_.resize(linee_.size());
    for (size_t i = 0; i < linee_.size(); ++i)
        lavoriDaFare_[i].linea = &linee_[i];
}

// Rebuilds a download command line for one link, with only that link's codes and neither --all nor
// --jobs. For example, codes 3 and 7 with --delete give "download 3 7 --delete". The --since date
// is written in the same dd/MM/yyyy form that the command-line reader accepts.
QStringList RaccoltaParallela::argomenti(const Linea& linea) const
{
    QStringList a{QStringLiteral("download")};
    for (int codice : linea.codici)
        a << QString::number(codice);
    const Richiesta& r = richiesta_;
    if (r.dal)
        a << QStringLiteral("--since") << r.dal->toString(QStringLiteral("dd/MM/yyyy"));
    if (r.elimina)
        a << QStringLiteral("--delete");
    if (r.attendi)
        a << QStringLiteral("--wait");
    if (r.scartoMassimo)
        a << QStringLiteral("--max-drift") << QString::number(*r.scartoMassimo);
    if (r.impostaOrologio)
        a << QStringLiteral("--set-clock");
    return a;
}

bool RaccoltaParallela::puoPartire(const Linea& linea) const
{
    // A link may start if the system shares ports, if the link has no UDP port, or if no running
    // job holds its port.
    return portePerProcesso_ || !linea.portaUdp || porteInUso_.count(*linea.portaUdp) == 0;
}

int RaccoltaParallela::Esegui(Conteggi& conteggi)
{
    QEventLoop ciclo;
    avviaQuelliPronti();
    // If nothing could start, for example with no links, `inCorso_` is zero and the loop is
    // skipped.
    while (inCorso_ > 0)
        ciclo.processEvents(QEventLoop::WaitForMoreEvents);
    conteggi += conteggi_;
    return esito_;
}

void RaccoltaParallela::avviaQuelliPronti()
{
    // Jobs are scanned in order. A link waiting for its port is passed over, so a later link may
    // start before it.
    for (Lavoro& lavoro : lavoriDaFare_) {
        if (inCorso_ >= lavori_)
            return;
        if (!lavoro.processo && !lavoro.finito && puoPartire(*lavoro.linea))
            avvia(lavoro);
    }
}

void RaccoltaParallela::avvia(Lavoro& lavoro)
{
    lavoro.processo = std::make_unique<QProcess>();
    QProcess& p = *lavoro.processo;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    // The variable makes the child do its download in sequence and print a one-line job summary
    // instead of the human one.
    ambiente.insert(QString::fromLatin1(kVariabileLavoro), QStringLiteral("1"));
    p.setProcessEnvironment(ambiente);
    p.setProgram(QCoreApplication::applicationFilePath());
    p.setArguments(argomenti(*lavoro.linea));
    QObject::connect(&p, &QProcess::readyReadStandardError, [this, &lavoro] { inoltraErrori(lavoro, false); });
    QObject::connect(&p, &QProcess::finished,
                     [this, &lavoro](int codice, QProcess::ExitStatus stato) { concludi(lavoro, codice, stato); });
    // Only a failure to start is handled here. The job is then concluded as not reached, with no
    // summary. Other process errors are left to the `finished` signal.
    QObject::connect(&p, &QProcess::errorOccurred, [this, &lavoro](QProcess::ProcessError errore) {
        if (errore == QProcess::FailedToStart)
            concludi(lavoro, kNonRaggiunto, QProcess::CrashExit);
    });
    // The counters are raised before start(), so concludi, which lowers them, finds them in place
    // however the job ends.
    ++inCorso_;
    if (lavoro.linea->portaUdp)
        porteInUso_.insert(*lavoro.linea->portaUdp);
    p.start();
}

void RaccoltaParallela::inoltraErrori(Lavoro& lavoro, bool tutto)
{
    // Keeps the unfinished tail between reads. For example, "a\nb" logs "a" and keeps "b" until
    // its newline comes, or until `tutto` flushes it at the end.
    lavoro.errori += lavoro.processo->readAllStandardError();
    qsizetype fine = 0;
    while ((fine = lavoro.errori.indexOf('\n')) >= 0) {
        registro(QString::fromLocal8Bit(lavoro.errori.left(fine)));
        lavoro.errori.remove(0, fine + 1);
    }
    if (tutto && !lavoro.errori.isEmpty()) {
        registro(QString::fromLocal8Bit(lavoro.errori));
        lavoro.errori.clear();
    }
}

void RaccoltaParallela::concludi(Lavoro& lavoro, int codiceUscita, QProcess::ExitStatus stato)
{
    // Both the error handler and `finished` can reach this for one job. The flag makes the second
    // call do nothing.
    if (lavoro.finito)
        return;
    lavoro.finito = true;
    inoltraErrori(lavoro, true);
    std::optional<Conteggi> riepilogo;
    // Standard output is read only once the job has ended. If several lines parse as summaries,
    // the last one wins.
    for (const QByteArray& riga : lavoro.processo->readAllStandardOutput().split('\n')) {
        if (const std::optional<Conteggi> c = LeggiRiepilogoDelLavoro(QString::fromLocal8Bit(riga)))
            riepilogo = c;
    }
    const Linea& linea = *lavoro.linea;
    // A crash or a missing summary counts every terminal of the link as not reached, and the exit
    // status becomes at least the not-reached status.
    if (stato != QProcess::NormalExit || !riepilogo) {
        registro(QStringLiteral("zentar-sync: the job collecting %1 ended without its summary").arg(linea.nome));
        Conteggi perso;
        perso.terminali = static_cast<int>(linea.codici.size());
        perso.nonRaggiunti = perso.terminali;
        riepilogo = perso;
        codiceUscita = std::max(codiceUscita, static_cast<int>(kNonRaggiunto));
    }
    conteggi_ += *riepilogo;
    esito_ = std::max(esito_, codiceUscita);
    if (linea.portaUdp)
        porteInUso_.erase(porteInUso_.find(*linea.portaUdp));
    --inCorso_;
    // The handlers are cut off before the QProcess is handed to deleteLater. This code runs inside
    // one of its signals, so the object is not deleted at once.
    lavoro.processo->disconnect();
    lavoro.processo.release()->deleteLater();
    avviaQuelliPronti();
}

}  // namespace zentar
