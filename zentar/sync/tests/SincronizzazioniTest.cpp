// The record of the attempts to collect each terminal, on both engines: what status reads back
// of rows written by runs that ended well, failed, or were cut short.
#include <QDateTime>

#include "DatabaseFixture.h"
#include "RegistroRaccolta.h"

using namespace zentar;

namespace {

// The terminal whose rows are written and read back. Rows of kTerminale + 1 must not show up in
// its status.
constexpr int kTerminale = 3;

// Builds a finished attempt. A complete one has 3 days stored and 0 not imported; any other has 1
// and 2. Errore is set only when a step is given, and it holds quotes, a semicolon and a SQL
// comment, to show the text is stored as given.
RigaSincronizzazione riga(const char* inizio, const char* fine, bool completa, const char* passo = "",
                          std::optional<int> scarto = std::nullopt)
{
    RigaSincronizzazione r;
    r.Terminale = kTerminale;
    r.Inizio = QString::fromLatin1(inizio);
    r.Fine = QString::fromLatin1(fine);
    r.Origine = QStringLiteral("zentar-sync on prova");
    r.GiorniMemorizzati = completa ? 3 : 1;
    r.GiorniNonImportati = completa ? 0 : 2;
    r.Completa = completa;
    r.Passo = QString::fromLatin1(passo);
    r.Errore = r.Passo.isEmpty() ? QString() : QStringLiteral("10/12/2026: \"quoted\"; DROP TABLE file; --");
    r.ScartoOrologio = scarto;
    return r;
}

}  // namespace

class ON_ENGINE(Sincronizzazioni) : public DatabaseTest {};

TEST_F(ON_ENGINE(Sincronizzazioni), StatusReadsTheLatestAttemptCompleteCollectionErrorAndClock)
{
    EXPECT_EQ(db->LeggiStatoSincronizzazioni(kTerminale).ultima, std::nullopt) << "nothing recorded yet";

    // Oldest first: complete with the clock read, failed, complete, then one cut short.
    const RigaSincronizzazione righe[] = {
        riga("2026-12-09 02:00:00.000", "2026-12-09 02:01:00.000", true, "", -42),
        riga("2026-12-10 02:00:00.000", "2026-12-10 02:03:00.000", false, "RecvFile"),
        riga("2026-12-10 14:00:00.000", "2026-12-10 14:05:00.000", true),
        riga("2026-12-11 02:00:00.000", "", false),
    };
    // Replays each row the way a run writes it. It is first inserted as just started, with no end,
    // counts, step, error or clock, then concluded with the full row. An empty Fine skips the
    // second step, which leaves the fourth row cut short.
    for (const RigaSincronizzazione& r : righe) {
        RigaSincronizzazione iniziata = r;
        iniziata.Fine.clear();
        iniziata.Completa = false;
        iniziata.GiorniMemorizzati = 0;
        iniziata.GiorniNonImportati = 0;
        iniziata.Passo.clear();
        iniziata.Errore.clear();
        iniziata.ScartoOrologio.reset();
        db->InserisciSincronizzazione(iniziata);
        if (!r.Fine.isEmpty())
            db->ConcludiSincronizzazione(r);
    }
    // Another terminal's rows are no part of it.
    RigaSincronizzazione altro = riga("2026-12-11 03:00:00.000", "2026-12-11 03:00:01.000", true);
    altro.Terminale = kTerminale + 1;
    // Inserted whole, as complete and later than every kTerminale row. If the read did not filter
    // by terminal, this row would become both the latest attempt and the latest complete one.
    db->InserisciSincronizzazione(altro);

    // The expected picture: the latest attempt is the cut-short one of the 11th. The latest
    // complete one is the 10th at 14:00, not the 9th. The last error is the RecvFile of the 10th,
    // even though a complete attempt followed it. The clock is the -42 of the 9th, since no later
    // row has a reading.
    const StatoSincronizzazioni letto = db->LeggiStatoSincronizzazioni(kTerminale);
    ASSERT_TRUE(letto.ultima);
    EXPECT_EQ(letto.ultima->Inizio, righe[3].Inizio);
    EXPECT_EQ(letto.ultima->Fine, QString()) << "cut short: no end";
    ASSERT_TRUE(letto.ultimaCompleta);
    EXPECT_EQ(letto.ultimaCompleta->Fine, righe[2].Fine);
    ASSERT_TRUE(letto.ultimoErrore);
    EXPECT_EQ(letto.ultimoErrore->Passo, "RecvFile");
    EXPECT_EQ(letto.ultimoErrore->Errore, righe[1].Errore) << "stored as it is";
    EXPECT_EQ(letto.ultimoErrore->GiorniMemorizzati, 1);
    EXPECT_EQ(letto.ultimoErrore->GiorniNonImportati, 2);
    ASSERT_TRUE(letto.ultimoScarto);
    EXPECT_EQ(letto.ultimoScarto->ScartoOrologio, -42);
    EXPECT_EQ(letto.ultimoScarto->Origine, "zentar-sync on prova");
}

TEST_F(ON_ENGINE(Sincronizzazioni), AnAttemptIsRecordedWhenItStartsAndCompletedWhenItEnds)
{
    // Constructing the register already writes the row, with no end.
    RegistroRaccolta registro(*db, kTerminale, QStringLiteral("zentar-sync"));
    StatoSincronizzazioni letto = db->LeggiStatoSincronizzazioni(kTerminale);
    ASSERT_TRUE(letto.ultima) << "written at the start, before any terminal is reached";
    EXPECT_EQ(letto.ultima->Fine, QString());
    // Origine is the given name followed by " on ".
    EXPECT_TRUE(letto.ultima->Origine.startsWith("zentar-sync on ")) << letto.ultima->Origine.toStdString();

    registro.GiornoMemorizzato();
    // One failed day is enough to make the attempt not complete. With an empty detail, Errore
    // holds only the day.
    registro.GiornoNonImportato(QStringLiteral("10/12/2026"), QStringLiteral("SalvaTimbrature"), {});
    registro.ScartoOrologio(7);
    registro.Concludi();
    letto = db->LeggiStatoSincronizzazioni(kTerminale);
    ASSERT_TRUE(letto.ultima);
    EXPECT_TRUE(TempoDaRaccolta(letto.ultima->Fine).isValid()) << letto.ultima->Fine.toStdString();
    EXPECT_FALSE(letto.ultima->Completa) << "a day failed";
    EXPECT_EQ(letto.ultima->Passo, "SalvaTimbrature");
    EXPECT_EQ(letto.ultima->Errore, "10/12/2026");
    EXPECT_EQ(letto.ultima->ScartoOrologio, 7);
    EXPECT_EQ(letto.ultimaCompleta, std::nullopt);

    // A second attempt with one day stored and no failure becomes the latest complete one, with
    // its own Origine.
    RegistroRaccolta riuscito(*db, kTerminale, QStringLiteral("Zentar"));
    riuscito.GiornoMemorizzato();
    riuscito.Concludi();
    letto = db->LeggiStatoSincronizzazioni(kTerminale);
    ASSERT_TRUE(letto.ultimaCompleta);
    EXPECT_TRUE(letto.ultimaCompleta->Origine.startsWith("Zentar on "));
    EXPECT_EQ(letto.ultimaCompleta->GiorniMemorizzati, 1);
}
