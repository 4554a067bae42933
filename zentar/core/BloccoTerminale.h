#pragma once
// One holder at a time per terminal, across every program of a site that collects it or is
// connected to it: zentar-sync on any computer, Zentar's main window and console.
//
// On PostgreSQL the lock is the server's own advisory lock of the connection, which the server
// drops when the connection dies (a program killed, a computer gone). On SQLite it is an
// exclusive lock on a file beside the program, which the system drops when the process ends.
// Within one process the lock is shared: the windows of one Zentar never keep each other out.

#include <QString>

namespace zentar {

class TDMDatabase;

class BloccoTerminale {
public:
    enum class Esito {
        Preso,        // held until this object goes
        Occupato,     // another program holds it
        SenzaBlocco,  // the lock file cannot be opened: nothing is held
    };

    // Takes the terminal's lock without waiting, or with `attendi` waiting until it is free.
    BloccoTerminale(TDMDatabase& database, const QString& cartellaProgramma, int codice, bool attendi);
    ~BloccoTerminale();

    BloccoTerminale(const BloccoTerminale&) = delete;
    BloccoTerminale& operator=(const BloccoTerminale&) = delete;

    Esito esito() const { return esito_; }
    bool occupato() const { return esito_ == Esito::Occupato; }

    // How long a waiting lock pauses between two tries.
    static constexpr int kPausaMs = 250;

private:
    Esito prova();

    TDMDatabase& database_;
    QString cartellaProgramma_;
    int codice_;
    Esito esito_ = Esito::SenzaBlocco;
};

}  // namespace zentar
