// A site collected by the real bin/zentar-sync: 16 terminals, 8 on 4 serial links (line drivers
// of two terminals each) and 8 behind 8 network boxes on one UDP port number, 3 punch days each,
// all simulated by kavex-sim. The same download of every terminal into an empty database with
// --jobs 1 and with --jobs 8. Each link's own time is what its terminals took in the run of one
// job (their attempts as sincronizzazioni records them).
//   with 8 jobs: wall time <= 1.3 x the slowest link's own time
//   with 8 jobs: >= 5 x faster than with 1

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "DMDatabase.h"
#include "RilevatoriDemo.h"
#include "Tabella.h"
#include "TerminalState.h"

using namespace zentar;
using namespace zentar::bench;

namespace {

// The site's shape: 4 links of 2 serial terminals each plus 8 boxes with one terminal each, so 16
// terminals in the register on 4 + 8 = 12 links, as the case text in main says.
constexpr int kLinee = 4;
constexpr int kPerLinea = 2;
constexpr int kScatole = 8;
constexpr int kGiorni = 3;
// Written as each serial terminal's Modalita_col in avviaDispositivi.
constexpr int kModalitaDriver = 2;

// A step that cannot be done: thrown to main, so that the devices stop on the way out.
struct Fallito {
    // The text main prints on stderr before returning 2.
    QString perche;
};

// Being [[noreturn]], it can end an if branch with no else, as the checks below do.
[[noreturn]] void fallisci(const QString& perche) { throw Fallito{perche}; }

// A kavex-sim device kept running until the benchmark ends.
class Dispositivo {
public:
    // Starts kavex-sim with the given arguments and waits up to 20 s for its first output. If
    // nothing comes, it throws with the arguments and whatever the device wrote on stderr.
    explicit Dispositivo(const QStringList& argomenti)
    {
        processo_.setProgram(QStringLiteral(KAVEX_SIM));
        processo_.setArguments(argomenti);
        processo_.start();
        if (!processo_.waitForReadyRead(20000))
            fallisci(QStringLiteral("kavex-sim %1 did not start: %2")
                         .arg(argomenti.join(' '), QString::fromLocal8Bit(processo_.readAllStandardError())));
        // The first output line, trimmed of its newline. avviaDispositivi requires a box's line to
        // start with "ready <address>:" and reads the port from its end.
        pronta_ = QString::fromLocal8Bit(processo_.readLine()).trimmed();
    }
    // Asks the device to end, and kills it if it has not ended after 5 s. The second wait lets the
    // killed process be collected before the QProcess goes away.
    ~Dispositivo()
    {
        processo_.terminate();
        if (!processo_.waitForFinished(5000))
            processo_.kill();
        processo_.waitForFinished(5000);
    }
    Dispositivo(const Dispositivo&) = delete;
    Dispositivo& operator=(const Dispositivo&) = delete;

    const QString& pronta() const { return pronta_; }

private:
    QProcess processo_;
    QString pronta_;
};

// Members are destroyed in reverse order, so dispositivi stops every device before radice's
// temporary directory is removed.
struct Sito {
    QTemporaryDir radice;
    std::vector<std::unique_ptr<Dispositivo>> dispositivi;
    std::vector<RilevatoreDemo> registro;
    // Codes 1..8 are the serial terminals, two per link 1..4. Codes 9..16 are the boxes, each on
    // its own link 5..12.
    std::map<int, int> lineaDi;  // terminal code -> link

