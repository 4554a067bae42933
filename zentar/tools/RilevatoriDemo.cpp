/*
 * Describes the demo terminals as lists of rilevatori columns and writes them. rilevatore puts
 * together the shared columns, the connection columns and the default punch layout. Variante
 * copies one terminal, replacing or adding columns. RegistraRilevatori inserts each code not yet
 * stored through the database's table model and applies the whole batch at the end. On a
 * DatabaseError it drops the cached rows and rethrows.
 */
#include "RilevatoriDemo.h"

#include <algorithm>

#include <QSqlError>
#include <QSqlTableModel>

#include "Errors.h"

namespace zentar {

namespace {

using Colonne = std::vector<std::pair<QString, QVariant>>;

// Values written to Modalita_col: the modem terminal uses 3 and the box terminal uses 6.
constexpr int kModalitaRs232 = 3;
constexpr int kModalitaScatola = 6;
constexpr int kNumeroInScatola = 1;    // the box's first terminal on its multi-drop side
constexpr int kNumeroSulModem = 0;     // a terminal alone on its line
constexpr int kModelloPello = 0;

// The layout of the punch lines, the edit window's default values.
Colonne tracciato()
{
    // The layout of a 17-character punch line: hhmmss at 0, direction at 6, badge at 7 for 8
    // characters and the terminal number at 15 for 2. Causale shares position 6 with the
    // direction.
    return {{"Pos_Ora", "0"},     {"Len_Ora", "6"},       {"Pos_Verso", "6"},    {"Pos_Causale", "6"},
            {"Len_Causale", "1"}, {"Pos_Cartellino", "7"}, {"Len_Cartellino", "8"}, {"Pos_CodSelvo", "15"},
            {"Len_CodSelvo", "2"}, {"RecLen", "17"},       {"IndSlvPresenteNelPre", true}};
}

RilevatoreDemo rilevatore(int codice, const QString& descrizione, const QString& collegamento, Colonne colonne)
{
    // Codice comes first, then the connection columns, then the layout; Variante and the table
    // insert both rely on this one list.
    Colonne tutte{{"Codice", codice}, {"Descrizione", descrizione}, {"Presenze", true}, {"Modello", kModelloPello},
                  {"Dir", "A"}};
    tutte.insert(tutte.end(), colonne.begin(), colonne.end());
    const Colonne layout = tracciato();
    tutte.insert(tutte.end(), layout.begin(), layout.end());
    return {.Codice = codice, .Descrizione = descrizione, .collegamento = collegamento, .colonne = std::move(tutte)};
}

void inserisci(QSqlTableModel& tabella, const RilevatoreDemo& demo)
{
    QSqlRecord riga = tabella.record();
    // Only the columns set below are sent, so the others take the table's defaults instead of
    // being written as null.
    for (int i = 0; i < riga.count(); ++i)
        riga.setGenerated(i, false);  // the columns not set keep the table's defaults
    for (const auto& [colonna, valore] : demo.colonne) {
        // An unknown column throws before the row is inserted; RegistraRilevatori then drops the
        // rows already cached.
        if (riga.indexOf(colonna) < 0)
            throw DatabaseError(QStringLiteral("rilevatori has no column \"%1\"").arg(colonna));
        riga.setValue(colonna, valore);
        riga.setGenerated(colonna, true);
    }
    if (!tabella.insertRecord(-1, riga))
        throw DatabaseError(tabella.lastError().text());
}

}  // namespace

std::vector<RilevatoreDemo> RilevatoriDemo(const PorteDemo& porte)
{
    // Terminal 1 sits behind the network box at kIndirizzoScatolaDemo with Baudrate 0. Terminal 2
    // dials 5551234 through the modem on COM<portaModem>.
    return {
        rilevatore(1, QStringLiteral("Ingresso (rete)"),
                   QStringLiteral("network box %1:%2, terminal %3")
                       .arg(kIndirizzoScatolaDemo)
                       .arg(porte.portaScatola)
                       .arg(kNumeroInScatola),
                   {{"Portacom", porte.portaScatola},
                    {"Modalita_col", kModalitaScatola},
                    {"Baudrate", 0},
                    {"Parita", 0},
                    {"Indiriz_lanbrick", kIndirizzoScatolaDemo},
                    {"Indirizzo", kNumeroInScatola},
                    {"Modem", false}}),
        rilevatore(2, QStringLiteral("Magazzino (modem)"),
                   QStringLiteral("dial-up modem on COM%1, number 5551234").arg(porte.portaModem),
                   {{"Portacom", porte.portaModem},
                    {"Modalita_col", kModalitaRs232},
                    {"Baudrate", 9600},
                    {"Parita", 0},
                    {"Indirizzo", kNumeroSulModem},
                    {"Modem", true},
                    {"Telefono", "5551234"},
                    {"Modem_init", "ATZ"},
                    {"Modem_wait", 45}}),
    };
}

RilevatoreDemo Variante(const RilevatoreDemo& base, int codice, const QString& descrizione,
                        std::initializer_list<std::pair<QString, QVariant>> cambi)
{
    RilevatoreDemo copia = base;
    copia.Codice = codice;
    copia.Descrizione = descrizione;
    // Codice and Descrizione go through the same loop as cambi, so the column list agrees with the
    // struct's fields.
    std::vector<std::pair<QString, QVariant>> tutti{{QStringLiteral("Codice"), codice},
                                                    {QStringLiteral("Descrizione"), descrizione}};
    tutti.insert(tutti.end(), cambi.begin(), cambi.end());
    for (const auto& [colonna, valore] : tutti) {
        // An existing column is overwritten where it stands, keeping its order; a new one is
        // appended.
        auto presente = std::find_if(copia.colonne.begin(), copia.colonne.end(),
                                     [&](const auto& c) { return c.first == colonna; });
        if (presente != copia.colonne.end())
            presente->second = valore;
        else
            copia.colonne.emplace_back(colonna, valore);
    }
    return copia;
}

std::vector<RegistrazioneDemo> RegistraRilevatori(TDMDatabase& database, std::vector<RilevatoreDemo> rilevatori)
{
    std::vector<RegistrazioneDemo> esiti;
    QSqlTableModel& tabella = *database.tblRilevatori();
    try {
        for (RilevatoreDemo& demo : rilevatori) {
            const QSqlRecord presente = database.LeggiRilevatore(demo.Codice);
            // Codice is never null in a stored row: a null one means no row.
            if (!presente.value("Codice").isNull()) {
                // A stored code is reported with its stored description and is never changed, so
                // registering twice is harmless.
                esiti.push_back({.rilevatore = std::move(demo),
                                 .registrato = false,
                                 .descrizionePresente = presente.value("Descrizione").toString()});
                continue;
            }
            inserisci(tabella, demo);
            esiti.push_back({.rilevatore = std::move(demo), .registrato = true, .descrizionePresente = {}});
        }
        // Applied only after every row is inserted, so the rows reach the table as one batch.
        database.ApplicaRilevatori();
    } catch (const DatabaseError&) {
        // The rows inserted so far are only in the model's cache and are dropped here before the
        // error goes on to the caller.
        database.AnnullaRilevatori();  // nothing half-registered stays in the cache
        throw;
    }
    return esiti;
}

std::vector<RegistrazioneDemo> RegistraRilevatoriDemo(TDMDatabase& database, const PorteDemo& porte)
{
    return RegistraRilevatori(database, RilevatoriDemo(porte));
}

}  // namespace zentar
