/*
 * Lays out a private copy of zentar-sync's installation in temporary folders and runs programs
 * from it. Prepara must come first: it sets up the test environment, builds the folders and the
 * program copy, then sets COM_PORT_DIR. The other members only build paths from radice_ or start
 * processes there. Simulated devices are kept by name in dispositivi_; stopping one removes it,
 * and the destructor ends the rest before unsetting COM_PORT_DIR and deleting the folders.
 */
#include "InstallazioneSync.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "DMDatabase.h"
#include "TerminalState.h"

namespace {

// Turns a failed step into a test failure naming it, and passes the result through.
bool riuscito(bool fatto, const char* passo)
{
    if (!fatto)
        ADD_FAILURE() << "cannot prepare the installation: " << passo;
    return fatto;
}

}  // namespace

InstallazioneSync::~InstallazioneSync()
{
    dispositivi_.clear();
    qunsetenv("COM_PORT_DIR");
}

bool InstallazioneSync::preparaCartella(const QString& cartella)
{
    const QDir r(cartella);
    // && stops at the first failing step, so only that step is reported and the later ones are not
    // tried.
    return riuscito(r.mkpath("bin/Timbrature"), "bin/Timbrature") &&
           riuscito(QFile::link(ZENTAR_LIB_DIR, r.filePath("lib")), "lib link") &&
           riuscito(QFile::copy(ZENTAR_SYNC, r.filePath("bin/zentar-sync")), "copy of zentar-sync");
}

QString InstallazioneSync::altraInstallazione(const QString& nome)
{
    // A second installation lives inside the first one's root and shares its ports folder; on
    // failure the path is empty.
    return preparaCartella(percorso(nome)) ? percorso(nome + "/bin/zentar-sync") : QString();
}

bool InstallazioneSync::Prepara()
{
    AmbienteDiProva();
    if (!riuscito(radice_.isValid() && porte_.isValid(), "temporary folders"))
        return false;
    if (!preparaCartella(radice_.path()))
        return false;
    // COM_PORT_DIR is set only once the layout exists, so a failed Prepara leaves it untouched.
    qputenv("COM_PORT_DIR", porte_.path().toLocal8Bit());
    return true;
}

QString InstallazioneSync::cartellaPRE(int codice) const
{
    // For example, code 3 gives <root>/bin/Timbrature/3.
    return percorso(QStringLiteral("bin/Timbrature/%1").arg(codice));
}

bool InstallazioneSync::registra(std::vector<zentar::RilevatoreDemo> rilevatori) const
{
    // The database is opened as the program would open it, from the state of bin.
    const zentar::StatoTerminale stato(cartellaProgramma());
    QString errore;
    const auto db = ApriDatabase(stato, &errore);
    if (!db) {
        ADD_FAILURE() << errore.toStdString();
        return false;
    }
    // RegistraRilevatori has already inserted and applied the free codes when a taken one is
    // found, so those stay registered.
    for (const zentar::RegistrazioneDemo& esito : zentar::RegistraRilevatori(*db, std::move(rilevatori))) {
        if (!esito.registrato) {
            ADD_FAILURE() << "code " << esito.rilevatore.Codice << " was taken";
            return false;
        }
    }
    return true;
}

Esito InstallazioneSync::sync(const QStringList& argomenti, std::chrono::milliseconds limite) const
{
    return Esegui(programma(), argomenti, radice(), limite);
}

std::unique_ptr<ProgrammaAvviato> InstallazioneSync::avviaSync(const QStringList& argomenti) const
{
    return std::make_unique<ProgrammaAvviato>(programma(), argomenti, radice());
}

QString InstallazioneSync::avviaDispositivo(const QString& nome, const std::vector<GiornoDiProva>& giorni,
                                            const QStringList& argomenti)
{
    // The counter makes each start's day files unique: the first device named "box" writes
    // terminali/box-1 and the next writes terminali/box-2.
    const QString file = percorso(QStringLiteral("terminali/%1-%2").arg(nome).arg(++avviati_));
    if (!ScriviGiorni(file, giorni))
        return QStringLiteral("cannot write ") + file;
    auto dispositivo = std::make_unique<ProgrammaAvviato>(KAVEX_SIM, argomenti + QStringList{"--files", file});
    // The first line and the errors are read before the device is stored, and whichever is not
    // empty is returned.
    const QString pronta = dispositivo->primaRiga();
    const QString errori = dispositivo->errori();
    dispositivi_[nome] = std::move(dispositivo);
    return pronta.isEmpty() ? errori : pronta;
}

int InstallazioneSync::avviaScatola(const QString& nome, const QString& indirizzo, int porta,
                                    const std::vector<GiornoDiProva>& giorni, const QStringList& opzioni)
{
    const QString pronta = avviaDispositivo(
        nome, giorni, QStringList{"box", "--address", indirizzo, "--port", QString::number(porta)} + opzioni);
    // A box that started announces "ready <address>:<port>"; anything else is reported as a
    // failure.
    if (!pronta.startsWith(QStringLiteral("ready ") + indirizzo + ':')) {
        ADD_FAILURE() << "the box did not start: " << pronta.toStdString();
        return 0;
    }
    return pronta.section(QLatin1Char(':'), -1).toInt();
}

bool InstallazioneSync::fermaDispositivo(const QString& nome)
{
    const auto trovato = dispositivi_.find(nome);
    // An unknown name fails, and so does a device that does not end; the latter stays in the map.
    if (trovato == dispositivi_.end() || !trovato->second->termina())
        return false;
    dispositivi_.erase(trovato);
    return true;
}
