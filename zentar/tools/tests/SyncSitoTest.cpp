// bin/zentar-sync collecting a site at once: links side by side in jobs of their own (a Selvo
// bus of two terminals over its radio modem, two direct lines, two network boxes on one UDP
// port number with two terminals each), the health report of status and its JSON, and the
// terminals' clocks compared and set.
#include <algorithm>
#include <map>
#include <set>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "InstallazioneSync.h"
#include "QtPrinters.h"
#include "RilevatoriDemo.h"
#include "SupportoE2E.h"
#include "SupportoSync.h"

using namespace zentar;

namespace {

constexpr int kGiorni = 3;
// The port numbers become the line names through "COM%1": 5 is COM5 (the bus), 3 is COM3 and 4 is
// COM4 (the direct lines).
constexpr int kPortaBus = 5;
constexpr int kPortaA = 3;
constexpr int kPortaB = 4;
// No device is started on this port, so the terminal registered on it is never reached and its
// status reports the InitCOMM failure.
constexpr int kPortaAssente = 9;
// The Selvo bus over its radio modem: its answers are awaited half a second, a margin for a
// loaded machine.
constexpr int kModalitaSelvo = 8;
// Set as the Baudrate of both bus terminals' registration.
constexpr int kBaudRadio = 19200;
const QString kScatolaA = kIndirizzoScatolaDemo;  // 127.0.0.2
// A second loopback address, so two boxes can listen on one UDP port number at once.
const QString kScatolaB = QStringLiteral("127.0.0.3");
// Bound on each download run; eight terminals on five links take longer than a single terminal.
constexpr auto kLimite = 6min;

// The log is the run's standard error, one entry per line.
QStringList righeDelRegistro(const Esito& esito) { return Righe(esito.errori); }

// The JSON document on a run's standard output; a failure of the test when it is none.
QJsonObject documento(const Esito& esito)
{
    QJsonParseError errore{};
    const QJsonDocument d = QJsonDocument::fromJson(esito.uscita.toUtf8(), &errore);
    // Failures are only recorded, so the caller goes on; a reply that is not an object yields an
    // empty QJsonObject, whose lookups give the defaults the callers check against.
    EXPECT_EQ(errore.error, QJsonParseError::NoError) << errore.errorString().toStdString() << Racconta(esito);
    EXPECT_TRUE(d.isObject()) << Racconta(esito);
    return d.object();
}

// The entry of `codice` in a JSON array of terminals.
QJsonObject terminaleJson(const QJsonArray& terminali, int codice, const char* campo = "code")
{
    // A linear search on the field `campo` ("code" unless given); a missing field reads as 0 and
    // so matches no terminal code.
    for (const QJsonValue& t : terminali) {
        if (t.toObject().value(QLatin1String(campo)).toInt() == codice)
            return t.toObject();
    }
    // Non-fatal: the empty object returned makes every later value() undefined, so the caller's
    // checks fail instead of crashing.
    ADD_FAILURE() << "terminal " << codice << " not in the document";
    return {};
}

}  // namespace

class ZentarSyncSito : public ::testing::Test, protected InstallazioneSync {
protected:
    void SetUp() override { ASSERT_TRUE(Prepara()); }

    // Returns the outcome as well as checking it, so the caller can ASSERT and stop; `opzioni` are
    // appended to the rs232 arguments, as with --clock-offset.
    bool avviaLinea(int porta, const std::vector<GiornoDiProva>& giorni, const QStringList& opzioni = {})
    {
        const QString nome = QStringLiteral("COM%1").arg(porta);
        const QString pronta = avviaDispositivo(
            nome, giorni, QStringList{"rs232", "--dir", porte(), "--port", QString::number(porta)} + opzioni);
        // A started line answers with "ready " and the path of its port file in porte(), e.g.
        // …/COM3 for port 3.
        EXPECT_EQ(pronta, QStringLiteral("ready ") + QDir(porte()).filePath(nome));
        return pronta == QStringLiteral("ready ") + QDir(porte()).filePath(nome);
    }

    // Starts the program's data over: no database, no downloaded files.
    void dimentica()
    {
        // Removing a missing database counts as done; the Timbrature folder is made again empty so
        // the next run finds a place for its files.
        ASSERT_TRUE(!QFile::exists(database()) || QFile::remove(database()));
        ASSERT_TRUE(QDir(percorso("bin/Timbrature")).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(percorso("bin/Timbrature")));
    }
};

