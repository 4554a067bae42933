/*
 * Builds the terminal services so that each one comes after those it is handed: the connection,
 * the tracciato, the downloader that uses it, the day list on the connection, and then the
 * ticked-days actions on the downloader and the list. Members are constructed in declaration
 * order, so the header has to keep this same order.
 */
#include "ServiziTerminale.h"

#include <utility>

namespace zentar {

ServiziTerminale::ServiziTerminale(TDMDatabase& database, StatoTerminale& stato, LibreriaKavex& kavex,
                                   VistaConnessione& vistaConnessione, VistaElenco& vistaElenco,
                                   DialogService& dialoghi, const Clock& orologio,
                                   FonteIndirizzoLocale indirizzoLocale)
    : connessione(database, stato, kavex, vistaConnessione, dialoghi, std::move(indirizzoLocale)),
      tracciato(database, dialoghi),
      scarico(database, stato, kavex, dialoghi, tracciato, orologio),
      elenco(connessione, vistaElenco, orologio),
      giorni(database, stato, scarico, elenco, vistaElenco, dialoghi)
{
}

}  // namespace zentar
