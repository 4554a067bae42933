// zentar-sync's command line: what each form asks for, and what is refused as bad usage.
#include <gtest/gtest.h>

#include "RigaDiComando.h"

using namespace zentar;

namespace {

// Splits on spaces and drops empty parts, so "" gives an empty argument list. The error text is
// copied out only when a place for it is given.
std::optional<Richiesta> leggi(const QString& riga, QString* errore = nullptr)
{
    QString e;
    auto r = LeggiRigaDiComando(riga.split(' ', Qt::SkipEmptyParts), e);
    if (errore)
        *errore = e;
    return r;
}

}  // namespace

TEST(RigaDiComando, AcceptedForms)
{
    // Dates are dd/mm/yyyy, so 01/12/2026 is 1 December, not 12 January.
    auto r = leggi("download 3 5 --since 01/12/2026 --delete");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->comando, Sottocomando::Scarica);
    EXPECT_EQ(r->codici, (std::vector<int>{3, 5}));
    EXPECT_EQ(r->dal, QDate(2026, 12, 1));
    EXPECT_TRUE(r->elimina);
    EXPECT_FALSE(r->tutti);

    r = leggi("download --all");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->tutti);
    EXPECT_TRUE(r->codici.empty());

    // The operands of export are code, first day, last day and folder, in that order. The range
    // may cross a year end.
    r = leggi("export 3 30/12/2019 02/01/2020 /tmp --csv");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->inizio, QDate(2019, 12, 30));
    EXPECT_EQ(r->fine, QDate(2020, 1, 2));
    EXPECT_EQ(r->cartella, "/tmp");
    EXPECT_TRUE(r->csv);

    r = leggi("clock 7 --set");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->imposta);
    EXPECT_TRUE(leggi("list"));
    EXPECT_TRUE(leggi("days 2"));

    r = leggi("download --all --jobs 3 --wait --max-drift 120 --set-clock");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lavori, 3);
    EXPECT_TRUE(r->attendi);
    EXPECT_EQ(r->scartoMassimo, 120);
    EXPECT_TRUE(r->impostaOrologio);
    r = leggi("download 4");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->lavori, std::nullopt) << "no --jobs: one per link, decided by the run";
    EXPECT_EQ(r->scartoMassimo, std::nullopt);

    // --json is accepted before or after the terminal code.
    for (const char* riga : {"list --json", "days 2 --json", "days --json 2", "status --json"}) {
        r = leggi(riga);
        ASSERT_TRUE(r) << riga;
        EXPECT_TRUE(r->json) << riga;
    }
    r = leggi("status --max-age 1.5");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->comando, Sottocomando::Stato);
    // --max-age takes fractional hours.
    EXPECT_EQ(r->etaMassima, 1.5);
    EXPECT_FALSE(r->json);
}

TEST(RigaDiComando, BadUsageIsRefused)
{
    // Covers missing operands, codes together with --all, impossible dates, ranges that are
    // reversed or use two-digit years, --jobs that is zero or not a whole number, negative drift
    // or age, options of another subcommand, and --set-clock without --max-drift.
    for (const char* riga : {"", "bogus", "list 3", "days", "days x", "days 0", "download", "download 3 --all",
                             "download 3 --since 31/02/2026", "download 3 --since", "download 3 --bogus",
                             "export 3 01/01/2020 31/12/2019 /tmp", "export 3 01/01/2020 /tmp",
                             "export 3 1/1/20 2/1/20 /tmp", "clock", "clock 3 --now", "clock -3",
                             "download --all --jobs", "download --all --jobs 0", "download --all --jobs x",
                             "download --all --jobs 2.5", "download --all --max-drift", "download --all --max-drift -1",
                             "download --all --set-clock", "list --bogus", "days 2 --csv", "status 3",
                             "status --max-age", "status --max-age -1", "status --max-age soon"}) {
        QString errore;
        EXPECT_FALSE(leggi(riga, &errore)) << riga;
        // Every refusal must also give a reason, not just an empty result.
        EXPECT_FALSE(errore.isEmpty()) << riga;
    }
}