// Runs the same site twice, with one job and with four, on an emptied database each time, and
// compares what each stored and how the sessions overlapped.
TEST_F(ZentarSyncSito, JobsStoreWhatOneJobStoresEachLinkUsedByOneJobAtATime)
{
    // Eight terminals on five links; each terminal's days of its own, those of a device's
    // terminals alike (a device gives all its terminals the same files).
    struct Terminale {
        int codice;
        // 1 and 2 on the bus and behind each box; 0 on a direct line, its only terminal.
        int numero;  // on its line or behind its box
        QString linea;
    };
    // Links are COM5 (terminals 1, 2), COM3 (3), COM4 (4), box A (5, 6) and box B (7, 8); the
    // boxes count as two links though they share a port number.
    const std::vector<Terminale> terminali{
        {1, 1, "COM5"}, {2, 2, "COM5"}, {3, 0, "COM3"}, {4, 0, "COM4"},
        {5, 1, "A"},    {6, 2, "A"},    {7, 1, "B"},    {8, 2, "B"},
    };
    const auto giorni = [](int codice, int numero) { return GiorniDiProva(codice, numero, kGiorni); };
    // One device serves both bus terminals from the files of terminal 1, number 1.
    const QString pronta = avviaDispositivo("bus", giorni(1, 1),
                                            {"bus", "--dir", porte(), "--port", QString::number(kPortaBus),
                                             "--sim-terminals", "1,2", "--radio"});
    ASSERT_EQ(pronta, QStringLiteral("ready ") + QDir(porte()).filePath("COM5"));
    ASSERT_TRUE(avviaLinea(kPortaA, giorni(3, 0)));
    ASSERT_TRUE(avviaLinea(kPortaB, giorni(4, 0)));
    // Two boxes on one port number: the second on the port the system gave the first.
    const int porta = avviaScatola("box A", kScatolaA, 0, giorni(5, 1), {"--terminals", "1,2"});
    ASSERT_NE(porta, 0);
    // The second box is asked for the first box's port and must get exactly it.
    ASSERT_EQ(avviaScatola("box B", kScatolaB, porta, giorni(7, 1), {"--terminals", "1,2"}), porta);

    // Both templates come from the demo set built for the box port and the bus port: the one at
    // index 1 for the bus terminals, the one at index 0 for the boxes.
    const RilevatoreDemo modem = RilevatoriDemo({.portaScatola = porta, .portaModem = kPortaBus})[1];
    const RilevatoreDemo scatola = RilevatoriDemo({.portaScatola = porta, .portaModem = kPortaBus})[0];
    std::vector<RilevatoreDemo> registro;
    for (const Terminale& t : terminali) {
        const QString descrizione = QStringLiteral("Terminale %1").arg(t.codice);
        // Bus terminals: no dial-up (Modem false, no number), collection mode kModalitaSelvo,
        // their bus number as Indirizzo and the radio's baud rate.
        if (t.linea == "COM5")
            registro.push_back(Variante(modem, t.codice, descrizione,
                                        {{"Modem", false}, {"Telefono", QString()}, {"Modalita_col", kModalitaSelvo},
                                         {"Indirizzo", t.numero}, {"Baudrate", kBaudRadio}}));
        else if (t.linea.startsWith("COM"))
            registro.push_back(RilevatoreSullaLinea(t.codice, descrizione, t.linea.mid(3).toInt()));
        else
            registro.push_back(Variante(scatola, t.codice, descrizione,
                                        {{"Indirizzo", t.numero},
                                         {"Indiriz_lanbrick", t.linea == "A" ? kScatolaA : kScatolaB}}));
    }

    // One run of each kind on an empty database: what each stores, and the log lines.
    const auto esegui = [&](const QStringList& lavori, QStringList& timbrature, std::vector<Sessione>& sessioni) {
        dimentica();
        EXPECT_TRUE(registra(registro));
        const Esito esito = sync(QStringList{"download", "--all"} + lavori, kLimite);
        // Read from the SQLite file after the run: every punch, every session, and no duplicate in
        // any run.
        SuFileSQLite(database(), [&](QSqlDatabase& db) {
            timbrature = TutteLeTimbrature(db);
            sessioni = Sessioni(db);
            EXPECT_EQ(Doppioni(db), QStringList());
        });
        return esito;
    };
    QStringList inSequenza, inParallelo;
    std::vector<Sessione> sessioniInSequenza, sessioni;
    const Esito uno = esegui({"--jobs", "1"}, inSequenza, sessioniInSequenza);
    const Esito quattro = esegui({"--jobs", "4"}, inParallelo, sessioni);

    // 8 terminals × 3 days = 24 days, with nothing failed or unreached.
    const QString riepilogo = QStringLiteral(
        "zentar-sync: 8 terminals, 24 days stored, 0 days not imported, 0 terminals not reached");
    for (const Esito* e : {&uno, &quattro}) {
        EXPECT_EQ(e->codice, 0) << Racconta(*e);
        EXPECT_EQ(RiepilogoDi(*e), riepilogo) << Racconta(*e);
    }
    EXPECT_EQ(inSequenza.size(), 8 * (2 + 3 + 4)) << "every punch once";
    // TutteLeTimbrature sorts by terminal, day, badge, direction and time, so the lists match
    // whatever order the jobs stored them in.
    EXPECT_EQ(inParallelo, inSequenza) << "side by side, the jobs store what one job stores";

    // Every log line whole: a day's line of one terminal, nothing cut or mixed; the same lines
    // as one job's, in another order.
    const QRegularExpression riga(QStringLiteral("^terminal [1-8] \\d\\d/\\d\\d/\\d{4}: stored \\d punches$"));
    for (const QString& r : righeDelRegistro(quattro))
        EXPECT_TRUE(riga.match(r).hasMatch()) << r.toStdString();
    // Sorted because four jobs log in their own order while one job logs in its order.
    QStringList ordinate = righeDelRegistro(quattro), attese = righeDelRegistro(uno);
    ordinate.sort();
    attese.sort();
    EXPECT_EQ(ordinate, attese);

    // One job at a time on a link; links side by side.
    const auto linea = [&](int codice) {
        return std::find_if(terminali.begin(), terminali.end(), [&](const Terminale& t) { return t.codice == codice; })->linea;
    };
    // One session per terminal: each is collected once and none fails.
    ASSERT_EQ(sessioni.size(), terminali.size());
    // Set when two different links overlapped, proof that the four jobs ran side by side.
    bool affiancate = false;
    for (size_t i = 0; i < sessioni.size(); ++i) {
        EXPECT_TRUE(sessioni[i].completa) << "terminal " << sessioni[i].terminale;
        for (size_t j = i + 1; j < sessioni.size(); ++j) {
            const bool stessaLinea = linea(sessioni[i].terminale) == linea(sessioni[j].terminale);
            const bool insieme = SiSovrappongono(sessioni[i], sessioni[j]);
            EXPECT_FALSE(stessaLinea && insieme)
                << "terminals " << sessioni[i].terminale << " and " << sessioni[j].terminale << " of one link at once";
            affiancate = affiancate || (!stessaLinea && insieme);
        }
    }
    EXPECT_TRUE(affiancate) << "no two links were collected at once";
    // Sessions come by start, so with one job checking each pair of neighbours is enough.
    for (size_t i = 0; i + 1 < sessioniInSequenza.size(); ++i)
        EXPECT_FALSE(SiSovrappongono(sessioniInSequenza[i], sessioniInSequenza[i + 1])) << "--jobs 1 is one at a time";
}

