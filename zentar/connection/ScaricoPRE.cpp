/*
 * Downloads one day's PRE file from the terminal into the local PRE folder, then stores it twice:
 * the whole text as a row of file, and each line, cut by the tracciato, as a row of timbrature.
 * ScaricaPRE runs the three steps in order and stops at the first failure, with a message for it.
 * RigheDelTesto is the line splitter through which both storing steps read the local file.
 */
#include "ScaricoPRE.h"

#include <optional>

#include <QDir>
#include <QFile>
#include <QThread>

#include "Errors.h"
#include "NomePRE.h"
#include "Timbratura.h"

namespace zentar {

namespace {

// Terminal files are 8-bit texts: every byte is kept as the character of the same code.
std::optional<QStringList> righeDelFile(const QString& percorso)
{
    QFile file(percorso);
    // A missing or unreadable local file gives nullopt, which callers tell apart from an empty
    // file, whose list is empty.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return RigheDelTesto(file.readAll());
}

void informa(DialogService& dialoghi, const QString& testo)
{
    dialoghi.message(MessageKind::Information, testo, MessageButtons::Ok);
}

}  // namespace

QStringList RigheDelTesto(const QByteArray& testo)
{
    // Splits on CR, LF or CRLF, and a CRLF pair ends only one line: the bytes "a\r\nb\rc" give
    // "a", "b" and "c", "a\n\n" gives "a" and an empty line, and a last line with no ending is
    // kept as well.
    QStringList righe;
    qsizetype inizio = 0;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const char c = testo[i];
        if (c != '\r' && c != '\n')
            continue;
        righe << QString::fromLatin1(testo.mid(inizio, i - inizio));
        // Skips the LF of a CRLF pair; without this the LF would close an extra empty line.
        if (c == '\r' && i + 1 < testo.size() && testo[i + 1] == '\n')
            ++i;
        inizio = i + 1;
    }
    if (inizio < testo.size())
        righe << QString::fromLatin1(testo.mid(inizio));
    return righe;
}

ScaricoPRE::ScaricoPRE(TDMDatabase& database, const StatoTerminale& stato, LibreriaKavex& kavex,
                       DialogService& dialoghi, FonteTracciato& tracciato, const Clock& orologio)
    : database_(database), stato_(stato), kavex_(kavex), dialoghi_(dialoghi), tracciato_(tracciato), orologio_(orologio)
{
}

QString ScaricoPRE::PercorsoLocale(const QString& nome) const
{
    // The file is kept under the terminal's own file name, inside the configured PRE folder, using
    // the platform's separators.
    return QDir::toNativeSeparators(stato_.CartellaPRE + QDir::separator() + nome);
}

bool ScaricoPRE::RiceviFile(const QString& nome, const QString& percorso, int32_t* risultato)
{
    // Up to kTentativi tries, each preceded by a pause of kPausaMs, the first one included. Any
    // non-negative code counts as received, and the last code seen is reported through risultato
    // when it is given.
    for (int tentativo = 0; tentativo < kTentativi; ++tentativo) {
        QThread::msleep(kPausaMs);
        const int32_t r = kavex_.RecvFile(nome, percorso);
        if (risultato)
            *risultato = r;
        if (r >= 0)
            return true;
    }
    return false;
}

bool ScaricoPRE::ScaricaPRE(const QString& nome)
{
    kavex_.EnableMeter(1);
    if (!RiceviFile(nome, PercorsoLocale(nome))) {
        informa(dialoghi_, QStringLiteral("Download Fallito"));
        return false;
    }
    if (!SalvaFile(nome)) {
        informa(dialoghi_, QStringLiteral("Salvataggio File Fallito"));
        return false;
    }
    if (!SalvaTimbrature(nome)) {
        informa(dialoghi_, QStringLiteral("Salvataggio Timbrature Fallito"));
        return false;
    }
    return true;
}

std::optional<QString> ScaricoPRE::TestoDelFile(const QString& nome) const
{
    const std::optional<QStringList> righe = righeDelFile(PercorsoLocale(nome));
    if (!righe)
        return std::nullopt;
    QString testo;
    for (const QString& riga : *righe)
        testo += riga + QStringLiteral("\r\n");
    return testo;
}

bool ScaricoPRE::SalvaFile(const QString& nome)
{
    // The new ID is this terminal's largest file ID plus one, or 1 when the terminal has no file
    // yet.
    const int id = database_.ProssimoIDFile() + 1;
    const QString data = DataDaNomePRE(nome, orologio_);
    // The file is read before counting, so a local file that cannot be opened stores nothing.
    const std::optional<QString> testo = TestoDelFile(nome);
    if (!testo)
        return false;
    // Counted for this terminal alone: collectors of other terminals store at the same time, and
    // no one else stores this terminal's files while its lock is held.
    const int prima = database_.ContaFileDelTerminale(stato_.CodiceTerminale);
    database_.InserisciFile(
        {.ID = id, .Terminale = stato_.CodiceTerminale, .Data = data, .NomeFile = nome, .Blob = *testo});
    // The insertion is judged by this terminal's file count rising by exactly one.
    return database_.ContaFileDelTerminale(stato_.CodiceTerminale) == prima + 1;
}

bool ScaricoPRE::SalvaTimbrature(const QString& nome)
{
    const std::optional<QStringList> righe = righeDelFile(PercorsoLocale(nome));
    if (!righe)
        return false;
    const QString data = DataDaNomePRE(nome, orologio_);
    // Punches are stored line by line, so a bad line fails the day while the punches of the lines
    // before it stay stored.
    for (const QString& riga : *righe) {
        RigaTimbratura timbratura{
            .ID = 0, .Terminale = stato_.CodiceTerminale, .Data = data, .Badge = {}, .Verso = 0, .Ora = {}};
        try {
            // Badge, direction and time, in this order: each may ask for a missing parameter.
            TTimbratura linea(riga, tracciato_);
            timbratura.Badge = linea.GetCartellino();
            timbratura.Verso = linea.GetVerso();
            timbratura.Ora = linea.GetOra();
        } catch (const ConversionError&) {
            // A line that cannot be cut is as unusable as one without a badge: the day fails
            // and the download goes on with the next one.
            return false;
        }
        // A line with no badge or no time, or a zero terminal code, fails the whole day at that
        // line.
        if (stato_.CodiceTerminale == 0 || timbratura.Badge.isEmpty() || timbratura.Ora.isEmpty())
            return false;
        // An identical punch is deleted first, so downloading the same day twice does not double
        // its punches.
        database_.EliminaTimbraturaUguale(timbratura);
        // IDs count per day and terminal: a day's first punch gets 1, and each later one gets the
        // current largest ID plus one.
        timbratura.ID = database_.ProssimoIDTimbratura(data) + 1;
        database_.InserisciTimbratura(timbratura);
    }
    return true;
}

// Only a result of 0 from DeleFile counts as deleted.
bool ScaricoPRE::EliminaFilePRE(const QString& nome) { return kavex_.DeleFile(nome) == 0; }

}  // namespace zentar
