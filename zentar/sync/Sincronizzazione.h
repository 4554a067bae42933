#pragma once
// The work of zentar-sync on Zentar's own data source and destination folders, through the
// same connection, download, storage and export classes as the main window.

#include <memory>
#include <optional>

#include <QDateTime>

#include "Avanzamento.h"
#include "DMDatabase.h"
#include "LibreriaKavex.h"
#include "RegistroRaccolta.h"
#include "RigaDiComando.h"
#include "ServiziTerminale.h"
#include "TerminalState.h"
#include "VisteSenzaFinestre.h"

namespace zentar {

// Exit statuses, worst last; kNonAggiornato only from status --max-age.
enum Esito { kFatto = 0, kGiorniFalliti = 1, kNonRaggiunto = 2, kUsoErrato = 3, kNonAggiornato = 4 };

// What a download did, summed over its terminals.
struct Conteggi {
    int terminali = 0;
    int memorizzati = 0;
    int falliti = 0;
    int nonRaggiunti = 0;
    int occupati = 0;
    Conteggi& operator+=(const Conteggi& altri);
};

// The summary line of a download.
QString Riepilogo(const Conteggi& c);

// A job's own summary, for the run that started it, and back; nothing for another line.
QString RiepilogoDelLavoro(const Conteggi& c);
std::optional<Conteggi> LeggiRiepilogoDelLavoro(const QString& riga);

// download's --jobs when none is given: one per link, at most this many.
constexpr int kLavoriPredefiniti = 4;

// Set in the environment of a job that a run started: the job collects its link and reports
// with RiepilogoDelLavoro.
constexpr const char* kVariabileLavoro = "ZENTAR_SYNC_JOB";

class Sincronizzazione {
public:
    // Opens the data source; null with `errore` when it cannot be opened.
    static std::unique_ptr<Sincronizzazione> Apri(const QString& cartellaProgramma, QString& errore);

    int Esegui(const Richiesta& richiesta);

private:
    explicit Sincronizzazione(const QString& cartellaProgramma);

    int elenco(bool json);
    int giorni(int codice, bool json);
    int stato(const Richiesta& richiesta);
    int scarica(const Richiesta& richiesta);
    // The terminals of a download: those named, or every registered one in code order.
    std::vector<int> terminaliDa(const Richiesta& richiesta);
    // One after another in this process.
    int scaricaInSequenza(const std::vector<int>& codici, const Richiesta& richiesta, Conteggi& conteggi);
    int esporta(const Richiesta& richiesta);
    int orologio(int codice, bool imposta);

    // Selects and connects the terminal; false (with a log line, and the failing step in
    // `raccolta`) when it cannot be reached.
    bool raggiungi(int codice, RegistroRaccolta* raccolta = nullptr);
    void lascia(int codice);
    // The punch days on the connected terminal, dd/mm/yyyy in date order.
    QStringList giorniSulTerminale();
    struct Fallimento {
        QString passo;      // RecvFile, SalvaFile or SalvaTimbrature; empty when the day is stored
        QString dettaglio;  // the library's or the database's text, when there is one
    };
    // Downloads and stores one day.
    Fallimento scaricaGiorno(const QString& nome, int& timbrature);
    int scaricaTerminale(int codice, const Richiesta& richiesta, Conteggi& conteggi);
    // The days due on the connected terminal: those not stored, those stored only in part, and
    // the latest stored again; in date order.
    QStringList giorniDaScaricare(int codice, const Richiesta& richiesta);
    // download --max-drift: compares the connected terminal's clock and sets it when asked.
    void controllaOrologio(int codice, const Richiesta& richiesta, RegistroRaccolta& registro);
    struct LetturaOrologio {
        QDateTime terminale;  // invalid when the terminal's texts make no date and time
        QDateTime computer;   // read right after the terminal's
        QString testo;        // the terminal's date and time as it gave them
    };
    // Reads the connected terminal's clock; nothing (with a log line) when it cannot be read.
    std::optional<LetturaOrologio> leggiOrologio(int codice);
    // Sets the terminal's clock to this computer's; false (with a log line) when refused.
    bool impostaOrologio(int codice);
    bool registrato(int codice);

    QString cartellaProgramma_;
    StatoTerminale stato_;
    std::unique_ptr<TDMDatabase> database_;
    LibreriaKavex kavex_;
    VisteSenzaFinestre viste_;
    DialoghiSenzaFinestre dialoghi_;
    BarraAvanzamento barra_;
    std::unique_ptr<ServiziTerminale> servizi_;
    std::unique_ptr<CollegamentoAvanzamento> avanzamento_;
};

}  // namespace zentar