    // The installation's bin folder: the copy of zentar-sync, Zentar.db and Timbrature all live
    // here.
    QString cartella() const { return QDir(radice.path()).filePath(QStringLiteral("bin")); }
    // The same directory is handed to the line drivers as --dir and to zentar-sync as
    // COM_PORT_DIR, which is how both reach the same ports.
    QString porte() const { return QDir(radice.path()).filePath(QStringLiteral("ports")); }
};

// Lays out a minimal installation under radice: bin/Timbrature, ports, lib as a link to
// ZENTAR_LIB_DIR, and zentar-sync copied into bin. If any of the four steps fails, the benchmark
// stops.
void preparaCartelle(Sito& sito)
{
    const QDir r(sito.radice.path());
    if (!r.mkpath(QStringLiteral("bin/Timbrature")) || !r.mkpath(QStringLiteral("ports")) ||
        !QFile::link(QStringLiteral(ZENTAR_LIB_DIR), r.filePath(QStringLiteral("lib"))) ||
        !QFile::copy(QStringLiteral(ZENTAR_SYNC), r.filePath(QStringLiteral("bin/zentar-sync"))))
        fallisci(QStringLiteral("cannot prepare the installation in %1").arg(r.path()));
    // An empty odbc.ini, which ambiente names as ODBCINI.
    QFile vuoto(r.filePath(QStringLiteral("odbc.ini")));
    vuoto.open(QIODevice::WriteOnly);
}

void avviaDispositivi(Sito& sito)
{
    // Element 1 of the demo terminals is the model for every serial terminal. Variante gives each
    // one its own code, name and line fields.
    const RilevatoreDemo modem = RilevatoriDemo({.portaScatola = 1, .portaModem = 1})[1];
    int codice = 0;
    // One line driver per link. It serves terminal addresses 1 and 2 and is seeded with the link
    // number, so each link has its own punches.
    for (int l = 1; l <= kLinee; ++l) {
        sito.dispositivi.push_back(std::make_unique<Dispositivo>(
            QStringList{"linedriver", "--dir", sito.porte(), "--port", QString::number(l), "--terminals", "1,2",
                        "--punch-days", QString::number(kGiorni), "--seed", QString::number(l)}));
        for (int n = 1; n <= kPerLinea; ++n) {
            // Codes run on across links: link 1 gets 1 and 2, link 4 gets 7 and 8.
            ++codice;
            // Indirizzo n matches the driver's --terminals "1,2", and Portacom l names the
            // driver's port.
            sito.registro.push_back(Variante(modem, codice, QStringLiteral("Linea %1 terminale %2").arg(l).arg(n),
                                             {{"Modem", false}, {"Telefono", QString()}, {"Modalita_col", kModalitaDriver},
                                              {"Indirizzo", n}, {"Portacom", l}}));
            sito.lineaDi[codice] = l;
        }
    }
    // porta starts at 0 for box 1. After each box it is read back from the box's ready line and
    // passed to the next box, so boxes 2..8 are asked for the port box 1 reported.
    int porta = 0;
    for (int s = 1; s <= kScatole; ++s) {
        const QString indirizzo = QStringLiteral("127.0.0.%1").arg(10 + s);
        sito.dispositivi.push_back(std::make_unique<Dispositivo>(
            QStringList{"box", "--address", indirizzo, "--port", QString::number(porta), "--punch-days",
                        QString::number(kGiorni), "--seed", QString::number(100 + s)}));
        const QString pronta = sito.dispositivi.back()->pronta();
        if (!pronta.startsWith(QStringLiteral("ready ") + indirizzo + ':'))
            fallisci(QStringLiteral("the box %1 did not start: %2").arg(indirizzo, pronta));
        porta = pronta.section(':', -1).toInt();
        ++codice;
        // Element 0 of the demo terminals is the model for a box terminal, with the box's port and
        // address.
        sito.registro.push_back(Variante(RilevatoriDemo({.portaScatola = porta, .portaModem = 1})[0], codice,
                                         QStringLiteral("Scatola %1").arg(s), {{"Indiriz_lanbrick", indirizzo}}));
        // Box s is link kLinee + s, that is links 5..12.
        sito.lineaDi[codice] = kLinee + s;
    }
}

QProcessEnvironment ambiente(const Sito& sito)
{
    // The system environment plus three entries: the ports directory and the ODBC files under
    // radice.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("COM_PORT_DIR"), sito.porte());
    env.insert(QStringLiteral("ODBCINI"), QDir(sito.radice.path()).filePath(QStringLiteral("odbc.ini")));
    env.insert(QStringLiteral("ODBCSYSINI"), sito.radice.path());
    return env;
}

// An empty database with the site's terminals registered.
void registra(const Sito& sito)
{
    // Removes the previous run's database, so that every download goes into an empty database as
    // the benchmark requires.
    QFile::remove(QDir(sito.cartella()).filePath(QStringLiteral("Zentar.db")));
    const QString timbrature = QDir(sito.cartella()).filePath(QStringLiteral("Timbrature"));
    // Timbrature is emptied as well and created again.
    if (!QDir(timbrature).removeRecursively() || !QDir().mkpath(timbrature))
        fallisci(QStringLiteral("cannot empty %1").arg(timbrature));
    const StatoTerminale stato(sito.cartella());
    QString errore;
    // Opens (and so creates) bin/Zentar.db as SQLite. On failure errore holds the reason, which
    // becomes the thrown message.
    auto db = TDMDatabase::Apri(stato, {.cartellaProgramma = sito.cartella(), .motore = MotoreDatabase::SQLite}, &errore);
    if (!db)
        fallisci(errore);
    // All 16 terminals must register; the first one refused stops the benchmark with its code.
    for (const RegistrazioneDemo& r : RegistraRilevatori(*db, sito.registro)) {
        if (!r.registrato)
            fallisci(QStringLiteral("terminal %1 was not registered").arg(r.rilevatore.Codice));
    }
}

// The wall time of download --all with `lavori` jobs.
double scarica(const Sito& sito, int lavori)
{
    // Each run first resets the database, so the 1-job and 8-job runs start from the same empty
    // state.
    registra(sito);
    QProcess p;
    p.setProcessEnvironment(ambiente(sito));
    p.setProgram(QDir(sito.cartella()).filePath(QStringLiteral("zentar-sync")));
    p.setArguments({QStringLiteral("download"), QStringLiteral("--all"), QStringLiteral("--jobs"), QString::number(lavori)});
    // The clock covers the process's start-up and exit as well as the download.
    const double inizio = Secondi();
    p.start();
    // A run still going after 30 minutes counts as failed.
    if (!p.waitForFinished(30 * 60 * 1000))
        fallisci(QStringLiteral("zentar-sync did not end"));
    const double secondi = Secondi() - inizio;
    const QString riepilogo = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    // With 16 terminals and 3 days each, the expected line reads "16 terminals, 48 days stored, 0
    // days not imported, 0 terminals not reached". Any other text fails the run, even with exit
    // code 0.
    const QString atteso = QStringLiteral("zentar-sync: %1 terminals, %2 days stored, 0 days not imported, 0 terminals not reached")
                               .arg(sito.registro.size())
                               .arg(sito.registro.size() * kGiorni);
    if (p.exitCode() != 0 || riepilogo != atteso)
        fallisci(QStringLiteral("--jobs %1 ended with %2: %3\n%4")
                     .arg(lavori)
                     .arg(p.exitCode())
                     .arg(riepilogo, QString::fromLocal8Bit(p.readAllStandardError())));
    return secondi;
}

// Each link's own time in the last run: the sum of its terminals' attempts.
std::map<int, double> tempiDelleLinee(const Sito& sito)
{
    // A named connection of its own, so it can be removed at the end without touching the default
    // connection.
    std::map<int, double> tempi;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-sessioni"));
        db.setDatabaseName(QDir(sito.cartella()).filePath(QStringLiteral("Zentar.db")));
        if (!db.open())
            fallisci(QStringLiteral("cannot read the attempts"));
        QSqlQuery q(QStringLiteral(R"(SELECT "Terminale", "Inizio", "Fine" FROM sincronizzazioni)"), db);
        // The timestamps carry milliseconds, so short attempts still add up.
        const QString formato = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
        while (q.next()) {
            const QDateTime inizio = QDateTime::fromString(q.value(1).toString(), formato);
            const QDateTime fine = QDateTime::fromString(q.value(2).toString(), formato);
            // Every attempt is added to its terminal's link: a link whose two terminals took 2.5 s
            // and 3.0 s totals 5.5 s. An unparsable timestamp is invalid, and msecsTo then gives
            // 0.
            tempi[sito.lineaDi.at(q.value(0).toInt())] += static_cast<double>(inizio.msecsTo(fine)) / 1000.0;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-sessioni"));
    return tempi;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    try {
        // Sito is built inside try, so a thrown Fallito still runs its destructor and stops the
        // devices.
        Sito sito;
        preparaCartelle(sito);
        avviaDispositivi(sito);

        // The link times come from the 1-job run's database. They must be read before the 8-job
        // run, whose registra deletes that database.
        const double uno = scarica(sito, 1);
        const std::map<int, double> linee = tempiDelleLinee(sito);
        // The largest own time among the 12 links.
        const double piuLenta =
            std::max_element(linee.begin(), linee.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->second;
        const double otto = scarica(sito, 8);

        const std::string caso = "16 terminals on 12 links, 3 days each";
        // For example 12 s with 8 jobs against a slowest link of 10 s gives 1.2, which is within
        // 1.3.
        const double rapportoLinea = otto / piuLenta;
        Riga("collection", caso + ": --jobs 8 vs the slowest link alone",
             Cifra(otto, 1) + " s vs " + Cifra(piuLenta, 1) + " s (" + Cifra(rapportoLinea) + "x)", "<= 1.3x",
             Esito(rapportoLinea <= 1.3));
        // For example 60 s with 1 job against 10 s with 8 jobs is 6x, which passes 5x.
        const double acceleratore = uno / otto;
        Riga("collection", caso + ": --jobs 1 vs --jobs 8",
             Cifra(uno, 1) + " s vs " + Cifra(otto, 1) + " s (" + Cifra(acceleratore) + "x faster)", ">= 5x",
             Esito(acceleratore >= 5.0));
    } catch (const Fallito& f) {
        // Only a failed step gives exit code 2; a missed threshold still returns 0.
        std::fprintf(stderr, "bench_collection: %s\n", qPrintable(f.perche));
        return 2;
    }
    return 0;
}
