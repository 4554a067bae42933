// A terminal held by one program is left alone by the others: the main window connected to a
// terminal while the real bin/zentar-sync runs (it reports the terminal busy, or with --wait
// collects it once the window lets go), and CONNETTI on a terminal another program holds.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QSqlQuery>

#include "Connessione.h"
#include "FinestreSimulate.h"

using namespace zentar;
using namespace std::chrono_literals;

namespace {

constexpr int kCodice = 3;
// In 2015 (the windows' clock) and in any year of this decade's second half (zentar-sync's),
// the file of 31/12/2015, or of 2025.
const sim::DriveFiles kGiorno{{"PRE51231", kTrentuno}};

}  // namespace

class TerminaleOccupato : public FinestreSimulate {
protected:
    // bin/zentar-sync as built, run from the windows' program folder on its Zentar.db, seeing
    // no ODBC data source; not started when it cannot be copied there.
    void avviaSync(QProcess& sync, const QStringList& argomenti)
    {
        const QString programma = QDir(cartella.path()).filePath("zentar-sync");
        if (!QFile::exists(programma))
            ASSERT_TRUE(QFile::copy(ZENTAR_SYNC, programma));
        ASSERT_TRUE(nessunaOrigine_.isValid());
        QFile vuoto(QDir(nessunaOrigine_.path()).filePath("odbc.ini"));
        ASSERT_TRUE(vuoto.open(QIODevice::WriteOnly));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_LIBRARY_PATH", ZENTAR_LIB_DIR);
        env.insert("ODBCINI", vuoto.fileName());
        env.insert("ODBCSYSINI", nessunaOrigine_.path());
        sync.setProcessEnvironment(env);
        sync.start(programma, argomenti);
        ASSERT_TRUE(sync.waitForStarted());
    }
    static QString registroDi(QProcess& sync) { return QString::fromLocal8Bit(sync.readAllStandardError()); }

    int timbratureSalvate()
    {
        QSqlQuery q(db().dbZentar());
        EXPECT_TRUE(q.exec(QStringLiteral(R"(SELECT COUNT(*) FROM timbrature WHERE "Terminale" = 3)")));
        return q.next() ? q.value(0).toInt() : -1;
    }

private:
    QTemporaryDir nessunaOrigine_;
};

TEST_F(TerminaleOccupato, ZentarSyncFindsTheWindowsTerminalBusyAndWithWaitCollectsItOnceItIsLetGo)
{
    collegatoSuLinea(kGiorno, kCodice);
    ASSERT_FALSE(HasFatalFailure());

    QProcess occupato;
    avviaSync(occupato, {"download", "3"});
    ASSERT_TRUE(occupato.waitForFinished(60000));
    const QString registro = registroDi(occupato);
    EXPECT_EQ(occupato.exitCode(), 0) << registro.toStdString();
    EXPECT_EQ(registro.trimmed(), "terminal 3: busy (held by another run)");
    EXPECT_EQ(timbratureSalvate(), 0);
    // The line is as the window left it: its next exchange goes through.
    clic("btnRefresh");
    EXPECT_EQ(principale<QListWidget>("listFilePre")->count(), 1) << testo("ConsoleMainErr").toStdString();

    QProcess inAttesa;
    avviaSync(inAttesa, {"download", "3", "--wait"});
    EXPECT_FALSE(inAttesa.waitForFinished(1500)) << "it did not wait: " << registroDi(inAttesa).toStdString();
    clic("btnDisconnetti");
    ASSERT_TRUE(inAttesa.waitForFinished(120000));
    const QString dopo = registroDi(inAttesa);
    EXPECT_EQ(inAttesa.exitCode(), 0) << dopo.toStdString();
    EXPECT_EQ(dopo.trimmed(), "terminal 3 31/12/2025: stored 2 punches");
    EXPECT_EQ(timbratureSalvate(), 2);
}

TEST_F(TerminaleOccupato, ConnettiOnATerminalAnotherProgramHoldsSaysSoAndSendsNothing)
{
    suLinea(kavex_test::makeDevice(3, 0, terminaleCon(kGiorno)));
    registra(kCodice, {{"Portacom", kavex_test::kPort}, {"Modalita_col", 3}, {"Baudrate", 38400}, {"Parita", 0},
                       {"Descrizione", "Reparto"}});
    scegli(kCodice);
    // Another program's lock: an open file of its own on the terminal's lock file.
    const QByteArray file = QFile::encodeName(QDir(cartella.path()).filePath(".zentar-sync-3.lock"));
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    kavex.chiamate.clear();
    dialogs.shown.clear();
    dialogs.answers = {Answer::Ok};

    clic("btnConnetti");
    EXPECT_EQ(dialogs.texts(), QStringList{MessaggioOccupato("Reparto")});
    EXPECT_EQ(testo("ConsoleMainErr"), MessaggioOccupato("Reparto"));
    EXPECT_TRUE(kavex.chiamateDi("InitCOMM").isEmpty()) << kavex.chiamate.join(", ").toStdString();
    EXPECT_TRUE(kavex.chiamateDi("PostCommand").isEmpty());
    EXPECT_TRUE(abilitato("btnConnetti"));
    EXPECT_FALSE(abilitato("btnDisconnetti"));
    EXPECT_EQ(coloreIndicatore(), kSpento);

    ::close(fd);
    dialogs.shown.clear();
    clic("btnConnetti");
    EXPECT_TRUE(abilitato("btnDisconnetti")) << "free once the other program let go: " << testo("ConsoleMainErr").toStdString();
    EXPECT_TRUE(dialogs.shown.empty());
    clic("btnDisconnetti");
}
