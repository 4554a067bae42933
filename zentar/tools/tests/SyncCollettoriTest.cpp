// Two collectors (two program folders, as on two computers) on one PostgreSQL data source: the
// terminal's lock is the server's, so they never collect one terminal at once, and the lock of
// a collector killed with SIGKILL goes with its connection.
#include <QDir>
#include <QFileInfo>

#include "ConnessioneDiProva.h"
#include "InstallazioneSync.h"
#include "QtPrinters.h"
#include "RilevatoriDemo.h"
#include "SupportoE2E.h"
#include "SupportoSync.h"
#include "TurnoPostgreSQL.h"

using namespace zentar;

namespace {

// The tests' data source, read before AmbienteDiProva hides every data source.
const QByteArray kOdbcIni = qgetenv("ODBCINI");

constexpr int kGiorni = 4;
constexpr int kNumeroLinea = 0;
constexpr auto kLimite = 4min;
// The keys of a terminal's lock on the server: Zentar's, then the terminal's code.
constexpr int kChiaveZentar = 0x5A54;

// Whether another connection holds the terminal's lock: taken and given back when free.
bool tenuto(ConnessioneDiProva& c, int codice)
{
    const int preso = c.numero(QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1, %2) THEN 1 ELSE 0 END")
                                   .arg(kChiaveZentar)
                                   .arg(codice));
    if (preso != 1)
        return true;
    EXPECT_TRUE(c.esegui(QStringLiteral("SELECT pg_advisory_unlock(%1, %2)").arg(kChiaveZentar).arg(codice)));
    return false;
}

// The punches of the terminal on the day, "badge direction time" in ID order.
QStringList timbrature(ConnessioneDiProva& c, int codice, const QString& data)
{
    return RigheDellaQuery(c.db(),
                           QStringLiteral(R"(SELECT "Badge", "Verso", "Ora" FROM timbrature)"
                                          R"( WHERE "Terminale" = ? AND "Data" = ? ORDER BY "ID")"),
                           {codice, data});
}

}  // namespace

class DueCollettori : public ::testing::Test, protected InstallazioneSync {
protected:
    void SetUp() override
    {
        if (kOdbcIni.isEmpty())
            GTEST_SKIP() << "ODBCINI not set: no PostgreSQL data source \"Zentar\" to test on";
        AmbienteDiProva();
        qputenv("ODBCINI", kOdbcIni);
        qunsetenv("ODBCSYSINI");
        turno_.Prendi();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Prepara());
        secondo_ = altraInstallazione("secondo");
        ASSERT_FALSE(secondo_.isEmpty());
        ASSERT_EQ(MotoreScelto(MotoreDatabase::Automatico), MotoreDatabase::ODBC);
        for (int codice : {3, 4}) {
            giorni_[codice] = GiorniDiProva(codice, kNumeroLinea, kGiorni);
            const QString pronta = avviaDispositivo(
                QStringLiteral("COM%1").arg(codice), giorni_[codice],
                {"rs232", "--dir", porte(), "--port", QString::number(codice)});
            ASSERT_TRUE(pronta.startsWith("ready ")) << pronta.toStdString();
        }
        ASSERT_TRUE(registra({RilevatoreSullaLinea(3, QStringLiteral("Reparto (linea)"), 3),
                              RilevatoreSullaLinea(4, QStringLiteral("Magazzino (linea)"), 4)}));
    }

    // Every day of the terminal stored once, as the terminal holds it.
    void controllaGiorni(ConnessioneDiProva& controllo, int codice)
    {
        for (const GiornoDiProva& giorno : giorni_[codice]) {
            SCOPED_TRACE(QStringLiteral("terminal %1 %2").arg(codice).arg(giorno.testo()).toStdString());
            EXPECT_EQ(timbrature(controllo, codice, giorno.testo()), giorno.attese());
        }
    }

    QString secondo_;
    std::map<int, std::vector<GiornoDiProva>> giorni_;

private:
    TurnoPostgreSQL turno_;
};

TEST_F(DueCollettori, NeverCollectATerminalAtOnceAndAKilledCollectorsLockGoesWithIt)
{
    {
        SCOPED_TRACE("a collector killed with SIGKILL in the middle of a day");
        const auto ucciso = avviaSync({"download", "3"});
        const QString primoFile = QDir(cartellaPRE(3)).filePath(giorni_[3][0].nome());
        ASSERT_TRUE(AttendiFinche([&] { return QFileInfo::exists(primoFile) || ucciso->finitoEntro(0ms); }, kLimite));
        ASSERT_FALSE(ucciso->finitoEntro(0ms)) << "it ended before it could be killed";
        {
            ConnessioneDiProva controllo;
            EXPECT_TRUE(tenuto(controllo, 3)) << "the running collector holds terminal 3 on the server";
        }
        ucciso->uccidi();
        ConnessioneDiProva controllo;
        EXPECT_TRUE(AttendiFinche([&] { return !tenuto(controllo, 3); }, 30s)) << "the server kept the dead collector's lock";
        const Esito dopo = Esegui(secondo_, {"download", "3"}, radice(), kLimite);
        EXPECT_EQ(dopo.codice, 0) << Racconta(dopo);
        EXPECT_FALSE(dopo.errori.contains("busy")) << Racconta(dopo);
        controllaGiorni(controllo, 3);
    }
    {
        SCOPED_TRACE("two collectors of every terminal at once");
        const auto primo = avviaSync({"download", "--all", "--jobs", "1"});
        const auto secondo = std::make_unique<ProgrammaAvviato>(secondo_, QStringList{"download", "--all", "--jobs", "1"},
                                                                 radice());
        const Esito a = primo->attendiFine(kLimite);
        const Esito b = secondo->attendiFine(kLimite);
        EXPECT_EQ(a.codice, 0) << Racconta(a);
        EXPECT_EQ(b.codice, 0) << Racconta(b);
        ConnessioneDiProva controllo;
        controllaGiorni(controllo, 3);
        controllaGiorni(controllo, 4);
        EXPECT_EQ(Doppioni(controllo.db()), QStringList());
        // Each terminal's attempts, whichever collector made them, one after another.
        const std::vector<Sessione> sessioni = Sessioni(controllo.db());
        for (size_t i = 0; i < sessioni.size(); ++i) {
            for (size_t j = i + 1; j < sessioni.size(); ++j) {
                EXPECT_FALSE(sessioni[i].terminale == sessioni[j].terminale && SiSovrappongono(sessioni[i], sessioni[j]))
                    << "terminal " << sessioni[i].terminale << " collected by both at once";
            }
        }
        // Both runs saw both terminals: collected, or busy while the other held it.
        for (const Esito* e : {&a, &b}) {
            for (int codice : {3, 4}) {
                const QString occupato = QStringLiteral("terminal %1: busy (held by another run)").arg(codice);
                const bool raccolto = e->errori.contains(QStringLiteral("terminal %1 ").arg(codice));
                EXPECT_NE(raccolto, e->errori.contains(occupato)) << Racconta(*e);
            }
        }
    }
}
