/*
 * Runs the two bulk actions on the ticked days. Scarica asks for confirmation, then hands each
 * day's PRE file name to ScaricoPRE for download and storage while a RegistroRaccolta records the
 * attempt in sincronizzazioni. Elimina asks, then deletes each day's file on the terminal. Both
 * count failures without stopping at one, show a single summary message, and end in concludi, so
 * the buttons go off and the day list is asked again.
 */
#include "GiorniSpuntati.h"

#include "NomePRE.h"
#include "RegistroRaccolta.h"

namespace zentar {

GiorniSpuntati::GiorniSpuntati(TDMDatabase& database, const StatoTerminale& stato, ScaricoPRE& scarico,
                               ElencoGiorni& elenco, VistaElenco& vista, DialogService& dialoghi)
    : database_(database), stato_(stato), scarico_(scarico), elenco_(elenco), vista_(vista), dialoghi_(dialoghi)
{
}

std::optional<int> GiorniSpuntati::Scarica(const QStringList& giorni, bool eliminaScaricati)
{
    if (dialoghi_.message(MessageKind::Question, QStringLiteral("Procedere allo Scarico Delle Timbrature ?"),
                          MessageButtons::OkCancel) != Answer::Ok)
        return std::nullopt;
    // Counts the days whose download, file storage or punch storage failed; ScaricaPRE has already
    // shown its own message for each of them.
    int nonImportate = 0;
    // The sincronizzazioni row is inserted here, before the first day, so a run cut short still
    // leaves a row with no end.
    RegistroRaccolta registro(database_, stato_.CodiceTerminale, QStringLiteral("Zentar"));
    for (const QString& giorno : giorni) {
        const QString nome = NomePRE(giorno);
        if (!scarico_.ScaricaPRE(nome)) {
            ++nonImportate;
            // No error text is given, so Errore holds the day alone and Passo names ScaricaPRE as
            // the failing step.
            registro.GiornoNonImportato(giorno, QStringLiteral("ScaricaPRE"), {});
            continue;
        }
        registro.GiornoMemorizzato();
        // Only a day stored in full reaches this point, so a failed day keeps its file on the
        // terminal for another try; the result of the deletion is not checked.
        if (eliminaScaricati)
            scarico_.EliminaFilePRE(nome);
    }
    // The row is written even when every day failed; it is complete only when nonImportate stays
    // 0.
    registro.Concludi();
    if (nonImportate == 0) {
        dialoghi_.message(MessageKind::Information, QStringLiteral("Download Terminato Con Successo"),
                          MessageButtons::Ok);
        // The folder is opened only after a download without failures.
        vista_.ApriCartella();
    } else {
        dialoghi_.message(MessageKind::Information,
                          QStringLiteral("Totale Date Non Importate : %1").arg(nonImportate), MessageButtons::Ok);
    }
    // Runs in both outcomes, after the summary has been shown.
    concludi();
    return nonImportate;
}

std::optional<int> GiorniSpuntati::Elimina(const QStringList& giorni)
{
    if (dialoghi_.message(MessageKind::Warning, QStringLiteral("Cancellare le Timbrature Selezionate ?"),
                          MessageButtons::OkCancel) != Answer::Ok)
        return std::nullopt;
    int nonCancellate = 0;
    for (const QString& giorno : giorni) {
        // Any result of EliminaFilePRE other than success counts the day as not deleted.
        if (!scarico_.EliminaFilePRE(NomePRE(giorno)))
            ++nonCancellate;
    }
    dialoghi_.message(MessageKind::Information,
                      nonCancellate == 0 ? QStringLiteral("Timbrature Cancellate")
                                         : QStringLiteral("Timbrature Non Cancellate : %1").arg(nonCancellate),
                      MessageButtons::Ok);
    concludi();
    return nonCancellate;
}

void GiorniSpuntati::concludi()
{
    vista_.DisabilitaScaricaElimina();
    elenco_.AggiornaElenco();
}

}  // namespace zentar
