#pragma once
// A download of several links at once. Kavex keeps one state per process, so each link is
// collected by a job of its own: this program run again on the link's terminals, its log
// lines passed on whole as they come, its summary gathered into the run's.

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QByteArray>
#include <QProcess>

#include "Linee.h"
#include "RigaDiComando.h"
#include "Sincronizzazione.h"

namespace zentar {

class RaccoltaParallela {
public:
    // `lavori` links at most at once, taken in their order.
    RaccoltaParallela(std::vector<Linea> linee, const Richiesta& richiesta, int lavori);

    // Runs every link's job; the worst exit status of them, the sum of their summaries.
    int Esegui(Conteggi& conteggi);

private:
    struct Lavoro {
        const Linea* linea = nullptr;
        std::unique_ptr<QProcess> processo;
        QByteArray errori;  // what came on its standard error after its last whole line
        bool finito = false;
    };

    QStringList argomenti(const Linea& linea) const;
    // A box waits while another job uses its UDP port, where the system cannot share one.
    bool puoPartire(const Linea& linea) const;
    void avviaQuelliPronti();
    void avvia(Lavoro& lavoro);
    void inoltraErrori(Lavoro& lavoro, bool tutto);
    void concludi(Lavoro& lavoro, int codiceUscita, QProcess::ExitStatus stato);

    std::vector<Linea> linee_;
    Richiesta richiesta_;
    int lavori_;
    bool portePerProcesso_ = true;  // each job's socket may share its UDP port with the others'
    std::vector<Lavoro> lavoriDaFare_;
    std::multiset<int> porteInUso_;
    size_t prossimo_ = 0;
    int inCorso_ = 0;
    int esito_ = kFatto;
    Conteggi conteggi_;
};

}  // namespace zentar