// Exercises status before and after runs, the clock check with and without --set-clock, and the
// JSON of status, list and days.
TEST_F(ZentarSyncSito, StatusReportsEachTerminalsCollectionsAndClockAndMaxAgeExitsWith4)
{
    const std::vector<GiornoDiProva> giorniA = GiorniDiProva(3, 0, 2);
    // Terminal 3's clock runs 3600 s ahead; terminal 4's is right.
    ASSERT_TRUE(avviaLinea(kPortaA, giorniA, {"--clock-offset", "3600"}));
    ASSERT_TRUE(avviaLinea(kPortaB, GiorniDiProva(4, 0, 2)));
    ASSERT_TRUE(registra({RilevatoreSullaLinea(3, "Reparto (linea)", kPortaA),
                          RilevatoreSullaLinea(4, "Magazzino (linea)", kPortaB),
                          RilevatoreSullaLinea(9, "Cantina (porta assente)", kPortaAssente)}));

    {
        SCOPED_TRACE("nothing collected yet");
        const Esito stato = sync({"status"}, 60s);
        EXPECT_EQ(stato.codice, 0) << Racconta(stato);
        // One tab-separated line per terminal; with nothing collected every time is "never" and
        // the clock is unknown.
        EXPECT_EQ(Righe(stato.uscita).value(0),
                  "3\tReparto (linea)\tlast attempt never\tlast complete never\tlast error none\tclock difference unknown");
        EXPECT_EQ(Righe(stato.uscita).size(), 3);
        const Esito vecchio = sync({"status", "--max-age", "24"}, 60s);
        // --max-age makes exit code 4 when any terminal lacks a full collection within that many
        // hours; here all three do.
        EXPECT_EQ(vecchio.codice, 4) << Racconta(vecchio);
        EXPECT_EQ(Righe(vecchio.errori), QStringList({"terminal 3: not collected in full within 24 hours",
                                                       "terminal 4: not collected in full within 24 hours",
                                                       "terminal 9: not collected in full within 24 hours"}));
    }
    const QRegularExpression differisce(QStringLiteral("^terminal (\\d): clock differs by (-?\\d+) s$"));
    // Maps each terminal to the clock difference its log line reports; terminals within the bound
    // report no line.
    const auto scarti = [&](const Esito& e) {
        std::map<int, int> trovati;
        for (const QString& r : Righe(e.errori)) {
            const QRegularExpressionMatch m = differisce.match(r);
            if (m.hasMatch())
                trovati[m.captured(1).toInt()] = m.captured(2).toInt();
        }
        return trovati;
    };
    // The clock command's difference line may stand anywhere in the output, hence the multiline
    // match; without it the result is 0 after a recorded failure.
    const auto differenza = [&](int codice) {
        const Esito orologio = sync({"clock", QString::number(codice)}, 60s);
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("^difference: (-?\\d+) s$"), QRegularExpression::MultilineOption)
                .match(orologio.uscita);
        EXPECT_TRUE(m.hasMatch()) << Racconta(orologio);
        return m.captured(1).toInt();
    };
    {
        SCOPED_TRACE("a run with a terminal unreachable and a clock an hour ahead, not set");
        const Esito esito = sync({"download", "--all", "--max-drift", "60"}, kLimite);
        // Exit 2 because terminal 9 cannot be reached; terminal 3's 3600 s exceeds the 60 s bound
        // and terminal 4's does not.
        EXPECT_EQ(esito.codice, 2) << Racconta(esito);
        const std::map<int, int> visti = scarti(esito);
        ASSERT_EQ(visti.size(), 1u) << "only the terminal beyond the bound: " << Racconta(esito);
        // A tolerance of 3 s for the time between reading the terminal's clock and the computer's.
        EXPECT_NEAR(visti.at(3), 3600, 3);
        EXPECT_FALSE(esito.errori.contains("clock set"));
        EXPECT_NEAR(differenza(3), 3600, 3) << "not set without --set-clock";
    }
    {
        SCOPED_TRACE("--set-clock sets a clock beyond the bound");
        // Only the two reachable terminals, so the run exits 0; terminal 3's clock is reported,
        // then set to within 2 s.
        const Esito esito = sync({"download", "3", "4", "--max-drift", "60", "--set-clock"}, kLimite);
        EXPECT_EQ(esito.codice, 0) << Racconta(esito);
        EXPECT_NEAR(scarti(esito).at(3), 3600, 3);
        EXPECT_EQ(scarti(esito).count(4), 0u);
        EXPECT_TRUE(Righe(esito.errori).contains("terminal 3: clock set")) << Racconta(esito);
        EXPECT_NEAR(differenza(3), 0, 2);
        const Esito dopo = sync({"download", "3", "--max-drift", "60"}, kLimite);
        EXPECT_EQ(scarti(dopo).size(), 0u) << "within the bound now: " << Racconta(dopo);
    }
    {
        SCOPED_TRACE("status after the runs");
        // With a one-hour bound, terminals 3 and 4 were just collected in full; terminal 9 never
        // was.
        const Esito stato = sync({"status", "--max-age", "1"}, 60s);
        EXPECT_EQ(stato.codice, 4) << Racconta(stato);
        EXPECT_EQ(Righe(stato.errori), QStringList({"terminal 9: not collected in full within 1 hours"}));
        const QStringList righe = Righe(stato.uscita);
        ASSERT_EQ(righe.size(), 3) << Racconta(stato);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^3\tReparto \\(linea\\)\tlast attempt \\d\\d/\\d\\d/\\d{4} [0-9:]{8}\t"
                                                      "last complete \\d\\d/\\d\\d/\\d{4} [0-9:]{8}\tlast error none\t"
                                                      "clock difference -?[0-2] s$"))
                        .match(righe[0])
                        .hasMatch())
            << righe[0].toStdString();
        // The third line is terminal 9's: its last error is the failed opening of its absent port.
        EXPECT_TRUE(righe[2].contains("\tlast complete never\tlast error InitCOMM failed: InitCOMM Fallita = "))
            << righe[2].toStdString();

        const Esito json = sync({"status", "--json", "--max-age", "1"}, 60s);
        EXPECT_EQ(json.codice, 4) << Racconta(json);
        const QJsonObject d = documento(json);
        EXPECT_TRUE(QDateTime::fromString(d.value("generated").toString(), Qt::ISODate).isValid());
        EXPECT_EQ(d.value("max_age_hours").toDouble(), 1.0);
        const QJsonArray elenco = d.value("terminals").toArray();
        ASSERT_EQ(elenco.size(), 3);
        const QJsonObject tre = terminaleJson(elenco, 3);
        EXPECT_EQ(tre.value("description").toString(), "Reparto (linea)");
        EXPECT_FALSE(tre.value("stale").toBool());
        EXPECT_TRUE(QDateTime::fromString(tre.value("last_complete").toString(), Qt::ISODate).isValid());
        EXPECT_TRUE(tre.value("last_error").isNull());
        // The default 99 makes a missing field fail the check.
        EXPECT_LE(std::abs(tre.value("clock_difference_s").toInt(99)), 2);
        const QJsonObject ultimo = tre.value("last_attempt").toObject();
        EXPECT_TRUE(ultimo.value("complete").toBool());
        EXPECT_TRUE(ultimo.value("origin").toString().startsWith("zentar-sync on "));
        // Default -1 and, below, toBool(true) make a missing field fail its check too.
        EXPECT_EQ(ultimo.value("days_not_imported").toInt(-1), 0);
        const QJsonObject nove = terminaleJson(elenco, 9);
        EXPECT_TRUE(nove.value("stale").toBool());
        EXPECT_TRUE(nove.value("last_complete").isNull());
        EXPECT_TRUE(nove.value("clock_difference_s").isNull());
        EXPECT_EQ(nove.value("last_error").toObject().value("failed_step").toString(), "InitCOMM");
        EXPECT_FALSE(nove.value("last_attempt").toObject().value("complete").toBool(true));
    }
    {
        SCOPED_TRACE("list and days as JSON");
        const Esito elenco = sync({"list", "--json"}, 60s);
        EXPECT_EQ(elenco.codice, 0) << Racconta(elenco);
        const QJsonArray terminali = documento(elenco).value("terminals").toArray();
        ASSERT_EQ(terminali.size(), 3);
        // The link description of terminal 4: direct line COM4, mode 3, 9600 baud, terminal number
        // 0.
        EXPECT_EQ(terminaleJson(terminali, 4).value("reached_by").toString(), "direct COM4 mode 3 9600 baud terminal 0");
        EXPECT_EQ(terminaleJson(terminali, 4).value("link").toString(), "COM4");
        const Esito giorni = sync({"days", "3", "--json"}, 60s);
        EXPECT_EQ(giorni.codice, 0) << Racconta(giorni);
        const QJsonObject d = documento(giorni);
        EXPECT_EQ(d.value("terminal").toInt(), 3);
        const QJsonArray elencoGiorni = d.value("days").toArray();
        // One entry per day on the terminal, in order, each as an ISO date and stored by the runs
        // above.
        ASSERT_EQ(elencoGiorni.size(), static_cast<qsizetype>(giorniA.size()));
        for (size_t i = 0; i < giorniA.size(); ++i) {
            EXPECT_EQ(elencoGiorni[static_cast<qsizetype>(i)].toObject().value("date").toString(),
                      giorniA[i].data.toString(Qt::ISODate));
            EXPECT_TRUE(elencoGiorni[static_cast<qsizetype>(i)].toObject().value("stored").toBool());
        }
    }
}
