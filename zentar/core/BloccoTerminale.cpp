#include "BloccoTerminale.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include <QDir>
#include <QFile>
#include <QThread>

#include "DMDatabase.h"
#include "Errors.h"

namespace zentar {

namespace {

// The locks this process holds, by terminal: taken from the server or the file on the first
// holder, given back with the last.
struct Tenuto {
    int titolari = 0;
    int fd = -1;  // the lock file; -1 for the server's lock
};

std::map<int, Tenuto>& tenuti()
{
    static std::map<int, Tenuto> mappa;
    return mappa;
}

// Opens the terminal's lock file, shared by the operators' group (the umask decides); flock
// needs no write access, so a file made by another user whose group may not write it serves.
int apriFile(const QString& cartellaProgramma, int codice)
{
    const QString percorso = QDir(cartellaProgramma).filePath(QStringLiteral(".zentar-sync-%1.lock").arg(codice));
    const QByteArray nome = QFile::encodeName(percorso);
    int fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0 && errno == EACCES)
        fd = ::open(nome.constData(), O_RDONLY | O_CLOEXEC);
    return fd;
}

BloccoTerminale::Esito provaFile(const QString& cartellaProgramma, int codice, Tenuto& tenuto)
{
    const int fd = apriFile(cartellaProgramma, codice);
    if (fd < 0)
        return BloccoTerminale::Esito::SenzaBlocco;
    int esito = 0;
    do {
        esito = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (esito != 0 && errno == EINTR);
    if (esito == 0) {
        tenuto.fd = fd;
        return BloccoTerminale::Esito::Preso;
    }
    const bool occupato = errno == EWOULDBLOCK;
    ::close(fd);
    return occupato ? BloccoTerminale::Esito::Occupato : BloccoTerminale::Esito::SenzaBlocco;
}

}  // namespace

BloccoTerminale::BloccoTerminale(TDMDatabase& database, const QString& cartellaProgramma, int codice, bool attendi)
    : database_(database), cartellaProgramma_(cartellaProgramma), codice_(codice)
{
    esito_ = prova();
    while (attendi && esito_ == Esito::Occupato) {
        QThread::msleep(kPausaMs);
        esito_ = prova();
    }
}

BloccoTerminale::Esito BloccoTerminale::prova()
{
    Tenuto& tenuto = tenuti()[codice_];
    if (tenuto.titolari > 0) {
        ++tenuto.titolari;
        return Esito::Preso;
    }
    Esito esito = Esito::SenzaBlocco;
    try {
        esito = database_.BlocchiNelServer()
                    ? (database_.ProvaBloccoNelServer(codice_) ? Esito::Preso : Esito::Occupato)
                    : provaFile(cartellaProgramma_, codice_, tenuto);
    } catch (const DatabaseError&) {
        // A server that does not answer cannot hold the lock; what needs it will fail on its own.
        esito = Esito::SenzaBlocco;
    }
    if (esito == Esito::Preso)
        tenuto.titolari = 1;
    else
        tenuti().erase(codice_);
    return esito;
}

BloccoTerminale::~BloccoTerminale()
{
    if (esito_ != Esito::Preso)
        return;
    const auto trovato = tenuti().find(codice_);
    if (trovato == tenuti().end() || --trovato->second.titolari > 0)
        return;
    if (trovato->second.fd >= 0) {
        ::close(trovato->second.fd);
    } else {
        try {
            database_.RilasciaBloccoNelServer(codice_);
        } catch (const DatabaseError&) {
            // A lost connection has dropped the lock with it.
        }
    }
    tenuti().erase(trovato);
}

}  // namespace zentar
