/*
 * Turns the argument list into a Richiesta. Element 0 is the subcommand, and one reader per
 * subcommand fills in its codes, options and dates. Every failure returns nothing and puts a
 * one-line reason in `errore`; the generic message for a subcommand is used only when no more
 * specific reason was set. Uso gives the usage text and the exit statuses that the other commands
 * return.
 */
#include "RigaDiComando.h"

#include <functional>
#include <type_traits>

namespace zentar {

namespace {

// Accepts only positive integers: "0", "-3" and "x" all give nothing.
std::optional<int> codice(const QString& testo)
{
    bool ok = false;
    const int valore = testo.toInt(&ok);
    return ok && valore > 0 ? std::optional<int>(valore) : std::nullopt;
}

bool leggiCodice(const QStringList& a, qsizetype i, Richiesta& r, QString& errore)
{
    // The argument at `i` must exist and be a valid code. A missing argument gives the same error
    // as a bad one.
    if (i >= a.size() || !codice(a.at(i))) {
        errore = QStringLiteral("a terminal code is needed");
        return false;
    }
    r.codici.push_back(*codice(a.at(i)));
    return true;
}

// The number after option `a[i]`, at least `minimo`; nothing (with `errore`) when there is none.
template <typename Numero>
std::optional<Numero> numeroDopo(const QStringList& a, qsizetype& i, Numero minimo, QString& errore)
{
    const QString opzione = a.at(i);
    bool ok = false;
    double valore = 0;
    // `i` is moved onto the value, so the caller's loop skips it. A missing value leaves `ok`
    // false.
    if (i + 1 < a.size())
        valore = a.at(++i).toDouble(&ok);
    // The value is read as a double and checked against the limits. An integer type also rejects
    // fractions: "--jobs 2.5" fails with "--jobs needs a number of at least 1". Values above 1e9
    // are rejected for every type.
    if (!ok || valore < minimo || (std::is_integral_v<Numero> && valore != static_cast<double>(static_cast<long long>(valore))) ||
        valore > 1e9) {
        errore = QStringLiteral("%1 needs a number of at least %2").arg(opzione).arg(minimo);
        return std::nullopt;
    }
    return static_cast<Numero>(valore);
}

bool leggiScarica(const QStringList& a, Richiesta& r, QString& errore)
{
    // Codes and options may come in any order. Each option is handled where it appears.
    for (qsizetype i = 1; i < a.size(); ++i) {
        const QString& x = a.at(i);
        if (x == QLatin1String("--jobs")) {
            if (!(r.lavori = numeroDopo<int>(a, i, 1, errore)))
                return false;
        } else if (x == QLatin1String("--max-drift")) {
            if (!(r.scartoMassimo = numeroDopo<int>(a, i, 0, errore)))
                return false;
        } else if (x == QLatin1String("--wait")) {
            r.attendi = true;
        } else if (x == QLatin1String("--set-clock")) {
            r.impostaOrologio = true;
        } else if (x == QLatin1String("--all")) {
            r.tutti = true;
        } else if (x == QLatin1String("--delete")) {
            r.elimina = true;
        } else if (x == QLatin1String("--since")) {
            r.dal = i + 1 < a.size() ? DataDelTesto(a.at(++i)) : std::nullopt;
            if (!r.dal) {
                errore = QStringLiteral("--since needs a date dd/mm/yyyy");
                return false;
            }
        } else if (codice(x)) {
            r.codici.push_back(*codice(x));
        } else {
            errore = QStringLiteral("unknown argument '%1'").arg(x);
            return false;
        }
    }
    // Exactly one of --all and named codes is required. "download --all 4" is true == true, and a
    // bare "download" is false == false: both are rejected.
    if (r.tutti == !r.codici.empty()) {
        errore = QStringLiteral("name the terminals or --all, not both");
        return false;
    }
    // Checked after the loop, so --set-clock may come before or after --max-drift.
    if (r.impostaOrologio && !r.scartoMassimo) {
        errore = QStringLiteral("--set-clock needs --max-drift");
        return false;
    }
    return true;
}

// --json, and what `altre` accepts, after the command and its `posizionali` positional
// arguments; the positional ones left in `restanti`.
bool leggiOpzioni(const QStringList& a, Richiesta& r, QStringList& restanti, QString& errore,
                  const std::function<bool(const QStringList&, qsizetype&)>& altre = {})
{
    // Every argument except --json and those claimed by `altre` is either an unknown option (if it
    // starts with "--") or positional.
    for (qsizetype i = 1; i < a.size(); ++i) {
        if (a.at(i) == QLatin1String("--json")) {
            r.json = true;
        } else if (altre && altre(a, i)) {
            if (!errore.isEmpty())
                return false;
        } else if (a.at(i).startsWith(QLatin1String("--"))) {
            errore = QStringLiteral("unknown option '%1'").arg(a.at(i));
            return false;
        } else {
            restanti << a.at(i);
        }
    }
    return true;
}

bool leggiEsporta(const QStringList& a, Richiesta& r, QString& errore)
{
    QStringList posizionali;
    for (qsizetype i = 1; i < a.size(); ++i) {
        // --csv may appear anywhere among the four positional arguments.
        if (a.at(i) == QLatin1String("--csv"))
            r.csv = true;
        else
            posizionali << a.at(i);
    }
    if (posizionali.size() != 4 || !codice(posizionali.at(0))) {
        errore = QStringLiteral("export needs CODE FROM TO DIR");
        return false;
    }
    r.codici.push_back(*codice(posizionali.at(0)));
    const std::optional<QDate> da = DataDelTesto(posizionali.at(1));
    const std::optional<QDate> a_ = DataDelTesto(posizionali.at(2));
    if (!da || !a_) {
        errore = QStringLiteral("the dates must be dd/mm/yyyy");
        return false;
    }
    // The two dates may be equal: that exports a single day.
    if (*a_ < *da) {
        errore = QStringLiteral("the end date is before the start date");
        return false;
    }
    r.inizio = *da;
    r.fine = *a_;
    r.cartella = posizionali.at(3);
    return true;
}

}  // namespace

std::optional<QDate> DataDelTesto(const QString& testo)
{
    // QDate::fromString rejects impossible days and text in any other layout, which both become
    // nothing.
    const QDate data = QDate::fromString(testo, QStringLiteral("dd/MM/yyyy"));
    return data.isValid() ? std::optional<QDate>(data) : std::nullopt;
}

std::optional<Richiesta> LeggiRigaDiComando(const QStringList& a, QString& errore)
{
    Richiesta r;
    if (a.isEmpty()) {
        errore = QStringLiteral("a command is needed");
        return std::nullopt;
    }
    const QString& comando = a.front();
    bool ok = false;
    QStringList restanti;
    if (comando == QLatin1String("list")) {
        r.comando = Sottocomando::Elenco;
        ok = leggiOpzioni(a, r, restanti, errore) && restanti.isEmpty();
        if (!ok && errore.isEmpty())
            errore = QStringLiteral("list takes no arguments");
    } else if (comando == QLatin1String("days")) {
        r.comando = Sottocomando::Giorni;
        // The code is put back after the command, so leggiCodice can read it at index 1 as it does
        // for the full argument list.
        ok = leggiOpzioni(a, r, restanti, errore) && restanti.size() == 1 &&
             leggiCodice(QStringList{comando} + restanti, 1, r, errore);
        if (!ok && errore.isEmpty())
            errore = QStringLiteral("days needs one terminal code");
    } else if (comando == QLatin1String("status")) {
        r.comando = Sottocomando::Stato;
        // Consumes --max-age and its value. On a bad value it leaves `etaMassima` empty but still
        // returns true, so leggiOpzioni stops on the message that numeroDopo set.
        const auto eta = [&](const QStringList& x, qsizetype& i) {
            if (x.at(i) != QLatin1String("--max-age"))
                return false;
            r.etaMassima = numeroDopo<double>(x, i, 0.0, errore);
            return true;
        };
        ok = leggiOpzioni(a, r, restanti, errore, eta) && restanti.isEmpty();
        if (!ok && errore.isEmpty())
            errore = QStringLiteral("status takes only --max-age HOURS and --json");
    } else if (comando == QLatin1String("download")) {
        r.comando = Sottocomando::Scarica;
        ok = leggiScarica(a, r, errore);
    } else if (comando == QLatin1String("export")) {
        r.comando = Sottocomando::Esporta;
        ok = leggiEsporta(a, r, errore);
    } else if (comando == QLatin1String("clock")) {
        r.comando = Sottocomando::Orologio;
        // Accepts exactly "clock CODE" or "clock CODE --set". "clock --set 5" fails, because index
        // 1 is not a code.
        r.imposta = a.size() == 3 && a.at(2) == QLatin1String("--set");
        ok = (a.size() == 2 || r.imposta) && leggiCodice(a, 1, r, errore);
        if (!ok && errore.isEmpty())
            errore = QStringLiteral("clock needs one terminal code and optionally --set");
    } else {
        errore = QStringLiteral("unknown command '%1'").arg(comando);
    }
    return ok ? std::optional<Richiesta>(r) : std::nullopt;
}

QString Uso()
{
    // The exit statuses listed here are the ones the download, export, clock and status commands
    // return.
    return QStringLiteral(
        "usage:\n"
        "  zentar-sync list [--json]\n"
        "  zentar-sync days CODE [--json]\n"
        "  zentar-sync download (CODE... | --all) [--since dd/mm/yyyy] [--delete] [--jobs N] [--wait]\n"
        "                       [--max-drift SECONDS [--set-clock]]\n"
        "  zentar-sync export CODE FROM TO DIR [--csv]      (dates dd/mm/yyyy)\n"
        "  zentar-sync clock CODE [--set]\n"
        "  zentar-sync status [--max-age HOURS] [--json]\n"
        "exit status: 0 done, 1 some days not imported, 2 a terminal not reached, 3 bad usage or data source,\n"
        "             4 (status --max-age) a terminal not collected in full within HOURS\n");
}

}  // namespace zentar
