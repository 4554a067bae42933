#pragma once
// A copy of zentar-sync's folder layout for one test: bin/zentar-sync as built beside a lib
// link to the built libraries, bin/Timbrature, and a folder of serial ports that COM_PORT_DIR
// names while the installation lives. Fixtures inherit it for its paths and runs.

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "RilevatoriDemo.h"
#include "SupportoE2E.h"
#include "SupportoSync.h"

class InstallazioneSync {
public:
    InstallazioneSync() = default;
    ~InstallazioneSync();

    InstallazioneSync(const InstallazioneSync&) = delete;
    InstallazioneSync& operator=(const InstallazioneSync&) = delete;

    // AmbienteDiProva, the folders, the program and COM_PORT_DIR; false, with a failure of
    // the test saying which step failed, when one does.
    bool Prepara();

    // A second copy of the layout in the folder `nome` of this one, sharing its ports: another
    // computer's collector. Its bin/zentar-sync, empty when it cannot be made.
    QString altraInstallazione(const QString& nome);

    QString radice() const { return radice_.path(); }
    QString percorso(const QString& relativo) const { return radice_.filePath(relativo); }
    QString programma() const { return percorso("bin/zentar-sync"); }
    QString cartellaProgramma() const { return percorso("bin"); }
    QString database() const { return percorso("bin/Zentar.db"); }
    QString cartellaPRE(int codice) const;
    QString porte() const { return porte_.path(); }

    // Registers the terminals in the data source the program opens, through Zentar's own data
    // module; false, with a failure of the test, when it cannot be opened or a code is taken.
    bool registra(std::vector<zentar::RilevatoreDemo> rilevatori) const;

    // A run to its end, from a working folder that is not the program's. A download of a few
    // days pauses a second before each and may dial a modem: minutes, not seconds.
    Esito sync(const QStringList& argomenti, std::chrono::milliseconds limite = std::chrono::minutes(4)) const;
    std::unique_ptr<ProgrammaAvviato> avviaSync(const QStringList& argomenti) const;

    // Starts kavex-sim with `argomenti` on its own copy of the days, kept running as `nome`
    // until stopped or the installation goes; its "ready" line, or its errors.
    QString avviaDispositivo(const QString& nome, const std::vector<GiornoDiProva>& giorni,
                             const QStringList& argomenti);
    // A network box at `indirizzo` on `porta` (0: any free one) holding the days; its UDP port,
    // 0 when it did not start.
    int avviaScatola(const QString& nome, const QString& indirizzo, int porta,
                     const std::vector<GiornoDiProva>& giorni, const QStringList& opzioni = {});
    // Stops the device `nome`; false when it did not end.
    bool fermaDispositivo(const QString& nome);

private:
    bool preparaCartella(const QString& cartella);

    QTemporaryDir radice_;
    QTemporaryDir porte_;
    int avviati_ = 0;
    std::map<QString, std::unique_ptr<ProgrammaAvviato>> dispositivi_;  // ended before the folders go
};
