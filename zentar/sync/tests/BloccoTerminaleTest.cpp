// The terminal's lock across programs, on both engines: on PostgreSQL the server's advisory lock
// of the connection, on SQLite a lock on a file beside the program. Another program is played
// by a connection of its own (PostgreSQL) or an open file of its own (SQLite).
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "BloccoTerminale.h"
#include "DatabaseFixture.h"

using namespace zentar;
using namespace std::chrono_literals;

namespace {

constexpr int kTerminale = 5;
constexpr int kAltroTerminale = 6;
// The keys every collector of a site uses for a terminal's lock on PostgreSQL: Zentar's
// ("ZT") and the terminal's code. Collectors of different versions must agree on them.
constexpr int kChiaveZentar = 0x5A54;

#if defined(ZENTAR_TEST_ENGINE_POSTGRESQL)
constexpr bool kSulServer = true;
#else
constexpr bool kSulServer = false;
#endif

// Another program holding a terminal's lock.
class AltroProgramma {
public:
    AltroProgramma(const QString& cartellaProgramma, const QString& nome) : cartella_(cartellaProgramma), nome_(nome)
    {
        if (kSulServer) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", nome_);
            db.setDatabaseName("Zentar");
            aperto_ = db.open();
        }
    }
    ~AltroProgramma()
    {
        lascia();
        if (kSulServer) {
            QSqlDatabase::database(nome_, false).close();
            QSqlDatabase::removeDatabase(nome_);
        }
    }
    AltroProgramma(const AltroProgramma&) = delete;
    AltroProgramma& operator=(const AltroProgramma&) = delete;

    // Takes the lock unless another holds it.
    bool prendi(int codice)
    {
        if (kSulServer) {
            QSqlQuery q(QSqlDatabase::database(nome_, false));
            return aperto_ &&
                   q.exec(QStringLiteral("SELECT CASE WHEN pg_try_advisory_lock(%1, %2) THEN 1 ELSE 0 END")
                              .arg(kChiaveZentar)
                              .arg(codice)) &&
                   q.next() && q.value(0).toInt() == 1;
        }
        fd_ = ::open(QFile::encodeName(QDir(cartella_).filePath(QStringLiteral(".zentar-sync-%1.lock").arg(codice))),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        return fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    // Lets go the way a program that ends does: its locks given back (the server also drops
    // them with the connection, but only once the closed connection's session has ended) and
    // its connection or its file closed.
    void lascia()
    {
        if (kSulServer) {
            QSqlDatabase db = QSqlDatabase::database(nome_, false);
            if (db.isOpen())
                QSqlQuery(db).exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
            db.close();
        } else if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

private:
    QString cartella_;
    QString nome_;
    bool aperto_ = false;
    int fd_ = -1;
};

}  // namespace

class ON_ENGINE(BloccoTerminale) : public DatabaseTest {};

TEST_F(ON_ENGINE(BloccoTerminale), ATerminalHeldByAnotherProgramIsBusyUntilItLetsGo)
{
    EXPECT_EQ(db->BlocchiNelServer(), kSulServer);
    AltroProgramma altro(programFolder.path(), "altro-programma");
    ASSERT_TRUE(altro.prendi(kTerminale));
    {
        const BloccoTerminale occupato(*db, programFolder.path(), kTerminale, false);
        EXPECT_EQ(occupato.esito(), BloccoTerminale::Esito::Occupato);
        const BloccoTerminale libero(*db, programFolder.path(), kAltroTerminale, false);
        EXPECT_EQ(libero.esito(), BloccoTerminale::Esito::Preso) << "another terminal is not held";
    }
    altro.lascia();
    const BloccoTerminale preso(*db, programFolder.path(), kTerminale, false);
    EXPECT_EQ(preso.esito(), BloccoTerminale::Esito::Preso);

    AltroProgramma terzo(programFolder.path(), "terzo-programma");
    EXPECT_FALSE(terzo.prendi(kTerminale)) << "the lock taken here is seen by other programs";
}

TEST_F(ON_ENGINE(BloccoTerminale), WithinOneProgramTheLockIsSharedAndGoesWithTheLastHolder)
{
    AltroProgramma altro(programFolder.path(), "altro-programma");
    {
        const BloccoTerminale finestra(*db, programFolder.path(), kTerminale, false);
        ASSERT_EQ(finestra.esito(), BloccoTerminale::Esito::Preso);
        {
            const BloccoTerminale console(*db, programFolder.path(), kTerminale, false);
            EXPECT_EQ(console.esito(), BloccoTerminale::Esito::Preso) << "the program's own windows share it";
        }
        EXPECT_FALSE(altro.prendi(kTerminale)) << "still held by the first holder";
    }
    EXPECT_TRUE(altro.prendi(kTerminale)) << "free once the last holder went";
}

TEST_F(ON_ENGINE(BloccoTerminale), AWaitingRunTakesTheLockOnceTheOtherProgramEnds)
{
    std::atomic<bool> preso{false};
    std::atomic<bool> lasciato{false};
    const QString cartella = programFolder.path();
    std::thread altro([&] {
        AltroProgramma p(cartella, "altro-nel-thread");
        preso = p.prendi(kTerminale);
        std::this_thread::sleep_for(preso ? 700ms : 0ms);
        lasciato = true;
        p.lascia();
    });
    while (!preso && !lasciato)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(preso.load());
    const BloccoTerminale atteso(*db, programFolder.path(), kTerminale, true);
    EXPECT_TRUE(lasciato.load()) << "taken while the other program still held it";
    EXPECT_EQ(atteso.esito(), BloccoTerminale::Esito::Preso);
    altro.join();
}
